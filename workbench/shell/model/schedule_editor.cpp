/*
 * ScheduleEditor keeps a StringGrid that mirrors the scheduler file, with row 0 holding titles and
 * rows below holding tasks, plus public fields for one task. A session runs as follows:
 * FormActivate stops the service and loadsched fills the grid. New or Edit enable the group, and
 * Edit also fills it from the cursor row. Schedule writes the group into the cursor row. FormClose
 * may save with savesched and then starts the service again. Dates and times are written and
 * parsed with the same regional settings, so a row written by BitBtn2Click reads back in
 * FillFromRow.
 */
#include "workbench/shell/model/schedule_editor.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "service/scheduler/schedule_file.h"
#include "service/scheduler/schedule_view.h"
#include "workbench/shell/model/service_scripts.h"

namespace shell {

// One title per grid column; the constructor sizes the grid from this array's length.
const std::array<std::string_view, 8> kSchedulerTitles = {
    "Scenario",      "Next Run Date", "Next Run time", "Last Run Date",
    "Last Run Time", "Interval",      "Active(Y/N)",   "INI Parameters"};

namespace {

// Only the whole trimmed text counts. For example, " 07 " gives 7, while "7a", "", "-1" and "+7"
// give nothing, because from_chars takes no sign but "-" and then the range check rejects it.
std::optional<int> WholeNumber(std::string_view text, int maximum) {
  text = base::TrimSpacesAndTabs(text);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 0 || value > maximum) return std::nullopt;
  return value;
}

// "days:hours:minutes:seconds"; the seconds are what follows the third ":".
std::optional<std::array<int, 4>> ReadInterval(std::string_view text) {
  std::array<int, 4> values{};
  for (std::size_t part = 0; part < 4; ++part) {
    // Parts 0 to 2 must end at a colon, and the fourth takes the rest. "0:24:0:0" reads as
    // {0,24,0,0}. "0:25:0:0" fails against the hours maximum of 24, and "1:2:3:4:5" fails because
    // "4:5" is not a number.
    const std::size_t colon = part < 3 ? text.find(':') : std::string_view::npos;
    if (part < 3 && colon == std::string_view::npos) return std::nullopt;
    // For the last part colon is npos, so substr takes all that is left.
    const std::optional<int> value = WholeNumber(text.substr(0, colon), kIntervalMaximum[part]);
    if (!value) return std::nullopt;
    values[part] = *value;
    if (part < 3) text.remove_prefix(colon + 1);
  }
  return values;
}

// A time of day as the long time form writes it: hours, minutes and
// optionally seconds, separated by the regional time separator.
std::optional<PickedTime> ReadTime(std::string_view text) {
  const char separator = base::Regional().timeSeparator;
  std::vector<std::string_view> parts;
  text = base::TrimSpacesAndTabs(text);
  while (true) {
    const std::size_t at = text.find(separator);
    // Empty pieces are kept. With ":" as the separator, "12::30" splits into three parts and fails
    // on the empty middle one. "12:30" reads as 12:30:00.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  const std::optional<int> hour = WholeNumber(parts[0], 23);
  const std::optional<int> minute = WholeNumber(parts[1], 59);
  // A time without seconds counts 0 seconds.
  const std::optional<int> second = parts.size() == 3 ? WholeNumber(parts[2], 59) : 0;
  if (!hour || !minute || !second) return std::nullopt;
  return PickedTime{*hour, *minute, *second};
}

std::tm Moment(const PickedDate& date, const PickedTime& time) {
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day;
  t.tm_hour = time.hour;
  t.tm_min = time.minute;
  t.tm_sec = time.second;
  // The day of the week, for formats that name it.
  std::tm normal = t;
  // timegm works on a copy, so the fields that get formatted keep their picked values even if
  // normalising would move them. Only tm_wday is taken from the copy.
  timegm(&normal);
  t.tm_wday = normal.tm_wday;
  return t;
}

}  // namespace

std::string SchedulerFileOf(const MainFormState& state) {
  return schedule::SchedulerFilePath(state.settingsStore.Get(store::kSchedulerFile));
}

ScheduleEditor::ScheduleEditor(const MainFormState& state, Prompt& prompt, Clock clock,
                               std::string schedulerPath)
    : state_(state),
      prompt_(prompt),
      clock_(std::move(clock)),
      schedulerPath_(std::move(schedulerPath)) {
  // One fixed row makes row 0 the title row. The grid starts with the titles and one empty row.
  cells_.fixedRows = 1;
  grid_.SetColCount(static_cast<int>(kSchedulerTitles.size()));
  grid_.SetRowCount(2);
  for (std::size_t c = 0; c < kSchedulerTitles.size(); ++c) {
    grid_.SetCell(static_cast<int>(c), 0, std::string(kSchedulerTitles[c]));
  }
  // Until a row is edited, the group's date and time are the clock's local present.
  const std::tm now = LocalNow(clock_);
  StartDate = {now.tm_year + 1900, now.tm_mon + 1, now.tm_mday};
  StartTime = {now.tm_hour, now.tm_min, now.tm_sec};
}

void ScheduleEditor::FormActivate() {
  // open_ turns repeated activations into no-ops until FormClose clears it.
  if (open_) return;
  open_ = true;
  GroupEnabled = false;
  // A failed stop only warns, and the file is still loaded.
  RunScript(kStopServiceScript, "The scheduler service was not stopped: ");
  loadsched();
}

bool ScheduleEditor::FormClose() {
  if (!open_) return true;
  // savesched runs only on Yes, while No closes without saving. On a failed save open_ stays true,
  // so the service is not started.
  if (prompt_.Message(MessageKind::Warning, std::string(kUpdateSchedulerQuestion),
                      Buttons::YesNo) == Answer::Yes &&
      !savesched()) {
    return false;
  }
  open_ = false;
  RunScript(kStartServiceScript, "The scheduler service was not started: ");
  return true;
}

void ScheduleEditor::RunScript(std::string_view name, std::string_view failure) {
  // An empty string from RunServiceScript means the script ended with status 0.
  const std::string problem = RunServiceScript(state_.HomeDir, name);
  if (!problem.empty()) prompt_.Warn(std::string(failure) + problem);
}

void ScheduleEditor::stringins() {
  // Each call makes a temporary FrameWork aimed at this grid and does its one row operation.
  FrameWork rows;
  rows.CurrentGrid = &grid_;
  rows.insertrow();
}

void ScheduleEditor::stringdel() {
  FrameWork rows;
  rows.CurrentGrid = &grid_;
  rows.deleterow();
}

void ScheduleEditor::BitBtn3Click() {
  // New does not refill the group, so it keeps whatever it last held.
  stringins();
  GroupEnabled = true;
}

void ScheduleEditor::BitBtn4Click() {
  GroupEnabled = true;
  FillFromRow();
}

bool ScheduleEditor::FillFromRow() {
  // The fields are overwritten as each cell reads. A bad date therefore leaves ScenarioFile and
  // Interval already taken from this row.
  const int row = grid_.Row;
  const std::string rowName = "Row " + std::to_string(row) + ": ";
  ScenarioFile = Cell(schedule::kScenario, row);

  const std::string& intervalText = Cell(schedule::kInterval, row);
  const std::optional<std::array<int, 4>> interval =
      ReadInterval(intervalText.empty() ? "0:0:0:0" : intervalText);
  if (!interval) {
    prompt_.Fail(rowName + "Interval \"" + intervalText +
                 "\" is not days:hours:minutes:seconds within 365:24:60:60");
    return false;
  }
  Interval = *interval;

  const std::string& dateText = Cell(schedule::kNextRunDate, row);
  const std::optional<std::tm> date = base::ParseDate(dateText, base::Regional());
  if (!date) {
    prompt_.Fail(rowName + "Next Run Date \"" + dateText + "\" is not a date");
    return false;
  }
  // ParseDate gives years since 1900 and months from 0, which are turned back into a calendar year
  // and month.
  StartDate = {date->tm_year + 1900, date->tm_mon + 1, date->tm_mday};

  const std::string& timeText = Cell(schedule::kNextRunTime, row);
  const std::optional<PickedTime> time = ReadTime(timeText);
  if (!time) {
    prompt_.Fail(rowName + "Next Run time \"" + timeText + "\" is not a time");
    return false;
  }
  StartTime = *time;
  Active = Cell(schedule::kActive, row);
  return true;
}

void ScheduleEditor::BitBtn5Click() {
  const std::string question =
      "Scenario " + Cell(schedule::kScenario, grid_.Row) + " will be deleted - Continue ?";
  // Only Yes deletes; No and Cancel both keep the row.
  if (prompt_.Message(MessageKind::Confirmation, question, Buttons::YesNoCancel) == Answer::Yes) {
    stringdel();
  }
}

void ScheduleEditor::BitBtn2Click() {
  // Only the scenario is checked. The interval, date, time and Active are written as they stand.
  if (ScenarioFile.empty()) {
    prompt_.Message(MessageKind::Warning, std::string(kScenarioFileNull), Buttons::Ok);
    return;
  }
  const int row = grid_.Row;
  const base::RegionalSettings& regional = base::Regional();
  const std::tm moment = Moment(StartDate, StartTime);
  std::string interval;
  // The parts are joined with ":", for example {1,0,30,0} becomes "1:0:30:0", the form
  // ReadInterval reads back.
  for (int value : Interval) {
    if (!interval.empty()) interval += ':';
    interval += std::to_string(value);
  }
  // Last Run stays as the service wrote it.
  grid_.SetCell(schedule::kScenario, row, ScenarioFile);
  grid_.SetCell(schedule::kNextRunDate, row,
                base::FormatDateTime(regional.shortDateFormat, moment));
  grid_.SetCell(schedule::kNextRunTime, row, base::FormatDateTime(regional.longTimeFormat, moment));
  grid_.SetCell(schedule::kInterval, row, interval);
  grid_.SetCell(schedule::kActive, row, Active);
  // The INI Parameters cell joins HomeDir, ProductName and ProdIni with "|".
  grid_.SetCell(schedule::kIniParameters, row,
                state_.HomeDir + "|" + state_.ProductName + "|" + state_.ProdIni);
}

// Entering the grid disables the group until New or Edit.
void ScheduleEditor::StringGrid1Enter() { GroupEnabled = false; }

void ScheduleEditor::BrowseScenarioFile() {
  const std::optional<std::string> chosen = prompt_.OpenFileName(
      "Open", state_.TreeDirectory('S'), state_.Filter(runner::DirectoryKind::Scenario));
  // A cancelled dialog leaves ScenarioFile unchanged.
  if (chosen) ScenarioFile = *chosen;
}

bool ScheduleEditor::loadsched() {
  std::vector<schedule::Row> rows;
  try {
    std::optional<std::string> content;
    // A missing file (or folder) is an empty schedule; the service makes
    // the file at its next tick.
    std::error_code absent;
    // An error while checking for the file counts as absent, which gives an empty schedule. The
    // lock is taken only when the file is there.
    if (std::filesystem::exists(schedulerPath_, absent)) {
      base::FileLock ticks = schedule::LockTicks(schedulerPath_);
      content = base::ReadWholeFileIfPresent(schedulerPath_);
    }
    rows = schedule::ReadForGrid(content ? *content : std::string());
  } catch (const std::exception& e) {
    // Any exception from the lock, the read or ReadForGrid ends here, before the grid is touched.
    prompt_.Fail(e.what());
    return false;
  }
  // The note is refreshed only after a successful read.
  fileNote_ = schedule::SchedulerFileAbsence(schedulerPath_);
  grid_.SetRowCount(1);
  // Cutting to the title row and regrowing empties the grid. File row r goes to grid row r + 1,
  // below the titles.
  grid_.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < schedule::kCellCount; ++c) {
      grid_.SetCell(c, static_cast<int>(r) + 1, rows[r][static_cast<std::size_t>(c)]);
    }
  }
  // The cursor starts on the first row below the titles.
  grid_.Row = 1;
  return true;
}

bool ScheduleEditor::savesched() {
  std::vector<schedule::Row> rows;
  // Every row below the titles is handed to schedule::Save, each cell taken as text.
  for (int r = 1; r < grid_.RowCount(); ++r) {
    schedule::Row row;
    for (int c = 0; c < schedule::kCellCount; ++c) row[static_cast<std::size_t>(c)] = Cell(c, r);
    rows.push_back(std::move(row));
  }
  try {
    // The tick lock is held until the end of the try block, so the service cannot tick while the
    // file is written.
    base::FileLock ticks = schedule::LockTicks(schedulerPath_);
    schedule::Save(schedulerPath_, rows);
  } catch (const std::exception& e) {
    std::string why = e.what();
    const std::string absence = schedule::SchedulerFileAbsence(schedulerPath_);
    // When the file is absent, the message also says where it is expected.
    if (!absence.empty()) why += "\n" + absence;
    prompt_.Fail(why + "\nThe tasks were not saved; they stay in the editor.");
    return false;
  }
  // After a successful save the file exists, so there is nothing to note.
  fileNote_.clear();
  return true;
}

}  // namespace shell
