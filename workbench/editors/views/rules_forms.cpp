/*
 * Qt windows over the table editors' models, and the modal formula evaluator they hand formulas
 * to. GridWindow mirrors a shell::Control's rows of byte strings into a QTableWidget, with row 0
 * as the column titles, and writes each cell edit straight back. TRuleForm, TStdcodes and TTrform
 * add opening and saving through their own editor models. Every text moving from a widget to a
 * model goes through Latin1Bytes, and a text that fails is reported through the prompt instead of
 * being stored. RegisterTableEditors gives the shell registry a factory, a saver and a relocator
 * for each of the three classes.
 */
#include "workbench/editors/views/rules_forms.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <filesystem>

#include "platform/base/errors.h"
#include "workbench/editors/views/grid_columns.h"
#include "workbench/editors/views/latin1_text.h"

namespace editors {

// errorFile_ is declared before evaluator_, so it already holds the moved path when the evaluator
// is built from it. The parameter itself is emptied by the move, which is why the member is
// passed.
TEvalForm::TEvalForm(shell::Prompt& prompt, const norq::RunSettings& settings,
                     std::string errorFile, QWidget* parent)
    : QDialog(parent),
      prompt_(prompt),
      errorFile_(std::move(errorFile)),
      evaluator_(settings, errorFile_) {
  setObjectName("TEvalForm");
  setWindowTitle(QString::fromLatin1(kEvaluatorCaption.data(), kEvaluatorCaption.size()));
  setModal(true);
  resize(620, 420);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  combo_ = new QComboBox(this);
  combo_->setObjectName("ComboBox1");
  combo_->setPlaceholderText(Latin1Text(evaluator_.ComboBox1.text));
  for (const std::string& item : evaluator_.ComboBox1.items) combo_->addItem(Latin1Text(item));
  // No function is preselected, so the placeholder taken from the evaluator's ComboBox1 text is
  // what shows.
  combo_->setCurrentIndex(-1);
  form->addRow("Function", combo_);
  edit7_ = new QLineEdit(this);
  edit7_->setObjectName("Edit7");
  form->addRow("Formula", edit7_);
  edit8_ = new QLineEdit(this);
  edit8_->setObjectName("Edit8");
  edit8_->setReadOnly(true);
  form->addRow("Result", edit8_);
  layout->addLayout(form);
  layout->addWidget(new QLabel(Latin1Text(std::string(kKeepMemoCaption)), this));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  layout->addWidget(memo_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* evaluate = new QPushButton("Evaluate", this);
  evaluate->setObjectName("BitBtn1");
  evaluate->setDefault(true);
  buttons->addWidget(evaluate);
  layout->addLayout(buttons);
  connect(evaluate, &QPushButton::clicked, this, &TEvalForm::BitBtn1Click);
}

// The error_code overload keeps a missing or undeletable file from throwing out of the destructor.
TEvalForm::~TEvalForm() {
  std::error_code error;
  std::filesystem::remove(errorFile_, error);
}

void TEvalForm::showEvent(QShowEvent* event) {
  // Runs before the base handler, so the settings are current before the dialog appears. Without
  // the hook they stay as they were when the dialog was built.
  if (refreshSettings) refreshSettings(evaluator_.session().state().settings);
  QDialog::showEvent(event);
}

// Draw afterwards also overwrites whatever was typed in the Formula field with the new formula.
void TEvalForm::SetFormula(const std::string& formula, bool clearResult) {
  evaluator_.Edit7.text = formula;
  if (clearResult) evaluator_.ClearResult();
  Draw();
}

// If the text is not Latin-1, the model and the fields are left as they were and nothing is
// evaluated. Otherwise the typed formula replaces the model's before evaluation, and Draw shows
// the outcome.
void TEvalForm::BitBtn1Click() {
  if (const std::optional<std::string> bytes = Latin1Bytes(edit7_->text())) {
    evaluator_.Edit7.text = *bytes;
  } else {
    prompt_.Fail(NotLatin1Message(edit7_->text()));
    return;
  }
  evaluator_.BitBtn1Click(prompt_);
  Draw();
}

// Copies model to widgets only. The combo box is not redrawn, and the memo shows one line per
// entry of the evaluator's Memo1.
void TEvalForm::Draw() {
  edit7_->setText(Latin1Text(evaluator_.Edit7.text));
  edit8_->setText(Latin1Text(evaluator_.Edit8.text));
  QStringList lines;
  for (const std::string& line : evaluator_.Memo1.lines) lines << Latin1Text(line);
  memo_->setPlainText(lines.join('\n'));
}

GridWindow::GridWindow(shell::Prompt& prompt, shell::Control& cells, QWidget* parent)
    : QWidget(parent), prompt_(prompt), cells_(cells) {
  grid_ = new QTableWidget(this);
  // CellEdited relies on drawing_ to tell Draw's own cell changes from the user's.
  connect(grid_, &QTableWidget::itemChanged, this, &GridWindow::CellEdited);
  // The columns share the window's width, none narrower than its title or
  // its cells.
  KeepGridColumnsFitted(grid_);
}

// Row 0 of the model is the header, so grid row r shows model row r+1, and short rows are padded
// with empty cells. For example, {{"A","B"},{"x"}} gives one grid row holding "x" and "". drawing_
// stays set during the rebuild so that CellEdited stores nothing meanwhile.
void GridWindow::Draw() {
  drawing_ = true;
  const auto& cells = cells_.cells;
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  grid_->setColumnCount(columns);
  QStringList titles;
  for (const std::string& title : cells[0]) titles << Latin1Text(title);
  grid_->setHorizontalHeaderLabels(titles);
  grid_->setRowCount(static_cast<int>(cells.size()) - 1);
  for (std::size_t row = 1; row < cells.size(); ++row) {
    for (int col = 0; col < columns; ++col) {
      const std::string text = col < static_cast<int>(cells[row].size()) ? cells[row][col] : "";
      grid_->setItem(static_cast<int>(row) - 1, col, new QTableWidgetItem(Latin1Text(text)));
    }
  }
  drawing_ = false;
  // Columns are refitted only once all the texts are in.
  FitGridColumns(grid_);
}

// Grid row 0 is model row 1. An edit past the model's last row is dropped, and an edit in a column
// past a row's end grows that row. A text that is not Latin-1 is reported, and Draw puts the
// model's text back into the cell.
void GridWindow::CellEdited(QTableWidgetItem* item) {
  if (drawing_ || item == nullptr) return;
  const std::size_t row = static_cast<std::size_t>(item->row()) + 1;
  const std::size_t col = static_cast<std::size_t>(item->column());
  auto& cells = cells_.cells;
  if (row >= cells.size()) return;
  if (const std::optional<std::string> bytes = Latin1Bytes(item->text())) {
    if (cells[row].size() <= col) cells[row].resize(col + 1);
    cells[row][col] = *bytes;
    return;
  }
  prompt_.Fail(NotLatin1Message(item->text()));
  Draw();
}

// The base class mirrors the routines table StringGrid2. Double-clicking any cell sends the
// editor's evaluation text to the shared evaluator.
TRuleForm::TRuleForm(shell::Prompt& prompt, TEvalForm* evaluator, QWidget* parent)
    : GridWindow(prompt, editor_.StringGrid2, parent), evaluator_(evaluator) {
  setObjectName("TRuleForm");
  setWindowTitle(Latin1Text(std::string(kRoutinesEditorCaption)));
  grid_->setObjectName("StringGrid2");
  grid_->setToolTip(Latin1Text(std::string(kRoutinesHint)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, &TRuleForm::StringGrid2DblClick);
  Draw();
}

// The name is set before loading, so after a failed load the window still refers to this path. The
// grid is then redrawn from whatever the model holds.
void TRuleForm::OpenFile(const std::string& path) {
  editor_.fileName = path;
  try {
    editor_.loadtrans();
  } catch (const base::FileError& error) {
    prompt_.Fail(error.what());
  }
  Draw();
}

bool TRuleForm::SaveTrans() { return editor_.SaveTrans(prompt_); }

// Without an evaluator the double-click does nothing. With one, the Result field and KEEP list are
// cleared, and the dialog runs modally until it is closed.
void TRuleForm::StringGrid2DblClick() {
  if (evaluator_ == nullptr) return;
  evaluator_->SetFormula(editor_.EvaluationText(), true);
  evaluator_->exec();
}

TStdcodes::TStdcodes(shell::Prompt& prompt, QWidget* parent)
    : GridWindow(prompt, editor_.StringGrid1, parent) {
  setObjectName("TStdcodes");
  setWindowTitle(Latin1Text(std::string(kStdcodesCaption)));
  grid_->setObjectName("StringGrid1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  // FormCreate runs on the model before the first Draw, so the grid starts from what it leaves.
  editor_.FormCreate();
  Draw();
}

void TStdcodes::OpenFile(const std::string& path) {
  editor_.fileName = path;
  try {
    editor_.loadtrans();
  } catch (const base::FileError& error) {
    prompt_.Fail(error.what());
  }
  Draw();
}

bool TStdcodes::SaveTrans() { return editor_.SaveTrans(prompt_); }

TTrform::TTrform(shell::Prompt& prompt, QWidget* parent)
    : GridWindow(prompt, editor_.StringGrid1, parent) {
  setObjectName("TTrform");
  setWindowTitle(Latin1Text(std::string(kTrformCaption)));
  grid_->setObjectName("StringGrid1");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  form->addRow("Description", edit2_);
  layout->addLayout(form);
  layout->addWidget(grid_);
  editor_.FormCreate();
  Draw();
}

void TTrform::OpenFile(const std::string& path) {
  editor_.fileName = path;
  try {
    editor_.loadTrans();
  } catch (const base::FileError& error) {
    prompt_.Fail(error.what());
  }
  // The Description field is refilled from the model even after a failed load.
  edit2_->setText(Latin1Text(editor_.Edit2.text));
  Draw();
}

// The description is converted first. If it is not Latin-1, nothing is saved and false is
// returned.
bool TTrform::SaveTrans() {
  const std::optional<std::string> bytes = Latin1Bytes(edit2_->text());
  if (!bytes) {
    prompt_.Fail(NotLatin1Message(edit2_->text()));
    return false;
  }
  editor_.Edit2.text = *bytes;
  return editor_.SaveTrans(prompt_);
}

// Each factory builds its window and opens the path that openPath gives for the class name, or
// opens nothing when that path is empty. wiring.prompt and openPath are used unchecked, so both
// must be set. Savers and relocators cast the window to the class registered under the same name,
// and a relocator only renames the file without reloading it.
void RegisterTableEditors(shell::EditorRegistry<QWidget>& registry, TableEditorsWiring wiring) {
  registry.Register("TRuleForm", [wiring](std::string_view name) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TRuleForm>(*wiring.prompt, wiring.evaluator);
    if (const std::string path = wiring.openPath(name); !path.empty()) form->OpenFile(path);
    return form;
  });
  registry.Register("TStdcodes", [wiring](std::string_view name) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TStdcodes>(*wiring.prompt);
    if (const std::string path = wiring.openPath(name); !path.empty()) form->OpenFile(path);
    return form;
  });
  registry.Register("TTrform", [wiring](std::string_view name) -> std::unique_ptr<QWidget> {
    auto form = std::make_unique<TTrform>(*wiring.prompt);
    if (const std::string path = wiring.openPath(name); !path.empty()) form->OpenFile(path);
    return form;
  });
  registry.RegisterSaver("TRuleForm", [](QWidget& window, const std::string&) {
    return static_cast<TRuleForm&>(window).SaveTrans();
  });
  registry.RegisterSaver("TStdcodes", [](QWidget& window, const std::string&) {
    return static_cast<TStdcodes&>(window).SaveTrans();
  });
  registry.RegisterSaver("TTrform", [](QWidget& window, const std::string&) {
    return static_cast<TTrform&>(window).SaveTrans();
  });
  registry.RegisterRelocator("TRuleForm", [](QWidget& window, const std::string& path) {
    static_cast<TRuleForm&>(window).editor().fileName = path;
  });
  registry.RegisterRelocator("TStdcodes", [](QWidget& window, const std::string& path) {
    static_cast<TStdcodes&>(window).editor().fileName = path;
  });
  registry.RegisterRelocator("TTrform", [](QWidget& window, const std::string& path) {
    static_cast<TTrform&>(window).editor().fileName = path;
  });
}

}  // namespace editors
