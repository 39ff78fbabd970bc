/*
 * Shows a CrosswalkEditor model as a window of message fields, two trees and four tabbed pages,
 * and passes user actions on to the model. The constructor binds each line edit to a model string
 * and each grid to a model Control. Draw pushes the whole model back into the widgets, with
 * drawing_ set so that the signals it raises are ignored. Before each model action, CursorToModel
 * copies the grids' cursors into the model. Tree nodes dragged onto a grid reach the model through
 * eventFilter and DropOn. RegisterCrosswalkEditor makes the window available to the shell's
 * registry by name, with its saver and commands.
 */
#include "workbench/editors/views/filters_form.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "workbench/editors/views/grid_columns.h"
#include "workbench/editors/views/latin1_text.h"

namespace editors {

namespace {

// A tree whose dragged node carries the tree it came from and its text.
class NodeTree : public QTreeWidget {
 public:
  NodeTree(char side, QWidget* parent) : QTreeWidget(parent), side_(side) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setHeaderHidden(true);
  }

 protected:
  // Only the first selected node is carried. The payload is the side byte followed by the node's
  // text as Latin-1, so a node "SEG" from the source tree becomes "SSEG".
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override {
    auto* data = new QMimeData();
    if (!items.isEmpty()) {
      QByteArray payload(1, side_);
      payload += items.front()->text(0).toLatin1();
      data->setData(kCrosswalkNodeMime, payload);
    }
    return data;
  }
  QStringList mimeTypes() const override { return {kCrosswalkNodeMime}; }

 private:
  char side_;
};

// Every grid gets 22-pixel rows, 94-pixel default columns and no row header.
QTableWidget* NewGrid(const char* name, int columns, QWidget* parent) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setColumnCount(columns);
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setDefaultSectionSize(94);
  return grid;
}

QLineEdit* NewEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// Builds items depth first. A null parent puts the item at the tree's top level, and each node's
// children hang under its own item.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree,
              const std::vector<shell::TreeNode>& nodes) {
  for (const shell::TreeNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, Latin1Text(node.text));
    AddNodes(item, tree, node.children);
  }
}

}  // namespace

TFilters::TFilters(shell::Prompt& prompt, shell::FrameWork& frameWork, CrosswalkPlaces places,
                   TBruleform* rules, QWidget* parent)
    : QWidget(parent),
      editor_(prompt, frameWork, std::move(places)),
      prompt_(prompt),
      rules_(rules) {
  setObjectName("TFilters");
  setWindowTitle("CrossWalks");
  resize(1100, 640);
  auto* outer = new QHBoxLayout(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(split);

  // Left: the two messages with their trees.
  panel9_ = new QWidget(split);
  panel9_->setObjectName("Panel9");
  auto* left = new QGridLayout(panel9_);
  source_ = NewEdit("FormatEdit", panel9_);
  target_ = NewEdit("destformatedit", panel9_);
  auto* open1 = new QPushButton("Open", panel9_);
  open1->setObjectName("SpeedButton1");
  auto* open2 = new QPushButton("Open", panel9_);
  open2->setObjectName("SpeedButton2");
  tree1_ = new NodeTree('S', panel9_);
  tree1_->setObjectName("TreeView1");
  tree2_ = new NodeTree('T', panel9_);
  tree2_->setObjectName("TreeView2");
  left->addWidget(new QLabel("Source Message", panel9_), 0, 0, 1, 2);
  left->addWidget(source_, 1, 0);
  left->addWidget(open1, 1, 1);
  left->addWidget(tree1_, 2, 0, 1, 2);
  left->addWidget(new QLabel("Target Message", panel9_), 3, 0, 1, 2);
  left->addWidget(target_, 4, 0);
  left->addWidget(open2, 4, 1);
  left->addWidget(tree2_, 5, 0, 1, 2);
  split->addWidget(panel9_);

  // Right: Name and Version over the pages.
  auto* right = new QWidget(split);
  auto* rightLayout = new QVBoxLayout(right);
  auto* names = new QHBoxLayout();
  edit2_ = NewEdit("Edit2", right);
  edit7_ = NewEdit("Edit7", right);
  names->addWidget(new QLabel("Name", right));
  names->addWidget(edit2_, 2);
  names->addWidget(new QLabel("Version", right));
  names->addWidget(edit7_, 1);
  rightLayout->addLayout(names);
  pages_ = new QTabWidget(right);
  pages_->setObjectName("PageControl1");
  rightLayout->addWidget(pages_, 1);
  split->addWidget(right);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 3);

  grid1_ = NewGrid("StringGrid1", kCrosswalkCells, pages_);
  grid1_->setColumnWidth(0, 130);
  pages_->addTab(grid1_, "CrossWalk");

  auto* zoomPage = new QWidget(pages_);
  auto* zoomLayout = new QGridLayout(zoomPage);
  const char* zoomLabels[] = {"Source Segment", "Source Data Element", "Destination Segment",
                              "Commit"};
  for (int i = 0; i < 4; ++i) {
    // The edits are named Edit3 to Edit6, so i = 0 gives Edit3.
    zoomEdits_[i] = NewEdit(QString("Edit%1").arg(i + 3).toLatin1().constData(), zoomPage);
    zoomLayout->addWidget(new QLabel(zoomLabels[i], zoomPage), 0, i);
    zoomLayout->addWidget(zoomEdits_[i], 1, i);
  }
  zoom_ = NewGrid("Formulagrid", 2, zoomPage);
  zoomLayout->addWidget(zoom_, 2, 0, 1, 4);
  zoomLayout->setRowStretch(2, 1);
  pages_->addTab(zoomPage, "Zoom");

  crossRef_ = NewGrid("CrossRef", 500, pages_);
  crossRef_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pages_->addTab(crossRef_, "Cross Reference");

  auto* parameters = new QWidget(pages_);
  auto* params = new QGridLayout(parameters);
  edit1_ = NewEdit("Edit1", parameters);
  layout_ = new QComboBox(parameters);
  layout_->setObjectName("ComboBox1");
  // A combo entry is chosen later by Draw, from the model's ComboBox1 text.
  for (const char* choice : {"4.0", "3.1", "2.2"}) layout_->addItem(choice);
  params->addWidget(new QLabel("Filter (Filter Type)", parameters), 0, 0);
  params->addWidget(edit1_, 0, 1);
  params->addWidget(new QLabel(Latin1Text(editor_.VersionLabel), parameters), 1, 0);
  params->addWidget(layout_, 1, 1);
  params->setRowStretch(2, 1);
  params->setColumnStretch(2, 1);
  pages_->addTab(parameters, "Parameters");

  // Each line edit is paired with the model string it edits. Draw uses the same pairs in the other
  // direction.
  const std::pair<QLineEdit*, std::string*> fields[] = {
      {edit1_, &editor_.Edit1},           {edit2_, &editor_.Edit2},
      {edit7_, &editor_.Edit7},           {source_, &editor_.FormatEdit},
      {target_, &editor_.destformatedit}, {zoomEdits_[0], &editor_.Edit3},
      {zoomEdits_[1], &editor_.Edit4},    {zoomEdits_[2], &editor_.Edit5},
      {zoomEdits_[3], &editor_.Edit6}};
  for (const auto& [edit, field] : fields) {
    // textEdited fires only for user typing and not for setText, so the text Draw sets is never
    // written back.
    connect(edit, &QLineEdit::textEdited, this,
            [this, edit = edit, field = field] { FieldEdited(*field, edit); });
  }
  connect(layout_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { editor_.ComboBox1 = text.toStdString(); });
  connect(open1, &QPushButton::clicked, this, [this] {
    // The form is redrawn only when the model reports that the open succeeded.
    if (editor_.SpeedButton1Click()) Draw();
  });
  connect(open2, &QPushButton::clicked, this, [this] {
    if (editor_.SpeedButton2Click()) Draw();
  });
  connect(grid1_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { CellEdited(editor_.StringGrid1, item); });
  connect(zoom_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { CellEdited(editor_.Formulagrid, item); });
  for (QTableWidget* table : {grid1_, zoom_}) {
    connect(table, &QTableWidget::currentCellChanged, this, [this] {
      // Draw's own setCurrentCell would otherwise copy a half-drawn cursor back into the model.
      if (!drawing_) CursorToModel();
    });
    // Drops are accepted on both the table and its viewport, and both are filtered, because drag
    // events arrive at the viewport.
    table->setAcceptDrops(true);
    table->viewport()->setAcceptDrops(true);
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);
  }
  // Tracking lets MouseMove reach eventFilter with no button held, so the status text follows the
  // pointer.
  grid1_->viewport()->setMouseTracking(true);
  panel9_->installEventFilter(this);
  connect(tree1_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Node text that is not Latin-1 is ignored.
    if (const auto bytes = Latin1Bytes(item->text(0))) editor_.TreeView1DblClick(*bytes);
  });
  connect(tree2_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (const auto bytes = Latin1Bytes(item->text(0))) editor_.TreeView2DblClick(*bytes);
  });
  connect(pages_, &QTabWidget::currentChanged, this, &TFilters::PageChanged);
  Draw();
}

void TFilters::OpenFile(const std::string& path) {
  editor_.FileName = path;
  // The trees are loaded only after a successful load, but the form is redrawn in either case.
  if (editor_.loadfilter()) editor_.tv1();
  Draw();
}

bool TFilters::savefilter() {
  // The grid cursor goes to the model first, because the save may depend on it. The result is
  // returned to the registry's saver.
  CursorToModel();
  const bool done = editor_.savefilter();
  Draw();
  return done;
}

void TFilters::tv1() {
  // Both message names must be filled before the trees can be loaded.
  if (editor_.FormatEdit.empty() || editor_.destformatedit.empty()) return;
  editor_.tv1();
  Draw();
}

void TFilters::SpeedButton4Click() {
  CursorToModel();
  editor_.SpeedButton4Click();
  Draw();
}

void TFilters::SpeedButton5Click() {
  CursorToModel();
  editor_.SpeedButton5Click();
  Draw();
}

void TFilters::MaintainRoutines1Click() {
  // The cursor is copied even when there is no rules form, and the method then returns without
  // redrawing.
  CursorToModel();
  if (rules_ == nullptr) return;
  editor_.MaintainRoutines1Click(rules_->list());
  rules_->setWindowTitle(Latin1Text(rules_->list().Caption));
  rules_->Draw();
  // exec blocks until the rules dialog closes. Only after that does the model hear RoutinesClosed
  // and the form redraw.
  rules_->exec();
  editor_.RoutinesClosed();
  Draw();
}

void TFilters::ShowFormulae1Click() {
  setCursor(Qt::WaitCursor);
  editor_.ShowFormulae1Click();
  unsetCursor();
  Draw();
}

void TFilters::F2HMenuClick() {
  CursorToModel();
  editor_.F2HMenuClick();
  Draw();
}

// The page's value is used as a tab index, so CrosswalkPage values must follow the order in which
// the tabs were added. Changing the index raises PageChanged.
void TFilters::ShowPage(CrosswalkPage page) { pages_->setCurrentIndex(static_cast<int>(page)); }

void TFilters::PageChanged(int index) {
  // Draw sets the current tab from the model, and that must not be treated as the user switching
  // pages.
  if (drawing_) return;
  CursorToModel();
  editor_.ActivePage = static_cast<CrosswalkPage>(index);
  if (editor_.ActivePage == CrosswalkPage::Zoom) editor_.TabSheet2Enter();
  if (editor_.ActivePage == CrosswalkPage::CrossReference) {
    setCursor(Qt::WaitCursor);
    editor_.TabSheet3Show();
    unsetCursor();
  }
  Draw();
}

void TFilters::Draw() {
  drawing_ = true;
  // These pairs mirror the constructor's pairs. Every model string is shown in its edit.
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {edit1_, &editor_.Edit1},           {edit2_, &editor_.Edit2},
      {edit7_, &editor_.Edit7},           {source_, &editor_.FormatEdit},
      {target_, &editor_.destformatedit}, {zoomEdits_[0], &editor_.Edit3},
      {zoomEdits_[1], &editor_.Edit4},    {zoomEdits_[2], &editor_.Edit5},
      {zoomEdits_[3], &editor_.Edit6}};
  for (const auto& [edit, field] : fields) edit->setText(Latin1Text(*field));
  layout_->setCurrentText(Latin1Text(editor_.ComboBox1));
  DrawGrid(grid1_, editor_.StringGrid1, &editor_.grid1);
  DrawGrid(zoom_, editor_.Formulagrid, &editor_.zoomGrid);
  DrawGrid(crossRef_, editor_.CrossRef, nullptr);
  DrawTrees();
  pages_->setCurrentIndex(static_cast<int>(editor_.ActivePage));
  drawing_ = false;
}

void TFilters::DrawGrid(QTableWidget* table, const shell::Control& grid,
                        shell::StringGrid* cursor) {
  const int columns = grid.cells.empty() ? 0 : static_cast<int>(grid.cells[0].size());
  // The column count only grows. If the model has 4 titles and the table has 8 columns, it keeps
  // 8, and the extra cells read as empty.
  table->setColumnCount(std::max(columns, table->columnCount()));
  QStringList titles;
  if (!grid.cells.empty()) {
    for (const std::string& title : grid.cells[0]) titles << Latin1Text(title);
  }
  table->setHorizontalHeaderLabels(titles);
  // Model row 0 holds the titles, so a model with 3 rows shows 2 table rows. An empty model gives
  // 0 rows instead of -1.
  table->setRowCount(std::max(static_cast<int>(grid.cells.size()) - 1, 0));
  for (std::size_t row = 1; row < grid.cells.size(); ++row) {
    const auto& cells = grid.cells[row];
    for (int col = 0; col < table->columnCount(); ++col) {
      const std::size_t c = static_cast<std::size_t>(col);
      const std::string& text = c < cells.size() ? cells[c] : std::string();
      // An empty cell that has no item yet stays without one. A cell whose item already exists is
      // overwritten, so an emptied model cell is cleared.
      if (text.empty() && table->item(static_cast<int>(row) - 1, col) == nullptr) continue;
      table->setItem(static_cast<int>(row) - 1, col, new QTableWidgetItem(Latin1Text(text)));
    }
  }
  // The cursor is restored only when it names a shown row. The cross reference passes no cursor.
  if (cursor != nullptr && cursor->Row >= 1 && cursor->Row < static_cast<int>(grid.cells.size())) {
    table->setCurrentCell(cursor->Row - 1, cursor->Col);
  }
}

void TFilters::DrawTrees() {
  for (auto [tree, nodes] : {std::pair{tree1_, &editor_.TreeView1}, {tree2_, &editor_.TreeView2}}) {
    tree->clear();
    AddNodes(nullptr, tree, *nodes);
    tree->expandAll();
  }
}

void TFilters::CursorToModel() {
  for (auto [table, grid] : {std::pair{grid1_, &editor_.grid1}, {zoom_, &editor_.zoomGrid}}) {
    if (table->currentRow() >= 0) {
      // Model rows are one higher than table rows. A column of -1 is stored as 0.
      grid->Row = table->currentRow() + 1;
      grid->Col = std::max(table->currentColumn(), 0);
    }
  }
}

void TFilters::CellEdited(shell::Control& grid, QTableWidgetItem* item) {
  if (drawing_ || item == nullptr) return;
  const std::size_t row = static_cast<std::size_t>(item->row()) + 1;
  const std::size_t col = static_cast<std::size_t>(item->column());
  // The row is grown to reach the edited column, so a short model row can take an edit in any
  // shown column.
  if (row >= grid.cells.size()) return;
  auto& cells = grid.cells[row];
  if (cells.size() <= col) cells.resize(col + 1);
  if (const std::optional<std::string> bytes = Latin1Bytes(item->text())) {
    cells[col] = *bytes;
    return;
  }
  prompt_.Fail(NotLatin1Message(item->text()));
  // The old text is restored with drawing_ set, so the restoring itemChanged is ignored.
  drawing_ = true;
  item->setText(Latin1Text(cells[col]));
  drawing_ = false;
}

void TFilters::FieldEdited(std::string& field, QLineEdit* edit) {
  if (const std::optional<std::string> bytes = Latin1Bytes(edit->text())) {
    field = *bytes;
    return;
  }
  prompt_.Fail(NotLatin1Message(edit->text()));
  // setText does not raise textEdited, so restoring the old text cannot loop.
  edit->setText(Latin1Text(field));
}

bool TFilters::DropOn(QTableWidget* table, QEvent* event, bool drop) {
  auto* dropEvent = static_cast<QDropEvent*>(event);
  const QMimeData* data = dropEvent->mimeData();
  if (data == nullptr || !data->hasFormat(kCrosswalkNodeMime)) {
    dropEvent->ignore();
    // The event is always consumed; a payload that is not a tree node is refused.
    return true;
  }
  const QByteArray payload = data->data(kCrosswalkNodeMime);
  const DragSource from = payload.startsWith('S')   ? DragSource::SourceTree
                          : payload.startsWith('T') ? DragSource::TargetTree
                                                    : DragSource::Other;
  const QPoint at = dropEvent->position().toPoint();
  // rowAt gives -1 outside the rows, which becomes 0 and is refused below. A drop on table row 0
  // targets model row 1.
  const int row = table->rowAt(at.y()) + 1;
  const int col = table->columnAt(at.x());
  const DropGrid grid = table == zoom_ ? DropGrid::Zoom : DropGrid::CrossWalk;
  if (row < 1 || !CanDrop(grid, from, col, row)) {
    dropEvent->ignore();
    return true;
  }
  dropEvent->acceptProposedAction();
  // DragMove only accepts or refuses, so the cursor shows whether a drop is possible. Only a real
  // drop changes the model, passing the node text without its side byte.
  if (drop) {
    editor_.Drop(grid, from, col, row, payload.mid(1).toStdString());
    Draw();
  }
  return true;
}

bool TFilters::eventFilter(QObject* watched, QEvent* event) {
  for (QTableWidget* table : {grid1_, zoom_}) {
    if (watched == table->viewport()) {
      switch (event->type()) {
        case QEvent::DragEnter:
          // Taken whenever it is a tree node, so the moves over the cells
          // that follow reach the grid and decide cell by cell.
          if (static_cast<QDropEvent*>(event)->mimeData()->hasFormat(kCrosswalkNodeMime)) {
            static_cast<QDropEvent*>(event)->acceptProposedAction();
          } else {
            event->ignore();
          }
          return true;
        case QEvent::DragMove:
          return DropOn(table, event, false);
        case QEvent::Drop:
          return DropOn(table, event, true);
        case QEvent::MouseMove:
          // Moves over either grid update the model's cursor and call StringGrid1MouseMove, but
          // only grid1 sends status text.
          CursorToModel();
          editor_.StringGrid1MouseMove();
          if (table == grid1_ && onStatus) onStatus(editor_.StatusText);
          break;
        default:
          break;
      }
    }
  }
  if (event->type() == QEvent::Resize) {
    // The column widths are recomputed when grid1's viewport changes size, and the target field
    // when the left panel does.
    if (watched == grid1_->viewport()) PageControl1Resize();
    if (watched == panel9_) Panel9Resize();
  }
  if (event->type() == QEvent::FocusIn) {
    if (watched == grid1_) editor_.StringGrid1Enter();
    if (watched == zoom_) editor_.FormulagridEnter();
  }
  return QWidget::eventFilter(watched, event);
}

// Nothing extra is done here; resizing is handled through the filtered viewport and panel.
void TFilters::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TFilters::PageControl1Resize() {
  // The first column's current width seeds the model, falling back to 94 when the width is 0. The
  // model then works out its widths from the viewport width.
  editor_.grid1.ColWidths.assign(1, grid1_->columnWidth(0) > 0 ? grid1_->columnWidth(0) : 94);
  editor_.PageControl1Resize(grid1_->viewport()->width());
  // The shares the model gives may cut a title or a formula: the grid's
  // own fit keeps every column as wide as its text.
  FitGridColumns(grid1_);
  // The widths the grid actually ended up with after fitting are written back into the model.
  for (int c = 0; c < kCrosswalkCells; ++c) {
    editor_.grid1.ColWidths[static_cast<std::size_t>(c)] = grid1_->columnWidth(c);
  }
}

// The target field stays 40 pixels narrower than its panel, but never below 40. A 300-pixel panel
// gives 260, and a 60-pixel panel gives 40.
void TFilters::Panel9Resize() { target_->setMaximumWidth(std::max(panel9_->width() - 40, 40)); }

void RegisterCrosswalkEditor(shell::EditorRegistry<QWidget>& registry,
                             CrosswalkEditorWiring wiring) {
  registry.Register("TFilters", [wiring](std::string_view) -> std::unique_ptr<QWidget> {
    // Each window gets its own model, built from what the wiring supplies at creation time. An
    // empty open path leaves a new, empty crosswalk.
    auto form = std::make_unique<TFilters>(*wiring.prompt, wiring.frameWork(), wiring.places(),
                                           wiring.rules);
    form->editor().onSavedAs = wiring.savedAs;
    form->onStatus = wiring.status;
    if (const std::string path = wiring.openPath(); !path.empty()) form->OpenFile(path);
    return form;
  });
  registry.RegisterSaver("TFilters", [](QWidget& window, const std::string&) {
    // The registry hands back the window it created under "TFilters", so the cast matches the
    // factory's type.
    return static_cast<TFilters&>(window).savefilter();
  });
  registry.RegisterRelocator("TFilters", [](QWidget& window, const std::string& path) {
    // Only the model's file name changes; nothing is redrawn.
    static_cast<TFilters&>(window).editor().FileName = path;
  });
  registry.RegisterMemberCommands<TFilters>(
      "TFilters", {
                      {"tv1", &TFilters::tv1},
                      {"SpeedButton4Click", &TFilters::SpeedButton4Click},
                      {"SpeedButton5Click", &TFilters::SpeedButton5Click},
                      {"MaintainRoutines1Click", &TFilters::MaintainRoutines1Click},
                      {"ShowFormulae1Click", &TFilters::ShowFormulae1Click},
                      {"F2HMenuClick", &TFilters::F2HMenuClick},
                  });
}

}  // namespace editors
