// The main window's object commands and menus: the tree's popup, File >
// New, renaming in place, dragging a scenario onto a partner, the Tools
// and Help items, the editor buttons of the toolbar and the Window menu's
// list of open windows. The logic is the model's; this file wires widgets
// to it and draws the result.
#include <QAbstractItemDelegate>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QUrl>

#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/main_form.h"

namespace shell {

namespace {

// Wires the main window's widgets to ObjectOperations and MenuCommands and redraws what they
// change. BuildObjectCommands creates both models and the default desktop opener, fills the tree
// popup, connects menu and toolbar actions and readies the tree for renaming and drag-drop;
// popupMenu1_ and treeView1_ must already exist when it runs. Which popup items show, what a
// rename or drop means and what a command does are the model's decisions. The window only turns
// widget events into model calls, such as item pointers into positions in itemsInTreeOrder_ and
// editor end hints into commit or cancel, then redraws the tree.
QString Name(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Text bound for the model, such as names and paths, goes out in the local 8-bit encoding, while
// Name reads model text as Latin-1.
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The default opener hands the path to the desktop as a local file URL and returns whether the
// desktop accepted it.
class QtDesktopOpener : public DesktopOpener {
 public:
  bool OpenWithDesktop(const std::string& path) override {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
  }
};

// The toolbar buttons that forward to the open definition editor.
constexpr const char* kEditorButtons[] = {
    "TreeViewButton", "ToolButton19",  "ToolButton20", "RoutineButton", "ShowFButton",
    "XwizButton",     "loadsegbutton", "SyntaxButton", "stdrefbutton",  "patrefbutton",
};

}  // namespace

// desktop_ must be set before commands_ is built, because MenuCommands takes the opener by
// reference at construction.
void TMainForm::BuildObjectCommands(LoginStep* login) {
  login_ = login;
  ownDesktop_ = std::make_unique<QtDesktopOpener>();
  desktop_ = ownDesktop_.get();
  objects_ = std::make_unique<ObjectOperations>(state_, state_.prompt(), state_.clock());
  commands_ = std::make_unique<MenuCommands>(state_, *this, state_.prompt(), *desktop_, login_);

  // The popup: every item, the fitting ones shown as it opens.
  for (QAction* old : popupMenu1_->actions()) delete old;
  // Every item is added once here, and PopupMenu1Popup hides the unfitting ones each time the menu
  // opens; the object name lets Action find the item later.
  for (const PopupItem& item : kPopupItems) {
    QAction* action = popupMenu1_->addAction(Name(item.caption));
    action->setObjectName(Name(item.name));
    const QString name = Name(item.name);
    connect(action, &QAction::triggered, this, [this, name] { PerformPopupItem(name); });
  }
  connect(popupMenu1_, &QMenu::aboutToShow, this, &TMainForm::PopupMenu1Popup);

  connect(Action("FileNew1"), &QAction::triggered, this, &TMainForm::FileNew1Execute);
  // A modal command with no matching action is skipped.
  for (const ModalCommand& command : kModalCommands) {
    if (QAction* action = Action(Name(command.name))) {
      const std::string name(command.name);
      connect(action, &QAction::triggered, this, [this, name] {
        commands_->ShowModalCommand(name);
        // A modal command may change the state, so the whole window is drawn again afterwards.
        Refresh();
      });
    }
  }
  connect(Action("UserProfile1"), &QAction::triggered, this,
          [this] { commands_->UserProfile1Click(); });
  connect(Action("HelpContents1"), &QAction::triggered, this, &TMainForm::showhelp);
  for (const char* button : kEditorButtons) {
    connect(Action(button), &QAction::triggered, this,
            [this, button] { commands_->EditorButtonClick(button); });
  }

  if (QMenu* window = findChild<QMenu*>("Window1")) {
    connect(window, &QMenu::aboutToShow, this, &TMainForm::RefreshWindowList);
  }

  // Renaming in place ends when the node's editor closes.
  treeView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Escape ends the edit with RevertModelCache, which counts as a cancel; any other end hint
  // commits the typed name.
  connect(treeView1_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
            RenameEditorClosed(hint != QAbstractItemDelegate::RevertModelCache);
          });

  // Drags stay inside the tree; the model decides what a drop means.
  treeView1_->setDragDropMode(QAbstractItemView::DragDrop);
  treeView1_->setAcceptDrops(true);
  treeView1_->viewport()->setAcceptDrops(true);
  // Drag and drop events arrive at the tree's viewport, not the tree itself, so the filter is
  // installed there.
  treeView1_->viewport()->installEventFilter(this);
}

// MenuCommands keeps the opener it was built with, so it is rebuilt here; login_ must already be
// set by BuildObjectCommands.
void TMainForm::SetDesktopOpener(DesktopOpener& desktop) {
  desktop_ = &desktop;
  commands_ = std::make_unique<MenuCommands>(state_, *this, state_.prompt(), *desktop_, login_);
}

// The guides are searched in this order: beside the executable, then the installed share folder,
// then an optional build-time path.
std::vector<std::string> TMainForm::UserGuides() {
  const QString dir = QCoreApplication::applicationDirPath();
  std::vector<std::string> guides = {
      Local(dir + "/help/kalmora-guide.html"),
      Local(QFileInfo(dir + "/../share/kalmora/help/kalmora-guide.html").absoluteFilePath()),
  };
#ifdef KALMORA_HELP_SOURCE
  guides.emplace_back(KALMORA_HELP_SOURCE);
#endif
  return guides;
}

// The command goes to the first open window whose widget's object name equals className; the
// result is false when no such window is open.
bool TMainForm::RunEditorCommand(std::string_view className, std::string_view command) {
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    if (window->widget()->objectName() == Name(className)) {
      return editors_.Run(className, command, *window->widget());
    }
  }
  return false;
}

// For example, if the model returns only "Rename1", every other popup item is hidden.
void TMainForm::PopupMenu1Popup() {
  const std::vector<std::string_view> visible = objects_->PopupMenu1Popup();
  for (const PopupItem& item : kPopupItems) {
    const bool shown = std::find(visible.begin(), visible.end(), item.name) != visible.end();
    if (QAction* action = Action(Name(item.name))) action->setVisible(shown);
  }
}

// Rename is handled here rather than by the model alone, because it has to open the tree's
// in-place editor.
void TMainForm::PerformPopupItem(const QString& name) {
  if (name == "Rename1") {
    Rename1Click();
    return;
  }
  objects_->PerformPopupItem(Local(name));
  RefreshTree();
}

void TMainForm::FileNew1Execute() {
  objects_->FileNew1Execute();
  RefreshTree();
}

void TMainForm::Rename1Click() {
  QTreeWidgetItem* item = treeView1_->currentItem();
  // Edit triggers are off, so the item becomes editable only when there is a current item and the
  // model agrees to the rename.
  if (item == nullptr || !objects_->Rename1Click()) return;
  renaming_ = item;
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  treeView1_->editItem(item, 0);
}

void TMainForm::RenameEditorClosed(bool committed) {
  // A null renaming_ means this editor close did not come from Rename1Click, so it is ignored; the
  // field is cleared before the model is told.
  if (renaming_ == nullptr) return;
  const std::string text = Local(renaming_->text(0));
  renaming_ = nullptr;
  if (committed) {
    objects_->RenameCommitted(text);
  } else {
    objects_->RenameCancelled();
  }
  // The view's own end of the edit runs first; the tree is drawn afresh
  // after it.
  QTimer::singleShot(0, this, [this] {
    RefreshTree();
    for (QMdiSubWindow* window : clientArea_->subWindowList()) {
      // Layout windows pull from the model again so they show the new name.
      if (auto* form = qobject_cast<LayoutForm*>(window->widget())) form->Pull();
    }
  });
}

// Drag events are consumed and return true; any other event returns false and gets the viewport's
// normal handling.
bool TMainForm::TreeDragEvent(QEvent* e) {
  const auto type = e->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  auto* drop = static_cast<QDropEvent*>(e);
  const bool fromTree = drop->source() == treeView1_;
  // While dragging, only an item from this tree that the model allows is accepted, as a move;
  // anything else is ignored.
  if (type != QEvent::Drop) {
    if (fromTree && objects_->TreeView1DragOver()) {
      drop->setDropAction(Qt::MoveAction);
      drop->accept();
    } else {
      drop->ignore();
    }
    return true;
  }
  // The tree never moves items by itself: the model moves them and the
  // tree is drawn again.
  drop->setDropAction(Qt::IgnoreAction);
  drop->accept();
  // A drop from outside the tree is accepted but does nothing.
  if (!fromTree) return true;
  const QPoint at = drop->position().toPoint();
  QTreeWidgetItem* target = treeView1_->itemAt(at);
  QTreeWidgetItem* dragged = treeView1_->currentItem();
  if (target == nullptr || dragged == nullptr) return true;
  const QRect rect = treeView1_->visualItemRect(target);
  DropPlace place = DropPlace::Elsewhere;
  const int textWidth = QFontMetrics(treeView1_->font()).horizontalAdvance(target->text(0));
  // Example: with rect.left 40, a 16px icon and 60px of text, x=30 is OnIndent, x=100 is OnItem
  // because it is within 124, and x=130 is Elsewhere.
  if (at.x() < rect.left()) {
    place = DropPlace::OnIndent;
  } else if (at.x() <= rect.left() + treeView1_->iconSize().width() + textWidth + 8) {
    place = DropPlace::OnItem;
  }
  // A position left at size() means that item was not found in the tree order.
  std::size_t from = itemsInTreeOrder_.size(), to = itemsInTreeOrder_.size();
  for (std::size_t i = 0; i < itemsInTreeOrder_.size(); ++i) {
    if (itemsInTreeOrder_[i] == dragged) from = i;
    if (itemsInTreeOrder_[i] == target) to = i;
  }
  if (objects_->TreeView1DragDrop(from, to, place)) {
    // The redraw is queued, so it runs only after the drop event has returned.
    QTimer::singleShot(0, this, [this] { RefreshTree(); });
  }
  return true;
}

// Each time the menu opens, the old entries are deleted and rebuilt, numbered from 1 in creation
// order, e.g. "&2 Title", with the active window checked.
void TMainForm::RefreshWindowList() {
  QMenu* menu = findChild<QMenu*>("Window1");
  for (QAction* old : windowList_) delete old;
  windowList_.clear();
  const QList<QMdiSubWindow*> windows = clientArea_->subWindowList(QMdiArea::CreationOrder);
  if (windows.isEmpty()) return;
  windowList_.push_back(menu->addSeparator());
  int number = 0;
  for (QMdiSubWindow* window : windows) {
    QAction* action = menu->addAction(QString("&%1 %2").arg(++number).arg(window->windowTitle()));
    action->setCheckable(true);
    action->setChecked(window == clientArea_->activeSubWindow());
    connect(action, &QAction::triggered, this,
            [this, window] { clientArea_->setActiveSubWindow(window); });
    windowList_.push_back(action);
  }
}

// The guide list is rebuilt on each request, and MenuCommands does the search.
void TMainForm::showhelp() { commands_->showhelp(UserGuides()); }

}  // namespace shell
