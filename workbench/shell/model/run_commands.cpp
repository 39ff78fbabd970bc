/*
 * Carries out the scenario editor's runs and the grid commands around them. A run command goes
 * through Start, which checks the fields its kind needs, fills a RunCall and hands it to the
 * executor. The executor's callback reaches Finish, which parses Coreci, stores the Last* results
 * and shows the error log and mapping through viewgrid. busy_ is set from Start until Finish, so a
 * second run is refused until the first reports back. Grid wrappers are built per open editor by
 * RefreshGrids and looked up by name; the toolbar commands act through frameWork on its
 * CurrentGrid, which ViewEnter and the parameter commands set.
 */
#include "workbench/shell/model/run_commands.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <utility>

#include "engine/definitions/message_definition.h"
#include "platform/automation/client.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/line_reader.h"
#include "workbench/shell/model/form_layouts.h"
#include "workbench/shell/model/object_tree.h"

namespace shell {

namespace {

// Indexed by RunKind's value, so the order must follow the enum: GetData 0, PostData 1, CrossWalk
// 2.
constexpr std::string_view kMethods[] = {"GetData", "PostData", "CrossWalk"};

// A data link field counts as unset when it is empty or holds just "@".
bool Unlinked(const std::string& field) { return field.empty() || field == "@"; }

// A path as the runner and the fields give it, read from the home
// directory when it is relative.
std::string AtHome(const std::string& homeDir, const std::string& path) {
  // An empty path is returned as it is, without going through DirectoryAtHome.
  if (path.empty()) return path;
  return DirectoryAtHome(homeDir, path);
}

}  // namespace

RunOutcome CallRunner(const RunCall& call) {
  RunOutcome outcome;
  try {
    // An exception from the creation, any Set, the Invoke or any Get ends up in error with ok
    // still false; results read before the throw stay in the outcome.
    automation::Object runner = automation::Object::Create(kRunnerProgId);
    runner.Set("ProdName", call.ProdName);
    runner.Set("BatchFile", call.BatchFile);
    runner.Set("ProdIni", call.ProdIni);
    runner.Set("HomeDir", call.HomeDir);
    runner.Invoke(kMethods[static_cast<int>(call.kind)]);
    outcome.Rslt = runner.Get("Rslt");
    outcome.Coreci = runner.Get("Coreci");
    outcome.ErFileName = runner.Get("ErFileName");
    outcome.MapFileName = runner.Get("MapFileName");
    // ok is set only after all four results were read.
    outcome.ok = true;
  } catch (const std::exception& e) {
    outcome.error = e.what();
  }
  return outcome;
}

ScenarioRuns::ScenarioRuns(MainFormState& state, Prompt& prompt, Clock clock)
    : state_(state), prompt_(prompt), clock_(std::move(clock)) {
  // The default executor calls done before it returns, so Finish runs inside Start.
  executor_ = [](const RunCall& call, Done done) { done(CallRunner(call)); };
}

// The wrappers are rebuilt when the editor form differs from the one they were built for, or when
// any wrapped control is no longer the form's control of that name.
void ScenarioRuns::RefreshGrids() {
  // A new editor may take the place of the closed one at the same address:
  // the grids follow the controls themselves.
  bool current = gridsOf_ == state_.ScForm.get();
  for (const auto& [name, grid] : grids_) {
    if (current && &grid->control() != &(*state_.ScForm)[name]) current = false;
  }
  if (current) return;
  grids_.clear();
  // CurrentGrid may point into the wrappers just freed, so it is cleared with them.
  frameWork.CurrentGrid = nullptr;
  gridsOf_ = state_.ScForm.get();
  // With no editor open, grids_ stays empty and every Grid lookup gives null.
  if (!state_.ScForm) return;
  for (const char* name : {"SourceView", "TargetGrid", "StringGrid1", "StringGrid2"}) {
    grids_[name] = std::make_unique<StringGrid>((*state_.ScForm)[name]);
  }
}

StringGrid* ScenarioRuns::Grid(std::string_view name) {
  RefreshGrids();
  const auto found = grids_.find(name);
  // Only the four names wrapped by RefreshGrids are found; any other name gives null.
  return found == grids_.end() ? nullptr : found->second.get();
}

void ScenarioRuns::GetDataBUttomClick() { Start(RunKind::GetData); }
void ScenarioRuns::PostDataBUttomClick() { Start(RunKind::PostData); }
void ScenarioRuns::RunScenarioButtonClick() { Start(RunKind::CrossWalk); }

void ScenarioRuns::Start(RunKind kind) {
  // Without an open editor the command does nothing; a busy run is refused before any field is
  // checked.
  if (!state_.ScForm) return;
  if (busy_) {
    prompt_.Fail(std::string(kRunBusy));
    return;
  }
  const FormModel& form = *state_.ScForm;
  const auto empty = [&](std::string_view name) { return form.Text(name).empty(); };
  // Each kind checks only its own fields: for example, PostData with DestDbEdit set to "@" fails
  // with kTargetFieldsMissing even when DestFileEdit is filled.
  switch (kind) {
    case RunKind::GetData:
      if (empty("FileEdit") || empty("FormatEdit")) {
        prompt_.Fail(std::string(kSourceFieldsMissing));
        return;
      }
      break;
    case RunKind::PostData:
      if (empty("DestFileEdit") || Unlinked(form.Text("DestDbEdit"))) {
        prompt_.Fail(std::string(kTargetFieldsMissing));
        return;
      }
      break;
    case RunKind::CrossWalk:
      if (empty("FileEdit") || empty("FormatEdit") || empty("DestFileEdit") ||
          empty("destformatedit") || empty("FIlterEdit")) {
        prompt_.Fail(std::string(kScenarioFieldsMissing));
        return;
      }
      break;
  }
  // Waiting, the status text and busy_ are set before the executor is called; with the default
  // executor, Finish clears them again before Start returns.
  Waiting = true;
  state_.StatusText = std::string(kWorking);
  // Results go to the source side (1) for GetData and to the target side (2) for PostData and
  // CrossWalk.
  ViewSide = kind == RunKind::GetData ? 1 : 2;
  RunCall call;
  call.kind = kind;
  call.ProdName = state_.ProductName;
  // The debug box adds "@Y" to the product name only for a scenario run.
  if (kind == RunKind::CrossWalk && form.Checked("debugbox")) call.ProdName += "@Y";
  call.BatchFile = form.Text("BatchEdit");
  call.ProdIni = state_.ProdIni;
  call.HomeDir = state_.HomeDir;
  busy_ = true;
  Changed();
  // The callback captures this, so it may only be called while this object lives.
  executor_(call, [this, kind](RunOutcome outcome) { Finish(kind, outcome); });
}

void ScenarioRuns::Finish(RunKind kind, const RunOutcome& outcome) {
  // Both flags are cleared first, so a failed run frees the run commands as well.
  busy_ = false;
  Waiting = false;
  if (!outcome.ok) {
    state_.StatusText.clear();
    Changed();
    prompt_.Fail(outcome.error);
    return;
  }
  int coreci = 0;
  const std::string& text = outcome.Coreci;
  // Coreci must be a whole integer: "12" gives 12, while "12a" or "" fails with the quoted message
  // and leaves every Last* value as it was.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), coreci);
  if (error != std::errc() || end != text.data() + text.size()) {
    state_.StatusText.clear();
    Changed();
    prompt_.Fail("'" + text + "' is not a valid integer value");
    return;
  }
  // The results are stored before reset1 and viewgrid, which read them.
  LastRslt = outcome.Rslt;
  LastCoreci = coreci;
  LastErFileName = outcome.ErFileName;
  LastMapFileName = outcome.MapFileName;
  state_.StatusText = std::string(kTranslationEnded);
  reset1();
  // The page changes only when viewgrid succeeded; a log that could not be read leaves the page
  // where it was.
  if (viewgrid()) {
    ActivePage = std::string(kind == RunKind::GetData ? kSourceViewPage : kTargetViewPage);
  }
  Changed();
}

void ScenarioRuns::reset1() {
  // Works on the grid of the current ViewSide; nothing happens when no editor is open.
  if (StringGrid* grid = ViewGrid()) shell::reset1(*grid);
}

bool ScenarioRuns::viewgrid() {
  // Without SaveMapping nothing is loaded and the call counts as a success.
  if (!state_.ScForm || !state_.ScForm->Checked("SaveMapping")) return true;
  std::string log;
  try {
    log = base::ReadWholeFile(AtHome(state_.HomeDir, LastErFileName));
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  (*state_.ScForm)[ViewSide == 2 ? "MemoErrorT" : "MemoError"].lines = text::SplitLines(log);
  // The log is shown in all cases, but the result "-1/-1/-1/-1" skips loading the mapping file.
  if (LastRslt != "-1/-1/-1/-1") {
    if (StringGrid* grid = ViewGrid())
      loadgrid(*grid, AtHome(state_.HomeDir, LastMapFileName), LastCoreci);
  }
  return true;
}

void ScenarioRuns::ToolButton14Click() {
  if (!state_.ScForm) return;
  // The busy check comes before the reload, so the scenario file is not read again while a run is
  // out.
  if (busy_) {
    prompt_.Fail(std::string(kRunBusy));
    return;
  }
  // The run goes by the file as saved, so the editor shows what runs.
  state_.ScenarioFilePath = state_.ScForm->Text("BatchEdit");
  // When loadbatch returns false, nothing runs.
  if (!state_.loadbatch()) return;
  // CheckBox26 and CheckBox11 are the manual-input marks that ToolButton16Click and
  // ToolButton18Click test; either one refuses the scenario run.
  if (state_.ScForm->Checked("CheckBox26") || state_.ScForm->Checked("CheckBox11")) {
    prompt_.Fail(std::string(kManualInputRefused));
    return;
  }
  RunScenarioButtonClick();
}

void ScenarioRuns::ToolButton16Click() {
  if (!state_.ScForm) return;
  if (!state_.ScForm->Checked("CheckBox26")) {
    GetDataBUttomClick();
    return;
  }
  // DataView is set first because newfileinput reads it to choose the side.
  state_.DataView = "S";
  newfileinput();
}

void ScenarioRuns::ToolButton18Click() {
  if (!state_.ScForm) return;
  if (!state_.ScForm->Checked("CheckBox11")) {
    PostDataBUttomClick();
    return;
  }
  state_.DataView = "T";
  newfileinput();
}

void ScenarioRuns::newfileinput() {
  if (!state_.ScForm) return;
  const bool target = state_.DataView == "T";
  ViewSide = target ? 2 : 1;
  const std::string& message = state_.ScForm->Text(target ? "destformatedit" : "FormatEdit");
  norq::MessageDefinition definition;
  // When the side's message definition cannot be read, the grid, ViewSide's page and the editor
  // stay as they were after the failure is reported.
  try {
    definition =
        norq::ReadMessageDefinition(AtHome(state_.HomeDir, message), norq::kSourceSegmentColumns);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  if (StringGrid* grid = ViewGrid()) shell::newfileinput(*grid, definition);
  ActivePage = std::string(target ? kTargetViewPage : kSourceViewPage);
  Changed();
}

void ScenarioRuns::ViewEnter(int side) {
  // Any side other than 2 means the source view.
  StringGrid* grid = Grid(side == 2 ? "TargetGrid" : "SourceView");
  if (grid == nullptr) return;
  for (const char* button : {"FindButton", "FindNextButton", "ReplaceButton", "InsertButton",
                             "DeleteButton", "CopyButton", "PasteButton"}) {
    state_.ToolVisible[button] = true;
  }
  state_.DataView = side == 2 ? "T" : "S";
  // Only the previous current grid is unfocused, so at most the new grid keeps Focused, which
  // GridCommandsAct depends on.
  if (frameWork.CurrentGrid != nullptr) frameWork.CurrentGrid->Focused = false;
  frameWork.CurrentGrid = grid;
  grid->Focused = true;
}

void ScenarioRuns::ViewExit() {
  for (const char* button : {"FindButton", "FindNextButton", "ReplaceButton", "InsertButton",
                             "DeleteButton", "CopyButton", "PasteButton"}) {
    state_.ToolVisible[button] = false;
  }
  state_.DataView = "X";
  // CurrentGrid is kept but unfocused: the focus-gated commands stop, while FindNextButtonClick,
  // which checks only for a current grid, still works.
  if (frameWork.CurrentGrid != nullptr) frameWork.CurrentGrid->Focused = false;
}

bool ScenarioRuns::GridCommandsAct() const {
  return frameWork.CurrentGrid != nullptr && frameWork.CurrentGrid->Focused;
}

void ScenarioRuns::InsertButtonClick() {
  if (!GridCommandsAct()) return;
  if (state_.DataView == "S" || state_.DataView == "T") {
    StringGrid& grid = *frameWork.CurrentGrid;
    // In a data view, a row counts as a titles line when its first cell holds text; insertion
    // there adds two rows and renumbers, while other views add one row.
    if (grid.Cell(0, grid.Row).empty()) {
      prompt_.Fail(std::string(kInsertOnTitles));
      return;
    }
    frameWork.insertrow();
    frameWork.insertrow();
    frameWork.numberrows();
  } else {
    frameWork.insertrow();
  }
  Changed();
}

void ScenarioRuns::DeleteButtonClick() {
  if (!GridCommandsAct()) return;
  if (state_.DataView == "S" || state_.DataView == "T") {
    StringGrid& grid = *frameWork.CurrentGrid;
    // The same titles-line rule as insertion: two rows are deleted and the rest renumbered.
    if (grid.Cell(0, grid.Row).empty()) {
      prompt_.Fail(std::string(kDeleteOnTitles));
      return;
    }
    frameWork.deleterow();
    frameWork.deleterow();
    frameWork.numberrows();
  } else {
    frameWork.deleterow();
  }
  Changed();
}

void ScenarioRuns::CopyButtonClick() {
  // A copy changes nothing shown, so Changed is not called.
  if (GridCommandsAct()) frameWork.copyrow();
}

void ScenarioRuns::PasteButtonClick() {
  if (!GridCommandsAct()) return;
  frameWork.pasterow();
  Changed();
}

void ScenarioRuns::FindButtonClick() { frameWork.ResetFind(); }

void ScenarioRuns::FindNextButtonClick() {
  if (frameWork.CurrentGrid == nullptr) return;
  // The search covers the current grid up to its last row and column, stepping one row at a time;
  // Changed runs only when findnext reports a find.
  frameWork.FindLastRow = frameWork.CurrentGrid->RowCount() - 1;
  frameWork.FindLastCol = frameWork.CurrentGrid->ColCount() - 1;
  frameWork.FindRowStep = 1;
  if (frameWork.findnext()) Changed();
}

void ScenarioRuns::ReplaceButtonClick() { frameWork.ResetReplace(); }

void ScenarioRuns::impexp() {
  const ObjectType& object = state_.objectType;
  // Only level "1" objects set the column count; other codes keep whatever count was set before,
  // and for example 'C' gives 8.
  if (object.NodeLevel != "1") return;
  if (object.code == 'V' || object.code == 'T') frameWork.ImpExpColumns = 4;
  if (object.code == 'C') frameWork.ImpExpColumns = 8;
  // Rules and routines export and import the columns their grid has.
  if (object.code == 'B') frameWork.ImpExpColumns = 0;
}

void ScenarioRuns::Export1Click() {
  impexp();
  frameWork.exporttab(prompt_, state_.HomeDir);
}

void ScenarioRuns::Import1Click() {
  impexp();
  if (frameWork.importtab(prompt_, state_.HomeDir)) Changed();
}

void ScenarioRuns::FixedColumns1Click() {
  StringGrid* grid = nullptr;
  if (ActivePage == kSourceViewPage) grid = Grid("SourceView");
  if (ActivePage == kTargetViewPage) grid = Grid("TargetGrid");
  // The flag toggles even when no view page is in front, and then only the flag changes; three
  // fixed columns are set only on a grid with at least three columns.
  if (FixedColumnsChecked) {
    FixedColumnsChecked = false;
    if (grid != nullptr) grid->control().fixedColumns = 0;
  } else {
    FixedColumnsChecked = true;
    if (grid != nullptr && grid->ColCount() >= 3) grid->control().fixedColumns = 3;
  }
  Changed();
}

bool ScenarioRuns::SaveDataView() {
  // False hands the save back to the caller: this save applies only to a level "2" scenario object
  // with a view page in front.
  if (!state_.ScForm || state_.objectType.code != 'S' || state_.objectType.NodeLevel != "2") {
    return false;
  }
  const bool source = ActivePage == kSourceViewPage;
  if (!source && ActivePage != kTargetViewPage) return false;
  const std::string field =
      AtHome(state_.HomeDir, state_.ScForm->Text(source ? "FileEdit" : "DestFileEdit"));
  const std::string folder = base::DirectoryPart(field);
  const std::string name = base::FileNamePart(field);
  // The time prefixes the name: at 09:05:07, the name in.txt becomes 090507_in.txt.
  const std::tm now = LocalNow(clock_);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
  std::string path = folder + digits + "_" + name;
  // A mask, a database field or a name already taken cannot be composed
  // safely: the user names the file.
  if (field.find_first_of("*?|") != std::string::npos || base::FileExists(path)) {
    const auto chosen = prompt_.SaveFileName("Save Data File", folder, "All Files (*.*)|*.*");
    // A cancelled or empty choice still returns true, because the save was handled and nothing is
    // written.
    if (!chosen || chosen->empty()) return true;
    path = *chosen;
  }
  std::string question = source ? "Changes to Source File will be saved to %s"
                                : "Changes to Target File will be saved to %s";
  question.replace(question.find("%s"), 2, path);
  // Declining the confirmation also returns true without writing.
  if (!prompt_.Confirm(question)) return true;
  StringGrid* grid = Grid(source ? "SourceView" : "TargetGrid");
  frameWork.CurrentGrid = grid;
  frameWork.SaveFileName = path;
  // The side's message definition gives the separators a run view shows
  // empty (a TAB separator closes its cell in the mapping file).
  std::optional<norq::MessageDefinition> definition;
  // An unreadable definition is not reported; savedatafile then gets null instead.
  try {
    definition = norq::ReadMessageDefinition(
        AtHome(state_.HomeDir, state_.ScForm->Text(source ? "FormatEdit" : "destformatedit")),
        norq::kSourceSegmentColumns);
  } catch (const std::exception&) {
    definition.reset();
  }
  frameWork.savedatafile(prompt_, state_.StatusText, definition ? &*definition : nullptr);
  Changed();
  return true;
}

void ScenarioRuns::ParameterRowAdd(std::string_view name) {
  // The named grid becomes current without any focus check; an unknown name does nothing.
  if (StringGrid* grid = Grid(name)) {
    frameWork.CurrentGrid = grid;
    frameWork.insertrow();
    Changed();
  }
}

void ScenarioRuns::ParameterRowDelete(std::string_view name) {
  // As with adding, the grid becomes current regardless of focus, and Changed runs only when the
  // grid exists.
  if (StringGrid* grid = Grid(name)) {
    frameWork.CurrentGrid = grid;
    frameWork.deleterow();
    Changed();
  }
}

}  // namespace shell
