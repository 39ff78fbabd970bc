/*
 * Handlers of the business partner form, working on a FormModel by control name and reporting
 * through Prompt. Folder edits get a directory chooser titled from a fixed table, and the two
 * notification boxes may not both be checked. The transaction log tab fills StringGrid2 from the
 * run log in the error log directory, newest run first, and a row click loads that row's error log
 * file into Memo1. TabSheet6Show ends by clicking row 1, so the memo shows the latest run's error
 * log.
 */
#include "workbench/shell/model/partner_form.h"

#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "platform/base/file_lock.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/line_reader.h"
#include "workbench/shell/model/run_log_lines.h"

namespace shell {
namespace {

// Only these edit names get a folder chooser; for any other, FolderChooserTitle gives an empty
// title and ChooseFolder does nothing.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kFolderChoosers = {{
    {"Edit36", "Select Error Log Directory"},
    {"Edit3", "Select Processed Files Directory"},
    {"Edit38", "Select Functional Acknowledgement Data Directory"},
    {"sourceerdir", "Select Processed With Error Source Files Directory"},
    {"Targeterdir", "Select Processed With Error Target Files Directory"},
}};

// Title row of StringGrid2; the seventh column, index 6, holds the error log file name
// StringGrid2Click reads.
const std::vector<std::string> kLogTitles = {
    "Start",  "Scenario", "Source File Records", "Target File Records",
    "Errors", "ACK Ref",  "Error Log File"};

std::string ErrorLogDirectory(const FormModel& bpForm, const std::string& homeDir) {
  const std::string dir = base::NormalizePath(bpForm.Text("Edit36"));
  // A relative directory lies in the home, as the runner finds it.
  if (dir.empty()) return base::NormalizePath(homeDir);
  // Only a leading '/' after NormalizePath marks an absolute directory; anything else is joined to
  // homeDir.
  return dir.front() == '/' ? dir : base::JoinPath(homeDir, dir);
}

}  // namespace

void NotificationBoxClick(FormModel& bpForm, std::string_view box, Prompt& prompt) {
  // Any box name other than CheckBox19 is paired with CheckBox19.
  const std::string_view other = box == "CheckBox19" ? "CheckBox20" : "CheckBox19";
  // When both are checked, the box just clicked is unchecked again and the user is told why; the
  // other keeps its check.
  if (!bpForm.Checked(box) || !bpForm.Checked(other)) return;
  bpForm.SetChecked(box, false);
  prompt.Fail(std::string(kNotificationAlreadyChecked));
}

std::string_view FolderChooserTitle(std::string_view edit) {
  for (const auto& [name, title] : kFolderChoosers) {
    if (name == edit) return title;
  }
  return {};
}

void ChooseFolder(FormModel& bpForm, std::string_view edit, Prompt& prompt) {
  const std::string_view title = FolderChooserTitle(edit);
  if (title.empty()) return;
  // A cancelled chooser leaves the edit as it was.
  if (const std::optional<std::string> folder = prompt.FolderName(std::string(title), "")) {
    bpForm.SetText(edit, *folder);
  }
}

void ChooseAckScenario(FormModel& bpForm, Prompt& prompt, const std::string& folder) {
  if (const std::optional<std::string> file = prompt.OpenFileName(
          "Functional Acknowledgement Scenario", folder, "All files (*.*)|*.*")) {
    bpForm.SetText("Edit37", *file);
  }
}

int ResizedColumnWidth(int clientWidth, int firstColumnWidth, int columnCount) {
  // With fewer than two columns nothing shares the width. Example: client 500, first column 100, 5
  // columns gives 400 / 4 - 1 = 99 for each other column.
  if (columnCount < 2) return clientWidth;
  return (clientWidth - firstColumnWidth) / (columnCount - 1) - 1;
}

void TabSheet6Show(FormModel& bpForm, const std::string& homeDir, Prompt& prompt) {
  Control& grid = bpForm["StringGrid2"];
  // The grid is reset to the title row before any read, so a failed read leaves only the titles.
  grid.cells.assign(1, kLogTitles);
  grid.fixedRows = 1;
  grid.fixedColumns = 1;
  const std::string runLog = base::JoinPath(ErrorLogDirectory(bpForm, homeDir), kRunLogName);
  std::vector<std::string> lines;
  try {
    if (!base::FileExists(runLog)) {
      prompt.Fail("File not found: " + runLog);
      return;
    }
    // Read under the lock, so a line being appended is read whole or not at all.
    const base::FileLock lock(RunLogLockPath(runLog), runLog);
    const std::optional<std::string> text = base::ReadWholeFileIfPresent(runLog);
    // The file may vanish between the check and the read; that case gets the same message.
    if (!text) {
      prompt.Fail("File not found: " + runLog);
      return;
    }
    lines = RunLogLines(*text);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return;
  }
  // The memo is cleared so no earlier error log stays beside an empty grid.
  if (lines.empty()) {
    bpForm["Memo1"].lines.clear();
    prompt.Fail("No runs in " + runLog);
    return;
  }
  // Lines are walked backwards so the newest run lands in row 1.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const TransactionLogRow row = TransactionLogRowOf(*line);
    grid.cells.emplace_back(row.begin(), row.end());
  }
  StringGrid2Click(bpForm, 1, homeDir, prompt);
}

void StringGrid2Click(FormModel& bpForm, int row, const std::string& homeDir, Prompt& prompt) {
  const Control& grid = bpForm["StringGrid2"];
  std::vector<std::string>& memo = bpForm["Memo1"].lines;
  memo.clear();
  // Row 0 is the title row; a row out of range leaves the memo empty without a message.
  if (row < 1 || static_cast<std::size_t>(row) >= grid.cells.size()) return;
  const std::string& name = grid.cells[static_cast<std::size_t>(row)][6];
  const std::string path = base::JoinPath(ErrorLogDirectory(bpForm, homeDir), name);
  try {
    // An empty name is reported as not found without touching the disk.
    const std::optional<std::string> text =
        name.empty() ? std::nullopt : base::ReadWholeFileIfPresent(path);
    if (!text) {
      prompt.Fail("File not found: " + path);
      return;
    }
    memo = text::SplitLines(*text);
  } catch (const std::exception& e) {
    // The memo stays cleared after a failed read.
    prompt.Fail(e.what());
  }
}

}  // namespace shell
