// The scheduler file: one scheduled task a line, eight cells each ended by a
// TAB, lines ended by CR LF. The service, the schedule editor and the
// schedule viewer read and write it through here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/file_lock.h"

namespace schedule {

enum Cell {
  kScenario,
  kNextRunDate,
  kNextRunTime,
  kLastRunDate,
  kLastRunTime,
  kInterval,
  kActive,
  kIniParameters,
  kCellCount
};

using Row = std::array<std::string, kCellCount>;

// The eight cells of one line (its line end already removed): each cell is
// the text before the next TAB; once no TAB is left the cell and all later
// ones are empty. Text after the eighth TAB is ignored.
Row SplitLine(std::string_view line);

// The eight cells each followed by a TAB, then CR LF.
std::string FormatLine(const Row& row);

// The lines of a file, without their line ends: CR LF, LF and a lone CR
// each end a line, since editors on every system have written the file. A
// leading UTF-8 byte-order mark is passed over. A last line without a line
// end counts; the empty text after a final line end does not.
std::vector<std::string_view> Lines(std::string_view content);

// The service's reading: one row per non-empty line, empty lines skipped.
std::vector<Row> ReadForService(std::string_view content);

// The viewer's and editor's reading: line k (empty lines included) fills
// row k, and one empty row follows the last line.
std::vector<Row> ReadForGrid(std::string_view content);

// One line per row whose Scenario cell is not empty, in row order.
std::string Format(const std::vector<Row>& rows);

// Where the scheduler file lives: the override when not empty, else the
// settings store's SchedulerFile key (a stored "\" is taken as "/").
std::string SchedulerFilePath(const std::string& overridePath = "");

// The rows of the file for the service; a missing file gives none. Throws
// base::FileError when the file exists but cannot be read.
std::vector<Row> LoadForService(const std::string& path);
// The same with the grid's reading; a missing file gives one empty row.
std::vector<Row> LoadForGrid(const std::string& path);

// Rewrites the file atomically under its lock with the rows' lines, keeping
// the old file's mode and group (a new file is group-writable, 0664 less the
// umask, so the service's group shares it).
void Save(const std::string& path, const std::vector<Row>& rows);

inline constexpr unsigned kFileMode = 0664;

// The lock a tick of the service holds from its reading of the file to its
// last write, on the side file "<path>.tick". The schedule editor holds it
// while it reads or writes the file, so it never reads a tick's half-done
// work nor writes under a running tick.
base::FileLock LockTicks(const std::string& path);

}  // namespace schedule
