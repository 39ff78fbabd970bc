/*
 * Connects the partner form's buttons, boxes, tabs and log grid, each found by object name, to
 * handlers in the shell model. Every handler gets the form's model and the shared prompt, and then
 * calls form->Pull() so the window shows what the handler changed. A widget that is missing from
 * the form is skipped without complaint. A resize filter owned by the form lays out the columns of
 * both grids again. The prompt is captured by reference, so it has to outlive the form's
 * connections.
 */
#include "workbench/shell/views/partner_form_view.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <array>
#include <utility>

#include "workbench/editors/views/grid_columns.h"
#include "workbench/shell/model/partner_form.h"

namespace shell {
namespace {

// Pairs a button's object name with the field name that ChooseFolder receives when that button is
// clicked.
struct Chooser {
  const char* button;
  const char* edit;
};
constexpr std::array<Chooser, 5> kChoosers = {{
    {"ErrorLogButton", "Edit36"},
    {"ProcessedButton", "Edit3"},
    {"SourceErrorButton", "sourceerdir"},
    {"TargetErrorButton", "Targeterdir"},
    {"AckFolderButton", "Edit38"},
}};

// Both grids share the width left beside their first column, each column
// at least as wide as its text.
class ResizeFilter : public QObject {
 public:
  // The filter is parented to the form, so Qt deletes it together with the form.
  explicit ResizeFilter(TBpForm* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      for (const char* name : {"StringGrid1", "StringGrid2"}) {
        auto* table = form_->findChild<QTableWidget*>(name);
        // A grid that is absent, or that has a single column, has nothing to share and is left
        // alone.
        if (table == nullptr || table->columnCount() < 2) continue;
        const int width = ResizedColumnWidth(table->viewport()->width(), table->columnWidth(0),
                                             table->columnCount());
        for (int col = 1; col < table->columnCount(); ++col) table->setColumnWidth(col, width);
        // A share narrower than a column's title or a directory would cut it.
        editors::WidenToContents(table);
      }
    }
    // The filter never consumes the event: the base class returns false, so the form still handles
    // its own resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  TBpForm* form_;
};

}  // namespace

// homeDir and folder are taken by value and copied into the lambdas, so they stay valid after this
// call returns. prompt is only referenced.
void WirePartnerFormHandlers(TBpForm* form, Prompt& prompt, std::string homeDir,
                             std::string folder) {
  for (const Chooser& chooser : kChoosers) {
    if (auto* button = form->findChild<QPushButton*>(chooser.button)) {
      // chooser is copied into the lambda; its two pointers refer to string literals in kChoosers.
      QObject::connect(button, &QPushButton::clicked, form, [form, &prompt, chooser] {
        ChooseFolder(form->model(), chooser.edit, prompt);
        form->Pull();
      });
    }
  }
  if (auto* button = form->findChild<QPushButton*>("AckScenarioButton")) {
    QObject::connect(button, &QPushButton::clicked, form, [form, &prompt, folder] {
      ChooseAckScenario(form->model(), prompt, folder);
      form->Pull();
    });
  }
  // The box's name is passed to NotificationBoxClick, which uses it to tell which of the two boxes
  // was clicked.
  for (const char* name : {"CheckBox19", "CheckBox20"}) {
    if (auto* box = form->findChild<QCheckBox*>(name)) {
      QObject::connect(box, &QCheckBox::clicked, form, [form, &prompt, name] {
        NotificationBoxClick(form->model(), name, prompt);
        form->Pull();
      });
    }
  }
  if (auto* tabs = form->findChild<QTabWidget*>("PageControl2")) {
    QObject::connect(tabs, &QTabWidget::currentChanged, form,
                     [form, tabs, &prompt, homeDir](int index) {
                       // Only the page titled "Transaction Log" triggers the load; switching to
                       // any other page does nothing.
                       if (tabs->tabText(index) != "Transaction Log") return;
                       TabSheet6Show(form->model(), homeDir, prompt);
                       form->Pull();
                     });
  }
  // The log is read-only and selects whole rows. Interactive sizing leaves each column's width to
  // the user and to ResizeFilter.
  if (auto* log = form->findChild<QTableWidget*>("StringGrid2")) {
    log->setSelectionBehavior(QAbstractItemView::SelectRows);
    log->setEditTriggers(QAbstractItemView::NoEditTriggers);
    log->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The clicked column is ignored; only the row reaches StringGrid2Click.
    QObject::connect(log, &QTableWidget::cellClicked, form, [form, &prompt, homeDir](int row, int) {
      StringGrid2Click(form->model(), row, homeDir, prompt);
      form->Pull();
    });
  }
  form->installEventFilter(new ResizeFilter(form));
}

}  // namespace shell
