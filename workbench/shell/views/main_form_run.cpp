// The main window's part in the scenario editor's runs and the grid
// commands: the buttons and menu items, the run off the window thread, the
// editor's handlers, and the drawing of what they change.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <functional>

#include "platform/base/ui_hook.h"
#include "workbench/editors/views/grid_columns.h"
#include "workbench/shell/model/form_layouts.h"
#include "workbench/shell/model/scenario_editor.h"
#include "workbench/shell/views/framework_form.h"
#include "workbench/shell/views/frozen_columns.h"
#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/odbc_dialog.h"
#include "workbench/shell/views/partner_form_view.h"

namespace shell {

namespace {

// Converts the model's local 8-bit strings for display; every label and item text taken from the
// model passes through here.
QString Text(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// Calls back when a widget gains or loses the focus.
class FocusWatcher : public QObject {
 public:
  FocusWatcher(QObject* parent, std::function<void()> in, std::function<void()> out = {})
      : QObject(parent), in_(std::move(in)), out_(std::move(out)) {}

 protected:
  // Only focus-in and focus-out trigger a callback. The event is always passed on to the base
  // filter, so the widget still handles it.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && in_) in_();
    if (e->type() == QEvent::FocusOut && out_) out_();
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> in_, out_;
};

// Calls back only while context lives.
void Watch(QObject* context, QWidget* widget, std::function<void()> in,
           std::function<void()> out = {}) {
  // A name that matches no widget gives a null pointer here, so a missing widget is skipped.
  if (widget == nullptr) return;
  QPointer<QObject> guard(context);
  // Wraps each callback so it becomes a no-op once the context object is destroyed. An empty
  // callback stays empty, so the watcher does not fire for it.
  auto guarded = [guard](std::function<void()> call) -> std::function<void()> {
    if (!call) return {};
    return [guard, call] {
      if (guard) call();
    };
  };
  // The watcher is a child of the widget it watches, so it is deleted along with that widget.
  widget->installEventFilter(
      new FocusWatcher(widget, guarded(std::move(in)), guarded(std::move(out))));
}

// The kinds' pages: a side's page control stays hidden until a kind is
// chosen, then shows only that kind's tab.
void ShowKinds(LayoutForm* form) {
  for (const auto& [tabsName, side] :
       {std::pair("PageControl6", Side::Source), std::pair("PageControl5", Side::Target)}) {
    auto* tabs = form->findChild<QTabWidget*>(tabsName);
    if (tabs == nullptr) continue;
    // A negative kind means none is chosen, and the whole page control is hidden. For kind 2, only
    // tab 2 stays visible, and it becomes the current tab.
    const int kind = ShownKind(form->model(), side);
    tabs->setVisible(kind >= 0);
    for (int i = 0; i < tabs->count(); ++i) tabs->setTabVisible(i, i == kind);
    if (kind >= 0) tabs->setCurrentIndex(kind);
  }
}

// The context of the window's connections to its editors; the box hook
// that reaches the window goes with it.
class RunsContext : public QObject {
 public:
  // Clearing the hook here means no box request can reach a window whose connections are already
  // gone.
  ~RunsContext() override { base::SetUiHook({}); }
};

// These are the four table names that GridCursorToModel and ShowRuns match against the runs'
// grids, using the same names for widget and model.
constexpr const char* kViewGrids[] = {"SourceView", "TargetGrid", "StringGrid1", "StringGrid2"};

}  // namespace

void TMainForm::BuildRunCommands() {
  // This is created before any connection that uses it as context. Resetting it drops all of those
  // connections and clears the box hook.
  runsContext_ = std::make_unique<RunsContext>();
  frameWorkForm_ = new TFrameWorkForm(runs_->frameWork, this);
  frameWorkForm_->setParent(this);
  frameWorkForm_->hide();
  // The frame work form pushes the table cursor into the model before each of its actions, so
  // those actions start at the cell the user sees.
  frameWorkForm_->before = [this] { GridCursorToModel(); };
  frameWorkForm_->changed = [this] { ShowRuns(); };
  runs_->changed = [this] { ShowRuns(); };

  // The run goes to a thread of its own so the window keeps painting; its
  // outcome comes back to the window thread.
  runs_->SetExecutor([this](const RunCall& call, ScenarioRuns::Done done) {
    // Assigning to a joinable jthread requests stop on the previous run thread and joins it first,
    // so at most one run thread is kept.
    runThread_ = std::jthread([this, call, done = std::move(done)] {
      RunOutcome outcome = CallRunner(call);
      // A queued call on this window makes done run on the window thread, not on the run thread.
      QMetaObject::invokeMethod(
          this, [done, outcome = std::move(outcome)] { done(outcome); }, Qt::QueuedConnection);
    });
  });
  // A box asked in the middle of a run is put to the user on the window
  // thread, the run waiting for the answer.
  base::SetUiHook([this](const base::BoxRequest& request) {
    // This default is replaced on both paths below, because ask always runs before the return.
    base::BoxAnswer answer = base::BoxAnswer::Closed;
    auto ask = [&] {
      // Yes/No buttons are offered only when the request lists Yes among its buttons; otherwise a
      // single OK is shown.
      const bool yesNo = std::find(request.buttons.begin(), request.buttons.end(),
                                   base::BoxAnswer::Yes) != request.buttons.end();
      const Answer given = prompt_.Message(MessageKind::Confirmation, request.text,
                                           yesNo ? Buttons::YesNo : Buttons::Ok);
      // Yes and OK map across directly. Any other answer, such as No or a closed prompt, becomes
      // No.
      answer = given == Answer::Yes  ? base::BoxAnswer::Yes
               : given == Answer::Ok ? base::BoxAnswer::Ok
                                     : base::BoxAnswer::No;
    };
    // A blocking queued call made from the window's own thread would wait on itself, so a request
    // that arrives on the window thread is asked directly.
    if (QThread::currentThread() == thread()) {
      ask();
    } else {
      // The run thread stays blocked here until ask has filled answer on the window thread.
      QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection);
    }
    return answer;
  });

  const std::pair<const char*, void (TMainForm::*)()> commands[] = {
      {"ToolButton14", &TMainForm::ToolButton14Click},
      {"ToolButton16", &TMainForm::ToolButton16Click},
      {"ToolButton18", &TMainForm::ToolButton18Click},
      {"InsertButton", &TMainForm::InsertButtonClick},
      {"DeleteButton", &TMainForm::DeleteButtonClick},
      {"CopyButton", &TMainForm::CopyButtonClick},
      {"PasteButton", &TMainForm::PasteButtonClick},
      {"FindButton", &TMainForm::FindButtonClick},
      {"FindNextButton", &TMainForm::FindNextButtonClick},
      {"ReplaceButton", &TMainForm::ReplaceButtonClick},
      {"Export1", &TMainForm::Export1Click},
      {"Import1", &TMainForm::Import1Click},
      {"FixedColumns1", &TMainForm::FixedColumns1Click},
  };
  for (const auto& [name, slot] : commands) {
    // An action name with no matching action is skipped.
    if (QAction* action = Action(name)) connect(action, &QAction::triggered, this, slot);
  }
}

TScForm* TMainForm::ScenarioForm() const { return findChild<TScForm*>(); }

void TMainForm::WireScenarioForm(TScForm* form) {
  FormModel& model = form->model();
  // Fixed columns are only offered while a scenario form exists. The destroyed handler below turns
  // the action off again and resets the checked flag and the page.
  Action("FixedColumns1")->setEnabled(true);
  connect(form, &QObject::destroyed, runsContext_.get(), [this] {
    Action("FixedColumns1")->setEnabled(false);
    Action("FixedColumns1")->setChecked(false);
    runs_->FixedColumnsChecked = false;
    runs_->ActivePage = std::string(kSetupPage);
  });
  if (auto* pages = form->findChild<QTabWidget*>("PageControl1")) {
    connect(pages, &QTabWidget::currentChanged, runsContext_.get(), [this, pages](int index) {
      // The page is remembered by its tab text. ShowRuns gives that text back to ShowPage to
      // reselect it.
      runs_->ActivePage = pages->tabText(index).toLocal8Bit().toStdString();
    });
  }

  // The kinds.
  for (const auto& [groupName, side] :
       {std::pair("RadioGroup1", Side::Source), std::pair("RadioGroup2", Side::Target)}) {
    auto* group = form->findChild<QWidget*>(groupName);
    if (group == nullptr) continue;
    for (QRadioButton* radio : group->findChildren<QRadioButton*>()) {
      // An exclusive switch emits toggled twice, off for the old button and on for the new one.
      // Only the on signal is handled, so each choice is processed once.
      connect(radio, &QRadioButton::toggled, form, [form, side = side](bool on) {
        if (!on) return;
        RadioGroupClick(form->model(), side);
        ShowKinds(form);
      });
    }
  }
  // This initial call shows the kind already in the model before any radio is clicked.
  ShowKinds(form);

  // The message and crosswalk lists, refilled on entry.
  auto refill = [form](const char* name) {
    auto* combo = form->findChild<QComboBox*>(name);
    if (combo == nullptr) return;
    const QString typed = combo->currentText();
    combo->blockSignals(true);
    combo->clear();
    for (const std::string& item : form->model()[name].items) combo->addItem(Text(item));
    combo->setEditText(typed);
    combo->blockSignals(false);
  };
  // Entering either format edit reloads the list and refills both combos, because both are filled
  // from the one FormatEditEnter call.
  for (const char* name : {"FormatEdit", "destformatedit"}) {
    Watch(runsContext_.get(), form->findChild<QWidget*>(name), [this, &model, refill] {
      FormatEditEnter(model, state_.TreeDirectory('M'));
      refill("FormatEdit");
      refill("destformatedit");
    });
  }
  Watch(runsContext_.get(), form->findChild<QWidget*>("FIlterEdit"), [this, &model, refill] {
    FIlterEditEnter(model, state_.TreeDirectory('C'));
    refill("FIlterEdit");
  });

  // The pickers.
  auto button = [this, form](const char* name, std::function<void()> click) {
    if (auto* b = form->findChild<QPushButton*>(name)) {
      connect(b, &QPushButton::clicked, runsContext_.get(), click);
    }
  };
  const std::pair<const char*, const char*> sources[] = {{"SourceFileButton1", "FileEdit1"},
                                                         {"SourceFileButton2", "Edit22"},
                                                         {"SourceFileButton3", "LocalTxt"},
                                                         {"SourceFileButton4", "httpget"},
                                                         {"SourceFileButton5", "ManualEdit1"}};
  const std::pair<const char*, const char*> targets[] = {{"TargetFileButton1", "destfileedit1"},
                                                         {"TargetFileButton2", "Edit21"},
                                                         {"TargetFileButton3", "Edit25"},
                                                         {"TargetFileButton4", "sendfile"},
                                                         {"TargetFileButton5", "ManualEdit2"}};
  using runner::DirectoryKind;
  for (const auto& [name, edit] : sources) {
    // The form is pulled from the model only when PickFile reports a pick, so a cancelled picker
    // leaves the widgets untouched.
    button(name, [this, form, edit = edit] {
      if (PickFile(form->model(), prompt_, edit, state_.Directory(DirectoryKind::Source),
                   state_.Filter(DirectoryKind::Source))) {
        form->Pull();
      }
    });
  }
  for (const auto& [name, edit] : targets) {
    button(name, [this, form, edit = edit] {
      if (PickFile(form->model(), prompt_, edit, state_.Directory(DirectoryKind::Target),
                   state_.Filter(DirectoryKind::Target))) {
        form->Pull();
      }
    });
  }
  button("NextScenarioButton", [this, form] {
    if (PickFile(form->model(), prompt_, "BatchUserName", state_.TreeDirectory('S'),
                 state_.Filter(DirectoryKind::Scenario))) {
      form->Pull();
    }
  });
  button("Pop3FolderButton", [this, form] {
    if (PickReceivedFolder(form->model(), prompt_, state_.Directory(DirectoryKind::Source))) {
      form->Pull();
    }
  });
  button("AttachAddButton", [this, form] {
    if (AddAttachment(form->model(), prompt_, state_.Directory(DirectoryKind::Target))) {
      form->Pull();
    }
  });
  button("AttachRemoveButton", [form] {
    auto* list = form->findChild<QListWidget*>("ListBox1");
    // The list's current row is copied into the model before removal, because RemoveAttachment
    // reads the index from the model. Without a list the index is -1.
    form->model()["ListBox1"].itemIndex = list ? list->currentRow() : -1;
    RemoveAttachment(form->model());
    form->Pull();
  });
  for (const auto& [add, del, grid] :
       {std::tuple("SourceAddButton", "SourceDeleteButton", "StringGrid1"),
        std::tuple("TargetAddButton", "TargetDeleteButton", "StringGrid2")}) {
    button(add, [this, grid = grid] {
      // The matching grid is made current first, so that GridCursorToModel copies the cursor of
      // this table and not of whatever grid was current before.
      runs_->frameWork.CurrentGrid = runs_->Grid(grid);
      GridCursorToModel();
      runs_->ParameterRowAdd(grid);
    });
    button(del, [this, grid = grid] {
      runs_->frameWork.CurrentGrid = runs_->Grid(grid);
      GridCursorToModel();
      runs_->ParameterRowDelete(grid);
    });
  }
  const std::pair<const char*, const char*> wizards[] = {
      {"SourceWizardButton1", "ADOtransmapconnection"},
      {"SourceWizardButton2", "ConnectionString"},
      {"TargetWizardButton1", "ADOtransmapconnection1"},
      {"TargetWizardButton2", "destconnectionstring"}};
  for (const auto& [name, edit] : wizards) {
    button(name, [this, form, edit = edit] {
      // A cancelled wizard returns no value, so the edit keeps its text.
      if (auto text = OdbcDialog::Edit(this, form->model().Text(edit))) {
        form->model().SetText(edit, *text);
        form->Pull();
      }
    });
  }
  for (const auto& [box, url] : {std::pair("cbSSL", "cbURL"), std::pair("SendSSL", "sendurl")}) {
    if (auto* check = form->findChild<QCheckBox*>(box)) {
      // SslClick may change the URL in the model. Only that combo's text is updated, not the whole
      // form.
      connect(check, &QCheckBox::clicked, form, [form, box = box, url = url] {
        SslClick(form->model(), box);
        if (auto* combo = form->findChild<QComboBox*>(url)) {
          combo->setEditText(Text(form->model().Text(url)));
        }
      });
    }
  }

  // The view grids set the current grid while they have the focus; they
  // take most of their page, the error log the rest.
  for (const auto& [name, side] : {std::pair("SourceView", 1), std::pair("TargetGrid", 2)}) {
    // Each view grid is given a fixed minimum of 420 pixels, leaving the rest of its page to the
    // error log.
    if (auto* table = form->findChild<QTableWidget*>(name)) table->setMinimumHeight(420);
    Watch(
        runsContext_.get(), form->findChild<QWidget*>(name),
        [this, side = side] {
          // Side 1 is the source view and side 2 the target grid.
          runs_->ViewEnter(side);
          Refresh();
        },
        [this] {
          // A dialog of the grid operations keeps acting on the grid.
          if (QApplication::activeModalWidget() != nullptr) return;
          if (frameWorkForm_->FindDialog1()->isActiveWindow() ||
              frameWorkForm_->ReplaceDialog1()->isActiveWindow()) {
            return;
          }
          runs_->ViewExit();
          Refresh();
        });
  }
}

void TMainForm::WirePartnerForm(TBpForm* form) {
  if (auto* wizard = form->findChild<QPushButton*>("ServerWizardButton")) {
    connect(wizard, &QPushButton::clicked, runsContext_.get(), [this, form] {
      if (auto text = OdbcDialog::Edit(this, form->model().Text("ADOdbservconnection"))) {
        form->model().SetText("ADOdbservconnection", *text);
        form->Pull();
      }
    });
  }
  WirePartnerFormHandlers(form, prompt_, state_.HomeDir,
                          state_.Directory(runner::DirectoryKind::Scenario));
}

// Copies the focused table's cursor into the current grid so that grid commands act at the visible
// cell. The copy is skipped when there is no form or no current grid, or when the table has no
// current row. A column of -1 becomes 0, so row 3 with no column gives Row 3, Col 0.
void TMainForm::GridCursorToModel() {
  TScForm* form = ScenarioForm();
  StringGrid* current = runs_->frameWork.CurrentGrid;
  if (form == nullptr || current == nullptr) return;
  for (const char* name : kViewGrids) {
    if (runs_->Grid(name) != current) continue;
    if (auto* table = form->findChild<QTableWidget*>(name); table && table->currentRow() >= 0) {
      current->Row = table->currentRow();
      current->Col = std::max(table->currentColumn(), 0);
    }
  }
}

void TMainForm::ShowRuns() {
  // hourglass_ records whether this window has pushed an override cursor. The push and restore
  // happen only when the waiting state changes, which keeps them paired on the cursor stack.
  if (runs_->Waiting != hourglass_) {
    hourglass_ = runs_->Waiting;
    if (hourglass_) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }
  for (const char* name : {"ToolButton14", "ToolButton16", "ToolButton18"}) {
    // The three run buttons stay disabled while a run is busy, which prevents a second run from
    // starting.
    Action(name)->setEnabled(!runs_->Busy());
  }
  Action("FixedColumns1")->setChecked(runs_->FixedColumnsChecked);
  // The form and grids are redrawn only when no run is in progress.
  if (TScForm* form = ScenarioForm(); form != nullptr && !runs_->Busy()) {
    form->Pull();
    for (const char* name : kViewGrids) {
      auto* table = form->findChild<QTableWidget*>(name);
      StringGrid* grid = runs_->Grid(name);
      if (table == nullptr || grid == nullptr) continue;
      // Widths are set only for columns present in both the table and the model. For example, 5
      // table columns and 3 widths set columns 0 to 2.
      for (int c = 0; c < table->columnCount() && c < static_cast<int>(grid->ColWidths.size());
           ++c) {
        table->setColumnWidth(c, grid->ColWidths[static_cast<std::size_t>(c)]);
      }
      // A value or title longer than its column's width shows whole.
      editors::WidenToContents(table);
      SetFrozenColumns(table, grid->control().fixedColumns);
      // A cursor outside the table's current size is not applied.
      if (grid->Row < table->rowCount() && grid->Col < table->columnCount()) {
        table->setCurrentCell(grid->Row, grid->Col);
        // Only the current grid is scrolled, so its stored TopRow and LeftCol come back to the
        // top-left, while the other grids keep their position.
        if (grid == runs_->frameWork.CurrentGrid) {
          table->scrollToItem(table->item(grid->TopRow, grid->LeftCol),
                              QAbstractItemView::PositionAtTop);
        }
      }
    }
    form->ShowPage(Text(runs_->ActivePage));
    ShowKinds(form);
  }
  // A definition editor's grid may be the one the operation changed.
  for (QMdiSubWindow* window : clientArea_->subWindowList()) {
    QWidget* editor = window->widget();
    // Any child editor that has a Draw() slot is redrawn, whatever its type.
    if (editor->metaObject()->indexOfSlot("Draw()") >= 0) {
      QMetaObject::invokeMethod(editor, "Draw");
    }
  }
  Refresh();
}

void TMainForm::ToolButton14Click() { runs_->ToolButton14Click(); }
void TMainForm::ToolButton16Click() {
  // One level of the override cursor is removed before this command runs.
  QApplication::restoreOverrideCursor();
  runs_->ToolButton16Click();
}
void TMainForm::ToolButton18Click() {
  QApplication::restoreOverrideCursor();
  runs_->ToolButton18Click();
}

void TMainForm::InsertButtonClick() {
  // Each grid edit first syncs the cursor so it applies at the cell selected in the table.
  GridCursorToModel();
  runs_->InsertButtonClick();
}
void TMainForm::DeleteButtonClick() {
  GridCursorToModel();
  runs_->DeleteButtonClick();
}
void TMainForm::CopyButtonClick() {
  GridCursorToModel();
  runs_->CopyButtonClick();
}
void TMainForm::PasteButtonClick() {
  GridCursorToModel();
  runs_->PasteButtonClick();
}
void TMainForm::FindButtonClick() {
  // The find dialog opens without a cursor sync. The sync happens on FindNext, which then closes
  // the dialog.
  runs_->FindButtonClick();
  frameWorkForm_->ShowFind();
}
void TMainForm::FindNextButtonClick() {
  GridCursorToModel();
  runs_->FindNextButtonClick();
  frameWorkForm_->FindDialog1()->close();
}
void TMainForm::ReplaceButtonClick() {
  runs_->ReplaceButtonClick();
  frameWorkForm_->ShowReplace();
}
void TMainForm::Export1Click() {
  // A message goes out whole, in the tab-delimited message file.
  if (state_.objectType.code == 'M' && RunEditorCommand("TRepository", "Export1Click")) return;
  runs_->Export1Click();
}
void TMainForm::Import1Click() {
  if (state_.objectType.code == 'M' && RunEditorCommand("TRepository", "Import1Click")) return;
  GridCursorToModel();
  runs_->Import1Click();
}
void TMainForm::FixedColumns1Click() { runs_->FixedColumns1Click(); }

}  // namespace shell
