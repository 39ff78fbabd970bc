/*
 * Supplies the viewer's caption data (column titles) and the rows of the scheduler file as the
 * grid reads them. Reload reads the file at path_ and replaces rows_ only when reading and parsing
 * both succeed. Otherwise it returns a message and leaves the previous rows in place: the text
 * from SchedulerFileAbsence when the file is missing, or the exception's text.
 */
#include "service/scheduler/schedule_view.h"

#include <filesystem>
#include <system_error>

#include "platform/base/file_update.h"

namespace schedule {

namespace fs = std::filesystem;

const std::array<const char*, kCellCount>& ScheduleView::Titles() {
  static const std::array<const char*, kCellCount> titles = {
      "Scenario",      "Next Run Date", "Next Run time", "Last Run Date",
      "Last Run Time", "Interval",      "Active (Y/N)",  "INI Parameters"};
  return titles;
}

std::string SchedulerFileAbsence(const std::string& path) {
  std::error_code error;
  // The error_code overloads keep a failed check from throwing; a failed exists() reports false
  // and falls through to the messages below.
  if (fs::exists(path, error)) return "";
  const fs::path folder = fs::path(path).parent_path();
  // A bare file name has an empty parent, so only a path with a folder part can get the "not
  // installed" message.
  if (!folder.empty() && !fs::is_directory(folder, error)) {
    return "The scheduler file is expected at " + path + ", but its folder " + folder.string() +
           " does not exist: the scheduler service is not installed";
  }
  return "The scheduler file is expected at " + path +
         " and does not exist yet: the scheduler service writes it at its first tick, unless it "
         "is not installed";
}

std::string ScheduleView::Reload() {
  try {
    auto content = base::ReadWholeFileIfPresent(path_);
    if (!content) return SchedulerFileAbsence(path_);
    // Assigned only after ReadForGrid returns, so a parse that throws leaves the rows shown
    // before.
    rows_ = ReadForGrid(*content);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace schedule
