/*
 * Qt windows over the ProjectOrganizer and ProjectTransfer models. Each command goes through Run:
 * ReadGrid copies the widgets' cells, cursor and viewport width into the model's StringGrids, the
 * model method runs, and Draw writes captions, status text and grids back. A model grid keeps its
 * titles in row 0, which the widget shows as its header, so widget row r is model row r + 1.
 * TProjform owns both models, and its child TProjwrap works on the same transfer_ by reference.
 */
#include "workbench/shell/views/project_forms.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

namespace shell {

namespace {

// fromStdString reads the text as UTF-8, unlike the local 8-bit conversion used by the other
// views.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// Creates a grid with no row header, a stretching last column, 22-pixel rows and no word wrap.
QTableWidget* NewGrid(const char* name, QWidget* parent) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->verticalHeader()->setVisible(false);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->setWordWrap(false);
  return grid;
}

// The model's cells and cursor into the widget; row 0 is the title row.
void DrawGrid(QTableWidget* table, StringGrid& grid) {
  // Signals are blocked so that refilling the grid and moving its cursor do not reach connected
  // handlers.
  const QSignalBlocker blocked(table);
  // The title row becomes the header and is not counted: RowCount 5 gives 4 widget rows, and a
  // RowCount of 1 or 0 gives none.
  const int rows = std::max(grid.RowCount() - 1, 0);
  table->setColumnCount(grid.ColCount());
  table->setRowCount(rows);
  QStringList titles;
  for (int c = 0; c < grid.ColCount(); ++c) titles << Text(grid.Cell(c, 0));
  table->setHorizontalHeaderLabels(titles);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) {
      table->setItem(r - 1, c, new QTableWidgetItem(Text(grid.Cell(c, r))));
    }
  }
  // The last column is skipped because it stretches, and only as many columns as ColWidths holds
  // are set.
  for (int c = 0; c + 1 < grid.ColCount() && c < static_cast<int>(grid.ColWidths.size()); ++c) {
    table->setColumnWidth(c, grid.ColWidths[static_cast<std::size_t>(c)]);
  }
  if (rows > 0) {
    // Model rows are clamped to 1..rows and then shifted down by one. For example, with 4 rows,
    // Row 0 selects widget row 0 and Row 9 selects widget row 3. A negative Col becomes 0.
    table->setCurrentCell(std::clamp(grid.Row, 1, rows) - 1, std::max(grid.Col, 0));
    // The model's TopRow is clamped in the same way and scrolled to the top of the view.
    if (QTableWidgetItem* top = table->item(std::clamp(grid.TopRow, 1, rows) - 1, 0)) {
      table->scrollToItem(top, QAbstractItemView::PositionAtTop);
    }
  }
}

// The widget's cells and cursor into the model.
void ReadGrid(const QTableWidget* table, StringGrid& grid) {
  // One extra row is kept for the titles, which are not read back. A cell without an item is
  // stored as an empty string.
  grid.SetRowCount(table->rowCount() + 1);
  for (int r = 0; r < table->rowCount(); ++r) {
    for (int c = 0; c < table->columnCount(); ++c) {
      const QTableWidgetItem* item = table->item(r, c);
      grid.SetCell(c, r + 1, item != nullptr ? item->text().toStdString() : std::string());
    }
  }
  // When the widget has no current cell, the model keeps its previous cursor.
  if (table->currentRow() >= 0) grid.Row = table->currentRow() + 1;
  if (table->currentColumn() >= 0) grid.Col = table->currentColumn();
  grid.ClientWidth = table->viewport()->width();
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // The grid keeps the focus: the buttons act on the focused grid.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

// ---------------------------------------------------------------------------

TProjwrap::TProjwrap(ProjectTransfer& transfer, QWidget* parent)
    : QDialog(parent), transfer_(transfer) {
  setObjectName("Projwrap");
  resize(760, 420);
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  label1_ = new QLabel(this);
  label2_ = new QLabel(this);
  code_ = new QLineEdit(this);
  code_->setObjectName("Edit1");
  directory_ = new QLineEdit(this);
  directory_->setObjectName("Edit2");
  fields->addWidget(label1_, 0, 0);
  fields->addWidget(code_, 0, 1);
  fields->addWidget(label2_, 1, 0);
  fields->addWidget(directory_, 1, 1);
  layout->addLayout(fields);
  auto* buttons = new QHBoxLayout;
  auto* insert = Button("InsertButton", "Insert", this);
  auto* remove = Button("DeleteButton", "Delete", this);
  auto* pick = Button("SpeedButton1", "...", this);
  pick->setToolTip("Select Directory");
  action_ = Button("BitBtn1", "Export", this);
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addWidget(pick);
  buttons->addStretch();
  buttons->addWidget(action_);
  layout->addLayout(buttons);
  grid_ = NewGrid("StringGrid1", this);
  // Focus events on the grid keep the model's Focused flag current.
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  status_ = new QStatusBar(this);
  layout->addWidget(status_);
  // The first column's width is set before the first Draw, so the model's first layout starts from
  // it.
  transfer_.grid.ColWidths[0] = 180;
  connect(insert, &QPushButton::clicked, this,
          [this] { Run([this] { transfer_.InsertButtonClick(); }); });
  connect(remove, &QPushButton::clicked, this,
          [this] { Run([this] { transfer_.DeleteButtonClick(); }); });
  connect(pick, &QPushButton::clicked, this,
          [this] { Run([this] { transfer_.SpeedButton1Click(); }); });
  connect(action_, &QPushButton::clicked, this,
          [this] { Run([this] { transfer_.BitBtn1Click(); }); });
  Draw();
}

bool TProjwrap::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::FocusIn) transfer_.grid.Focused = true;
  if (watched == grid_ && event->type() == QEvent::FocusOut) {
    // When focus leaves the grid, Focused stays true only if the application still reports the
    // grid as its focus widget.
    transfer_.grid.Focused = QApplication::focusWidget() == grid_;
  }
  // Events are only observed, never consumed.
  return QDialog::eventFilter(watched, event);
}

void TProjwrap::Draw() {
  setWindowTitle(Text(transfer_.Caption));
  label1_->setText(Text(transfer_.Label1));
  label2_->setText(Text(transfer_.Label2));
  code_->setText(Text(transfer_.ProjectCode));
  directory_->setText(Text(transfer_.DirectoryText));
  action_->setText(Text(transfer_.Action));
  status_->showMessage(Text(transfer_.StatusText));
  // ClientWidth has to be written before FormResize, so that the model sizes the columns from the
  // current viewport; DrawGrid then applies the resulting ColWidths.
  transfer_.grid.ClientWidth = grid_->viewport()->width();
  transfer_.FormResize();
  DrawGrid(grid_, transfer_.grid);
}

void TProjwrap::Run(const std::function<void()>& command) {
  // The typed cells and both edits are copied in first, so the command sees them; Draw afterwards
  // shows whatever the command changed.
  ReadGrid(grid_, transfer_.grid);
  transfer_.ProjectCode = code_->text().toStdString();
  transfer_.DirectoryText = directory_->text().toStdString();
  command();
  Draw();
}

void TProjwrap::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Reading the grid before drawing keeps the typed cells, which Draw would otherwise overwrite
  // with the model's older contents.
  ReadGrid(grid_, transfer_.grid);
  Draw();
}

// ---------------------------------------------------------------------------

TProjform::TProjform(MainFormState& state, Prompt& prompt, QWidget* parent)
    : QDialog(parent),
      transfer_(state, prompt, state.clock()),
      organizer_(state, prompt, transfer_) {
  // transfer_ is declared before organizer_, so it is constructed first and is complete when
  // organizer_ receives it.
  setObjectName("Projform");
  setWindowTitle(Text(organizer_.Caption()));
  resize(980, 620);
  auto* layout = new QVBoxLayout(this);
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu("File");
  layout->setMenuBar(menus);

  auto* buttons = new QHBoxLayout;
  auto* open = Button("OpenButton", "Open", this);
  auto* save = Button("SaveButton", "Save", this);
  auto* insert = Button("InsertButton", "Insert", this);
  auto* remove = Button("DeleteButton", "Delete", this);
  auto* tmpl = Button("SpeedButton1", "New Project Template", this);
  auto* cross = Button("SpeedButton2", "Batch File Cross Reference", this);
  auto* select = Button("SpeedButton3", "...", this);
  select->setToolTip("Select File");
  for (QPushButton* button : {open, save, insert, remove, tmpl, cross, select}) {
    buttons->addWidget(button);
  }
  buttons->addStretch();
  layout->addLayout(buttons);
  projects_ = NewGrid("StringGrid1", this);
  files_ = NewGrid("StringGrid2", this);
  // Both grids report their focus, so the organizer knows which grid the buttons act on.
  for (QTableWidget* grid : {projects_, files_}) grid->installEventFilter(this);
  layout->addWidget(projects_, 1);
  layout->addWidget(files_, 2);
  status_ = new QStatusBar(this);
  layout->addWidget(status_);
  // The transfer window is created hidden as a child of this form; ShowTransfer decides when it
  // appears.
  wrap_ = new TProjwrap(transfer_, this);
  // The code column wide enough for its title.
  organizer_.projects.ColWidths[0] = organizer_.files.ColWidths[0] = 110;

  connect(file->addAction("Open..."), &QAction::triggered, this,
          [this] { Run([this] { organizer_.OpenButtonClick(); }); });
  connect(file->addAction("Save..."), &QAction::triggered, this,
          [this] { Run([this] { organizer_.SaveButtonClick(); }); });
  file->addSeparator();
  // Export and Import have their own methods because after the command they also show the transfer
  // window.
  connect(file->addAction("Export..."), &QAction::triggered, this, &TProjform::Export1Click);
  connect(file->addAction("Import..."), &QAction::triggered, this, &TProjform::Import1Click);
  connect(open, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.OpenButtonClick(); }); });
  connect(save, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.SaveButtonClick(); }); });
  connect(insert, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.InsertButtonClick(); }); });
  connect(remove, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.DeleteButtonClick(); }); });
  connect(tmpl, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.SpeedButton1Click(); }); });
  connect(cross, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.SpeedButton2Click(); }); });
  connect(select, &QPushButton::clicked, this,
          [this] { Run([this] { organizer_.SpeedButton3Click(); }); });
  // A single click and a double click on the projects grid run the same model handler.
  connect(projects_, &QTableWidget::cellClicked, this,
          [this] { Run([this] { organizer_.StringGrid1DblClick(); }); });
  connect(projects_, &QTableWidget::cellDoubleClicked, this,
          [this] { Run([this] { organizer_.StringGrid1DblClick(); }); });
  Draw();
}

bool TProjform::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    // Only focus arrival is tracked, so the grid focused last stays current until the other grid
    // gains focus.
    if (watched == projects_) organizer_.Focus(organizer_.projects);
    if (watched == files_) organizer_.Focus(organizer_.files);
  }
  return QDialog::eventFilter(watched, event);
}

void TProjform::ReadGrids() {
  ReadGrid(projects_, organizer_.projects);
  ReadGrid(files_, organizer_.files);
}

void TProjform::Draw() {
  organizer_.projects.ClientWidth = projects_->viewport()->width();
  organizer_.files.ClientWidth = files_->viewport()->width();
  organizer_.FormResize();
  DrawGrid(projects_, organizer_.projects);
  DrawGrid(files_, organizer_.files);
  status_->showMessage(Text(organizer_.StatusText));
  (organizer_.files.Focused ? files_ : projects_)->setFocus();
}

void TProjform::Run(const std::function<void()>& command) {
  // The same read, command, draw order as TProjwrap::Run, with both grids read.
  ReadGrids();
  command();
  Draw();
}

void TProjform::ShowTransfer() {
  wrap_->Draw();
  // The transfer window is always redrawn, but it is shown only when the model sets Visible.
  if (transfer_.Visible) wrap_->show();
}

void TProjform::Export1Click() {
  Run([this] { organizer_.Export1Click(); });
  ShowTransfer();
}

void TProjform::Import1Click() {
  Run([this] { organizer_.Import1Click(); });
  ShowTransfer();
}

void TProjform::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // As in TProjwrap, the grids are read first so that Draw does not discard typed cells.
  ReadGrids();
  Draw();
}

}  // namespace shell
