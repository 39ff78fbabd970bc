// The read-only schedule viewer's logic, apart from any window: its caption,
// column titles and the rows of the scheduler file in the grid's reading.
// The service's tray companion and the workbench show it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "service/scheduler/schedule_file.h"

namespace schedule {

// Why there is no scheduler file at path, for the windows that show or
// write it: where it is expected and whether the service can have made it
// there; "" when the file exists.
std::string SchedulerFileAbsence(const std::string& path);

class ScheduleView {
 public:
  static constexpr const char* kCaption = "View Scheduler";
  static const std::array<const char*, kCellCount>& Titles();

  explicit ScheduleView(std::string path) : path_(std::move(path)) {}

  // Reads the file again (when the viewer is activated). A missing file
  // keeps the rows shown and returns where the file is expected; a file
  // that cannot be read keeps them too and returns the reason, otherwise "".
  std::string Reload();

  const std::vector<Row>& rows() const { return rows_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<Row> rows_{Row{}};
};

}  // namespace schedule
