/*
 * Runs the main window from start to the open object: FormCreate reads the product identity, the
 * settings store and the home configuration through init, and may ask for a login; FormActivate
 * then either does the first-run setup and ends the run, or builds the start view once. The kind
 * buttons rebuild `tree` for one kind of object and select a node, and FileOpen1Execute turns the
 * selection into paths, closes the host's children, refills the scenario and partner forms and
 * asks the host for the editors. objectType (code, level, name), IniPath, ScenarioFilePath and the
 * directory table are shared with the open and save methods that read them.
 */
#include "workbench/shell/model/main_form_state.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"
#include "runner/settings/settings_keys.h"
#include "workbench/shell/model/editor_registry.h"
#include "workbench/shell/model/product_identity.h"

namespace shell {

namespace fs = std::filesystem;
using runner::DirectoryKind;
using runner::Key;

namespace {

// A home that holds this file is in its first run: init then fails quietly, and FormActivate runs
// FirstRunSetup, which deletes the file.
constexpr std::string_view kFirstRunMarker = "one.ini";

// A name with either kind of slash is taken as a path of its own, not as a file name inside the
// scenario directory (see FileOpen1Execute).
bool HoldsSeparator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

// The home configuration with every line that is exactly "WEFM+Y" turned
// off, the other lines as they were.
std::string WelcomeTurnedOff(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r' && end != std::string::npos) line.pop_back();
    out += (line == "WEFM+Y" ? std::string("WEFM+N") : line) + "\r\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace

// host and prompt are held as references and must outlive this object; login may be null, and then
// Login ends the run.
MainFormState::MainFormState(MainFormHost& host, Prompt& prompt, LoginStep* login, Clock clock)
    : host_(host), prompt_(prompt), login_(login), clock_(std::move(clock)) {}

void MainFormState::FormCreate(const StartContext& context) {
  const ProductIdentity& id = kProductIdentity;
  ProductName = id.ProductName;
  // The first two edition letters are appended as single characters after the version text.
  ProductVersion = std::string(id.Version) + id.EditionLetters[0] + id.EditionLetters[1];
  CaptionPrefix = std::string(id.CompanyLine) + " " + ProductName + " ";
  ProdIni = id.ProdIni;
  arguments_ = context.arguments;
  managerAccount_ = context.managerAccount;
  // A failed load leaves settingsStore as it was and is reported only as a warning.
  try {
    settingsStore = store::SettingsStore::Load();
  } catch (const std::exception& e) {
    // Without its store the workbench still runs, on the documented
    // defaults.
    prompt_.Warn(e.what());
  }

  HomeDir = base::NormalizePath(context.currentDir);
  IniPath = runner::HomeConfigurationPath(HomeDir, ProdIni);
  // With a second argument, the configuration is ProdIni in that argument's folder, resolved
  // against the home, instead of the home configuration.
  if (arguments_.size() >= 2) {
    const std::string folder = base::DirectoryPart(arguments_[1]);
    IniPath = base::JoinPath(DirectoryAtHome(HomeDir, folder), ProdIni);
  }

  LoginRequired.clear();
  UserName.clear();
  LastScenario.clear();
  LastMessage.clear();
  LastCrossWalk.clear();
  LastPartner.clear();

  // A failed init returns before FirstActivation is set and before any login.
  if (!init()) return;
  FirstActivation = true;
  if (arguments_.empty() && LoginRequired == "Y") Login();
}

// No login step, or a refused login, ends the run. Only an exact match of the name with the
// manager account turns on Options and Manage Users; the profile command is on for every accepted
// user.
void MainFormState::Login() {
  const std::optional<Credentials> accepted = login_ ? login_->Ask() : std::nullopt;
  if (!accepted) {
    terminateRequested_ = true;
    host_.Terminate();
    return;
  }
  UserName = accepted->name;
  UserPassword = accepted->password;
  OptionsEnabled = UserName == managerAccount_;
  UserProfileEnabled = true;
  ManageUsersEnabled = UserName == managerAccount_;
}

// ProjectCode and ShowWelcome are cleared first, so a failed read leaves them empty and 0.
// LoginRequired is only ever set to "Y" here; FormCreate clears it. Directory kinds without a row
// in the file keep the values they already had.
bool MainFormState::init() {
  ProjectCode.clear();
  ShowWelcome = 0;
  runner::SettingsRecord record;
  try {
    record =
        runner::ReadConfigurationFile(IniPath, runner::HomeConfigurationPath(HomeDir, ProdIni));
  } catch (const std::exception& e) {
    // A home that holds only the first-run marker has no configuration
    // yet; the first activation writes it.
    const bool firstRun = arguments_.empty() && !base::FileExists(IniPath) &&
                          base::FileExists(base::JoinPath(HomeDir, kFirstRunMarker));
    if (!firstRun) prompt_.Fail(e.what());
    return false;
  }
  if (record.Flag(Key::RequireLogin)) LoginRequired = "Y";
  ProjectCode = record.projectCode.value_or("");
  WorkDir = record.workDir.value_or("");
  TempDir = record.Value(Key::TemporaryDir);
  DocDir = record.Value(Key::DocumentationDir);
  BackupDir = record.Value(Key::BackupDir);
  RoutinesDir = record.Value(Key::RoutinesDir);
  ErrorLogDir = record.Value(Key::ErrorLogDir);
  if (record.Flag(Key::ShowWelcome)) ShowWelcome = 1;
  for (const runner::DirectoryKindEntry& entry : runner::kDirectoryKinds) {
    const std::optional<runner::DirectoryRow>& row = record.directories.Row(entry.kind);
    if (!row) continue;
    directories_[static_cast<std::size_t>(entry.kind)] = row->directory;
    filters_[static_cast<std::size_t>(entry.kind)] = row->filter;
  }
  DataView = "X";
  return true;
}

// A run with command-line arguments does nothing here. Because FirstRunSetup sets
// terminateRequested_, the start view is skipped on that run; otherwise it is built only on the
// first activation after a successful init.
void MainFormState::FormActivate() {
  if (!arguments_.empty()) return;
  if (base::FileExists(base::JoinPath(HomeDir, kFirstRunMarker))) FirstRunSetup();
  if (FirstActivation && !terminateRequested_) StartViewOnce();
}

// Writes a home configuration that holds the first-run directory table, five folders under the
// home and the welcome switch on. If that write throws, no folder is made and the marker stays, so
// the next start runs the setup again. Every path ends with the restart message and the end of the
// run.
void MainFormState::FirstRunSetup() {
  runner::SettingsRecord record;
  record.directories = runner::DirectoryTable::FirstRun(HomeDir);
  record.SetValue(Key::ErrorLogDir, base::JoinPath(HomeDir, "Edilog"));
  record.SetValue(Key::DocumentationDir, base::JoinPath(HomeDir, "Edidoc"));
  record.SetValue(Key::BackupDir, base::JoinPath(HomeDir, "Edibck"));
  record.SetValue(Key::TemporaryDir, base::JoinPath(HomeDir, "Editmp"));
  record.SetValue(Key::RoutinesDir, base::JoinPath(HomeDir, "Edirtn"));
  record.SetFlag(Key::ShowWelcome, true);
  const std::string marker = base::JoinPath(HomeDir, kFirstRunMarker);
  try {
    runner::WriteConfigurationFile(runner::HomeConfigurationPath(HomeDir, ProdIni), record);
    // The folders the configuration names are made with it, so that every
    // command of the welcome form finds its folder after the restart.
    std::vector<std::string> folders;
    for (const runner::DirectoryKindEntry& entry : runner::kDirectoryKinds) {
      if (const std::optional<runner::DirectoryRow>& row = record.directories.Row(entry.kind)) {
        folders.push_back(row->directory);
      }
    }
    for (const Key key : {Key::ErrorLogDir, Key::DocumentationDir, Key::BackupDir,
                          Key::TemporaryDir, Key::RoutinesDir}) {
      folders.push_back(record.Value(key));
    }
    for (const std::string& folder : folders) {
      std::error_code made;
      // Each folder is tried on its own; one that fails is reported, and the loop goes on.
      fs::create_directories(folder, made);
      if (made) prompt_.Fail("Cannot create folder " + folder + ": " + made.message());
    }
    std::error_code error;
    // A marker that is already gone is no error: remove returns false without setting error.
    if (!fs::remove(marker, error) && error) {
      prompt_.Fail("Cannot delete file " + marker + ": " + error.message());
    }
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  prompt_.Warn(std::string(kRestartMessage));
  terminateRequested_ = true;
  host_.Terminate();
}

// StartView is set to 2 before the welcome form and read after it, so a choice made through
// WelcomeAccepted before ShowWelcomeForm returns decides the view; otherwise the scenario view
// opens. View 0 opens the partner view with the root selected and pops up the tree menu; view 1
// opens the message view and the TWizMsg form.
void MainFormState::StartViewOnce() {
  HelpCaption = ProductName + " Help";
  FirstActivation = false;
  StartView = 2;
  if (ShowWelcome == 1) host_.ShowWelcomeForm();
  switch (StartView) {
    case 0:
      MapperButtonClick();
      SelectInTree(0);
      host_.PopupTreeMenu(150, 150);
      break;
    case 1:
      MessageButtonClick();
      host_.ShowModalForm("TWizMsg");
      break;
    default:
      ScenarioButtonClick();
      break;
  }
}

// Item 0 or 1 is kept; every other item gives 2. A failed rewrite of the configuration is
// reported, but StartView is still set.
void MainFormState::WelcomeAccepted(int item, bool doNotShowAgain) {
  if (doNotShowAgain) {
    const std::string path = runner::HomeConfigurationPath(HomeDir, ProdIni);
    try {
      runner::WriteSettingsFile(path, WelcomeTurnedOff(base::ReadWholeFile(path)));
    } catch (const std::exception& e) {
      prompt_.Fail(e.what());
    }
  }
  StartView = item == 0 ? 0 : item == 1 ? 1 : 2;
}

// Every code is resolved against HomeDir; 'S' and any code not listed get the scenario directory,
// and 'B' gets RoutinesDir from the configuration.
std::string MainFormState::TreeDirectory(char code) const {
  switch (code) {
    case 'M':
      return DirectoryAtHome(HomeDir, Directory(DirectoryKind::Message));
    case 'C':
      return DirectoryAtHome(HomeDir, Directory(DirectoryKind::CrossWalk));
    case 'V':  // validation codes are kept beside the translation tables
    case 'T':
      return DirectoryAtHome(HomeDir, Directory(DirectoryKind::Translation));
    case 'B':
      return DirectoryAtHome(HomeDir, RoutinesDir);
    default:
      return DirectoryAtHome(HomeDir, Directory(DirectoryKind::Scenario));
  }
}

// An out-of-range index falls back to 0, the root. objectType takes its level and name from the
// node, so later opens and saves act on it.
void MainFormState::SelectInTree(std::size_t index) {
  tree.selected = index < tree.size() ? index : 0;
  PendingRename = false;
  objectType.NodeLevel = std::to_string(tree.LevelAt(tree.selected));
  objectType.NodeName = tree.NodeAt(tree.selected).text;
}

// Returns one pair of scenario file name and partner node text for each file that matches the
// scenario pattern. Both trees and NoPartnerProblem are built from this list.
std::vector<std::pair<std::string, std::string>> MainFormState::ScenarioPartners() const {
  std::vector<std::pair<std::string, std::string>> listed;
  const std::string dir = TreeDirectory('S');
  for (const std::string& name : ListFiles(dir, KindOf('S').pattern)) {
    try {
      listed.emplace_back(name, PartnerNodeText(base::JoinPath(dir, name), HomeDir,
                                                Directory(DirectoryKind::Scenario)));
    } catch (const std::exception&) {
      // A scenario file that cannot be read names no partner; it stays out
      // of the trees rather than stop the listing of the others.
    }
  }
  return listed;
}

void MainFormState::ScenarioButtonClick() {
  BuildScenarioTree();
  objectType.code = 'S';
  // A partner node is only made together with a scenario under it, so with three or more nodes,
  // index 2 in tree order is the first partner's first scenario.
  SelectInTree(tree.size() >= 3 ? 2 : 0);
  FileOpen1Execute();
  ActiveButton = 'S';
  StatusText.clear();
  // The remembered scenario is selected by its text and opened again through findnewcreated.
  if (!LastScenario.empty()) OpenRemembered(LastScenario);
}

// showobject selects index 1, which is the first partner after the sort.
void MainFormState::MapperButtonClick() {
  BuildPartnerTree();
  objectType.code = 'F';
  StatusText.clear();
  showobject();
  ActiveButton = 'F';
  if (!LastPartner.empty()) OpenRemembered(LastPartner);
}

void MainFormState::BuildScenarioTree() {
  tree.Clear("Scenarios");
  for (const auto& [name, partner] : ScenarioPartners()) {
    // A partner node is created the first time one of its scenarios is met, so every partner node
    // here has at least one child.
    TreeNode* parent = tree.Find(partner);
    if (parent == nullptr) {
      tree.root().children.push_back(TreeNode{partner, {}, false});
      parent = &tree.root().children.back();
    }
    parent->children.push_back(TreeNode{name, {}, false});
  }
  tree.SortAll();
  LastNoPartnerNode();
  tree.root().expanded = true;
  if (!tree.root().children.empty()) tree.root().children.front().expanded = true;
}

// One childless node for each distinct partner; scenarios are not listed.
void MainFormState::BuildPartnerTree() {
  tree.Clear("Business Partners");
  for (const auto& [name, partner] : ScenarioPartners()) {
    if (tree.Find(partner) == nullptr) tree.root().children.push_back(TreeNode{partner, {}, false});
  }
  tree.SortAll();
  LastNoPartnerNode();
  tree.ExpandAll();
}

// Codes other than 'S' and 'F' leave the tree as it is and select nothing.
void MainFormState::RedrawTree(const std::string& selectText) {
  if (objectType.code == 'S') {
    BuildScenarioTree();
  } else if (objectType.code == 'F') {
    BuildPartnerTree();
  } else {
    return;
  }
  tree.Select(selectText);
}

// A flat list of the kind's files under its root caption; showobject then selects index 1, the
// first file after the sort.
void MainFormState::ListKind(char code) {
  const ObjectKind& kind = KindOf(code);
  tree.Clear(std::string(kind.rootCaption));
  for (const std::string& name : ListFiles(TreeDirectory(code), kind.pattern, kind.extension)) {
    tree.root().children.push_back(TreeNode{name, {}, false});
  }
  objectType.code = code;
  StatusText.clear();
  if (code == 'V') {
    const std::string runs = DirectoryAtHome(HomeDir, Directory(DirectoryKind::Validation));
    // Validation codes are listed from the translation directory (see TreeDirectory), which can
    // differ from the directory that runs read them from; the status line says so.
    if (runs != TreeDirectory('V')) {
      StatusText =
          "Validation codes listed from " + TreeDirectory('V') + "; runs read them from " + runs;
    }
  }
  showobject();
  ActiveButton = code;
  if (code == 'M' && !LastMessage.empty()) OpenRemembered(LastMessage);
  if (code == 'C' && !LastCrossWalk.empty()) OpenRemembered(LastCrossWalk);
}

void MainFormState::MessageButtonClick() { ListKind('M'); }
void MainFormState::CrossWalkButtonClick() { ListKind('C'); }
void MainFormState::ValidationButtonClick() { ListKind('V'); }
void MainFormState::TranslationButtonClick() { ListKind('T'); }
void MainFormState::BizRuleButtonClick() { ListKind('B'); }

// Partners and scenarios have their own tree builders; every other code gets a flat listing.
void MainFormState::ShowKind(char code) {
  if (code == 'F') {
    MapperButtonClick();
  } else if (code == 'S') {
    ScenarioButtonClick();
  } else {
    ListKind(code);
  }
}

void MainFormState::OpenRemembered(const std::string& remembered) {
  SelectName = remembered;
  findnewcreated();
}

// ActiveButton is reset to 0 here, and each caller sets it again afterwards.
void MainFormState::showobject() {
  DataView = "X";
  RunButtonsVisible = false;
  tree.SortAll();
  LastNoPartnerNode();
  tree.ExpandAll();
  ActiveButton = 0;
  SelectInTree(tree.size() >= 2 ? 1 : 0);
  if (host_.ChildCount() > 0) closechildren();
  FileOpen1Execute();
}

// The last node in tree order whose text is SelectName is taken; with no match, the root at index
// 0 is selected.
void MainFormState::findnewcreated() {
  const std::vector<NodeInTreeOrder> nodes = tree.InTreeOrder();
  std::size_t found = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].node->text == SelectName) found = i;
  }
  SelectInTree(found);
  if (host_.ChildCount() > 0) closechildren();
  FileOpen1Execute();
}

void MainFormState::closechildren() { host_.CloseChildren(); }

void MainFormState::activecolor() { ActiveButton = objectType.code; }

void MainFormState::TreeView1Click(std::size_t index) {
  // The code comes from the root caption, so a click acts on the kind the tree now shows, whatever
  // objectType held before.
  objectType.code = CodeOfRootCaption(tree.root().text);
  tree.selected = index < tree.size() ? index : 0;
  objectType.NodeLevel = std::to_string(tree.LevelAt(tree.selected));
  objectType.NodeName = tree.NodeAt(tree.selected).text;
  // Renaming comes with the object commands; a pending rename ends here.
  PendingRename = false;
  FileOpen1Execute();
}

void MainFormState::LastNoPartnerNode() {
  // The scenarios without a partner come last, so that the tree never
  // starts on one of them.
  std::vector<TreeNode>& partners = tree.root().children;
  // stable_partition keeps the sorted order of the other partners. Only the root's direct children
  // are moved.
  std::stable_partition(partners.begin(), partners.end(),
                        [](const TreeNode& node) { return node.text != kNoPartnerNode; });
}

// Example: with one file the text reads "Scenario file <dir>/a.bat names no Business Partner
// file"; with two it reads "Scenario files x, y name no Business Partner file".
std::string MainFormState::NoPartnerProblem() const {
  std::vector<std::string> files;
  for (const auto& [name, partner] : ScenarioPartners()) {
    if (partner == kNoPartnerNode) files.push_back(base::JoinPath(TreeDirectory('S'), name));
  }
  std::sort(files.begin(), files.end(), ListsBefore);
  std::string text = files.size() == 1 ? "Scenario file " : "Scenario files ";
  for (std::size_t i = 0; i < files.size(); ++i) text += (i == 0 ? "" : ", ") + files[i];
  return text + (files.size() == 1 ? " names" : " name") + " no Business Partner file";
}

bool MainFormState::OpenFileRenamed(const std::string& newPath) {
  // With no main editor for the current code and level, the result is false and the host is not
  // asked.
  const std::string_view editor = MainEditorFor(objectType.code, objectType.NodeLevel);
  return !editor.empty() && host_.EditorFileRenamed(editor, newPath);
}

// Only the selection moves; objectType keeps its values and nothing is opened until a click.
void MainFormState::TreeView1Select(std::size_t index) {
  tree.selected = index < tree.size() ? index : 0;
  PendingRename = false;
}

// The selected node is remembered for partners, scenarios, cross-walks and messages only, and the
// matching button reopens it later.
void MainFormState::TreeView1Exit() {
  switch (objectType.code) {
    case 'F':
      LastPartner = objectType.NodeName;
      break;
    case 'S':
      LastScenario = objectType.NodeName;
      break;
    case 'C':
      LastCrossWalk = objectType.NodeName;
      break;
    case 'M':
      LastMessage = objectType.NodeName;
      break;
    default:
      break;
  }
}

void MainFormState::FileOpen1Execute() {
  const char code = objectType.code;
  const std::string& level = objectType.NodeLevel;
  const std::string& name = objectType.NodeName;
  // The check runs before anything is closed, so the open editors and forms stay as they are.
  if ((code == 'S' || code == 'F') && level == "1" && name == kNoPartnerNode) {
    // Nothing to open: the node stands for no file. What is open stays.
    StatusText = NoPartnerProblem();
    return;
  }
  ShowEditorTools();
  RunButtonsVisible = code == 'S' && level == "2" && !name.empty();
  OpenRequest request{EditorClassesFor(code, level), {}, {}, name, {}};
  // A selection with no editor class returns after the toolbar update and before the host's
  // children are closed.
  if (request.classes.empty()) return;
  // The companions come first, except that a scenario's partner form opens
  // behind its scenario editor.
  request.mainEditor = MainEditorFor(code, level);
  if (code == 'S' && level == "2") {
    ScenarioFilePath = base::JoinPath(TreeDirectory('S'), name);
    request.path = ScenarioFilePath;
  } else if (code == 'S' || code == 'F') {
    // Example: "b.ini" becomes <scenario dir>/b.ini, while "/x/b.ini" is taken as a path and
    // normalized.
    IniPath =
        HoldsSeparator(name) ? base::NormalizePath(name) : base::JoinPath(TreeDirectory('S'), name);
    request.path = IniPath;
  } else {
    request.path = base::JoinPath(TreeDirectory(code), name);
  }
  // One object at a time: its editors replace whatever was open.
  host_.CloseChildren();
  ScForm.reset();
  BpForm.reset();
  ScConnectionTimeOut.reset();
  if (code == 'S' && level == "2") {
    OpenScenario();
    // The partner form's caption is IniPath as OpenScenario left it, normally the scenario's
    // partner file.
    request.captionNames["TBpForm"] = IniPath;
  } else if (code == 'S' || code == 'F') {
    OpenPartner();
  }
  host_.OpenEditors(request);
}

}  // namespace shell
