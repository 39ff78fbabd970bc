// The main window: the object tree with its seven side buttons on the left,
// the client area of the editor windows on the right, the menu bar, the
// toolbar and the status bar. It draws MainFormState and forwards every
// handler to it; editor windows come from the editor registry.
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "workbench/editors/model/message_syntax.h"
#include "workbench/shell/model/editor_registry.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/menu_commands.h"
#include "workbench/shell/model/object_operations.h"
#include "workbench/shell/model/run_commands.h"

namespace editors {
class TBruleform;
class TEvalForm;
}  // namespace editors

namespace shell {

// The side buttons' colours: idle sky blue, the shown kind's button in the
// colour of active window borders, cream under the mouse.
inline constexpr const char* kIdleButtonColour = "#A6CAF0";
inline constexpr const char* kActiveButtonColour = "#B4B4B4";
inline constexpr const char* kHoverButtonColour = "#FFFBF0";

using WorkbenchEditors = EditorRegistry<QWidget>;

class TMainForm : public QMainWindow, public MainFormHost {
  Q_OBJECT

 public:
  // prompt and login stay the caller's; login may be null (no login asked).
  TMainForm(Prompt& prompt, LoginStep* login, Clock clock, QWidget* parent = nullptr);
  ~TMainForm() override;

  MainFormState& state() { return state_; }
  WorkbenchEditors& editors() { return editors_; }
  QTreeWidget* TreeView1() const { return treeView1_; }
  QMdiArea* ClientArea() const { return clientArea_; }
  QPushButton* SideButton(char code) const;
  // A menu item or toolbar action by its component name.
  QAction* Action(const QString& name) const;

  // Start-up: FormCreate of the state, then the window drawn from it.
  void FormCreate(const StartContext& context);

  // MainFormHost.
  void ShowWelcomeForm() override;
  void ShowModalForm(std::string_view className) override;
  void PopupTreeMenu(int x, int y) override;
  int ChildCount() const override;
  void CloseChildren() override;
  void OpenEditors(const OpenRequest& request) override;
  bool SaveEditor(std::string_view className, const std::string& path) override;
  bool EditorFileRenamed(std::string_view className, const std::string& path) override;
  void Terminate() override;

 public slots:
  void FormActivate();
  void MapperButtonClick();
  void ScenarioButtonClick();
  // "Create Messages Wizard" and the standards, text file wizards it opens.
  void ShowMessageWizard();
  void ShowSqlWizard();
  void MessageButtonClick();
  void CrossWalkButtonClick();
  void ValidationButtonClick();
  void TranslationButtonClick();
  void BizRuleButtonClick();
  void TreeView1Click();
  void TreeView1Exit();
  void FileOpen1Execute();
  void ToolButton2Click();
  void FileExit1Execute();
  void activecolor();
  // The run commands and the grid commands (main_form_run.cpp).
  void ToolButton14Click();
  void ToolButton16Click();
  void ToolButton18Click();
  void InsertButtonClick();
  void DeleteButtonClick();
  void CopyButtonClick();
  void PasteButtonClick();
  void FindButtonClick();
  void FindNextButtonClick();
  void ReplaceButtonClick();
  void Export1Click();
  void Import1Click();
  void FixedColumns1Click();

 public:
  ScenarioRuns& runs() { return *runs_; }
  class TFrameWorkForm* FrameWorkForm() const {
    return frameWorkForm_;
  }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMenus();
  void RegisterMessageEditor();
  void RegisterCrosswalkEditor(editors::TBruleform* rules);
  void RegisterTableEditors(editors::TBruleform* rules);
  // The validation code list of the most recent codes editor still open.
  std::optional<editors::OpenCodeList> OpenCodes() const;
  void BuildToolBar();
  // Window > Tile: horizontal bands one above the other, vertical ones
  // side by side.
  void TileWindows(Qt::Orientation bands);
  // An editor window went: the toolbar keeps only the buttons of the
  // editor still open.
  void EditorWindowClosed(QObject* gone);
  bool closingChildren_ = false;
  void BuildLeftPanel();
  // Draws the state: caption, tree, buttons, toolbar, menus, status bar.
  void Refresh();
  void RefreshTree();
  void PaintButtons();

  MainFormState state_;
  WorkbenchEditors editors_;
  QTreeWidget* treeView1_ = nullptr;
  QMdiArea* clientArea_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  std::array<QPushButton*, 7> sideButtons_{};
  std::vector<QTreeWidgetItem*> itemsInTreeOrder_;
  bool refreshing_ = false;

  // The object commands, menus and toolbar commands (main_form_menus.cpp).
 public:
  ObjectOperations& objects() { return *objects_; }
  MenuCommands& commands() { return *commands_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  // Where "open with the desktop" goes; the window's own opener by default.
  void SetDesktopOpener(DesktopOpener& desktop);
  // The user guides showhelp looks for, first found first.
  static std::vector<std::string> UserGuides();
  bool RunEditorCommand(std::string_view className, std::string_view command) override;

 public slots:
  void PopupMenu1Popup();
  void FileNew1Execute();
  void Rename1Click();
  void showhelp();

 private:
  void BuildObjectCommands(LoginStep* login);
  void PerformPopupItem(const QString& name);
  void RenameEditorClosed(bool committed);
  bool TreeDragEvent(QEvent* e);
  void RefreshWindowList();

  std::unique_ptr<DesktopOpener> ownDesktop_;
  DesktopOpener* desktop_ = nullptr;
  LoginStep* login_ = nullptr;
  std::unique_ptr<ObjectOperations> objects_;
  std::unique_ptr<MenuCommands> commands_;
  QTreeWidgetItem* renaming_ = nullptr;
  std::vector<QAction*> windowList_;

  // The scenario editor's runs and the shared grid operations.
  void BuildRunCommands();
  void WireScenarioForm(class TScForm* form);
  void WirePartnerForm(class TBpForm* form);
  class TScForm* ScenarioForm() const;
  // Draws what a run or a grid command changed.
  void ShowRuns();
  // The current grid's cursor from its window into the model.
  void GridCursorToModel();
  Prompt& prompt_;
  std::unique_ptr<ScenarioRuns> runs_;
  TFrameWorkForm* frameWorkForm_ = nullptr;
  bool hourglass_ = false;
  // The context of the editors' connections to this window: it goes before
  // the rest of the window, so an editor closed by the window's end calls
  // back into nothing.
  std::unique_ptr<QObject> runsContext_;
  editors::TEvalForm* evalForm_ = nullptr;
  // The run in progress; joined before the window goes.
  std::jthread runThread_;
};

}  // namespace shell
