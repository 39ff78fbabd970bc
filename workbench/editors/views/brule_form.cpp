#include "workbench/editors/views/brule_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "workbench/editors/views/latin1_text.h"

namespace editors {

TBruleform::TBruleform(shell::Prompt& prompt, const std::string& captionPrefix, QWidget* parent)
    : QDialog(parent), prompt_(prompt), list_(captionPrefix) {
  setObjectName("Bruleform");
  setModal(true);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto action = [this, bar](const char* name, const char* text, void (TBruleform::*slot)()) {
    QAction* each = bar->addAction(text);
    each->setObjectName(name);
    connect(each, &QAction::triggered, this, slot);
    return each;
  };
  action("SaveButton", "Save", &TBruleform::SaveButtonClick);
  action("InsertButton", "Insert", &TBruleform::InsertButtonClick);
  action("DeleteButton", "Delete", &TBruleform::DeleteButtonClick);
  // The formula evaluator and the routines files are not part of this
  // window yet: their controls are shown, idle.
  bar->addAction("Evaluate")->setEnabled(false);
  layout->addWidget(bar);
  auto* label = new QLabel("Select Business Rules and Routines", this);
  routines_ = new QComboBox(this);
  routines_->setObjectName("ComboBox1");
  routines_->setEnabled(false);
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
  grid_->setRowCount(static_cast<int>(cells.size()) - 1);
  for (std::size_t row = 1; row < cells.size(); ++row) {
    const std::string& text = cells[row].empty() ? std::string() : cells[row][0];
    grid_->setItem(static_cast<int>(row) - 1, 0, new QTableWidgetItem(Latin1Text(text)));
  }
  if (list_.Grid.Row >= 1 && list_.Grid.Row < static_cast<int>(cells.size())) {
    grid_->setCurrentCell(list_.Grid.Row - 1, 0);
  }
  status_->showMessage(Latin1Text(list_.StatusText));
  drawing_ = false;
}

void TBruleform::CellEdited(QTableWidgetItem* item) {
  if (drawing_ || item == nullptr) return;
  const std::size_t row = static_cast<std::size_t>(item->row()) + 1;
  auto& cells = list_.StringGrid1.cells;
  if (row >= cells.size()) return;
  if (const std::optional<std::string> bytes = Latin1Bytes(item->text())) {
    cells[row].assign(1, *bytes);
    return;
  }
  prompt_.Fail(NotLatin1Message(item->text()));
  Draw();
}

void TBruleform::CursorToModel() {
  list_.Grid.Focused = grid_->hasFocus();
  if (grid_->currentRow() >= 0) list_.Grid.Row = grid_->currentRow() + 1;
}

void TBruleform::SaveButtonClick() {
  list_.SaveButtonClick();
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

}  // namespace editors
