// What each line of the run-configuration files becomes in the two shell
// forms, both ways: a partner or configuration file and the partner form,
// a scenario line and the scenario editor's Setup fields, a data link and
// the editor's "Data Sources" or "Data Targets" page. Files are read and
// written by the shared settings readers and writers; these functions only
// move values between their records and the forms, by tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/settings_store.h"
#include "runner/settings/data_link_file.h"
#include "runner/settings/directory_table.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_keys.h"
#include "workbench/shell/model/form_model.h"

namespace shell {

// The partner form's component of each key, in key order (the directory
// table's is "StringGrid1").
std::string_view PartnerComponent(runner::Key key);

// The record into the partner form: values, combo boxes, check boxes and
// the directory table (one grid row per kind in the standard order, then
// the rows of no kind), then the grid's titles. "WEFM+" and "USRSEC+" are
// not taken: they belong to the home configuration alone.
void FillPartnerForm(FormModel& bpForm, const runner::SettingsRecord& record);
// The form as a record; a directory row with neither pattern nor directory
// is a kind the table does not hold. projectCode builds the dialog filters.
runner::SettingsRecord PartnerRecordOf(const FormModel& bpForm, std::string_view projectCode);

// The Setup components of arguments 2 to 11, in argument order.
std::string_view ScenarioComponent(runner::ScenarioArgument argument);
void FillScenarioFields(FormModel& scForm, const runner::ScenarioLine& line);
// The line the fields hold; argument 1 is scenarioPath.
runner::ScenarioLine ScenarioLineOf(const FormModel& scForm, const std::string& scenarioPath);

// The component of a data-link key on a side; empty when the side has none.
std::string_view LinkComponent(runner::LinkSide side, runner::LinkKey key);
// The side's "Database Link" switch, its radio group and its kind switches
// by radio item ("Data File" first).
std::string_view DatabaseSwitch(runner::LinkSide side);
std::string_view KindGroup(runner::LinkSide side);
std::string_view KindSwitch(runner::LinkSide side, int item);

// A read link into its page. switchesOn (in file order) choose the kind:
// the database link item when it is on, else the last kind switch turned
// on; none keeps the kind shown.
void FillLinkPage(FormModel& scForm, const runner::DataLink& link,
                  const std::vector<runner::LinkKey>& switchesOn);
// The side's page as a link (the FTP password default from the store).
runner::DataLink LinkOf(const FormModel& scForm, runner::LinkSide side,
                        const store::SettingsStore& store);

// The side's parameter grid: titles in row 0 and one empty row.
void InitParameterGrid(FormModel& scForm, runner::LinkSide side);

// The scenario editor's defaults after a scenario line is read: "File Name"
// and "File" checked, both kinds "Data File".
void ScenarioDefaults(FormModel& scForm);

// The file fields spread to the edits of the chosen kinds ("Data File" with
// a "|": connection, transaction id and file name).
void SpreadFileFields(FormModel& scForm);

// The source and target fields composed from the kinds' pages before a
// save; stem is the scenario file's name up to its first ".".
struct ScenarioDirs {
  std::string source, target, dataLink;
};
void ComposeScenarioFields(FormModel& scForm, std::string_view stem, const ScenarioDirs& dirs);

}  // namespace shell
