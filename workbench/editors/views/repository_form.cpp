/*
 * Mirrors a MessageEditor model in a window. Draw copies the header strings, both grids with their
 * cursors, and the tree into widgets while drawing_ is set. The signal handlers do nothing while
 * it is set, so changes made by the program never flow back into the model. User edits go the
 * other way one value at a time: each is checked to be Latin-1, and a refused value is restored in
 * the widget. Before commands act on the model's cursor, CursorToModel copies the widgets' current
 * cells into it. Every draw or resize writes the shown column widths back to the model.
 * RegisterMessageEditor registers the window's factory, saver, relocator and named commands.
 */
#include "workbench/editors/views/repository_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "workbench/editors/views/grid_columns.h"
#include "workbench/editors/views/latin1_text.h"

namespace editors {

namespace {

// Every grid gets kDefinitionCells columns, whatever its content; DrawGrid sets the row count.
QTableWidget* NewGrid(const char* name, QWidget* parent) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->setColumnCount(static_cast<int>(norq::kDefinitionCells));
  grid->verticalHeader()->setDefaultSectionSize(22);
  grid->horizontalHeader()->setDefaultSectionSize(64);
  return grid;
}

// Puts a bold caption above body; body takes all spare height.
QWidget* Captioned(const char* caption, QWidget* body, QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(caption, panel);
  label->setStyleSheet("font-weight: bold");
  layout->addWidget(label);
  layout->addWidget(body, 1);
  return panel;
}

// Copies the node tree recursively, in order. A null parent adds top-level items to tree.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree,
              const std::vector<shell::TreeNode>& nodes) {
  for (const shell::TreeNode& node : nodes) {
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, Latin1Text(node.text));
    AddNodes(item, tree, node.children);
  }
}

}  // namespace

TRepository::TRepository(shell::Prompt& prompt, shell::FrameWork& frameWork, MessagePlaces places,
                         const std::string& productWord, TBruleform* rules, QWidget* parent)
    : QWidget(parent),
      editor_(prompt, frameWork, std::move(places)),
      prompt_(prompt),
      rules_(rules) {
  setObjectName("TRepository");
  setWindowTitle("Messages");
  resize(1000, 620);
  auto* outer = new QVBoxLayout(this);

  auto* header = new QGridLayout();
  const char* labels[] = {"Message", "Version", "Release", "Contr. Agency", "Revision", "Date"};
  // Pointers into the model, in the same order as labels, so Edit1 writes code and Edit6 writes
  // date. Each handler keeps its field pointer, which stays valid because editor_ lives as long as
  // the window.
  std::string* fields[] = {&editor_.model.code,   &editor_.model.version,  &editor_.model.release,
                           &editor_.model.agency, &editor_.model.revision, &editor_.model.date};
  for (int i = 0; i < 6; ++i) {
    edits_[i] = new QLineEdit(this);
    edits_[i]->setObjectName(QString("Edit%1").arg(i + 1));
    header->addWidget(new QLabel(labels[i], this), 0, i);
    header->addWidget(edits_[i], 1, i);
    connect(edits_[i], &QLineEdit::textEdited, this,
            [this, field = fields[i], edit = edits_[i]] { HeaderEdited(*field, edit); });
  }
  standard_ = new QComboBox(this);
  standard_->setObjectName("edit7");
  standard_->setEditable(true);
  for (std::string_view word : kFormatWords)
    standard_->addItem(QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size())));
  header->addWidget(new QLabel("Standard", this), 0, 6);
  header->addWidget(standard_, 1, 6);
  // Draw's setEditText also emits this signal, hence the drawing_ check. On refusal, the restored
  // text emits it again, but that text is Latin-1 and only stores the same value, so there is no
  // loop.
  connect(standard_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (drawing_) return;
    if (const auto bytes = Latin1Bytes(text)) {
      editor_.model.standard = *bytes;
    } else {
      prompt_.Fail(NotLatin1Message(text));
      standard_->setEditText(Latin1Text(editor_.model.standard));
    }
  });
  layout_ = new QComboBox(this);
  layout_->setObjectName("ComboBox1");
  for (std::string_view choice : kLayoutChoices)
    layout_->addItem(QString::fromLatin1(choice.data(), static_cast<qsizetype>(choice.size())));
  header->addWidget(new QLabel(Latin1Text(productWord + " Version"), this), 0, 7);
  header->addWidget(layout_, 1, 7);
  // The layout choice is stored as it stands, with no Latin-1 check and no drawing_ guard.
  connect(layout_, &QComboBox::currentTextChanged, this,
          [this](const QString& text) { editor_.LayoutChoice = text.toStdString(); });
  auto* help = new QPushButton("Help", this);
  help->setObjectName("HelpButton");
  header->addWidget(help, 1, 8);
  connect(help, &QPushButton::clicked, this, [this] {
    // onHelp may be unset, in which case the button does nothing.
    if (onHelp) onHelp();
  });
  outer->addLayout(header);

  auto* split = new QSplitter(Qt::Horizontal, this);
  tree_ = new QTreeWidget(split);
  tree_->setObjectName("TreeView1");
  tree_->setHeaderHidden(true);
  split->addWidget(tree_);
  auto* grids = new QSplitter(Qt::Vertical, split);
  grid2_ = NewGrid("StringGrid2", grids);
  grid3_ = NewGrid("StringGrid3", grids);
  grids->addWidget(Captioned(" Segments", grid2_, grids));
  grids->addWidget(Captioned(" Segment Structure", grid3_, grids));
  split->addWidget(grids);
  // When the window resizes, the tree and the grids share the width 1 to 4.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 4);
  outer->addWidget(split, 1);

  connect(grid2_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { CellEdited(2, item); });
  connect(grid3_, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* item) { CellEdited(3, item); });
  // Double-clicking a Segments row scrolls Segment Structure to the top row the editor computes.
  connect(grid2_, &QTableWidget::cellDoubleClicked, this, [this] { viewtoprow(); });
  // The toolbar's row operations act at the model's cursor.
  for (QTableWidget* table : {grid2_, grid3_}) {
    // Draw's setCurrentCell also changes the current cell; skipping during a draw keeps the
    // model's cursor as it was drawn.
    connect(table, &QTableWidget::currentCellChanged, this, [this] {
      if (!drawing_) CursorToModel();
    });
  }
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, &TRepository::TreeView1DblClick);
  // Focus changes on both grids and the tree tell the editor which grid is active; see
  // eventFilter.
  grid2_->installEventFilter(this);
  grid3_->installEventFilter(this);
  // Each grid fills its pane whenever the pane changes, from the first show.
  KeepGridColumnsFitted(grid2_);
  KeepGridColumnsFitted(grid3_);
  tree_->installEventFilter(this);
  // The first Draw shows the model as gridinit leaves it.
  editor_.gridinit();
  Draw();
}

void TRepository::OpenFile(const std::string& path) {
  // loadmessage takes no path, so the path reaches it through FileName. The tree is built only
  // after a successful load, and the final Draw shows it.
  editor_.FileName = path;
  if (loadmessage()) editor_.buildtree();
  Draw();
}

bool TRepository::loadmessage() {
  // The window is redrawn whether or not loading succeeded, so it always shows what the model
  // holds. Focus moves to Segments only on success.
  const bool loaded = editor_.loadmessage();
  Draw();
  if (loaded) grid2_->setFocus();
  return loaded;
}

bool TRepository::savemessage() { return editor_.savemessage(); }

void TRepository::buildtree() {
  // Only the tree is redrawn, and only when the editor reports a change.
  if (editor_.buildtree()) DrawTree();
}

void TRepository::ShowFormulae1Click() {
  // The wait cursor is restored on every path, since the call only returns a bool.
  setCursor(Qt::WaitCursor);
  if (editor_.ShowFormulae1Click()) DrawTree();
  unsetCursor();
}

void TRepository::StandardCodes1Click() {
  if (editor_.StandardCodes1Click()) Draw();
}

void TRepository::CrossReference1Click() {
  if (editor_.CrossReference1Click()) Draw();
}

void TRepository::BusinessRules1Click() {
  // The cursor is copied first so the rules apply to the selected row. Without a rules form, or
  // when the editor declines, nothing is shown. The form is modal: RulesClosed runs after it
  // closes, then the whole window is redrawn.
  CursorToModel();
  if (rules_ == nullptr || !editor_.BusinessRules1Click(rules_->list())) return;
  rules_->Draw();
  rules_->exec();
  editor_.RulesClosed();
  Draw();
}

void TRepository::viewtoprow() {
  CursorToModel();
  editor_.viewtoprow();
  // TopRow counts the title row, so model row 5 is table row 4. A row out of range leaves the
  // scroll position alone.
  const int row = editor_.grid3.TopRow - 1;
  if (row >= 0 && row < grid3_->rowCount()) {
    grid3_->scrollToItem(grid3_->item(row, 0), QAbstractItemView::PositionAtTop);
  }
}

void TRepository::TreeView1DblClick(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  // Node text containing a non-Latin-1 character is ignored, with no message.
  if (const auto bytes = Latin1Bytes(item->text(0))) editor_.TreeView1DblClick(*bytes);
}

void TRepository::Draw() {
  // drawing_ is set before any widget changes and cleared before FitColumns, which only writes
  // widths into the model.
  drawing_ = true;
  const std::string* fields[] = {&editor_.model.code,     &editor_.model.version,
                                 &editor_.model.release,  &editor_.model.agency,
                                 &editor_.model.revision, &editor_.model.date};
  for (int i = 0; i < 6; ++i) edits_[i]->setText(Latin1Text(*fields[i]));
  standard_->setEditText(Latin1Text(editor_.model.standard));
  DrawGrid(grid2_, editor_.grid2);
  DrawGrid(grid3_, editor_.grid3);
  DrawTree();
  drawing_ = false;
  FitColumns();
}

void TRepository::DrawGrid(QTableWidget* table, shell::StringGrid& cursor) {
  // Row 0 of the control holds the titles and becomes the header labels. Model row r is table row
  // r - 1, so a control with 5 rows shows 4. Cells missing from short rows show as empty.
  const shell::Control& grid = cursor.control();
  QStringList titles;
  for (const std::string& title : grid.cells[0]) titles << Latin1Text(title);
  table->setHorizontalHeaderLabels(titles);
  table->setRowCount(static_cast<int>(grid.cells.size()) - 1);
  for (std::size_t row = 1; row < grid.cells.size(); ++row) {
    for (std::size_t col = 0; col < norq::kDefinitionCells; ++col) {
      const auto& cells = grid.cells[row];
      table->setItem(static_cast<int>(row) - 1, static_cast<int>(col),
                     new QTableWidgetItem(Latin1Text(col < cells.size() ? cells[col] : "")));
    }
  }
  // The cursor is restored only when it points at a data row. Row 0, the title row, or a row past
  // the end leaves the current cell as Qt set it.
  if (cursor.Row >= 1 && cursor.Row < static_cast<int>(grid.cells.size())) {
    table->setCurrentCell(cursor.Row - 1, cursor.Col);
  }
}

void TRepository::DrawTree() {
  tree_->clear();
  AddNodes(nullptr, tree_, editor_.tree);
  tree_->expandAll();
}

void TRepository::FitColumns() {
  // FitGridColumns sizes the columns to the pane. The model then receives the viewport width and
  // one ColWidths entry per shown column.
  for (auto [table, grid] : {std::pair{grid2_, &editor_.grid2}, {grid3_, &editor_.grid3}}) {
    FitGridColumns(table);
    // The model sees the widths shown.
    grid->ClientWidth = table->viewport()->width();
    grid->ColWidths.clear();
    for (int c = 0; c < table->columnCount(); ++c) grid->ColWidths.push_back(table->columnWidth(c));
  }
}

void TRepository::CellEdited(int grid, QTableWidgetItem* item) {
  if (drawing_ || item == nullptr) return;
  // Grid 2 edits StringGrid2 and any other value edits StringGrid3. Adding 1 skips the title row:
  // table cell (0,3) writes control row 1, column 3. Rows past the control's end are ignored. A
  // short row is padded to kDefinitionCells first; the table has exactly that many columns, so col
  // stays in range.
  shell::Control& cells = grid == 2 ? editor_.model.StringGrid2 : editor_.model.StringGrid3;
  const std::size_t row = static_cast<std::size_t>(item->row()) + 1;
  const std::size_t col = static_cast<std::size_t>(item->column());
  if (row >= cells.cells.size()) return;
  if (const std::optional<std::string> bytes = Latin1Bytes(item->text())) {
    auto& target = cells.cells[row];
    if (target.size() <= col) target.resize(norq::kDefinitionCells);
    target[col] = *bytes;
    return;
  }
  // Refused: the cell shows its stored text again.
  prompt_.Fail(NotLatin1Message(item->text()));
  // Restoring the text emits itemChanged again; drawing_ makes that nested call return at once.
  drawing_ = true;
  item->setText(Latin1Text(col < cells.cells[row].size() ? cells.cells[row][col] : ""));
  drawing_ = false;
}

void TRepository::HeaderEdited(std::string& field, QLineEdit* edit) {
  // setText does not emit textEdited, so restoring a refused value does not call this again.
  if (const std::optional<std::string> bytes = Latin1Bytes(edit->text())) {
    field = *bytes;
    return;
  }
  prompt_.Fail(NotLatin1Message(edit->text()));
  edit->setText(Latin1Text(field));
}

void TRepository::CursorToModel() {
  // Table rows are 0-based with no title row, while model rows are 1-based with one, so table cell
  // (2,-1) gives Row 3, Col 0. A grid with no current row leaves its model cursor unchanged.
  for (auto [table, grid] : {std::pair{grid2_, &editor_.grid2}, {grid3_, &editor_.grid3}}) {
    if (table->currentRow() >= 0) {
      grid->Row = table->currentRow() + 1;
      grid->Col = std::max(table->currentColumn(), 0);
    }
  }
}

bool TRepository::eventFilter(QObject* watched, QEvent* event) {
  // Focus on a grid makes it the active grid; focus on the tree leaves both. The event is always
  // passed on and never consumed.
  if (event->type() == QEvent::FocusIn) {
    if (watched == grid2_) editor_.GridEnter(2);
    if (watched == grid3_) editor_.GridEnter(3);
    if (watched == tree_) {
      editor_.GridExit(2);
      editor_.GridExit(3);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TRepository::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps the model's widths in step with the resized panes.
  FitColumns();
}

void RegisterMessageEditor(shell::EditorRegistry<QWidget>& registry, MessageEditorWiring wiring) {
  // The factory ignores its argument and reads every wiring value each time a window is made. The
  // callbacks are set before OpenFile runs. An empty openPath leaves the model as the constructor
  // drew it.
  registry.Register("TRepository", [wiring](std::string_view) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TRepository>(*wiring.prompt, wiring.frameWork(), wiring.places(),
                                              wiring.productWord(), wiring.rules);
    form->editor().onRenamed = wiring.renamed;
    form->onHelp = wiring.help;
    form->onStatus = wiring.status;
    form->openCodes = wiring.openCodes;
    if (const std::string path = wiring.openPath(); !path.empty()) form->OpenFile(path);
    return form;
  });
  // The saver and the relocator cast the window to TRepository, so they fit only windows this
  // factory made. The saver ignores its string. The relocator only changes FileName; nothing is
  // reloaded.
  registry.RegisterSaver("TRepository", [](QWidget& window, const std::string&) {
    return static_cast<TRepository&>(window).savemessage();
  });
  registry.RegisterRelocator("TRepository", [](QWidget& window, const std::string& path) {
    static_cast<TRepository&>(window).editor().FileName = path;
  });
  // Each command name the registry can invoke maps to the member that runs it.
  registry.RegisterMemberCommands<TRepository>(
      "TRepository", {
                         {"buildtree", &TRepository::buildtree},
                         {"ShowFormulae1Click", &TRepository::ShowFormulae1Click},
                         {"StandardCodes1Click", &TRepository::StandardCodes1Click},
                         {"CrossReference1Click", &TRepository::CrossReference1Click},
                         {"BusinessRules1Click", &TRepository::BusinessRules1Click},
                         {"CheckSyntax", &TRepository::CheckSyntax},
                         {"SpeedButton1Click", &TRepository::SpeedButton1Click},
                         {"Export1Click", &TRepository::Export1Click},
                         {"Import1Click", &TRepository::Import1Click},
                     });
}

}  // namespace editors
