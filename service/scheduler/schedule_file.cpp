/*
 * Reads and writes the scheduler file as rows of eight TAB-ended cells. Lines cuts the content
 * into lines and SplitLine turns each into a Row; the service's reading drops empty lines, the
 * grid's keeps them and adds one empty row. Writing goes back through FormatLine and Format, which
 * skips rows without a Scenario, and Save hands that text to base::UpdateFileLocked.
 */
#include "service/scheduler/schedule_file.h"

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/settings/settings_store.h"
#include "platform/text/line_reader.h"

namespace schedule {

Row SplitLine(std::string_view line) {
  Row row;
  for (auto& cell : row) {
    // Text after the last TAB is dropped: "a\tb" gives "a" and leaves every later cell empty.
    size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    cell.assign(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  return row;
}

std::string FormatLine(const Row& row) {
  std::string line;
  for (const auto& cell : row) {
    line += cell;
    // The last cell gets its TAB too, so SplitLine reads all eight back.
    line += '\t';
  }
  line += "\r\n";
  return line;
}

// The file is written by hand and by other tools too: its lines are cut as
// every settings file's are (a lone CR ends one, a byte-order mark is
// passed over).
std::vector<std::string_view> Lines(std::string_view content) {
  std::vector<std::string_view> lines;
  for (const text::LineSpan& span : text::SettingsLineSpans(content)) {
    lines.push_back(content.substr(span.start, span.end - span.start));
  }
  return lines;
}

std::vector<Row> ReadForService(std::string_view content) {
  std::vector<Row> rows;
  for (auto line : Lines(content))
    if (!line.empty()) rows.push_back(SplitLine(line));
  return rows;
}

std::vector<Row> ReadForGrid(std::string_view content) {
  std::vector<Row> rows;
  for (auto line : Lines(content)) rows.push_back(SplitLine(line));
  // This extra row is never written back, since Format skips rows with an empty Scenario.
  rows.emplace_back();
  return rows;
}

std::string Format(const std::vector<Row>& rows) {
  std::string content;
  for (const auto& row : rows)
    if (!row[kScenario].empty()) content += FormatLine(row);
  return content;
}

std::string SchedulerFilePath(const std::string& overridePath) {
  if (!overridePath.empty()) return base::NormalizePath(overridePath);
  return base::NormalizePath(store::SettingsStore::Load().Get(store::kSchedulerFile));
}

std::vector<Row> LoadForService(const std::string& path) {
  auto content = base::ReadWholeFileIfPresent(path);
  return content ? ReadForService(*content) : std::vector<Row>{};
}

std::vector<Row> LoadForGrid(const std::string& path) {
  auto content = base::ReadWholeFileIfPresent(path);
  return ReadForGrid(content ? *content : std::string());
}

void Save(const std::string& path, const std::vector<Row>& rows) {
  std::string content = Format(rows);
  // The callback ignores the current content and always returns the new text.
  base::UpdateFileLocked(
      path, [&](const std::string&) { return std::optional<std::string>(content); }, kFileMode,
      base::Rewrite::KeepModeAndGroup);
}

base::FileLock LockTicks(const std::string& path) { return base::FileLock(path + ".tick", path); }

}  // namespace schedule
