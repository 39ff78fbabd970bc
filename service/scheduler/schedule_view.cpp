#include "service/scheduler/schedule_view.h"

#include "platform/base/file_update.h"

namespace schedule {

const std::array<const char*, kCellCount>& ScheduleView::Titles() {
  static const std::array<const char*, kCellCount> titles = {
      "Scenario",      "Next Run Date", "Next Run time", "Last Run Date",
      "Last Run Time", "Interval",      "Active (Y/N)",  "INI Parameters"};
  return titles;
}

std::string ScheduleView::Reload() {
  try {
    auto content = base::ReadWholeFileIfPresent(path_);
    if (content) rows_ = ReadForGrid(*content);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace schedule
