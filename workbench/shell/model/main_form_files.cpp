// The main window's opening and saving of the objects it shows in its own
// forms: a scenario (its file, its partner and its two data links in the
// scenario editor and the partner form) and a business partner, the
// toolbar that fits each kind of object, and the save of every kind.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_io.h"
#include "workbench/shell/model/editor_registry.h"
#include "workbench/shell/model/form_layouts.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/settings_forms.h"

namespace shell {

namespace {

using runner::DirectoryKind;
using runner::Key;
using runner::LinkSide;

// The toolbar buttons of particular editors; every open hides them first.
constexpr std::string_view kEditorTools[] = {
    "WizButton1",   "FileMapperButton", "InsertButton",   "DeleteButton",  "CopyButton",
    "PasteButton",  "FindButton",       "FindNextButton", "ReplaceButton", "TreeViewButton",
    "ToolButton19", "ToolButton20",     "RoutineButton",  "SQLButton",     "ShowFButton",
    "XwizButton",   "EvalButton",       "loadsegbutton",  "SyntaxButton",  "stdrefbutton",
    "patrefbutton",
};
// Shown for every grid editor (C, M, V, T, B).
constexpr std::string_view kGridTools[] = {"InsertButton", "DeleteButton", "CopyButton",
                                           "PasteButton",  "FindButton",   "FindNextButton",
                                           "ReplaceButton"};
// Added for cross-walk editors. Every name here also appears in kEditorTools, so the next open
// hides it again; a tool added here and not there would stay visible.
constexpr std::string_view kCrossWalkTools[] = {"TreeViewButton", "ToolButton19", "ToolButton20",
                                                "RoutineButton",  "SQLButton",    "ShowFButton",
                                                "XwizButton",     "EvalButton"};
// Added for message editors; like the cross-walk tools, each name must also be in kEditorTools to
// be hidden on the next open.
constexpr std::string_view kMessageTools[] = {"TreeViewButton", "WizButton1",   "RoutineButton",
                                              "ShowFButton",    "SyntaxButton", "loadsegbutton",
                                              "stdrefbutton",   "patrefbutton"};

// Status text after a save that names no file, which is the case for the editors the host saves.
constexpr std::string_view kChangesSaved = "Changes Saved";
// Reported by ToolButton2Click when no node is selected.
constexpr std::string_view kNoSaveName = "Save file name must be specified";

// An empty field or "@" counts as no data link on that side: the link is neither loaded nor
// checked nor written.
bool Unlinked(const std::string& field) { return field.empty() || field == "@"; }

// Why the scenario editor cannot show this scenario file; "" when it can. A
// line without its partner file would have the partner read from the home
// directory itself.
std::string ScenarioFileFault(const std::string& path) {
  // An empty file is refused; otherwise only the last line is checked for its partner argument.
  const std::vector<std::string> lines = runner::ReadSettingsLines(path);
  if (lines.empty()) return "Scenario file " + path + " holds no scenario line";
  const std::string& line = lines.back();
  const std::optional<std::string> partner =
      runner::ScenarioArgumentText(line, runner::ScenarioArgument::BusinessPartner);
  if (partner && !partner->empty()) return "";
  // Integer division counts pairs of quotes. Example: a line with 6 quote characters is reported
  // as holding 3 arguments, and an odd count rounds down.
  const auto quoted = std::count(line.begin(), line.end(), '"') / 2;
  return "Scenario file " + path + " names no " +
         std::string(runner::CaptionOf(runner::ScenarioArgument::BusinessPartner)) +
         " file: its line holds " + std::to_string(quoted) + " of the " +
         std::to_string(runner::kScenarioArgumentCount) + " quoted arguments of a scenario";
}

}  // namespace

// Every file this code reads or writes goes through here, so that names taken from the forms are
// resolved against the home.
std::string MainFormState::AtHome(std::string_view path) const {
  return DirectoryAtHome(HomeDir, path);
}

// Copies the directory table that init or the last loadtrans left, for CompleteScenarioNames.
runner::Directories MainFormState::CurrentDirectories() const {
  runner::Directories directories;
  directories.byKind = directories_;
  return directories;
}

// Unlike ShowEditorTools, this also hides the run buttons and resets DataView to "X".
void MainFormState::HideEditorTools() {
  for (std::string_view tool : kEditorTools) ToolVisible[std::string(tool)] = false;
  TabExportEnabled = false;
  RunButtonsVisible = false;
  DataView = "X";
}

// Everything is hidden first. Only level-1 nodes of codes C, M, V, T and B get the grid tools and
// tab export; C and M also get their own tools and RoutinesHint. Example: 'T' at level "1" shows
// only the seven grid tools, while any 'S' node or any level-2 node leaves them all hidden.
// RoutinesHint is left unchanged for V, T and B.
void MainFormState::ShowEditorTools() {
  for (std::string_view tool : kEditorTools) ToolVisible[std::string(tool)] = false;
  TabExportEnabled = false;
  const char code = objectType.code;
  if (objectType.NodeLevel != "1" || std::string_view("CMVTB").find(code) == std::string::npos) {
    return;
  }
  for (std::string_view tool : kGridTools) ToolVisible[std::string(tool)] = true;
  TabExportEnabled = true;
  if (code == 'C') {
    for (std::string_view tool : kCrossWalkTools) ToolVisible[std::string(tool)] = true;
    RoutinesHint = "Routines";
  } else if (code == 'M') {
    for (std::string_view tool : kMessageTools) ToolVisible[std::string(tool)] = true;
    RoutinesHint = "Business Rules";
  }
}

// The partner file at IniPath is read only when a node is selected; a failed read is reported by
// loadtrans and leaves the form with just its grid titles.
void MainFormState::OpenPartner() {
  BpForm = std::make_unique<FormModel>(kBpFormLayout);
  Gridtitles(*BpForm);
  if (objectType.NodeName.empty()) return;
  loadtrans();
}

// The order matters: loadbatch fills the scenario form from ScenarioFilePath, and then IniPath is
// taken from its "Scenarioedit" field, so loadtrans reads the scenario's own partner file.
// SaveMapping follows the partner's SaveMapBox, each data link is loaded only when its field names
// one, and SpreadFileFields runs last, after the scenario, partner and link pages are filled.
void MainFormState::OpenScenario() {
  ScForm = std::make_unique<FormModel>(kScFormLayout);
  // The FTP pages start with the installation's password.
  const std::string ftpPassword = settingsStore.Get(store::kFtpDefaultPassword);
  ScForm->SetText("PassTxt", ftpPassword);
  ScForm->SetText("Edit57", ftpPassword);
  BpForm = std::make_unique<FormModel>(kBpFormLayout);
  Gridtitles(*BpForm);
  // When the scenario file cannot be read, IniPath keeps its earlier value and the partner form
  // stays empty.
  if (objectType.NodeName.empty() || !loadbatch()) return;
  loadbatch1();
  IniPath = ScForm->Text("Scenarioedit");
  if (!loadtrans()) return;
  ScForm->SetChecked("SaveMapping", BpForm->Checked("SaveMapBox"));
  if (!Unlinked(ScForm->Text("DBedit"))) loadlink();
  if (!Unlinked(ScForm->Text("DestDbEdit"))) loadlink_dest();
  SpreadFileFields(*ScForm);
}

// The fault check comes before the parse so that a line without a partner gets its own message.
// Every exception becomes a prompt and a false result. On success, BatchEdit holds the path, and
// names are completed against the current directories and the home.
bool MainFormState::loadbatch() {
  if (!ScForm) return false;
  runner::ScenarioLine line;
  try {
    if (const std::string fault = ScenarioFileFault(ScenarioFilePath); !fault.empty()) {
      prompt_.Fail(fault);
      return false;
    }
    line = runner::ReadScenarioFile(ScenarioFilePath);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  ScForm->SetText("BatchEdit", ScenarioFilePath);
  FillScenarioFields(*ScForm, runner::CompleteScenarioNames(line, CurrentDirectories(), HomeDir));
  return true;
}

void MainFormState::loadbatch1() {
  if (ScForm) ScenarioDefaults(*ScForm);
}

// Reads the partner file at IniPath under ProjectCode. Directory kinds the file has rows for
// replace the current table, and the others keep what the last read left. Having both notification
// flags set draws only a warning, and the result is still true.
bool MainFormState::loadtrans() {
  if (!BpForm) return false;
  runner::SettingsRecord record;
  try {
    record = runner::ReadPartnerFile(AtHome(IniPath), ProjectCode);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  FillPartnerForm(*BpForm, record);
  // The partner's table points the trees and dialogs at its directories
  // until the configuration is read again.
  for (const runner::DirectoryKindEntry& entry : runner::kDirectoryKinds) {
    const std::optional<runner::DirectoryRow>& row = record.directories.Row(entry.kind);
    if (!row) continue;
    directories_[static_cast<std::size_t>(entry.kind)] = row->directory;
    filters_[static_cast<std::size_t>(entry.kind)] = row->filter;
  }
  if (record.Flag(Key::NotifyAlways) && record.Flag(Key::NotifyOnErrors)) {
    prompt_.Warn(
        "Both \"Error Log Notification (all error logs)\" and \"Error Log Notification "
        "(only if errors found)\" are checked in " +
        IniPath);
  }
  return true;
}

// Builds the record from the partner form. The home configuration is written as a configuration
// that keeps its project code and work directory, and its welcome and login switches too unless
// HomeSwitchesFromForm is set; any other path is written as a partner file. The rename runs only
// after a successful write.
bool MainFormState::savetrans() {
  if (SaveFileName.empty() || !BpForm) return false;
  runner::SettingsRecord record = PartnerRecordOf(*BpForm, ProjectCode);
  const std::string path = AtHome(SaveFileName);
  const bool homeConfiguration =
      SamePath(path, runner::HomeConfigurationPath(HomeDir, ProdIni), HomeDir);
  try {
    if (homeConfiguration) {
      // The home configuration keeps its own welcome and login switches.
      const runner::SettingsRecord current = runner::ReadConfigurationFile(path, path);
      if (!HomeSwitchesFromForm) {
        record.SetFlag(Key::ShowWelcome, current.Flag(Key::ShowWelcome));
        record.SetFlag(Key::RequireLogin, current.Flag(Key::RequireLogin));
      }
      record.projectCode = current.projectCode;
      record.workDir = current.workDir;
      runner::WriteConfigurationFile(path, record);
    } else {
      runner::WritePartnerFile(path, record);
    }
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  const std::string& partnerName = BpForm->Text("BizDesc");
  // True only when the file saved is the partner open at level 1. Example: BizDesc "Orders" saved
  // to <dir>/old.ini renames the file to <dir>/Orders.ini.
  const bool openObject = (objectType.code == 'S' || objectType.code == 'F') &&
                          objectType.NodeLevel == "1" && SamePath(path, IniPath, HomeDir);
  // The file is named after the partner; it keeps its folder, so a partner
  // saved under the name it already has stays where it is.
  if (!homeConfiguration && openObject && !partnerName.empty() &&
      partnerName + ".ini" != base::FileNamePart(path)) {
    RenameObjectFile(RenamedObject::Partner, path,
                     base::JoinPath(base::DirectoryPart(path), partnerName + ".ini"));
  }
  return true;
}

// An existing file with more than one line is refused; a missing file or a one-line file is
// written. A level-2 scenario whose BatchDesc differs from the file name is then renamed. Example:
// BatchDesc "daily" at <dir>/weekly.bat gives <dir>/daily.bat.
bool MainFormState::savebatch() {
  if (SaveFileName.empty() || !ScForm) return false;
  const std::string path = AtHome(SaveFileName);
  try {
    if (base::FileExists(path)) {
      const std::size_t lines = runner::ReadSettingsLines(path).size();
      if (lines > 1) {
        prompt_.Fail(path + " is a workflow of " + std::to_string(lines) +
                     " scenarios; the scenario editor saves one scenario, so it is not saved");
        return false;
      }
    }
    runner::WriteScenarioFile(path, HomeDir, ScenarioLineOf(*ScForm, SaveFileName));
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  const std::string& scenarioName = ScForm->Text("BatchDesc");
  if (!scenarioName.empty() && objectType.code == 'S' && objectType.NodeLevel == "2" &&
      scenarioName + ".bat" != base::FileNamePart(path)) {
    RenameObjectFile(RenamedObject::Scenario, path,
                     base::JoinPath(base::DirectoryPart(path), scenarioName + ".bat"));
  }
  return true;
}

// Reads the link file named by DBedit or DestDbEdit, resolved against the home. switchesOn
// collects the keys the reader reports and is passed to FillLinkPage. A failure is only reported,
// so OpenScenario goes on with the other side.
void MainFormState::LoadLink(LinkSide side) {
  if (!ScForm) return;
  const std::string field = ScForm->Text(side == LinkSide::Source ? "DBedit" : "DestDbEdit");
  std::vector<runner::LinkKey> switchesOn;
  try {
    const runner::DataLink link =
        runner::ReadDataLinkFile(AtHome(field), side, settingsStore, &switchesOn);
    FillLinkPage(*ScForm, link, switchesOn);
    // Without a timeout in the link, ScConnectionTimeOut keeps its value; FileOpen1Execute clears
    // it before each open.
    if (const std::optional<int> seconds = link.ConnectionTimeOut()) ScConnectionTimeOut = seconds;
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
}

void MainFormState::loadlink() { LoadLink(LinkSide::Source); }
void MainFormState::loadlink_dest() { LoadLink(LinkSide::Target); }

// Writes to SaveFileName, not to the form's link field, so the caller must set SaveFileName to
// that field first, as ToolButton2Click does.
bool MainFormState::SaveLink(LinkSide side) {
  if (SaveFileName.empty() || !ScForm) return false;
  try {
    runner::WriteDataLinkFile(AtHome(SaveFileName), LinkOf(*ScForm, side, settingsStore));
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

bool MainFormState::savelink() { return SaveLink(LinkSide::Source); }
bool MainFormState::savelink_dest() { return SaveLink(LinkSide::Target); }

void MainFormState::paraminit_source() {
  if (ScForm) InitParameterGrid(*ScForm, LinkSide::Source);
}
void MainFormState::paraminit_dest() {
  if (ScForm) InitParameterGrid(*ScForm, LinkSide::Target);
}

// An empty nodeText means the selected node. PendingRename is cleared whatever the outcome, and a
// reason is reported even when the file was renamed. A refused rename changes nothing else. After
// a rename, the scenario form, the tree label, the open object's paths and name fields and the
// selection follow the new name, in that order.
bool MainFormState::RenameObjectFile(RenamedObject object, const std::string& oldPath,
                                     const std::string& newPath, const std::string& nodeText) {
  const std::string renamedNode = nodeText.empty() ? objectType.NodeName : nodeText;
  const bool openObject = renamedNode == objectType.NodeName;
  RenameRequest request;
  request.object = object;
  request.oldPath = oldPath;
  request.newPath = newPath;
  request.homeDir = HomeDir;
  request.scenarioDir = TreeDirectory('S');
  request.scenarioMask = KindOf('S').pattern;
  const RenameOutcome outcome = RenameObject(request);
  PendingRename = false;
  if (!outcome.reason.empty()) prompt_.Fail(outcome.reason);
  if (!outcome.renamed) return false;
  // The scenario open in the editor names the renamed partner or next
  // scenario as the scenario files now do: saving it must not write the
  // old name back and break the chain.
  if (ScForm && object != RenamedObject::Other) {
    try {
      // The form's line is rendered to text, the old name is replaced with the new one, and the
      // result is parsed back. Only the partner and next-scenario fields are copied from it.
      std::string line = RenamedInText(
          runner::ScenarioLineText(HomeDir, ScenarioLineOf(*ScForm, ScenarioFilePath)), request);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const runner::ScenarioLine renamed = runner::ParseScenarioLine(line);
      for (const runner::ScenarioArgument argument :
           {runner::ScenarioArgument::BusinessPartner, runner::ScenarioArgument::NextScenario}) {
        ScForm->SetText(ScenarioComponent(argument), renamed[argument]);
      }
    } catch (const std::exception&) {
      // A field the line cannot hold is refused when the scenario is saved.
    }
  }
  // The selected node names the file by its new name.
  const std::string dir = TreeDirectory('S');
  // Files in the scenario directory are labelled with their bare name, and other files with their
  // full normalized path. FileOpen1Execute reads the labels back the same way. Example: <scenario
  // dir>/b.ini is labelled "b.ini".
  const bool inScenarioDir = SamePath(base::DirectoryPart(newPath), dir + "/", HomeDir);
  const std::string newText =
      inScenarioDir ? base::FileNamePart(newPath) : base::NormalizePath(newPath);
  if (TreeNode* node = tree.Find(renamedNode)) node->text = newText;
  if (openObject) {
    objectType.NodeName = newText;
    // A name field that still holds the old file's name takes the new one,
    // or the next save would name the file back; one the user changed
    // stays as typed.
    const auto stem = [](const std::string& path) {
      // Example: "/x/old.ini" gives "old".
      return base::FileNamePart(base::ChangeExtension(path, ""));
    };
    const auto followName = [&](FormModel* form, std::string_view field) {
      if (form != nullptr && form->Text(field) == stem(oldPath)) {
        form->SetText(field, stem(newPath));
      }
    };
    if (object == RenamedObject::Partner) {
      IniPath = base::NormalizePath(newPath);
      followName(BpForm.get(), "BizDesc");
    }
    if (object == RenamedObject::Scenario) {
      ScenarioFilePath = base::NormalizePath(newPath);
      if (ScForm) ScForm->SetText("BatchEdit", ScenarioFilePath);
      followName(ScForm.get(), "BatchDesc");
    }
  }
  // After the sort, the last node in tree order labelled newText is selected; with no match, the
  // selection is left as it was.
  tree.SortAll();
  const std::vector<NodeInTreeOrder> nodes = tree.InTreeOrder();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].node->text == newText) tree.selected = i;
  }
  return true;
}

// Renders the scenario line and each linked data link to text without writing anything. file names
// what was being rendered when an exception came, so a failing target link is reported under
// AtHome(DestDbEdit). ScForm must be set; the only caller checks it.
bool MainFormState::ScenarioFilesWritable() {
  // A scenario is saved as three files; one that could not be written must
  // leave all three as they were.
  std::string file = SaveFileName;
  try {
    runner::ScenarioLineText(HomeDir, ScenarioLineOf(*ScForm, SaveFileName));
    for (const LinkSide side : {LinkSide::Source, LinkSide::Target}) {
      file = ScForm->Text(side == LinkSide::Source ? "DBedit" : "DestDbEdit");
      if (!Unlinked(file)) runner::DataLinkText(LinkOf(*ScForm, side, settingsStore));
    }
  } catch (const std::exception& e) {
    prompt_.Fail("Cannot write file " + AtHome(file) + ": " + e.what());
    return false;
  }
  return true;
}

// Level-1 partners and scenario nodes save the partner file at IniPath. Other level-1 kinds are
// saved through the host by the last editor class, in the kind's directory. A level-2 scenario is
// composed, checked, written, and then its links are written. Any other selection saves nothing
// and leaves the status line unchanged.
void MainFormState::ToolButton2Click() {
  const char code = objectType.code;
  const std::string& level = objectType.NodeLevel;
  const std::string& name = objectType.NodeName;
  if (name.empty()) {
    prompt_.Fail(std::string(kNoSaveName));
    return;
  }
  bool saved = false;
  std::string savedAs;  // a partner or scenario file, by its name after a rename
  if (level == "1") {
    if (code == 'S' || code == 'F') {
      SaveFileName = IniPath;
      saved = savetrans();
      // IniPath is read after savetrans, so a rename made during the save shows in the status
      // line.
      savedAs = AtHome(IniPath);
    } else {
      const std::vector<std::string_view> editors = EditorClassesFor(code, level);
      if (!editors.empty()) {
        saved = host_.SaveEditor(editors.back(), base::JoinPath(TreeDirectory(code), name));
      }
    }
  } else if (code == 'S' && level == "2" && ScForm) {
    // Example: "daily.bat" gives "daily"; a name without a dot is kept whole.
    const std::string stem = name.substr(0, name.find('.'));
    ComposeScenarioFields(
        *ScForm, stem,
        {AtHome(Directory(DirectoryKind::Source)), AtHome(Directory(DirectoryKind::Target)),
         AtHome(Directory(DirectoryKind::DataLink))});
    SaveFileName = base::JoinPath(TreeDirectory('S'), name);
    // The check comes before any write, so a field that cannot be rendered leaves the scenario
    // file and both link files as they were.
    if (!ScenarioFilesWritable()) return;
    saved = savebatch();
    savedAs = AtHome(ScenarioFilePath);
    // Links are written only after the scenario file is saved. SaveFileName is switched to each
    // link field because SaveLink writes to SaveFileName.
    if (saved && !Unlinked(ScForm->Text("DBedit"))) {
      SaveFileName = ScForm->Text("DBedit");
      saved = savelink() && saved;
    }
    if (saved && !Unlinked(ScForm->Text("DestDbEdit"))) {
      SaveFileName = ScForm->Text("DestDbEdit");
      saved = savelink_dest() && saved;
    }
  }
  if (saved) StatusText = savedAs.empty() ? std::string(kChangesSaved) : "Saved as " + savedAs;
}

}  // namespace shell
