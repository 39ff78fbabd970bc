/*
 * Carries out the object tree's popup commands and its drag-and-drop: creating, copying, deleting
 * and renaming partner, scenario and definition files, and moving a scenario to another partner.
 * Each command reads the kind from state_.objectType.code and the level from the tree's selected
 * node. It changes the files first and only then edits state_.tree or has MainFormState list the
 * kind afresh. New files go through CreateNewFile, which refuses to replace an existing file, and
 * their names get a time stamp from the clock. A rename takes two calls: Rename1Click records the
 * old name and RenameCommitted applies the typed text.
 */
#include "workbench/shell/model/object_operations.h"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/base/file_move.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_io.h"
#include "workbench/shell/model/object_rename.h"

namespace shell {

namespace fs = std::filesystem;

// The popup's items in display order. PopupMenu1Popup picks the ones that apply to the selection,
// and PerformPopupItem runs one of them by name.
const std::array<PopupItem, 10> kPopupItems = {{
    {"NewBusinessPartner1", "New Business Partner"},
    {"NewScenario1", "New Scenario"},
    {"NewTranslationTable1", "New Translation Table"},
    {"NewCrossWalk1", "New CrossWalk"},
    {"NewMessage1", "New Message"},
    {"NewValidationTable1", "New Validation Table"},
    {"NewRoutines1", "New Business Rules /Routines File"},
    {"Copy1", "Copy"},
    {"Delete1", "Delete"},
    {"Rename1", "Rename"},
}};

namespace {

// Partner and scenario files may hold passwords: the service's group reads
// them, nobody else does.
constexpr unsigned kScenarioFolderMode = 0660;
constexpr unsigned kDefinitionMode = 0644;

// Repeats line count times, each copy ending in CRLF. For example, Lines("MAP+", 2) gives
// "MAP+\r\nMAP+\r\n", and a count of zero or less gives an empty string.
std::string Lines(std::string_view line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(line) + "\r\n";
  return text;
}

// A name holding either kind of slash is taken as a path rather than a bare file name.
bool HoldsSeparator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

// Scenario, partner and any unknown code all fall through to the new-partner item.
std::string_view NewItemOf(char code) {
  switch (code) {
    case 'T':
      return "NewTranslationTable1";
    case 'C':
      return "NewCrossWalk1";
    case 'M':
      return "NewMessage1";
    case 'V':
      return "NewValidationTable1";
    case 'B':
      return "NewRoutines1";
    default:
      return "NewBusinessPartner1";
  }
}

// The five kinds whose objects are single files at level 1 of their own tree directory.
bool IsDefinitionKind(char code) {
  return std::string_view("TCMVB").find(code) != std::string_view::npos;
}

}  // namespace

// Each skeleton is built once, on the first call. Any code other than C, M, V or B, 'T' included,
// gets the translation table skeleton.
const Skeleton& SkeletonOf(char code) {
  static const Skeleton kTable{"New_Table", ".tra", Lines("CODE+", 4)};
  static const Skeleton kCrossWalk{
      "New_CrossWalk", ".fil",
      "FILTER+NEW\r\nFILTER1+NEW\r\nFILTER2+\r\nFILTER3+\r\n" + Lines("MAP+", 8)};
  static const Skeleton kMessage{"New_Message", ".for",
                                 "FORMAT+NEW\r\n" + Lines("RECDIC+", 11) + Lines("RECDATA+", 11)};
  static const Skeleton kValidation{"New_Table", ".csv", Lines(",,,,", 1)};
  static const Skeleton kRoutines{"New_File", ".rtn", Lines("CODE+", 2)};
  switch (code) {
    case 'C':
      return kCrossWalk;
    case 'M':
      return kMessage;
    case 'V':
      return kValidation;
    case 'B':
      return kRoutines;
    default:
      return kTable;
  }
}

// Returns an empty string on success, otherwise the message to show. A path that already exists is
// refused before anything is written.
std::string CreateNewFile(const std::string& path, const std::string& bytes, unsigned mode) {
  if (fs::exists(path)) return "File " + path + " already exists";
  // Written whole under a name of its own, then given its name only when
  // no file took it meanwhile.
  const std::string part = path + ".part" + std::to_string(::getpid());
  try {
    base::WriteFileAtomic(part, bytes, mode);
    base::MoveToNewFile(part, path);
  } catch (const std::exception& e) {
    // The temporary file is removed on any failure, and a failed removal is ignored.
    std::error_code ignored;
    fs::remove(part, ignored);
    // When path came into being meanwhile, the user is told it exists rather than being shown the
    // raw error.
    return fs::exists(path) ? "File " + path + " already exists" : std::string(e.what());
  }
  return {};
}

ObjectOperations::ObjectOperations(MainFormState& state, Prompt& prompt, Clock clock)
    : state_(state), prompt_(prompt), clock_(std::move(clock)) {}

// The tree's selected node, which a right click can make different from the object open in the
// editors.
const std::string& ObjectOperations::SelectedText() const {
  return state_.tree.NodeAt(state_.tree.selected).text;
}

int ObjectOperations::SelectedLevel() const { return state_.tree.LevelAt(state_.tree.selected); }

// The current local time in the regional long time format with its colons dropped, so that it fits
// in a file name. For example, 14:05:09 becomes 140509.
std::string ObjectOperations::Stamp() const {
  std::string time = base::FormatDateTime(base::Regional().longTimeFormat, LocalNow(clock_));
  std::erase(time, ':');
  return time;
}

// A node text holding a slash is already a partner's path; a bare name is taken to lie in the
// scenario directory.
std::string ObjectOperations::PartnerPath(const std::string& nodeText) const {
  return HoldsSeparator(nodeText) ? base::NormalizePath(nodeText)
                                  : base::JoinPath(ScenarioDir(), nodeText);
}

// Unlike Reselect, this does not touch state_.objectType.
void ObjectOperations::SelectOnly(const std::string& text) { state_.tree.Select(text); }

// Selects the first node with this text in tree order and makes it the object type's node as well.
// When no node matches, nothing changes.
void ObjectOperations::Reselect(const std::string& text) {
  const std::vector<NodeInTreeOrder> nodes = state_.tree.InTreeOrder();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].node->text == text) {
      state_.tree.selected = i;
      state_.objectType.NodeLevel = std::to_string(nodes[i].level);
      state_.objectType.NodeName = text;
      return;
    }
  }
}

// In scenario and partner trees, the root offers only a new partner. A partner node offers copy
// and rename, plus a new scenario in the scenario tree, and a scenario node offers copy, delete
// and rename. Partners are never offered delete. Definition trees offer their own new item at the
// root and copy, delete and rename on a file.
std::vector<std::string_view> ObjectOperations::PopupMenu1Popup() const {
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  if (code == 'S' || code == 'F') {
    if (level == 0) return {"NewBusinessPartner1"};
    if (level == 1) {
      if (code == 'S') return {"NewScenario1", "Copy1", "Rename1"};
      return {"Copy1", "Rename1"};
    }
    if (level == 2 && code == 'S') return {"Copy1", "Delete1", "Rename1"};
    return {};
  }
  if (level == 0) return {NewItemOf(code)};
  if (level == 1) return {"Copy1", "Delete1", "Rename1"};
  return {};
}

// Only Rename reports its own outcome. Every other known item returns true whatever it did, and an
// unknown name returns false.
bool ObjectOperations::PerformPopupItem(std::string_view name) {
  if (name == "NewBusinessPartner1") {
    NewBusinessPartner1Click();
  } else if (name == "NewScenario1") {
    NewScenario1Click();
  } else if (name == "NewTranslationTable1") {
    NewTranslationTable1Click();
  } else if (name == "NewCrossWalk1") {
    NewCrossWalk1Click();
  } else if (name == "NewMessage1") {
    NewMessage1Click();
  } else if (name == "NewValidationTable1") {
    NewValidationTable1Click();
  } else if (name == "NewRoutines1") {
    NewRoutines1Click();
  } else if (name == "Copy1") {
    Copy1Click();
  } else if (name == "Delete1") {
    Delete1Click();
  } else if (name == "Rename1") {
    return Rename1Click();
  } else {
    return false;
  }
  return true;
}

// Follows the popup: at the root it creates the kind's new object, and a partner node in the
// scenario tree gets a new scenario. Any other selection does nothing.
void ObjectOperations::FileNew1Execute() {
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  if (level == 0) {
    PerformPopupItem(NewItemOf(code));
  } else if (level == 1 && code == 'S') {
    NewScenario1Click();
  }
}

void ObjectOperations::NewDefinition(char code) {
  const Skeleton& skeleton = SkeletonOf(code);
  // For example, code 'C' with the stamp 140509 gives New_CrossWalk140509.fil in the crosswalk
  // tree's directory.
  const std::string name = std::string(skeleton.stem) + Stamp() + std::string(skeleton.extension);
  const std::string path = base::JoinPath(state_.TreeDirectory(code), name);
  if (const std::string failure = CreateNewFile(path, skeleton.text, kDefinitionMode);
      !failure.empty()) {
    prompt_.Fail(failure);
    return;
  }
  state_.objectType.NodeName = name;
  if (code == 'C') state_.LastCrossWalk.clear();
  if (code == 'M') state_.LastMessage.clear();
  // The kind is listed again from disk, and findnewcreated then selects the new name through
  // SelectName.
  state_.ShowKind(code);
  state_.SelectName = name;
  state_.findnewcreated();
}

void ObjectOperations::NewScenario1Click() { NewScenarioFor(SelectedText()); }

// Returns the new scenario's file name, or an empty string after reporting the failure. The
// scenario names its partner by the path PartnerPath resolves.
std::string ObjectOperations::WriteNewScenarioFor(const std::string& partnerText) {
  const std::string name = "New_Scenario" + Stamp() + ".bat";
  const std::string path = base::JoinPath(ScenarioDir(), name);
  const std::string text = runner::NewScenarioText(state_.HomeDir, name, PartnerPath(partnerText));
  if (const std::string failure = CreateNewFile(path, text, kScenarioFolderMode);
      !failure.empty()) {
    prompt_.Fail(failure);
    return {};
  }
  return name;
}

void ObjectOperations::NewScenarioFor(const std::string& partnerText) {
  const std::string name = WriteNewScenarioFor(partnerText);
  if (name.empty()) return;
  // The partner tree is simply redrawn. In the scenario tree, the new scenario is selected after
  // the kind is relisted.
  if (state_.objectType.code == 'F') {
    state_.LastPartner.clear();
    state_.MapperButtonClick();
    return;
  }
  state_.LastScenario.clear();
  state_.ScenarioButtonClick();
  state_.SelectName = name;
  state_.findnewcreated();
}

void ObjectOperations::NewBusinessPartner1Click() {
  // One stamp serves both names, so the new partner and its scenario carry the same time.
  const std::string stamp = Stamp();
  const std::string partner =
      base::JoinPath(ScenarioDir(), "New_Business_Partner" + stamp + ".ini");
  const std::string scenarioName = "New_Scenario" + stamp + ".bat";
  const std::string scenario = base::JoinPath(ScenarioDir(), scenarioName);
  // Neither file may replace one: both names are checked before either is
  // written.
  for (const std::string& path : {partner, scenario}) {
    if (fs::exists(path)) {
      prompt_.Fail("File " + path + " already exists");
      return;
    }
  }
  const std::string home = runner::HomeConfigurationPath(state_.HomeDir, state_.ProdIni);
  // When the copy fails nothing has been written yet, and the command stops.
  if (!CopyFile(home, partner)) return;
  const std::string text = runner::NewPartnerScenarioText(state_.HomeDir, scenarioName, partner);
  if (const std::string failure = CreateNewFile(scenario, text, kScenarioFolderMode);
      !failure.empty()) {
    prompt_.Fail(failure);
    return;
  }
  if (state_.objectType.code == 'F') {
    state_.MapperButtonClick();
    return;
  }
  // The popup offers a new partner on the root only.
  TreeNode& parent = state_.tree.root();
  // The root's text is kept so that Reselect can find the root again after the insert has shifted
  // the tree order.
  const std::string selected = parent.text;
  parent.children.insert(parent.children.begin(),
                         TreeNode{partner, {TreeNode{scenarioName, {}, false}}, true});
  parent.expanded = true;
  Reselect(selected);
}

// True only when the copy was made. A false return from CopyToNewFile means the target exists, and
// a thrown error has its text shown instead.
bool ObjectOperations::CopyFile(const std::string& from, const std::string& to) {
  try {
    if (base::CopyToNewFile(from, to)) return true;
    prompt_.Fail("File " + to + " already exists");
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  return false;
}

void ObjectOperations::Copy1Click() {
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  const std::string text = SelectedText();
  // Every copy is named Copy_, then the stamp, then an underscore and the original name, as in
  // Copy_140509_Order.bat.
  const std::string copyPrefix = "Copy_" + Stamp() + "_";

  // A scenario copy is read whole, has its own paths changed from the original's to the copy's,
  // and is written as a new file.
  if (code == 'S' && level == 2) {
    state_.LastScenario.clear();
    const std::string from = base::JoinPath(ScenarioDir(), text);
    const std::string name = copyPrefix + text;
    const std::string to = base::JoinPath(ScenarioDir(), name);
    std::string bytes;
    try {
      bytes = base::ReadWholeFile(from);
    } catch (const std::exception& e) {
      prompt_.Fail("Cannot copy file " + from + " to " + to + ": " + e.what());
      return;
    }
    // The copy's lines run the copy, not the scenario it was made from.
    RenameRequest request;
    request.object = RenamedObject::Scenario;
    request.oldPath = from;
    request.newPath = to;
    request.homeDir = state_.HomeDir;
    if (const std::string failure =
            CreateNewFile(to, RenamedInText(bytes, request), kScenarioFolderMode);
        !failure.empty()) {
      prompt_.Fail(failure);
      return;
    }
    // The copy goes first under the first partner that holds the original. It stays out of the
    // tree when no partner holds it.
    for (TreeNode& partner : state_.tree.root().children) {
      const bool holds = std::any_of(partner.children.begin(), partner.children.end(),
                                     [&](const TreeNode& child) { return child.text == text; });
      if (holds) {
        partner.children.insert(partner.children.begin(), TreeNode{name, {}, false});
        break;
      }
    }
    // The original stays selected.
    SelectOnly(text);
    return;
  }

  // A partner copy always lands in the scenario directory, even when the original lay elsewhere,
  // and it gets a new scenario of its own.
  if ((code == 'S' || code == 'F') && level == 1) {
    (code == 'S' ? state_.LastScenario : state_.LastPartner).clear();
    const std::string from = PartnerPath(text);
    const std::string to = base::JoinPath(ScenarioDir(), copyPrefix + base::FileNamePart(text));
    if (!CopyFile(from, to)) return;
    if (text == state_.objectType.NodeName && state_.objectType.NodeLevel == "1") {
      // The partner open in the form stays open on the original with what
      // was typed in it: the copy and its scenario join the tree, and
      // nothing is opened in its place.
      if (WriteNewScenarioFor(to).empty()) return;
      state_.RedrawTree(text);
      return;
    }
    // Otherwise the copy goes first under the root and is selected. NewScenarioFor then writes its
    // scenario and relists or selects as the tree's kind requires.
    auto& children = state_.tree.root().children;
    children.insert(children.begin(), TreeNode{to, {}, false});
    Reselect(to);
    NewScenarioFor(to);
    return;
  }

  // A definition copy stays in the same directory. Its node goes first under the root, and the
  // original stays selected.
  if (IsDefinitionKind(code) && level == 1) {
    if (code == 'M') state_.LastMessage.clear();
    if (code == 'C') state_.LastCrossWalk.clear();
    const std::string dir = state_.TreeDirectory(code);
    const std::string from = base::JoinPath(dir, text);
    const std::string name = copyPrefix + text;
    const std::string to = base::JoinPath(dir, name);
    if (!CopyFile(from, to)) return;
    auto& children = state_.tree.root().children;
    children.insert(children.begin(), TreeNode{name, {}, false});
    SelectOnly(text);
  }
}

// Deletes only a scenario file (a level-2 node in the scenario tree) or a definition file (level
// 1), and only after a Yes. Partners are never deleted here.
void ObjectOperations::Delete1Click() {
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  const bool scenario = code == 'S' && level == 2;
  if (!scenario && !(IsDefinitionKind(code) && level == 1)) return;
  const std::string path = base::JoinPath(state_.TreeDirectory(code), SelectedText());
  const Answer answer = prompt_.Message(
      MessageKind::Warning, "Are you sure you want to delete " + path + " file - Continue?",
      Buttons::YesNo);
  if (answer != Answer::Yes) return;
  std::error_code error;
  // remove returns false both on an error and when the file is already gone; the message tells
  // these apart.
  if (!fs::remove(path, error)) {
    prompt_.Fail("Cannot delete file " + path + ": " +
                 (error ? error.message() : std::string("No such file")));
    return;
  }
  if (scenario) state_.LastScenario.clear();
  if (code == 'C') state_.LastCrossWalk.clear();
  if (code == 'M') state_.LastMessage.clear();
  // The kind is listed again from disk rather than the node being erased from the tree.
  state_.ShowKind(code);
}

// Only records the old name and returns true for an allowed node; the rename itself waits for
// RenameCommitted.
bool ObjectOperations::Rename1Click() {
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  const bool allowed = (level == 1) || (level == 2 && code == 'S');
  if (!allowed) return false;
  // At level 1 the bare node text is kept and resolved later by kind. A scenario is stored as its
  // full path at once.
  PendingRename = SelectedText();
  if (level == 2) PendingRename = base::JoinPath(ScenarioDir(), PendingRename);
  return true;
}

void ObjectOperations::RenameCommitted(const std::string& text) {
  // Committed text without a pending Rename1Click is ignored. The pending name is used up before
  // any check, so after a refusal the user must start a new rename.
  if (PendingRename.empty()) return;
  std::string oldPath = std::move(PendingRename);
  PendingRename.clear();
  const char code = state_.objectType.code;
  const int level = SelectedLevel();
  // The node renamed is the one selected, which a right click may have made
  // another than the object open in the editors.
  const std::string node = SelectedText();
  const bool openObject = node == state_.objectType.NodeName;
  if (text.empty()) {
    prompt_.Fail("Cannot rename " + oldPath + ": the new name is empty");
    return;
  }
  RenamedObject object = RenamedObject::Other;
  std::string newPath;
  // For a definition file, the kind's extension is appended unless the text already ends in it, in
  // any case. For a crosswalk, "Orders" becomes "Orders.fil".
  if (IsDefinitionKind(code) && level == 1) {
    const std::string dir = state_.TreeDirectory(code);
    const std::string_view extension = SkeletonOf(code).extension;
    oldPath = base::JoinPath(dir, oldPath);
    newPath = base::JoinPath(
        dir, base::EndsWithNoCase(text, extension) ? text : text + std::string(extension));
  } else if (code == 'S' && level == 2) {
    object = RenamedObject::Scenario;
    newPath =
        base::JoinPath(ScenarioDir(), base::EndsWithNoCase(text, ".bat") ? text : text + ".bat");
  } else if ((code == 'S' || code == 'F') && level == 1) {
    object = RenamedObject::Partner;
    oldPath = PartnerPath(oldPath);
    // A bare new name keeps the partner in the folder it lies in, as a save
    // under a new name does; a path names the place itself.
    const std::string name = base::EndsWithNoCase(text, ".ini") ? text : text + ".ini";
    newPath = HoldsSeparator(name) ? PartnerPath(name)
                                   : base::JoinPath(base::DirectoryPart(oldPath), name);
  } else {
    return;
  }
  // A false return has already told the user why the rename was refused.
  if (!state_.RenameObjectFile(object, oldPath, newPath, node)) return;
  if (object == RenamedObject::Other) {
    // Definition files show their bare names.
    const std::string name = base::FileNamePart(newPath);
    // The rename above showed the node by its path.
    if (TreeNode* found = state_.tree.Find(base::NormalizePath(newPath))) found->text = name;
    state_.tree.SortAll();
    if (openObject) {
      // This node is the open object, so Reselect also puts the new name into objectType.
      Reselect(name);
    } else {
      SelectOnly(name);
    }
  }
  // When the renamed node is not the open object, nothing more is needed.
  if (!openObject) return;
  // The open editor (the scenario editor and the partner form too) follows
  // its file to the new name with what it holds: opening the renamed file
  // afresh would drop whatever was not saved yet.
  if (state_.OpenFileRenamed(newPath)) return;
  // When the editor cannot follow, a partner's node name becomes its new path so that
  // FileOpen1Execute opens the renamed file. For a definition file, Reselect above has already set
  // the name.
  if (object == RenamedObject::Partner) state_.objectType.NodeName = base::NormalizePath(newPath);
  state_.FileOpen1Execute();
}

// Only the scenario tree accepts drags.
bool ObjectOperations::TreeView1DragOver() const { return state_.objectType.code == 'S'; }

// Moves a level-2 scenario onto a level-1 partner. OnItem puts it first under that partner; any
// other accepted place inserts it before the partner among the root's children.
bool ObjectOperations::TreeView1DragDrop(std::size_t dragged, std::size_t target, DropPlace place) {
  if (state_.objectType.code != 'S' || place == DropPlace::Elsewhere) return false;
  const std::vector<NodeInTreeOrder> nodes = state_.tree.InTreeOrder();
  if (dragged >= nodes.size() || target >= nodes.size()) return false;
  if (nodes[dragged].level != 2 || nodes[target].level != 1) return false;
  const std::string scenarioName = nodes[dragged].node->text;
  const std::string partnerText = nodes[target].node->text;
  const std::string partner = PartnerPath(partnerText);
  const std::string file = base::JoinPath(ScenarioDir(), scenarioName);

  // The dragged scenario's own file names its new partner in its last line,
  // the one the trees and the runs read; other lines stay as they are.
  try {
    const std::string bytes = base::ReadWholeFile(file);
    std::vector<std::string> lines;
    // Splits the bytes while keeping each line's own ending, so joining the pieces gives the bytes
    // back unchanged; a final line without a newline is kept too.
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find('\n', start);
      const std::size_t stop = end == std::string::npos ? bytes.size() : end + 1;
      lines.push_back(bytes.substr(start, stop - start));
      start = stop;
    }
    // last stays at lines.size() when the file is empty or every line is blank.
    std::size_t last = lines.size();
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (lines[i].find_first_not_of(" \t\r\n") != std::string::npos) {
        last = i;
        break;
      }
    }
    if (last == lines.size()) {
      prompt_.Fail("Cannot move " + file + ": it holds no scenario line");
      return false;
    }
    std::string& line = lines[last];
    std::string ending;
    // The line's CR and LF characters are set aside and put back after the edit. A last line that
    // had none gets CRLF.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      ending.insert(ending.begin(), line.back());
      line.pop_back();
    }
    // The leading blanks are kept. lead is found because this line holds a character other than
    // blanks and line ends.
    const std::size_t lead = line.find_first_not_of(" \t");
    line = line.substr(0, lead) +
           runner::ReplaceScenarioArgument(std::string_view(line).substr(lead),
                                           runner::ScenarioArgument::BusinessPartner, partner) +
           (ending.empty() ? std::string("\r\n") : ending);
    std::string text;
    for (const std::string& each : lines) text += each;
    // The whole file is rewritten. When reading or writing fails, the user is told and the tree is
    // left as it was.
    runner::WriteSettingsFile(file, text);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }

  // The tree follows the file.
  TreeNode moved{scenarioName, {}, false};
  // The scenario's node is removed from every partner before it is placed at the drop point.
  for (TreeNode& each : state_.tree.root().children) {
    std::erase_if(each.children, [&](const TreeNode& child) { return child.text == scenarioName; });
  }
  auto& partners = state_.tree.root().children;
  for (auto it = partners.begin(); it != partners.end(); ++it) {
    if (it->text != partnerText) continue;
    if (place == DropPlace::OnItem) {
      it->children.insert(it->children.begin(), std::move(moved));
      it->expanded = true;
    } else {
      partners.insert(it, std::move(moved));
    }
    break;
  }
  Reselect(scenarioName);
  // A scenario editor that has this very file open gets the new partner path in its Scenarioedit
  // field.
  if (state_.ScForm && base::NormalizePath(state_.ScenarioFilePath) == file) {
    state_.ScForm->SetText("Scenarioedit", partner);
  }
  return true;
}

}  // namespace shell
