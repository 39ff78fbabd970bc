/*
 * Shows a RuleList in a modal dialog with one editable column and keeps the widgets and the model
 * in step in both directions. Draw copies the list into the grid, the window title and the status
 * bar, and sets drawing_ so that its own changes are not read back. CellEdited writes a user's
 * edit into the list. Each toolbar action copies the grid's cursor into the list with
 * CursorToModel, calls the matching RuleList operation and redraws. The routines combo and
 * Evaluate stay disabled until SetRoutines supplies a folder getter and an evaluator.
 */
#include "workbench/editors/views/brule_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "workbench/editors/model/routines.h"
#include "workbench/editors/views/latin1_text.h"
#include "workbench/editors/views/rules_forms.h"

namespace editors {

namespace {

// The routines combo lists the folder afresh each time it opens.
class RoutinesCombo : public QComboBox {
 public:
  RoutinesCombo(TBruleform* form, QWidget* parent) : QComboBox(parent), form_(form) {}
  // Refilling just before the popup opens means files added to or removed from the folder since
  // the last look show up in the list.
  void showPopup() override {
    form_->ComboBox1Enter();
    QComboBox::showPopup();
  }

 private:
  TBruleform* form_;
};

}  // namespace

TBruleform::TBruleform(shell::Prompt& prompt, const std::string& captionPrefix, QWidget* parent)
    : QDialog(parent), prompt_(prompt), list_(captionPrefix) {
  setObjectName("Bruleform");
  setModal(true);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Creates a toolbar action with the given object name and text and connects it to the slot. The
  // caller keeps the pointer for Evaluate so that SetRoutines can enable it later.
  auto action = [this, bar](const char* name, const char* text, void (TBruleform::*slot)()) {
    QAction* each = bar->addAction(text);
    each->setObjectName(name);
    connect(each, &QAction::triggered, this, slot);
    return each;
  };
  action("SaveButton", "Save", &TBruleform::SaveButtonClick);
  action("InsertButton", "Insert", &TBruleform::InsertButtonClick);
  action("DeleteButton", "Delete", &TBruleform::DeleteButtonClick);
  evaluate_ = action("SpeedButton2", "Evaluate", &TBruleform::SpeedButton2Click);
  evaluate_->setEnabled(false);
  layout->addWidget(bar);
  auto* label = new QLabel("Select Business Rules and Routines", this);
  routines_ = new RoutinesCombo(this, this);
  routines_->setObjectName("ComboBox1");
  routines_->setEnabled(false);
  connect(routines_, &QComboBox::activated, this, &TBruleform::ComboBox1Change);
  layout->addWidget(label);
  layout->addWidget(routines_);
  grid_ = new QTableWidget(this);
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(1);
  grid_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid_, 1);
  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  layout->addWidget(status_);
  connect(grid_, &QTableWidget::itemChanged, this, &TBruleform::CellEdited);
  Draw();
}

void TBruleform::Draw() {
  drawing_ = true;
  setWindowTitle(Latin1Text(list_.Caption));
  const auto& cells = list_.StringGrid1.cells;
  grid_->setHorizontalHeaderLabels({Latin1Text(list_.Title())});
  // Row 0 of the model's cells is not shown, because the header comes from Title. Model row n is
  // therefore grid row n - 1, so a list of 4 cell rows shows 3 grid rows.
  grid_->setRowCount(static_cast<int>(cells.size()) - 1);
  for (std::size_t row = 1; row < cells.size(); ++row) {
    // A row with no cells is shown as empty instead of being read past its end.
    const std::string& text = cells[row].empty() ? std::string() : cells[row][0];
    grid_->setItem(static_cast<int>(row) - 1, 0, new QTableWidgetItem(Latin1Text(text)));
  }
  // The model's cursor is restored only when it names a row that is shown.
  if (list_.Grid.Row >= 1 && list_.Grid.Row < static_cast<int>(cells.size())) {
    grid_->setCurrentCell(list_.Grid.Row - 1, 0);
  }
  status_->showMessage(Latin1Text(list_.StatusText));
  drawing_ = false;
}

void TBruleform::CellEdited(QTableWidgetItem* item) {
  // Changes made by Draw itself are ignored, since otherwise redrawing would write every cell back
  // into the list.
  if (drawing_ || item == nullptr) return;
  const std::size_t row = static_cast<std::size_t>(item->row()) + 1;
  auto& cells = list_.StringGrid1.cells;
  if (row >= cells.size()) return;
  if (const std::optional<std::string> bytes = Latin1Bytes(item->text())) {
    // The edited text replaces the whole row as a single cell, because the form shows only the
    // first column.
    cells[row].assign(1, *bytes);
    return;
  }
  // Text that cannot be stored as Latin-1 is rejected, and Draw then restores the grid from the
  // unchanged list.
  prompt_.Fail(NotLatin1Message(item->text()));
  Draw();
}

void TBruleform::CursorToModel() {
  list_.Grid.Focused = grid_->hasFocus();
  // Insert and Delete act on the list's cursor, so the grid's current row is copied in first. With
  // no current row, the list keeps its previous Row.
  if (grid_->currentRow() >= 0) list_.Grid.Row = grid_->currentRow() + 1;
}

void TBruleform::SaveButtonClick() {
  list_.SaveButtonClick();
  // accept closes the modal dialog only after the list has saved.
  accept();
}

void TBruleform::InsertButtonClick() {
  CursorToModel();
  list_.InsertButtonClick();
  Draw();
}

void TBruleform::DeleteButtonClick() {
  CursorToModel();
  list_.DeleteButtonClick();
  Draw();
}

void TBruleform::SetRoutines(std::function<std::string()> routinesDir, TEvalForm* evaluator) {
  routinesDir_ = std::move(routinesDir);
  evaluator_ = evaluator;
  // An empty getter leaves the combo disabled, and a null evaluator leaves Evaluate disabled.
  routines_->setEnabled(static_cast<bool>(routinesDir_));
  evaluate_->setEnabled(evaluator_ != nullptr);
}

void TBruleform::SpeedButton2Click() {
  if (evaluator_ == nullptr) return;
  // The evaluator is given text built from the whole list and then runs modally, blocking until it
  // is closed.
  evaluator_->SetFormula(EvaluationText(list_), false);
  evaluator_->exec();
}

void TBruleform::ComboBox1Enter() {
  if (!routinesDir_) return;
  routines_->clear();
  for (const std::string& name : RoutinesFiles(routinesDir_())) {
    routines_->addItem(Latin1Text(name));
  }
}

void TBruleform::ComboBox1Change(int index) {
  // A negative index means nothing was chosen. A name that cannot be turned into Latin-1 bytes is
  // skipped without a message.
  if (!routinesDir_ || index < 0) return;
  const std::optional<std::string> name = Latin1Bytes(routines_->itemText(index));
  if (!name) return;
  // A file error is reported through the prompt instead of leaving the slot, and the list is
  // redrawn in either case.
  try {
    AppendRoutines(list_, base::JoinPath(routinesDir_(), *name));
  } catch (const base::FileError& error) {
    prompt_.Fail(error.what());
  }
  Draw();
}

}  // namespace editors
