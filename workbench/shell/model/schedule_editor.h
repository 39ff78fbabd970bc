// The schedule editor, "EDI Scheduler" (TSchedulerForm), without a widget:
// the grid of the scheduler file, the group "Schedule Scenario" that writes
// one row, and the stop and start of the scheduler service around an
// editing session. The scheduler file is read and written through the
// service's own code, under the lock its ticks hold; the editor adds its
// grid's rules (a title row, one empty row after the last task).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kSchedulerCaption = "EDI Scheduler";
inline constexpr std::string_view kScenarioFileNull = "Scenario File cannot be null";
inline constexpr std::string_view kUpdateSchedulerQuestion =
    "Scheduler tasks will be updated - Continue?";

// The editor's grid titles, the scheduler file's cells in order.
extern const std::array<std::string_view, 8> kSchedulerTitles;

// The spin edits' ranges: days, hours, minutes, seconds. The service adds
// an interval as a duration, so 24 hours or 60 minutes are whole values.
inline constexpr std::array<int, 4> kIntervalMaximum = {365, 24, 60, 60};

struct PickedDate {
  int year = 2000, month = 1, day = 1;
  bool operator==(const PickedDate&) const = default;
};
struct PickedTime {
  int hour = 0, minute = 0, second = 0;
  bool operator==(const PickedTime&) const = default;
};

// The scheduler file the workbench edits: the settings store's
// SchedulerFile, shared with the service.
std::string SchedulerFileOf(const MainFormState& state);

class ScheduleEditor {
 public:
  ScheduleEditor(const MainFormState& state, Prompt& prompt, Clock clock,
                 std::string schedulerPath);
  ScheduleEditor(const ScheduleEditor&) = delete;
  ScheduleEditor& operator=(const ScheduleEditor&) = delete;

  // The group "Schedule Scenario".
  std::string ScenarioFile;                    // Edit1
  std::array<int, 4> Interval = {0, 0, 0, 0};  // SpinEdit1 to SpinEdit4
  PickedDate StartDate;                        // DateTimePicker1
  PickedTime StartTime;                        // DateTimePicker2
  std::string Active = "Y";                    // ComboBox1
  bool GroupEnabled = false;                   // GroupBox1

  // StringGrid1: row 0 the titles; Row is the cursor.
  StringGrid& grid() { return grid_; }
  const StringGrid& grid() const { return grid_; }

  // The editor opened: the service stopped through stopservice.bat (waited
  // for), then the file read. Later activations of the open editor, when
  // one of its own boxes or dialogs closes, do nothing.
  void FormActivate();
  // The editor left: asks once whether to save, saves on Yes, and starts
  // the service through startservice.bat. False when the save failed: the
  // editor stays open with its rows, the service stopped, and the next
  // close asks again.
  bool FormClose();
  bool IsOpen() const { return open_; }

  void BitBtn3Click();  // "&New..."
  void BitBtn4Click();  // "&Edit"
  void BitBtn5Click();  // "&Remove"
  void BitBtn2Click();  // "Schedule"
  void StringGrid1Enter();
  // "..." beside "Scenario File": a file dialog in the scenario directory.
  void BrowseScenarioFile();

  void stringins();
  void stringdel();
  // The file into the grid, which is emptied first; a missing file gives an
  // empty grid. False, after saying why, when it cannot be read: the grid
  // stays as it was.
  bool loadsched();
  // The grid into the file, rows with an empty Scenario dropped. False,
  // after saying why, when it cannot be written: the file stays as it was.
  bool savesched();

  const std::string& schedulerPath() const { return schedulerPath_; }
  // Where the scheduler file is expected when the last load found none
  // (the service may not be installed); "" when it was there.
  const std::string& FileNote() const { return fileNote_; }

 private:
  // Row r's cell of a column.
  const std::string& Cell(int column, int row) const { return grid_.Cell(column, row); }
  // Fills the group from the cursor row; false at the first cell that does
  // not read, after saying which.
  bool FillFromRow();
  void RunScript(std::string_view name, std::string_view failure);

  const MainFormState& state_;
  Prompt& prompt_;
  Clock clock_;
  std::string schedulerPath_;
  Control cells_;
  StringGrid grid_{cells_};
  bool open_ = false;
  std::string fileNote_;
};

}  // namespace shell
