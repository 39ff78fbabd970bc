/*
 * Builds the main window: a menu bar and toolbar from static tables, a side panel with the object
 * tree and one button per object kind, and an MDI area for editor windows. Most commands forward
 * to state_ and then redraw. Refresh copies the state's flags onto actions, title, status bar and
 * side buttons; RefreshTree also rebuilds the tree from the state. Tree items sit in
 * itemsInTreeOrder_ in the same order as state_.tree.InTreeOrder(), so an item's index and its
 * node's place stand for each other. Editor windows come from the editors_ registry by class name,
 * and their destroyed signal tells the window when the main editor has closed.
 */
#include "workbench/shell/views/main_form.h"

#include <algorithm>
#include <cstdlib>

#include "workbench/shell/model/users_file.h"
#include "workbench/shell/views/environment_form.h"
#include "workbench/shell/views/user_forms.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/paths.h"
#include "workbench/editors/views/message_wizard_forms.h"
#include "workbench/editors/views/repository_form.h"
#include "workbench/editors/views/rules_forms.h"
#include "workbench/editors/views/sql_wizard_form.h"
#include "workbench/shell/model/product_identity.h"
#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/odbc_dialog.h"
#include "workbench/shell/views/project_forms.h"
#include "workbench/shell/views/workflow_form.h"
#include "workbench/shell/views/schedule_windows.h"
#include "workbench/shell/views/tool_icons.h"
#include "workbench/shell/views/welcome_form.h"

namespace shell {

namespace {

// The state's strings are local 8-bit bytes; this turns them into QString for the widgets.
QString Text(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// One item of the menu bar: component name, caption, shortcut, enabled at
// start. An empty name is a separator.
struct MenuItem {
  const char* name;
  const char* caption;
  const char* shortcut;
  bool enabled;
};

// One top-level menu: object name, caption and its items in menu order.
struct MenuColumn {
  const char* name;
  const char* caption;
  std::vector<MenuItem> items;
};

// Built on the first call and kept for the rest of the program.
const std::vector<MenuColumn>& MenuBarItems() {
  static const std::vector<MenuColumn> kMenus = {
      {"File1",
       "&File",
       {{"FileNew1", "&New", "Ctrl+N", true},
        {"FileOpen1", "&Open", "Ctrl+O", true},
        {"FileClose1", "&Close", "", true},
        {"FileSave1", "&Save", "Ctrl+S", true},
        {"FileSaveAs1", "Save &As...", "", false},
        {"", "", "", true},
        {"Export1", "Export to Tab delimited...", "", false},
        {"Import1", "Import from Tab delimited...", "", false},
        {"", "", "", true},
        {"FileExit1", "E&xit", "", true}}},
      {"Edit1",
       "&Edit",
       {{"EditCut1", "Cu&t", "Ctrl+X", true},
        {"EditCopy1", "&Copy", "Ctrl+C", true},
        {"EditPaste1", "&Paste", "Ctrl+V", true}}},
      {"View1", "View", {{"FixedColumns1", "Fixed Columns", "", false}}},
      {"Tools1",
       "Tools",
       {{"WorkflowOrganizer1", "Workflow Setup", "", true},
        {"ViewScheduler1", "View Scheduler", "", true},
        {"Scheduler1", "Update Scheduler", "", true},
        {"RestoreProcessedSourceFiles1", "Re-queue Files", "", true},
        {"ProjectOrganizer1", "Project Organizer", "", true},
        {"ManageUsers1", "Manage Users", "", false},
        {"UserProfile1", "User Profile", "", false},
        {"Options1", "Options", "", true}}},
      {"Window1",
       "&Window",
       {{"WindowCascade1", "&Cascade", "", true},
        {"WindowTileHorizontal1", "Tile &Horizontally", "", true},
        {"WindowTileVertical1", "Tile &Vertically", "", true},
        {"WindowMinimizeAll1", "&Minimize All", "", true},
        {"WindowArrangeAll1", "&Arrange All", "", true}}},
      {"Help1", "&Help", {{"HelpContents1", " Help", "", true}}},
  };
  return kMenus;
}

// One toolbar button: component name, hint, the File or Edit action it
// shares (empty for a button of its own), shown at start.
struct ToolItem {
  const char* name;
  const char* hint;
  const char* action;
  bool visible;
};

// An entry with an action name reuses that menu QAction, so button and menu item share enabling
// and handlers. The others get new actions named after the button, and Refresh later shows them by
// that name.
const std::vector<ToolItem>& ToolBarItems() {
  static const std::vector<ToolItem> kTools = {
      {"WizButton1", "Create Messages Wizard", "", false},
      {"", "", "FileNew1", true},
      {"", "", "FileOpen1", true},
      {"", "", "FileSave1", true},
      {"", "", "EditCut1", true},
      {"", "", "EditCopy1", true},
      {"", "", "EditPaste1", true},
      {"FileMapperButton", "File Mapper", "", false},
      {"ToolButton14", "Run Scenario", "", false},
      {"ToolButton16", "Process Source Data", "", false},
      {"ToolButton18", "Process Target Data", "", false},
      {"InsertButton", "Insert Row", "", false},
      {"DeleteButton", "Delete Row", "", false},
      {"CopyButton", "Copy Row", "", false},
      {"PasteButton", "Paste Button", "", false},
      {"FindButton", "Find", "", false},
      {"FindNextButton", "Find Next", "", false},
      {"ReplaceButton", "Replace", "", false},
      {"TreeViewButton", "Tree View", "", false},
      {"ShowFButton", "Show Formulae", "", false},
      {"ToolButton19", "Load Destination Segment Elements", "", false},
      {"ToolButton20", "Load Source Message ", "", false},
      {"RoutineButton", "Routines", "", false},
      {"loadsegbutton", "Load Segment", "", false},
      {"SyntaxButton", "Check Syntax", "", false},
      {"EvalButton", "Formula Evaluator", "", false},
      {"XwizButton", "EDIT / Flat File to X12 Wizard", "", false},
      {"stdrefbutton", "Standard Codes Cross Reference", "", false},
      {"patrefbutton", "Pattern Cross Reference", "", false},
      {"SQLButton", "SQL Type Formulae", "", false},
  };
  return kTools;
}

// Drops the '&' mnemonic marks: "E&xit" becomes "Exit".
QString PlainCaption(const char* caption) { return QString(caption).remove('&'); }

// The place in tree order of a drawn node; none for an item not drawn.
std::optional<std::size_t> PlaceOf(const std::vector<QTreeWidgetItem*>& items,
                                   const QTreeWidgetItem* item) {
  // A linear search whose result index is also the node's place in state_.tree.
  const auto at = std::find(items.begin(), items.end(), item);
  if (at == items.end()) return std::nullopt;
  return static_cast<std::size_t>(at - items.begin());
}

}  // namespace

// The menus come before the toolbar because the toolbar's shared buttons look up the File and Edit
// actions by name.
TMainForm::TMainForm(Prompt& prompt, LoginStep* login, Clock clock, QWidget* parent)
    : QMainWindow(parent), state_(*this, prompt, login, clock), prompt_(prompt) {
  setObjectName("MainForm");
  resize(915, 680);
  // The scenario editor and the partner form show the state's models of
  // the open object.
  editors_.Register("TScForm", [this](std::string_view) -> std::unique_ptr<QWidget> {
    // The form edits state_'s model, so the main window's readers see the edits without a copy.
    auto form = std::make_unique<TScForm>(state_.ScForm.get());
    WireScenarioForm(form.get());
    return form;
  });
  editors_.Register("TBpForm", [this](std::string_view) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TBpForm>(state_.BpForm.get());
    WirePartnerForm(form.get());
    return form;
  });
  // Their file's name lives in the state, which a rename has already
  // moved; the forms keep their models, unsaved edits too, and show them
  // again with the fields the rename changed.
  for (const char* className : {"TScForm", "TBpForm"}) {
    editors_.RegisterRelocator(className, [](QWidget& window, const std::string&) {
      // Only LayoutForm windows are registered under these two names, so the cast holds.
      static_cast<LayoutForm&>(window).Pull();
    });
  }
  RegisterMessageEditor();
  BuildMenus();
  BuildToolBar();
  BuildLeftPanel();
  auto* bar = new QStatusBar(this);
  bar->setObjectName("StatusBar1");
  setStatusBar(bar);
  BuildObjectCommands(login);
  // runs_ exists only from here on; the wiring made earlier reads it only when called.
  runs_ = std::make_unique<ScenarioRuns>(state_, prompt, std::move(clock));
  BuildRunCommands();
}

// The editor windows go first, while the runs and grid commands they
// detach themselves from are still there.
TMainForm::~TMainForm() { CloseChildren(); }

void TMainForm::RegisterMessageEditor() {
  // The rule-list popup lives as long as the main window.
  const ProductIdentity& id = kProductIdentity;
  // Parented to the main window, so Qt deletes it with the window.
  auto* rules = new editors::TBruleform(
      prompt_, std::string(id.CompanyLine) + " " + std::string(id.ProductName) + " ", this);
  editors::MessageEditorWiring wiring;
  wiring.prompt = &prompt_;
  // Reads runs_ at call time, since runs_ is made after this wiring.
  wiring.frameWork = [this]() -> FrameWork& { return runs_->frameWork; };
  wiring.places = [this] {
    return editors::MessagePlaces{
        state_.TreeDirectory('M'), state_.Filter(runner::DirectoryKind::Message),
        state_.TreeDirectory('V'), state_.Filter(runner::DirectoryKind::Validation)};
  };
  wiring.productWord = [this] { return state_.ProductName; };
  // A crosswalk's message companion starts empty: the crosswalk fills it.
  wiring.openPath = [this] {
    const std::string& name = state_.objectType.NodeName;
    // Only a message object with a node name opens a file; anything else gives an empty path.
    if (state_.objectType.code != 'M' || name.empty()) return std::string();
    return base::JoinPath(state_.TreeDirectory('M'), name);
  };
  // The saved message is listed and opened once the save has returned.
  wiring.renamed = [this](const std::string& name) {
    state_.LastMessage = name;
    // Queued rather than called directly, so the tree is rebuilt after the editor's save call has
    // returned and not inside it.
    QMetaObject::invokeMethod(this, &TMainForm::MessageButtonClick, Qt::QueuedConnection);
  };
  wiring.help = [this] { showhelp(); };
  wiring.rules = rules;
  wiring.status = [this](const std::string& text) { statusBar()->showMessage(Text(text)); };
  wiring.openCodes = [this] { return OpenCodes(); };
  editors::RegisterMessageEditor(editors_, std::move(wiring));
  RegisterCrosswalkEditor(rules);
  RegisterTableEditors(rules);
}

void TMainForm::BuildMenus() {
  for (const MenuColumn& column : MenuBarItems()) {
    QMenu* menu = menuBar()->addMenu(column.caption);
    menu->setObjectName(column.name);
    for (const MenuItem& item : column.items) {
      if (*item.name == '\0') {
        menu->addSeparator();
        continue;
      }
      auto* action = new QAction(item.caption, this);
      action->setObjectName(item.name);
      action->setStatusTip(PlainCaption(item.caption));
      // An empty shortcut string leaves the action without one.
      if (*item.shortcut != '\0') action->setShortcut(QKeySequence(item.shortcut));
      action->setEnabled(item.enabled);
      menu->addAction(action);
    }
  }
  // Checkable so the menu item shows whether columns are frozen.
  Action("FixedColumns1")->setCheckable(true);
  connect(Action("FileOpen1"), &QAction::triggered, this, &TMainForm::FileOpen1Execute);
  // Save shares its handler with the toolbar's Save button, which uses this same action.
  connect(Action("FileSave1"), &QAction::triggered, this, &TMainForm::ToolButton2Click);
  connect(Action("FileExit1"), &QAction::triggered, this, &TMainForm::FileExit1Execute);
  connect(Action("FileClose1"), &QAction::triggered, this, [this] {
    // Deleting the active sub-window closes it; a window made by OpenEditors then reports through
    // its destroyed connection.
    if (QMdiSubWindow* active = clientArea_->activeSubWindow()) delete active;
  });
  // The clipboard actions go to the focused control, whatever it is.
  for (const char* verb : {"cut", "copy", "paste"}) {
    // Builds the action name from the verb: "cut" gives "EditCut1".
    const QString name = QString("Edit%1%2").arg(QChar(verb[0]).toUpper()).arg(verb + 1) + "1";
    connect(Action(name), &QAction::triggered, this, [verb] {
      // invokeMethod calls the focused widget's cut, copy or paste slot by name; a widget without
      // that slot just makes the call fail.
      if (QWidget* focused = QApplication::focusWidget()) QMetaObject::invokeMethod(focused, verb);
    });
  }
  connect(Action("WindowCascade1"), &QAction::triggered, this,
          [this] { clientArea_->cascadeSubWindows(); });
  connect(Action("WindowTileHorizontal1"), &QAction::triggered, this,
          [this] { TileWindows(Qt::Horizontal); });
  connect(Action("WindowTileVertical1"), &QAction::triggered, this,
          [this] { TileWindows(Qt::Vertical); });
  connect(Action("WindowArrangeAll1"), &QAction::triggered, this,
          [this] { clientArea_->cascadeSubWindows(); });
  connect(Action("WindowMinimizeAll1"), &QAction::triggered, this, [this] {
    for (QMdiSubWindow* window : clientArea_->subWindowList()) window->showMinimized();
  });
}

void TMainForm::BuildToolBar() {
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setMovable(false);
  for (const ToolItem& item : ToolBarItems()) {
    QAction* action = nullptr;
    if (*item.action != '\0') {
      action = Action(item.action);
      // The shared File and Edit actions say on their button what the
      // menu item says.
      action->setToolTip(action->text().remove(QChar('&')));
      bar->addAction(action);
    } else {
      action = new QAction(item.hint, this);
      action->setObjectName(item.name);
      action->setToolTip(item.hint);
      action->setStatusTip(item.hint);
      bar->addAction(action);
      // The button widget gets the item's name too, so it can be found by name like its action.
      bar->widgetForAction(action)->setObjectName(item.name);
    }
    // Icons are chosen by the action's object name, which for a shared action is the menu item's
    // name.
    action->setIcon(ToolIcon(action->objectName()));
    action->setVisible(item.visible);
    if (QWidget* button = bar->widgetForAction(action)) button->setFixedSize(25, 24);
  }
}

void TMainForm::BuildLeftPanel() {
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");
  auto* panel = new QWidget(splitter);
  panel->setObjectName("Panel1");
  panel->setMinimumWidth(150);
  panel->setMaximumWidth(500);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);

  treeView1_ = new QTreeWidget(panel);
  treeView1_->setObjectName("TreeView1");
  treeView1_->setHeaderHidden(true);
  treeView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  treeView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  treeView1_->setDragEnabled(true);
  treeView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  treeView1_->installEventFilter(this);
  layout->addWidget(treeView1_, 1);
  connect(treeView1_, &QTreeWidget::itemClicked, this, &TMainForm::TreeView1Click);

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  auto* newPartner = popupMenu1_->addAction("New Business Partner");
  newPartner->setObjectName("NewBusinessPartner1");
  connect(treeView1_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click selects the node for the popup's commands; the object
    // open in the editors, and what was typed in them, stays.
    if (QTreeWidgetItem* item = treeView1_->itemAt(at)) {
      // Blocks the tree's signals while the current item moves.
      const QSignalBlocker quiet(treeView1_);
      treeView1_->setCurrentItem(item);
      // A node not in itemsInTreeOrder_ leaves the state's selection alone; the popup still opens.
      if (const std::optional<std::size_t> place = PlaceOf(itemsInTreeOrder_, item)) {
        state_.TreeView1Select(*place);
      }
    }
    popupMenu1_->popup(treeView1_->viewport()->mapToGlobal(at));
  });

  QFont bold("Arial");
  bold.setBold(true);
  using Slot = void (TMainForm::*)();
  // These handlers follow the order of kObjectKinds, whose index i picks both the handler and
  // sideButtons_[i]; kObjectKinds must not outnumber these seven.
  const Slot handlers[] = {&TMainForm::MapperButtonClick,     &TMainForm::ScenarioButtonClick,
                           &TMainForm::MessageButtonClick,    &TMainForm::CrossWalkButtonClick,
                           &TMainForm::ValidationButtonClick, &TMainForm::TranslationButtonClick,
                           &TMainForm::BizRuleButtonClick};
  for (std::size_t i = 0; i < kObjectKinds.size(); ++i) {
    auto* button = new QPushButton(Text(kObjectKinds[i].buttonCaption), panel);
    button->setObjectName(Text(kObjectKinds[i].buttonName));
    button->setFont(bold);
    // Mouse tracking and the event filter let mouse moves over a button reach eventFilter, which
    // repaints the buttons through activecolor.
    button->setMouseTracking(true);
    button->installEventFilter(this);
    connect(button, &QPushButton::clicked, this, handlers[i]);
    layout->addWidget(button);
    sideButtons_[i] = button;
  }

  clientArea_ = new QMdiArea(splitter);
  clientArea_->setObjectName("ClientArea");
  clientArea_->setBackground(QColor(kIdleButtonColour));
  splitter->addWidget(panel);
  splitter->addWidget(clientArea_);
  splitter->setStretchFactor(1, 1);
  // 249 pixels for the panel and the rest of the window's 915-pixel start width for the editors.
  splitter->setSizes({249, 915 - 249});
  setCentralWidget(splitter);
  PaintButtons();
}

// Maps an object kind's code to its side button; an unknown code gives null.
QPushButton* TMainForm::SideButton(char code) const {
  for (std::size_t i = 0; i < kObjectKinds.size(); ++i) {
    if (kObjectKinds[i].code == code) return sideButtons_[i];
  }
  return nullptr;
}

// Searches all descendants by object name and gives null when none matches; several callers use
// the result without checking, so those names must match the menu and toolbar tables.
QAction* TMainForm::Action(const QString& name) const { return findChild<QAction*>(name); }

void TMainForm::FormCreate(const StartContext& context) {
  state_.FormCreate(context);
  QApplication::setApplicationName(Text(state_.ProductName));
  Refresh();
}

void TMainForm::Refresh() {
  setWindowTitle(Text(state_.Caption()));
  // An empty help caption keeps the menu's own text.
  if (!state_.HelpCaption.empty()) Action("HelpContents1")->setText(Text(state_.HelpCaption));
  Action("Options1")->setEnabled(state_.OptionsEnabled);
  Action("UserProfile1")->setEnabled(state_.UserProfileEnabled);
  Action("ManageUsers1")->setEnabled(state_.ManageUsersEnabled);
  for (const char* name : {"ToolButton14", "ToolButton16", "ToolButton18"}) {
    Action(name)->setVisible(state_.RunButtonsVisible);
  }
  // The state's visibility overrides the tables' start values; names with no action are skipped.
  for (const auto& [name, visible] : state_.ToolVisible) {
    if (QAction* tool = Action(Text(name))) tool->setVisible(visible);
  }
  Action("RoutineButton")->setToolTip(Text(state_.RoutinesHint));
  Action("Export1")->setEnabled(state_.TabExportEnabled);
  Action("Import1")->setEnabled(state_.TabExportEnabled);
  statusBar()->showMessage(Text(state_.StatusText));
  // The state's selected place picks the item, guarded against a place past the drawn items;
  // refreshing_ makes TreeView1Click ignore anything this causes.
  if (!itemsInTreeOrder_.empty() && state_.tree.selected < itemsInTreeOrder_.size()) {
    refreshing_ = true;
    treeView1_->setCurrentItem(itemsInTreeOrder_[state_.tree.selected]);
    refreshing_ = false;
  }
  PaintButtons();
}

// Rebuilds the tree from InTreeOrder, whose entries carry depth. parents holds the chain of
// ancestors and is cut to the entry's level before each item is added: levels 0, 1, 1, 0 give a
// root, two children under it, then a second root.
void TMainForm::RefreshTree() {
  refreshing_ = true;
  treeView1_->clear();
  itemsInTreeOrder_.clear();
  std::vector<QTreeWidgetItem*> parents;
  for (const NodeInTreeOrder& entry : state_.tree.InTreeOrder()) {
    parents.resize(static_cast<std::size_t>(entry.level));
    auto* item =
        parents.empty() ? new QTreeWidgetItem(treeView1_) : new QTreeWidgetItem(parents.back());
    item->setText(0, Text(entry.node->text));
    itemsInTreeOrder_.push_back(item);
    parents.push_back(item);
  }
  // A second InTreeOrder call in the same order, so entry i matches item i.
  const std::vector<NodeInTreeOrder> nodes = state_.tree.InTreeOrder();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    itemsInTreeOrder_[i]->setExpanded(nodes[i].node->expanded);
  refreshing_ = false;
  treeView1_->setFocus();
  Refresh();
}

void TMainForm::PaintButtons() {
  for (std::size_t i = 0; i < kObjectKinds.size(); ++i) {
    const bool active = state_.ActiveButton == kObjectKinds[i].code;
    // Only the state's active kind gets the active colour; every button hovers in the same colour.
    sideButtons_[i]->setStyleSheet(
        QString("QPushButton { background-color: %1; border: 1px solid #808080; padding: 4px; }"
                "QPushButton:hover { background-color: %2; }")
            .arg(active ? kActiveButtonColour : kIdleButtonColour, kHoverButtonColour));
  }
}

bool TMainForm::event(QEvent* e) {
  // The base class handles the event first; activation then runs FormActivate and the result
  // passes on unchanged.
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return handled;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // Tree viewport events go to TreeDragEvent, which may consume them. Focus leaving the tree tells
  // the state. Mouse moves over the other watched objects, the side buttons, repaint the buttons.
  if (watched == treeView1_->viewport() && TreeDragEvent(e)) return true;
  if (watched == treeView1_ && e->type() == QEvent::FocusOut) TreeView1Exit();
  if (e->type() == QEvent::MouseMove && watched != treeView1_) activecolor();
  return QMainWindow::eventFilter(watched, e);
}

void TMainForm::FormActivate() {
  // Only the first activation builds a tree; later ones keep the tree as
  // the user left it.
  const bool first = state_.FirstActivation;
  // FirstActivation is read before this call, since the call may change it.
  state_.FormActivate();
  if (first) {
    RefreshTree();
  } else {
    Refresh();
  }
}

void TMainForm::MapperButtonClick() {
  // Each side button lets the state switch to its kind, then rebuilds the tree from the state.
  state_.MapperButtonClick();
  RefreshTree();
}
void TMainForm::ScenarioButtonClick() {
  state_.ScenarioButtonClick();
  RefreshTree();
}
void TMainForm::MessageButtonClick() {
  state_.MessageButtonClick();
  RefreshTree();
}
void TMainForm::CrossWalkButtonClick() {
  state_.CrossWalkButtonClick();
  RefreshTree();
}
void TMainForm::ValidationButtonClick() {
  state_.ValidationButtonClick();
  RefreshTree();
}
void TMainForm::TranslationButtonClick() {
  state_.TranslationButtonClick();
  RefreshTree();
}
void TMainForm::BizRuleButtonClick() {
  state_.BizRuleButtonClick();
  RefreshTree();
}

void TMainForm::TreeView1Click() {
  // Ignores clicks while the tree is being rebuilt or reselected.
  if (refreshing_) return;
  // A current item not in itemsInTreeOrder_ sends nothing to the state, but the window still
  // refreshes.
  if (const std::optional<std::size_t> place =
          PlaceOf(itemsInTreeOrder_, treeView1_->currentItem())) {
    state_.TreeView1Click(*place);
  }
  Refresh();
}

void TMainForm::TreeView1Exit() { state_.TreeView1Exit(); }

void TMainForm::FileOpen1Execute() {
  state_.FileOpen1Execute();
  Refresh();
}

void TMainForm::ToolButton2Click() {
  // When runs_ saves its data view, that is the whole command; otherwise the open object is saved.
  if (runs_->SaveDataView()) {
    ShowRuns();
    return;
  }
  state_.ToolButton2Click();
  // The save composes fields and may rename the object: show both.
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    if (auto* form = qobject_cast<LayoutForm*>(window->widget())) form->Pull();
  }
  RefreshTree();
  if (QMdiSubWindow* active = clientArea_->activeSubWindow()) {
    // Keeps the title's part before " - " and appends the node name: "Scenario Control - old"
    // becomes "Scenario Control - new".
    active->widget()->setWindowTitle(active->widget()->windowTitle().section(" - ", 0, 0) + " - " +
                                     Text(state_.objectType.NodeName));
  }
}

// Only the first window whose object name is className is saved; false when none is open.
bool TMainForm::SaveEditor(std::string_view className, const std::string& path) {
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    if (window->widget()->objectName() == Text(className)) {
      return editors_.Save(className, *window->widget(), path);
    }
  }
  return false;
}

bool TMainForm::EditorFileRenamed(std::string_view className, const std::string& path) {
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    QWidget* editor = window->widget();
    if (editor->objectName() != Text(className)) continue;
    // Only the first window of that class is relocated; a refused relocation returns false and
    // leaves its title alone.
    if (!editors_.Relocate(className, *editor, path)) return false;
    editor->setWindowTitle(editor->windowTitle().section(" - ", 0, 0) + " - " +
                           Text(base::FileNamePart(path)));
    return true;
  }
  return false;
}

void TMainForm::FileExit1Execute() { close(); }

void TMainForm::activecolor() {
  state_.activecolor();
  PaintButtons();
}

void TMainForm::ShowWelcomeForm() {
  // Modal: exec returns only when the form closes.
  TWelcomeForm form(state_, this);
  form.exec();
}

// Each class name opens its own modal dialog. Names not listed here or in ShowScheduleWindow do
// nothing, and so does TEvalForm while evalForm_ is null.
void TMainForm::ShowModalForm(std::string_view className) {
  if (className == "Tworkflow") {
    Tworkflow form(state_, state_.prompt(), OwnProgram(), this);
    form.exec();
    return;
  }
  if (className == "TProjform") {
    TProjform form(state_, state_.prompt(), this);
    form.exec();
    return;
  }
  if (ShowScheduleWindow(*this, className)) return;
  if (className == "TEnvForm") {
    // HOME, when set, is passed in place of state_.HomeDir.
    const char* userHome = std::getenv("HOME");
    TEnvForm form(state_, *this, userHome ? userHome : state_.HomeDir, this);
    form.exec();
    return;
  }
  if (className == "TMgruser") {
    TMgruser form(UsersFilePath(state_.settingsStore), state_.settingsStore, prompt_, this);
    form.exec();
    return;
  }
  if (className == "TWizMsg") {
    ShowMessageWizard();
    return;
  }
  if (className == "TWizDB") {
    ShowSqlWizard();
    return;
  }
  if (className == "TEvalForm" && evalForm_ != nullptr) {
    evalForm_->exec();
    return;
  }
}

void TMainForm::ShowMessageWizard() {
  editors::WizardHooks hooks;
  hooks.prompt = &prompt_;
  hooks.docDir = [this] { return DirectoryAtHome(state_.HomeDir, state_.DocDir); };
  hooks.sourceDir = [this] {
    return DirectoryAtHome(state_.HomeDir, state_.Directory(runner::DirectoryKind::Source));
  };
  // Every wizard starts from the New Message skeleton opened in the editor.
  // The wizard fills the editor's model; the window shows what it made once
  // the wizard is done.
  QPointer<editors::TRepository> made;
  // made is captured by reference, so this hook may only run while ShowMessageWizard is running.
  // The QPointer goes null if the editor window closes meanwhile, which the Draw below checks.
  hooks.newMessage = [this, &made]() -> editors::MessageEditor* {
    // Switches to messages, makes a new one and opens it, then takes the active window as the
    // editor to fill; a non-repository active window gives null.
    MessageButtonClick();
    objects().NewMessage1Click();
    RefreshTree();
    QMdiSubWindow* active = clientArea_->activeSubWindow();
    auto* form = active ? qobject_cast<editors::TRepository*>(active->widget()) : nullptr;
    made = form;
    return form ? &form->editor() : nullptr;
  };
  hooks.productWord = [this] { return state_.ProductName; };
  hooks.messageDir = [this] {
    return DirectoryAtHome(state_.HomeDir, state_.Directory(runner::DirectoryKind::Message));
  };
  hooks.messageFilter = [this] { return state_.Filter(runner::DirectoryKind::Message); };
  // The XML mapper's preview: the configured temporary folder, else the
  // system's (the window's choice when this gives nothing).
  hooks.tempDir = [this] {
    // An empty TempDir stays empty instead of becoming the home directory.
    return state_.TempDir.empty() ? std::string() : DirectoryAtHome(state_.HomeDir, state_.TempDir);
  };
  hooks.dataLinkDir = [this] {
    return DirectoryAtHome(state_.HomeDir, state_.Directory(runner::DirectoryKind::DataLink));
  };
  hooks.editConnection = [](QWidget* parent, const std::string& text) {
    return OdbcDialog::Edit(parent, text);
  };
  editors::TWizMsg form(std::move(hooks), this);
  form.exec();
  if (made) made->Draw();
}

void TMainForm::ShowSqlWizard() {
  editors::WizardHooks hooks;
  hooks.prompt = &prompt_;
  hooks.dataLinkDir = [this] {
    return DirectoryAtHome(state_.HomeDir, state_.Directory(runner::DirectoryKind::DataLink));
  };
  hooks.editConnection = [](QWidget* parent, const std::string& text) {
    return OdbcDialog::Edit(parent, text);
  };
  editors::TWizDB form(std::move(hooks), this);
  // Opened as a file manager: emptied, then given the SQL text of "Use
  // Metadata" when that is what opens it.
  form.Empty();
  // std::exchange hands over the pending SQL text and leaves SqlWizardText empty, so it presets
  // only this one opening.
  form.PresetSql(std::exchange(state_.SqlWizardText, {}));
  form.ShowFileButtons(true);
  form.ShowMessagePanels(false);
  form.exec();
}

void TMainForm::PopupTreeMenu(int x, int y) { popupMenu1_->popup(QPoint(x, y)); }

int TMainForm::ChildCount() const { return static_cast<int>(clientArea_->subWindowList().size()); }

void TMainForm::CloseChildren() {
  // The object opened next brings its own buttons: the closing windows
  // leave the toolbar alone.
  closingChildren_ = true;
  QList<QMdiSubWindow*> windows = clientArea_->subWindowList(QMdiArea::CreationOrder);
  // Deletes in reverse creation order, newest window first.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) delete *it;
  closingChildren_ = false;
}

// Runs for each destroyed editor window. While the current object's main editor is still open,
// nothing changes; gone itself is skipped because the window being destroyed may still be listed.
void TMainForm::EditorWindowClosed(QObject* gone) {
  if (closingChildren_) return;
  const std::string_view main = MainEditorFor(state_.objectType.code, state_.objectType.NodeLevel);
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    if (window != gone && window->widget() != nullptr &&
        window->widget()->objectName() == Text(main)) {
      return;
    }
  }
  // The editor the buttons served is gone: so are its buttons.
  state_.HideEditorTools();
  Refresh();
}

// Minimized windows stay as they are. The others split the viewport into bands with each edge
// rounded down: height 100 with three windows gives tops 0, 33 and 66 and heights 33, 33 and 34,
// so the bands cover every pixel.
void TMainForm::TileWindows(Qt::Orientation bands) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : clientArea_->subWindowList(QMdiArea::CreationOrder)) {
    if (!window->isMinimized()) windows << window;
  }
  if (windows.isEmpty()) return;
  const QRect area = clientArea_->viewport()->rect();
  const int count = static_cast<int>(windows.size());
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* window = windows[i];
    window->showNormal();
    // Horizontal bands lie one above the other, vertical ones side by side.
    if (bands == Qt::Horizontal) {
      const int top = area.height() * i / count;
      window->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
    } else {
      const int left = area.width() * i / count;
      window->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
    }
  }
}

// Creates each requested editor, titles it with its caption, " - " and the class's own name from
// captionNames or else the node name, then maximizes and activates the main editor once all are
// open. A class the registry cannot create is skipped.
void TMainForm::OpenEditors(const OpenRequest& request) {
  QMdiSubWindow* main = nullptr;
  for (std::string_view className : request.classes) {
    std::unique_ptr<QWidget> editor = editors_.Create(className);
    if (editor == nullptr) continue;
    const auto named = request.captionNames.find(className);
    editor->setWindowTitle(
        editor->windowTitle() + " - " +
        Text(named == request.captionNames.end() ? request.NodeName : named->second));
    QMdiSubWindow* window = clientArea_->addSubWindow(editor.release());
    // runsContext_ is the connection's context object, so the connection ends when it is destroyed
    // and EditorWindowClosed no longer runs.
    connect(window, &QObject::destroyed, runsContext_.get(),
            [this](QObject* gone) { EditorWindowClosed(gone); });
    window->show();
    if (className == request.mainEditor) main = window;
  }
  if (main != nullptr) {
    main->showMaximized();
    clientArea_->setActiveSubWindow(main);
  }
}

void TMainForm::Terminate() {
  // Queued, so quit runs from the event loop after the current call has returned.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

}  // namespace shell
