/*
 * Backs the environment options window. It lays out a home root and its sub-directories, writes
 * their paths and the login and welcome switches into the home configuration through a private
 * copy of the partner form, then ends the program. Call_Load_ini and Call_Save_ini borrow the main
 * state's partner form and save name for one load or save, then put them back. Purge applies a
 * list of log directories and day counts: clean_edilog trims each run log and its jobs' files,
 * then delete_all_remaining removes older files.
 */
#include "workbench/shell/model/environment_options.h"

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/base/file_lock.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/work_files.h"
#include "platform/text/line_reader.h"
#include "runner/settings/directory_table.h"
#include "runner/settings/partner_file.h"
#include "workbench/shell/model/form_layouts.h"
#include "workbench/shell/model/object_rename.h"
#include "workbench/shell/model/run_log_lines.h"
#include "workbench/shell/model/users_file.h"

namespace shell {

// Display titles and folder names of the home sub-directories. kSubdirectoryTargets refers to
// entries by position, so the order matters.
const std::array<HomeSubdirectory, kHomeSubdirectoryCount> kHomeSubdirectories = {{
    {"Scenario files Directory", "Edibat"},
    {"Messages Directory", "Edimap"},
    {"CrossWalks Directory", "Edifil"},
    {"Source Files Directory", "Ediinp"},
    {"Target Files Directory", "Ediout"},
    {"Standard Codes, Translation Tables Directory", "Edistd"},
    {"Log Files Directory", "Edilog"},
    {"Processed Files Directory", "Ediprc"},
    {"Functional Acknowledgement Files Directory", "Edi997"},
    {"Project Documetation Files Directory", "Edidoc"},
    {"Maps and Filters Backup Files Directory", "Edibck"},
    {"Temporary Files Directory", "Editmp"},
    {"Data Link Files Directory", "Edisql"},
    {"Business Rules and Routines Directory", "Edirtn"},
}};

namespace {

namespace fs = std::filesystem;
using runner::DirectoryKind;

// Where each sub-directory goes in the configuration: directory table rows
// by kind, or a partner form edit; neither for those only created.
struct SubdirectoryTarget {
  // Position in kHomeSubdirectories and in paths_.
  std::size_t index;
  // Directory table rows this path fills, one per kind.
  std::vector<DirectoryKind> kinds;
  // Partner form edit that receives the path; empty for none.
  std::string_view edit;
};
// The standard-codes folder fills both the validation and translation rows. Positions 7 and 8
// appear nowhere, so those folders are only created.
const std::vector<SubdirectoryTarget> kSubdirectoryTargets = {
    {0, {DirectoryKind::Scenario}, {}},
    {1, {DirectoryKind::Message}, {}},
    {2, {DirectoryKind::CrossWalk}, {}},
    {3, {DirectoryKind::Source}, {}},
    {4, {DirectoryKind::Target}, {}},
    {5, {DirectoryKind::Validation, DirectoryKind::Translation}, {}},
    {6, {}, "Edit36"},
    {9, {}, "Edit50"},
    {10, {}, "Edit48"},
    {11, {}, "Edit49"},
    {12, {DirectoryKind::DataLink}, {}},
    {13, {}, "rtndiredit"},
};

constexpr std::string_view kRetentionTitles[] = {"Error Log Directory",
                                                 "Delete logs older then (days)"};
constexpr std::string_view kCloseDown =
    "Application will close down now for changes to take affect";
// Mode passed to mkdir; the process umask still removes bits from it.
constexpr unsigned kDirectoryMode = 0775;

// The text before the first "," and the text between the first and the
// second, of the line with a "," appended.
std::pair<std::string, std::string> RetentionCells(std::string line) {
  // The appended comma guarantees a first one: "logs,30" gives ("logs", "30"), "logs" gives
  // ("logs", "") and "a,b,c" gives ("a", "b").
  line += ',';
  const std::size_t first = line.find(',');
  const std::size_t second = line.find(',', first + 1);
  return {line.substr(0, first),
          second == std::string::npos ? std::string() : line.substr(first + 1, second - first - 1)};
}

std::optional<int> WholeNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only spaces are trimmed, and at most nine digits keep the value within int: " -12 " gives -12,
  // while "", "+" and "1e3" give nothing.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

}  // namespace

EnvironmentOptions::EnvironmentOptions(MainFormState& main, MainFormHost& host,
                                       std::string userHome)
    : main_(main),
      host_(host),
      prompt_(main.prompt()),
      userHome_(std::move(userHome)),
      configuration_(kBpFormLayout) {
  // A title row over one empty row, the same shape PageControl1Enter leaves for a missing list.
  RetentionGrid.cells.assign(2, std::vector<std::string>(2));
  RetentionGrid.cells[0] = {std::string(kRetentionTitles[0]), std::string(kRetentionTitles[1])};
  RetentionGrid.fixedRows = 1;
}

void EnvironmentOptions::FormCreate() {
  // LoginRequired must be exactly "Y", and ShowWelcome exactly 1, to set the switches.
  SetRoot(base::JoinPath(userHome_, main_.ProductName));
  RequireLogin = main_.LoginRequired == "Y";
  ShowWelcome = main_.ShowWelcome == 1;
}

void EnvironmentOptions::SetRoot(std::string root) {
  root_ = std::move(root);
  for (std::size_t i = 0; i < kHomeSubdirectoryCount; ++i) {
    // Every sub-directory path is rebuilt from the root, so paths_ follows each root change.
    paths_[i] = base::JoinPath(root_, kHomeSubdirectories[i].name);
  }
}

void EnvironmentOptions::ChooseRoot() {
  if (const std::optional<std::string> folder = prompt_.FolderName("Root Directory", root_)) {
    SetRoot(*folder);
  }
}

std::string EnvironmentOptions::AtHome(std::string_view name) const {
  return base::JoinPath(main_.HomeDir, name);
}

bool EnvironmentOptions::Call_Load_ini() {
  // IniPath stays pointed at the home configuration even when init fails, which returns false with
  // configuration_ unchanged.
  main_.IniPath = runner::HomeConfigurationPath(main_.HomeDir, main_.ProdIni);
  if (!main_.init()) return false;
  // The main window's own partner form stays as it is: the configuration
  // goes through a form of its own.
  std::unique_ptr<FormModel> open = std::move(main_.BpForm);
  main_.BpForm = std::make_unique<FormModel>(kBpFormLayout);
  // loadtrans fills the fresh form swapped in above. configuration_ takes that form whether or not
  // the load succeeded, and the main window gets its own form back.
  const bool loaded = main_.loadtrans();
  configuration_ = *main_.BpForm;
  main_.BpForm = std::move(open);
  return loaded;
}

bool EnvironmentOptions::Call_Save_ini() {
  std::unique_ptr<FormModel> open = std::move(main_.BpForm);
  // The save name points at the home configuration for this one save and is restored afterwards,
  // as is the main window's form. HomeSwitchesFromForm is raised only around savetrans.
  const std::string saveName = std::exchange(
      main_.SaveFileName, runner::HomeConfigurationPath(main_.HomeDir, main_.ProdIni));
  main_.BpForm = std::make_unique<FormModel>(configuration_);
  main_.HomeSwitchesFromForm = true;
  const bool saved = main_.savetrans();
  main_.HomeSwitchesFromForm = false;
  main_.BpForm = std::move(open);
  main_.SaveFileName = saveName;
  return saved;
}

bool EnvironmentOptions::SaveSwitches() {
  // When EnsureManagerAccount fails, the login switch is turned back off and nothing is saved.
  if (RequireLogin &&
      !EnsureManagerAccount(UsersFilePath(main_.settingsStore), main_.settingsStore, prompt_)) {
    RequireLogin = false;
    return false;
  }
  configuration_.SetChecked("CheckBox8", RequireLogin);
  configuration_.SetChecked("welcomecheck", ShowWelcome);
  return Call_Save_ini();
}

void EnvironmentOptions::SetStatus(std::string text) {
  StatusText = std::move(text);
  // StatusChanged is optional; StatusText is kept either way.
  if (StatusChanged) StatusChanged(StatusText);
}

void EnvironmentOptions::EndProgram(const std::string& message) {
  prompt_.Warn(message);
  host_.Terminate();
}

void EnvironmentOptions::BitBtn1Click() {
  if (prompt_.Message(MessageKind::Warning,
                      "This operation will update the " + main_.ProdIni + " file - Continue?",
                      Buttons::YesNo) != Answer::Yes) {
    return;
  }
  // A root that cannot be created only draws a warning. The sub-directory mkdir results are
  // ignored, so existing folders do no harm.
  if (base::MakeDirectories(root_, kDirectoryMode) != 0) {
    prompt_.Warn("Directory " + root_ + " Not Created");
  }
  for (const std::string& path : paths_) ::mkdir(path.c_str(), kDirectoryMode);
  if (!Call_Load_ini()) return;
  Control& grid = configuration_["StringGrid1"];
  for (const SubdirectoryTarget& target : kSubdirectoryTargets) {
    const std::string& path = paths_[target.index];
    if (!target.edit.empty()) configuration_.SetText(target.edit, path);
    for (const DirectoryKind kind : target.kinds) {
      // Row 0 is the title, so kind k lives in row k + 1; a short table grows with three-cell
      // rows.
      const std::size_t row = 1 + static_cast<std::size_t>(kind);
      if (grid.cells.size() <= row) grid.cells.resize(row + 1, std::vector<std::string>(3));
      std::vector<std::string>& cells = grid.cells[row];
      cells.resize(3);
      cells[0] = runner::EntryOf(kind).typeName;
      // A pattern already in the row is kept; the type name and the path are always overwritten.
      if (cells[1].empty()) cells[1] = runner::EntryOf(kind).firstRunPattern;
      cells[2] = path;
    }
  }
  // A refused manager account or failed save leaves the program running, with the directories
  // already made.
  if (!SaveSwitches()) return;
  EndProgram(main_.ProdIni + " File Updated - " + std::string(kCloseDown));
}

void EnvironmentOptions::Button1Click() {
  // Like BitBtn1Click without the directories: only the switches are rewritten.
  if (!Call_Load_ini()) return;
  if (!SaveSwitches()) return;
  EndProgram(std::string(kCloseDown));
}

void EnvironmentOptions::PageControl1Enter() {
  std::vector<std::vector<std::string>>& cells = RetentionGrid.cells;
  // Keeps the title row. A read error is reported and handled like a missing list, leaving one
  // empty row. Lines of only spaces are skipped, and leading spaces are dropped.
  cells.resize(1);
  std::optional<std::string> text;
  try {
    text = base::ReadWholeFileIfPresent(AtHome(kRetentionFileName));
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  if (!text) {
    cells.emplace_back(2);
    return;
  }
  for (const std::string& line : text::SplitLines(*text)) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    auto [dir, days] = RetentionCells(line.substr(first));
    cells.push_back({std::move(dir), std::move(days)});
  }
}

void EnvironmentOptions::SpeedButton1Click() {
  // Nothing happens while the cursor is in the days column. Otherwise the chosen folder fills
  // column 0 of the current row, and the default day count fills column 1.
  if (Retention.Col == 1) return;
  const std::optional<std::string> folder =
      prompt_.FolderName("Select Directory", main_.Directory(DirectoryKind::Scenario));
  if (!folder) return;
  Retention.SetCell(0, Retention.Row, *folder);
  Retention.SetCell(1, Retention.Row, std::string(kDefaultRetentionDays));
}

void EnvironmentOptions::InsertButtonClick() {
  // A throwaway FrameWork aimed at Retention does the row work.
  FrameWork frame;
  frame.CurrentGrid = &Retention;
  frame.insertrow();
}

void EnvironmentOptions::DeleteButtonClick() {
  FrameWork frame;
  frame.CurrentGrid = &Retention;
  frame.deleterow();
}

void EnvironmentOptions::SaveButtonClick() {
  std::string text;
  // Each data row becomes "dir,days," with CRLF, so an empty row is written as ",,", the line
  // Purge skips. Rows are counted from RetentionGrid but read through Retention.
  for (std::size_t row = 1; row < RetentionGrid.cells.size(); ++row) {
    for (int col = 0; col < 2; ++col) text += Retention.Cell(col, static_cast<int>(row)) + ",";
    text += "\r\n";
  }
  try {
    base::WriteFileAtomic(AtHome(kRetentionFileName), text, 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  // The status is set only when the write succeeded.
  SetStatus("Changes Saved");
}

void EnvironmentOptions::BitBtn2Click() {
  if (prompt_.Message(MessageKind::Warning,
                      "This operation will purge all Error Log file. Continue?",
                      Buttons::YesNo) != Answer::Yes) {
    return;
  }
  Purge();
}

void EnvironmentOptions::Purge() {
  const std::string listPath = AtHome(kRetentionFileName);
  std::optional<std::string> text;
  try {
    text = base::ReadWholeFileIfPresent(listPath);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  if (text) {
    for (const std::string& line : text::SplitLines(*text)) {
      // Blank lines and the ",," of an empty grid row are skipped. A bad day count is reported,
      // and only its line is skipped.
      if (line.empty() || line == ",,") continue;
      const auto [dir, daysText] = RetentionCells(line);
      const std::optional<int> days = WholeNumber(daysText);
      if (!days) {
        prompt_.Fail("'" + daysText + "' is not a valid number of days in " + listPath + ": " +
                     line);
        continue;
      }
      const std::string normalized = base::NormalizePath(dir);
      // A relative directory is taken from the home directory.
      const std::string resolved = normalized.empty() || normalized.front() != '/'
                                       ? base::JoinPath(main_.HomeDir, normalized)
                                       : normalized;
      if (Refused(resolved)) {
        prompt_.Fail("Directory " + dir +
                     " is the home directory or one the configuration names; its logs are "
                     "not purged");
        continue;
      }
      // Old files are removed only after the run log was trimmed. A missing list just reports
      // completion.
      if (clean_edilog(resolved, *days)) delete_all_remaining(resolved, *days);
    }
  }
  SetStatus("Purge Completed");
}

bool EnvironmentOptions::Refused(const std::string& dir) const {
  // The home, routines, documentation, backup and temporary directories and every directory-table
  // kind are off limits; unset ones are ignored.
  std::vector<std::string> configured = {main_.HomeDir, main_.RoutinesDir, main_.DocDir,
                                         main_.BackupDir, main_.TempDir};
  for (const runner::DirectoryKindEntry& entry : runner::kDirectoryKinds) {
    configured.push_back(main_.Directory(entry.kind));
  }
  for (const std::string& other : configured) {
    if (!other.empty() && SamePath(dir, other, main_.HomeDir)) return true;
  }
  return false;
}

bool EnvironmentOptions::clean_edilog(const std::string& dir, int days) {
  const std::string runLog = base::JoinPath(dir, kRunLogName);
  const base::RegionalSettings& regional = base::Regional();
  const std::tm now = LocalNow(main_.clock());
  std::tm cutoff = now;
  // These are calendar days at local time: mktime normalizes the day, so day 3 minus 10 lands late
  // in the previous month. tm_isdst -1 lets it decide daylight time.
  cutoff.tm_mday -= days;
  cutoff.tm_isdst = -1;
  const std::time_t cutoffTime = std::mktime(&cutoff);
  if (!base::FileExists(runLog)) {
    prompt_.Fail("File not found: " + runLog);
    return false;
  }
  try {
    // The runner appends under this lock; holding it from the first read to
    // the rename loses no line.
    const base::FileLock lock(RunLogLockPath(runLog), runLog);
    const std::optional<std::string> text = base::ReadWholeFileIfPresent(runLog);
    if (!text) {
      prompt_.Fail("File not found: " + runLog);
      return false;
    }
    // Every line is dated before anything is deleted, so an undated line
    // leaves the directory as it was.
    std::vector<std::string> kept, droppedJobs;
    for (const std::string& line : text::SplitLines(*text)) {
      if (line.empty()) continue;
      // The date is the text before the first space, or the whole line when there is none.
      const std::string dateText = line.substr(0, line.find(' '));
      std::optional<std::tm> date = base::ParseDate(dateText, regional);
      if (!date) {
        prompt_.Fail("'" + dateText + "' is not a valid date in " + runLog + ": " + line);
        return false;
      }
      date->tm_isdst = -1;
      // A line dated after the cutoff is kept. A line at or before it is dropped, and its job, if
      // RunLogJob finds one, names the files to delete; a dropped line without a job leaves an
      // empty entry that is skipped.
      if (std::mktime(&*date) > cutoffTime) {
        kept.push_back(line);
      } else if (const std::optional<std::string> job = RunLogJob(line)) {
        droppedJobs.push_back(*job);
      } else {
        droppedJobs.emplace_back();
      }
    }
    for (const std::string& job : droppedJobs) {
      if (job.empty()) continue;
      SetStatus("Deleting..." + job);
      for (const std::string& name : {"error" + job + ".log", "Destination_Mapping" + job + ".xls",
                                      "Source_Mapping" + job + ".xls"}) {
        std::error_code ignored;
        const fs::path file = base::JoinPath(dir, name);
        // symlink_status keeps links from being followed, so only regular files are removed;
        // errors are ignored.
        if (fs::is_regular_file(fs::symlink_status(file, ignored))) fs::remove(file, ignored);
      }
    }
    std::string rewritten;
    for (const std::string& line : kept) rewritten += line + "\r\n";
    // Only kept lines are written back, CRLF-ended, so the run log becomes empty when all lines
    // are old. Any exception above is reported and returns false, so delete_all_remaining does not
    // run.
    base::WriteFileAtomic(runLog, rewritten, 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

void EnvironmentOptions::delete_all_remaining(const std::string& dir, int days) {
  // Here days count as exact 24-hour spans from the clock, unlike clean_edilog's calendar days.
  const auto cutoff = main_.clock()() - std::chrono::hours(24) * days;
  // The lock's file name, from RunLogLockPath applied to the bare run log name.
  const std::string lockName = base::FileNamePart(RunLogLockPath(std::string(kRunLogName)));
  std::error_code error;
  // If the directory cannot be opened, the error-code overload yields an end iterator and nothing
  // is removed.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    std::error_code ignored;
    // Symlinks are skipped even when they point at regular files.
    if (!entry.is_regular_file(ignored) || entry.is_symlink(ignored)) continue;
    // The lock file stays: a runner may be waiting on it. So do the runner's
    // job journals and counter marks, however old: they are what a killed
    // job is taken back and numbered by.
    if (entry.path().filename() == lockName) continue;
    if (base::IsWorkFileName(entry.path().filename().string())) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) != 0) continue;
    // Files modified at or after the cutoff stay, as do files whose stat fails.
    if (std::chrono::system_clock::from_time_t(info.st_mtime) >= cutoff) continue;
    SetStatus("Deleting " + entry.path().filename().string());
    fs::remove(entry.path(), ignored);
  }
}

void EnvironmentOptions::Button5Click() {
  try {
    if (const std::optional<std::string> text =
            base::ReadWholeFileIfPresent(AtHome(kMetadataFileName))) {
      Metadata = text::SplitLines(*text);
    }
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
}

void EnvironmentOptions::Button3Click() {
  std::string text;
  for (const std::string& line : Metadata) text += line + "\r\n";
  try {
    base::WriteFileAtomic(AtHome(kMetadataFileName), text, 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
}

void EnvironmentOptions::Button4Click() {
  // The selection reaches the SQL wizard through SqlWizardText only while ShowModalForm runs, and
  // is cleared after it returns.
  main_.SqlWizardText = MetadataSelection;
  host_.ShowModalForm("TWizDB");
  main_.SqlWizardText.clear();
}

}  // namespace shell
