// The main window's state and logic without a widget: the fields every
// workbench unit reads (home directory, configuration path, the directories
// and dialog filters of the directory table, the selection), the start-up
// (identity, configuration, login, first-run set-up, welcome and start
// view) and the building of the object trees. The window (TMainForm) draws
// this state and calls these operations from its handlers; tests call them
// headless against a recording host.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/settings/settings_store.h"
#include "runner/settings/data_link_file.h"
#include "runner/settings/directory_table.h"
#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/login.h"
#include "workbench/shell/model/object_kinds.h"
#include "workbench/shell/model/object_rename.h"
#include "workbench/shell/model/object_tree.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

// An object to open: its editor classes in creation order, the one brought
// to the front, the file each loads and the node's text for the captions.
struct OpenRequest {
  std::vector<std::string_view> classes;
  std::string_view mainEditor;
  std::string path;
  std::string NodeName;
  // What follows " - " in each editor's caption, by class; NodeName for the
  // others (a scenario's partner form shows its partner file).
  std::map<std::string_view, std::string> captionNames;
};

// What the model asks of its window: modal forms, the editor windows of the
// client area and the end of the program.
class MainFormHost {
 public:
  virtual ~MainFormHost() = default;
  // The welcome form, modally; its OK calls MainFormState::WelcomeAccepted.
  virtual void ShowWelcomeForm() = 0;
  // A wizard or tool by class name ("TWizMsg"), modally.
  virtual void ShowModalForm(std::string_view className) = 0;
  // The tree's popup menu at a screen position.
  virtual void PopupTreeMenu(int x, int y) = 0;
  virtual int ChildCount() const = 0;
  // Closes every editor window, the last one first.
  virtual void CloseChildren() = 0;
  virtual void OpenEditors(const OpenRequest& request) = 0;
  // The save of a definition editor (crosswalk, message, validation codes,
  // translation table, rules) to its file; false when nothing was saved.
  virtual bool SaveEditor(std::string_view className, const std::string& path) {
    (void)className;
    (void)path;
    return false;
  }
  // The file of the open editor of this class was renamed to path: the
  // editor keeps its content, unsaved edits too, and shows the new name.
  // False when the editor cannot follow (it must then be opened afresh).
  virtual bool EditorFileRenamed(std::string_view className, const std::string& path) {
    (void)className;
    (void)path;
    return false;
  }
  // Ends the program once control returns to the event loop.
  virtual void Terminate() = 0;
  // A command of the open editor of this class (a toolbar button's);
  // false when no such editor is open or it has no such command.
  virtual bool RunEditorCommand(std::string_view className, std::string_view command) {
    (void)className;
    (void)command;
    return false;
  }
};

// Everything the start-up takes from outside.
struct StartContext {
  std::string currentDir;              // the home directory
  std::vector<std::string> arguments;  // command-line arguments, program name excluded
  std::string managerAccount = "qomby";
};

class MainFormState {
 public:
  MainFormState(MainFormHost& host, Prompt& prompt, LoginStep* login, Clock clock);

  // Identity, home directory, configuration path, init and login.
  void FormCreate(const StartContext& context);
  // Reads the configuration file at IniPath; false when it cannot be read,
  // after saying so.
  bool init();
  // Every activation of the main window: first-run set-up, the start view
  // once. With command-line arguments it does nothing here.
  void FormActivate();
  // OK of the welcome form: item 0, 1 or 2 of "Quick Start Options".
  void WelcomeAccepted(int item, bool doNotShowAgain);

  // The side buttons.
  void MapperButtonClick();
  void ScenarioButtonClick();
  void MessageButtonClick();
  void CrossWalkButtonClick();
  void ValidationButtonClick();
  void TranslationButtonClick();
  void BizRuleButtonClick();
  // The side button of a type code.
  void ShowKind(char code);

  void showobject();
  // Draws the scenario or the partner tree again from the files and
  // selects the node with this text. Nothing is opened or closed: the open
  // editors keep what they hold, unsaved edits too.
  void RedrawTree(const std::string& selectText);
  void findnewcreated();
  void closechildren();
  // The editor of the open object closed: its buttons, the run buttons
  // and the Tab export and import go, and no data view is current.
  void HideEditorTools();
  void activecolor();
  // A click on the node at this place in tree order.
  void TreeView1Click(std::size_t index);
  // A right click on that node: it becomes the node the tree's commands act
  // on; the object open in the editors stays open, with its edits.
  void TreeView1Select(std::size_t index);
  void TreeView1Exit();
  // Opens the selected object in its editors (one open object at a time).
  void FileOpen1Execute();
  // The open object's file was renamed to newPath: its editor follows the
  // file with what it holds. False when it cannot; the object must then be
  // opened afresh.
  bool OpenFileRenamed(const std::string& newPath);
  // Saves the open object.
  void ToolButton2Click();

  // The scenario and partner forms' files. The readers report a failure
  // through the prompt, leave the form as it was and return false; the
  // writers write the file named by SaveFileName and return false when they
  // wrote nothing.
  bool loadtrans();
  bool savetrans();
  bool loadbatch();
  void loadbatch1();
  bool savebatch();
  void loadlink();
  void loadlink_dest();
  bool savelink();
  bool savelink_dest();
  void paraminit_source();
  void paraminit_dest();
  // Renames a tree object's file and what names it (object_rename.h); the
  // node with nodeText (the open object's when empty) follows, and the open
  // object's paths when it is that one. False, after saying why, when
  // refused.
  bool RenameObjectFile(RenamedObject object, const std::string& oldPath,
                        const std::string& newPath, const std::string& nodeText = {});
  // Opens a scenario file by its path as a tree click opens a scenario (batch
  // mode).
  void OpenScenarioFile(const std::string& path);

  // The main caption: CaptionPrefix, a blank and the version.
  std::string Caption() const { return CaptionPrefix + " " + ProductVersion; }
  const std::string& Directory(runner::DirectoryKind kind) const {
    return directories_[static_cast<std::size_t>(kind)];
  }
  const std::string& Filter(runner::DirectoryKind kind) const {
    return filters_[static_cast<std::size_t>(kind)];
  }
  // The directory a tree lists, resolved against the home directory.
  std::string TreeDirectory(char code) const;
  bool HasArguments() const { return !arguments_.empty(); }
  bool TerminateRequested() const { return terminateRequested_; }

  // Identity.
  std::string ProductName, ProductVersion, CaptionPrefix, ProdIni;
  // Start-up.
  std::string HomeDir, IniPath, LoginRequired, UserName, UserPassword;
  std::string ProjectCode, WorkDir, TempDir, DocDir, BackupDir, RoutinesDir, ErrorLogDir;
  int ShowWelcome = 0;
  int StartView = 2;
  std::string DataView = "X";
  bool FirstActivation = false;
  std::string HelpCaption;
  // The menu items a login decides.
  bool OptionsEnabled = true, UserProfileEnabled = false, ManageUsersEnabled = false;
  // The tree and its selection.
  ObjectTree tree;
  ObjectType objectType;
  std::string SelectName, LastScenario, LastMessage, LastCrossWalk, LastPartner;
  bool PendingRename = false;
  // The side button painted active; 0 when all are idle.
  char ActiveButton = 0;
  // The run buttons of the toolbar ("Run Scenario", "Process Source Data",
  // "Process Target Data").
  bool RunButtonsVisible = false;
  // The status bar's text; menu and button hints replace it while shown.
  std::string StatusText;
  std::string ScenarioFilePath;
  // The save dialog's file name: the file the writers write.
  std::string SaveFileName;
  // The toolbar buttons that belong to particular editors, by component
  // name, and what the open object's kind shows of them.
  std::map<std::string, bool, std::less<>> ToolVisible;
  std::string RoutinesHint = "Routines";
  bool TabExportEnabled = false;
  // The open scenario editor and partner form; null when none is open.
  std::unique_ptr<FormModel> ScForm, BpForm;
  // A source or target link's "Time Out" above 600 seconds: the time-out of
  // the scenario editor's database connection.
  std::optional<int> ScConnectionTimeOut;
  store::SettingsStore settingsStore;
  // Set while the options window saves the home configuration: its
  // welcome and login switches then come from the partner form.
  bool HomeSwitchesFromForm = false;
  // The SQL text "Use Metadata" hands to the SQL wizard it opens; the
  // wizard takes it (and empties it) as it opens.
  std::vector<std::string> SqlWizardText;
  // The questions and the clock of this window, for its other commands.
  Prompt& prompt() { return prompt_; }
  const Clock& clock() const { return clock_; }

 private:
  void Login();
  void FirstRunSetup();
  void StartViewOnce();
  void ListKind(char code);
  // Each listed scenario file of the scenario folder with its partner node
  // text (kNoPartnerNode for one whose line names no partner file).
  std::vector<std::pair<std::string, std::string>> ScenarioPartners() const;
  // Moves the node of the scenarios without a partner to the end.
  void LastNoPartnerNode();
  // The trees of the scenario files, built afresh, sorted and expanded as
  // they are first shown; nothing selected or opened.
  void BuildScenarioTree();
  void BuildPartnerTree();
  // "Scenario file <path> names no Business Partner file", naming each such
  // scenario file.
  std::string NoPartnerProblem() const;
  void SelectInTree(std::size_t index);
  void OpenRemembered(const std::string& remembered);
  void ShowEditorTools();
  void OpenScenario();
  void OpenPartner();
  void LoadLink(runner::LinkSide side);
  bool SaveLink(runner::LinkSide side);
  // Whether the composed scenario and its links can be written; says why
  // not.
  bool ScenarioFilesWritable();
  runner::Directories CurrentDirectories() const;
  std::string AtHome(std::string_view path) const;

  MainFormHost& host_;
  Prompt& prompt_;
  LoginStep* login_;
  Clock clock_;
  std::vector<std::string> arguments_;
  std::string managerAccount_;
  std::array<std::string, runner::kDirectoryKindCount> directories_;
  std::array<std::string, runner::kDirectoryKindCount> filters_;
  bool terminateRequested_ = false;
};

// The texts of the start-up's boxes.
inline constexpr std::string_view kRestartMessage =
    "Application will close down now for changes to take affect - Please restart";

}  // namespace shell
