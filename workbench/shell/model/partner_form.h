// The partner form's own handlers, on its form model: the exclusion of the
// two notification boxes, the folder and file choosers of its directory
// fields, the column widths of its grids, and the "Transaction Log" page:
// the runs of the partner's run log, newest first, with the error log of
// the selected run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kNotificationAlreadyChecked =
    "Error Log Notification already checked";

// A click on "CheckBox19" or "CheckBox20" (its new state already set): when
// the other box is checked this one is unchecked again and the user told.
// The readers fill both boxes without coming here.
void NotificationBoxClick(FormModel& bpForm, std::string_view box, Prompt& prompt);

// The title of the folder chooser beside an edit; empty for an edit with
// none.
std::string_view FolderChooserTitle(std::string_view edit);
// "..." beside the edit: the chosen folder goes to it; cancelling changes
// nothing.
void ChooseFolder(FormModel& bpForm, std::string_view edit, Prompt& prompt);
// "..." beside "Functional Acknowledgement Scenario".
void ChooseAckScenario(FormModel& bpForm, Prompt& prompt, const std::string& folder);

// Widths of a grid's columns from 1 on when the form is resized.
int ResizedColumnWidth(int clientWidth, int firstColumnWidth, int columnCount);

// The "Transaction Log" page shown: the log grid from "edilog.csv" of the
// error log directory (resolved against homeDir), then the first run's
// error log. A missing or empty run log is reported naming the file and
// leaves the grid with its titles only.
void TabSheet6Show(FormModel& bpForm, const std::string& homeDir, Prompt& prompt);
// A log row clicked: its error log into "Memo1"; a missing file is
// reported naming it and empties the memo.
void StringGrid2Click(FormModel& bpForm, int row, const std::string& homeDir, Prompt& prompt);

}  // namespace shell
