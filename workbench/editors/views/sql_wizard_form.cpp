/*
 * Builds the SQL wizard's dialog over its SqlWizard model and keeps the two in step. Each handler
 * first copies the widgets into the model with Push, which refuses text that is not Latin-1. It
 * then calls the model's handler and copies the model back with Pull, and with PullResult when the
 * result set may have changed. Calls that reach the database run under a WaitCursor. Every box the
 * model raises goes through IdlePrompt, which lifts those hourglasses while it waits, and the
 * counter waiting is the state they share.
 */
#include "workbench/editors/views/sql_wizard_form.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "workbench/editors/views/latin1_text.h"

namespace editors {

namespace {

// Shorthand for showing the model's byte strings as Latin-1 text.
QString Q(const std::string& text) { return Latin1Text(text); }

// How many of the SQL wizard's hourglasses are up (the topmost override
// cursors).
int waiting = 0;

// The hourglass while the database works; back to normal at any exit.
class WaitCursor {
 public:
  // Pushes one override cursor and counts it, so a Lifted made inside this scope knows how many to
  // take off.
  WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++waiting;
  }
  // Runs on every exit from the scope, including an exception thrown by the wrapped model call.
  ~WaitCursor() {
    --waiting;
    QApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The wizard's hourglasses lifted for as long as it lives.
class Lifted {
 public:
  // Takes the count and zeroes it, then pops that many override cursors. Under two nested
  // WaitCursors it pops two and leaves waiting at 0, so a Lifted nested inside this one pops none.
  Lifted() : count_(std::exchange(waiting, 0)) {
    for (int i = 0; i < count_; ++i) QApplication::restoreOverrideCursor();
  }
  // Pushes the same number back and restores the count, so the enclosing WaitCursors' destructors
  // still find their cursors to pop.
  ~Lifted() {
    for (int i = 0; i < count_; ++i) QApplication::setOverrideCursor(Qt::WaitCursor);
    waiting = count_;
  }
  Lifted(const Lifted&) = delete;
  Lifted& operator=(const Lifted&) = delete;

 private:
  int count_;
};

// Runs show with the hourglasses lifted and returns its result. Lifted's destructor puts the
// hourglasses back after the result is taken, and also when show throws.
template <class Show>
auto Idle(Show show) {
  Lifted lifted;
  return show();
}

// A box comes up with the normal cursor: the hourglass is the database's
// work, which has stopped while the box waits for an answer.
class IdlePrompt : public shell::Prompt {
 public:
  // inner_ must outlive this wrapper. Each override forwards its arguments unchanged to inner_
  // inside Idle.
  explicit IdlePrompt(shell::Prompt& inner) : inner_(inner) {}

  shell::Answer Message(shell::MessageKind kind, const std::string& text,
                        shell::Buttons buttons) override {
    return Idle([&] { return inner_.Message(kind, text, buttons); });
  }
  std::optional<std::string> Input(const std::string& caption, const std::string& label,
                                   const std::string& value) override {
    return Idle([&] { return inner_.Input(caption, label, value); });
  }
  std::optional<std::string> SecretInput(const std::string& caption,
                                         const std::string& label) override {
    return Idle([&] { return inner_.SecretInput(caption, label); });
  }
  std::optional<std::string> OpenFileName(const std::string& title, const std::string& folder,
                                          const std::string& filter) override {
    return Idle([&] { return inner_.OpenFileName(title, folder, filter); });
  }
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& folder,
                                          const std::string& filter) override {
    return Idle([&] { return inner_.SaveFileName(title, folder, filter); });
  }
  std::optional<std::string> FolderName(const std::string& title,
                                        const std::string& folder) override {
    return Idle([&] { return inner_.FolderName(title, folder); });
  }

 private:
  shell::Prompt& inner_;
};

// The list is owned by owner, so Qt deletes it along with that widget.
QListWidget* List(QWidget* owner, const char* name, const char* hint) {
  auto* list = new QListWidget(owner);
  list->setObjectName(name);
  list->setToolTip(hint);
  return list;
}

// Joins the lines with newlines and adds none at the end: {"a","b"} gives "a\nb", and an empty
// vector gives an empty text. Push splits the text back the same way.
std::string MemoText(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

}  // namespace

// Members are initialised in declaration order, so prompt_ and frameWork_ exist before wizard_
// receives them. hooks_.prompt is dereferenced here and must be non-null. An unset dataLinkDir
// hook passes an empty folder.
TWizDB::TWizDB(WizardHooks hooks, QWidget* parent)
    : QDialog(parent),
      hooks_(std::move(hooks)),
      prompt_(std::make_unique<IdlePrompt>(*hooks_.prompt)),
      wizard_(*prompt_, frameWork_, hooks_.dataLinkDir ? hooks_.dataLinkDir() : std::string()) {
  setObjectName("WizDB");
  setWindowTitle("Manage SQL's and Stored Procedures");
  auto* layout = new QVBoxLayout(this);

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each name becomes the action's object name, which Action looks up. A null caption makes a
  // separator, and a null handler leaves the action unconnected.
  const struct {
    const char* name;
    const char* caption;
    bool (TWizDB::*handler)();
  } kTools[] = {
      {"ToolButton7", "Create New File", &TWizDB::ToolButton7Click},
      {"ToolButton1", "Open File", &TWizDB::ToolButton1Click},
      {"ToolButton2", "Save Current File", &TWizDB::ToolButton2Click},
      {"ToolButton3", nullptr, nullptr},
      {"BitBtn2", "Open Database", &TWizDB::BitBtn2Click},
      {"BitBtn3", "Close Database", nullptr},
      {"BitBtn1", "Execute SQL", &TWizDB::BitBtn1Click},
  };
  for (const auto& tool : kTools) {
    QAction* action = tool.caption ? toolBar_->addAction(tool.caption) : toolBar_->addSeparator();
    action->setObjectName(tool.name);
    if (tool.handler) {
      connect(action, &QAction::triggered, this,
              [this, handler = tool.handler] { (this->*handler)(); });
    }
  }
  // BitBtn3Click returns void, so it cannot sit in the table's bool-returning member pointer and
  // is connected here by name instead.
  connect(Action("BitBtn3"), &QAction::triggered, this, [this] { BitBtn3Click(); });
  layout->addWidget(toolBar_);

  auto* connectionRow = new QHBoxLayout;
  connectionRow->addWidget(new QLabel("ADO Connection String", this));
  connection_ = new QLineEdit(this);
  connection_->setObjectName("ConnectionString");
  connectionRow->addWidget(connection_, 1);
  auto* edit = new QToolButton(this);
  edit->setObjectName("SpeedButton9");
  edit->setText("...");
  edit->setToolTip("ADO Connection Wizard");
  connectionRow->addWidget(edit);
  layout->addLayout(connectionRow);
  connect(edit, &QToolButton::clicked, this, [this] { SpeedButton9Click(); });

  auto* middle = new QSplitter(Qt::Horizontal, this);
  auto* lists = new QWidget(middle);
  auto* listLayout = new QVBoxLayout(lists);
  listLayout->setContentsMargins(0, 0, 0, 0);
  tables_ = List(lists, "ListBox2", "Tables");
  fields_ = List(lists, "ListBox3", "Fields");
  listLayout->addWidget(tables_);
  listLayout->addWidget(fields_);
  middle->addWidget(lists);
  connect(tables_, &QListWidget::itemClicked, this, [this] { ListBox2Click(); });

  auto* pages = new QTabWidget(middle);
  pages->setObjectName("PageControl1");
  memo_ = new QPlainTextEdit(pages);
  memo_->setObjectName("Memo1");
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pages->addTab(memo_, "SQL/Stored Procedure Text");
  auto* parameterPage = new QWidget(pages);
  auto* parameterLayout = new QVBoxLayout(parameterPage);
  // The grid starts with one row. Pull sets the real count from the model's cells, less their
  // title row.
  parameters_ = new QTableWidget(1, static_cast<int>(kParameterTitles.size()), parameterPage);
  parameters_->setObjectName("StringGrid1");
  QStringList titles;
  for (std::string_view title : kParameterTitles) titles << Q(std::string(title));
  parameters_->setHorizontalHeaderLabels(titles);
  parameterLayout->addWidget(parameters_);
  auto* parameterButtons = new QHBoxLayout;
  auto* add = new QPushButton("Add", parameterPage);
  add->setObjectName("AddParameterButton");
  auto* remove = new QPushButton("Delete", parameterPage);
  remove->setObjectName("RefreshParametersButton");
  parameterButtons->addWidget(add);
  parameterButtons->addWidget(remove);
  parameterButtons->addStretch();
  parameterLayout->addLayout(parameterButtons);
  pages->addTab(parameterPage, "Stored Procedure Parameters");
  middle->addWidget(pages);
  middle->setStretchFactor(1, 3);
  layout->addWidget(middle, 2);
  connect(add, &QPushButton::clicked, this, [this] { AddParameterButtonClick(); });
  connect(remove, &QPushButton::clicked, this, [this] { RefreshParametersButtonClick(); });

  auto* navigator = new QHBoxLayout;
  auto* navigatorBox = new QWidget(this);
  navigatorBox->setObjectName("DBNavigator");
  navigatorBox->setLayout(navigator);
  navigator->setContentsMargins(0, 0, 0, 0);
  // Each button's text doubles as the command that Navigate receives.
  for (const char* button : {"first", "prior", "next", "last", "refresh"}) {
    auto* tool = new QToolButton(navigatorBox);
    tool->setObjectName(button);
    tool->setText(button);
    navigator->addWidget(tool);
    connect(tool, &QToolButton::clicked, this, [this, button] { Navigate(button); });
  }
  navigator->addStretch();
  layout->addWidget(navigatorBox);
  result_ = new QTableWidget(0, 0, this);
  result_->setObjectName("DBGrid1");
  result_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  result_->setSelectionBehavior(QAbstractItemView::SelectRows);
  result_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(result_, 2);

  auto* panels = new QHBoxLayout;
  // Makes a boxed button wired to a bool handler and adds it to the panel row. The box is returned
  // so ShowMessagePanels can hide it.
  const auto panel = [this, panels](const char* name, const char* buttonName, const char* caption,
                                    bool (TWizDB::*handler)()) {
    auto* box = new QWidget(this);
    box->setObjectName(name);
    auto* boxLayout = new QHBoxLayout(box);
    auto* button = new QPushButton(caption, box);
    button->setObjectName(buttonName);
    boxLayout->addWidget(button);
    panels->addWidget(box);
    connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    return box;
  };
  tablePanel_ = panel("Panel2", "BitBtn4", "Create Message from Table", &TWizDB::BitBtn4Click);
  statementPanel_ =
      panel("Panel3", "BitBtn5", "Create Message from SQL Statement", &TWizDB::BitBtn5Click);
  panels->addStretch();
  layout->addLayout(panels);

  status_ = new QStatusBar(this);
  status_->setObjectName("StatusBar1");
  status_->setSizeGripEnabled(false);
  layout->addWidget(status_);
  resize(760, 600);
  // Fills the widgets from the model as it stands once construction is done.
  Pull();
}

// Finds the action by object name and returns null for a name that is not in kTools.
QAction* TWizDB::Action(const char* name) const { return toolBar_->findChild<QAction*>(name); }

void TWizDB::ShowFileButtons(bool shown) {
  // ToolButton3 is the separator, so it is hidden together with the buttons beside it.
  for (const char* name : {"ToolButton7", "ToolButton1", "ToolButton2", "ToolButton3"}) {
    Action(name)->setVisible(shown);
  }
}

void TWizDB::ShowMessagePanels(bool shown) {
  tablePanel_->setVisible(shown);
  statementPanel_->setVisible(shown);
}

// Clears the model, then lets Pull rewrite every widget whose text no longer matches it.
void TWizDB::Empty() {
  wizard_.Clear();
  Pull();
}

void TWizDB::PresetSql(const std::vector<std::string>& lines) {
  wizard_.Memo1 = lines;
  Pull();
}

void TWizDB::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Activations leave the content alone: an error box, a dialog or the window
// shown again never wipes unsaved SQL, nor puts back what was typed over.
// Whatever changes the content draws it at once.
void TWizDB::FormActivate() {}

// All texts are converted before anything is stored, so a rejected character leaves the model
// exactly as it was. The model's row 0, the titles, is carried over, and each grid row follows it,
// with an empty text for a missing item. The model's cells must hold at least that title row.
bool TWizDB::Push() {
  // The message repeats the text, so the passwords of the connection
  // string typed are masked in it too.
  const std::string typed = connection_->text().toStdString();
  const auto bytes = [this, &typed](const QString& text) -> std::optional<std::string> {
    std::optional<std::string> converted = Latin1Bytes(text);
    if (!converted) hooks_.prompt->Fail(wizard_.Masked(NotLatin1Message(text), typed));
    return converted;
  };
  const std::optional<std::string> connection = bytes(connection_->text());
  if (!connection) return false;
  const std::optional<std::string> memo = bytes(memo_->toPlainText());
  if (!memo) return false;
  std::vector<std::vector<std::string>> cells(1, wizard_.StringGrid1.cells.front());
  for (int r = 0; r < parameters_->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < parameters_->columnCount(); ++c) {
      const QTableWidgetItem* item = parameters_->item(r, c);
      const std::optional<std::string> cell = bytes(item ? item->text() : QString());
      if (!cell) return false;
      row.push_back(*cell);
    }
    cells.push_back(std::move(row));
  }
  wizard_.ConnectionString = *connection;
  wizard_.Memo1.clear();
  if (!memo->empty()) {
    std::string rest = *memo;
    // Splits at each newline: "a\n\nb" gives "a", "", "b", and a trailing newline adds no empty
    // last line.
    for (size_t end = rest.find('\n'); end != std::string::npos; end = rest.find('\n')) {
      wizard_.Memo1.push_back(rest.substr(0, end));
      rest.erase(0, end + 1);
    }
    if (!rest.empty()) wizard_.Memo1.push_back(rest);
  }
  wizard_.StringGrid1.cells = std::move(cells);
  // Model rows count from the title row, so grid row 0 is model row 1. With no current row (-1),
  // the value is 1 as well.
  wizard_.parameterGrid.Row = std::max(parameters_->currentRow(), 0) + 1;
  return true;
}

// Writes the line edit, memo and lists only when their texts differ, because rewriting an equal
// text would still move the caret and clear the editor's undo history. The parameter grid is
// rebuilt every time, and the status text is masked.
void TWizDB::Pull() {
  if (connection_->text() != Q(wizard_.ConnectionString))
    connection_->setText(Q(wizard_.ConnectionString));
  const QString memo = Q(MemoText(wizard_.Memo1));
  if (memo_->toPlainText() != memo) memo_->setPlainText(memo);
  const auto& cells = wizard_.StringGrid1.cells;
  // Grid row r-1 shows model row r, so a model holding only titles gives zero rows.
  parameters_->setRowCount(static_cast<int>(cells.size()) - 1);
  for (size_t r = 1; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) {
      parameters_->setItem(static_cast<int>(r) - 1, static_cast<int>(c),
                           new QTableWidgetItem(Q(cells[r][c])));
    }
  }
  const auto fill = [](QListWidget* list, const std::vector<std::string>& items) {
    QStringList texts;
    for (const std::string& item : items) texts << Q(item);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    if (shown == texts) return;
    list->clear();
    list->addItems(texts);
  };
  fill(tables_, wizard_.ListBox2);
  fill(fields_, wizard_.ListBox3);
  status_->showMessage(Q(wizard_.Masked(wizard_.StatusText)));
}

// An absent result set empties the grid to zero rows and columns. Otherwise titles, rows and
// values are redrawn, with a null value shown as an empty cell, and the model's RecNo row is
// selected.
void TWizDB::PullResult() {
  result_->clear();
  const std::optional<odbc::ResultSet>& result = wizard_.DBGrid1;
  if (!result) {
    result_->setRowCount(0);
    result_->setColumnCount(0);
    return;
  }
  result_->setColumnCount(static_cast<int>(result->columns.size()));
  result_->setRowCount(static_cast<int>(result->rows.size()));
  QStringList titles;
  for (const std::string& column : result->columns) titles << Q(column);
  result_->setHorizontalHeaderLabels(titles);
  for (size_t r = 0; r < result->rows.size(); ++r) {
    for (size_t c = 0; c < result->rows[r].size(); ++c) {
      const odbc::Value& value = result->rows[r][c];
      result_->setItem(static_cast<int>(r), static_cast<int>(c),
                       new QTableWidgetItem(value ? Q(*value) : QString()));
    }
  }
  if (!result->rows.empty()) result_->selectRow(wizard_.RecNo);
}

// A failed Push returns false with nothing sent to the model. Otherwise the model's own result is
// returned after the redraw.
bool TWizDB::ToolButton7Click() {
  if (!Push()) return false;
  const bool done = wizard_.ToolButton7Click();
  Pull();
  return done;
}

bool TWizDB::ToolButton1Click() {
  if (!Push()) return false;
  const bool done = wizard_.ToolButton1Click();
  Pull();
  return done;
}

bool TWizDB::ToolButton2Click() {
  if (!Push()) return false;
  const bool done = wizard_.ToolButton2Click();
  Pull();
  return done;
}

// The hourglass covers only the model call, so it is gone before the widgets are redrawn.
bool TWizDB::BitBtn2Click() {
  if (!Push()) return false;
  bool done = false;
  {
    WaitCursor wait;
    done = wizard_.BitBtn2Click();
  }
  Pull();
  return done;
}

// Sends nothing from the widgets and redraws nothing.
void TWizDB::BitBtn3Click() { wizard_.BitBtn3Click(); }

bool TWizDB::ListBox2Click() {
  if (!Push()) return false;
  bool done = false;
  {
    WaitCursor wait;
    done = wizard_.ListBox2Click(tables_->currentRow());
  }
  Pull();
  return done;
}

void TWizDB::SpeedButton9Click() {
  if (!Push()) return;
  // The callback yields nullopt when no editConnection hook is set, and the hook's answer
  // otherwise.
  wizard_.SpeedButton9Click([this](const std::string& text) -> std::optional<std::string> {
    if (!hooks_.editConnection) return std::nullopt;
    return hooks_.editConnection(this, text);
  });
  Pull();
}

// The query can change both the result set and the rest of the model, so both are redrawn.
bool TWizDB::BitBtn1Click() {
  if (!Push()) return false;
  bool done = false;
  {
    WaitCursor wait;
    done = wizard_.BitBtn1Click();
  }
  PullResult();
  Pull();
  return done;
}

// The model gets accept as its way to close the dialog. The widgets are redrawn only when it
// reports failure.
bool TWizDB::BitBtn4Click() {
  if (!Push()) return false;
  const bool done = wizard_.BitBtn4Click(hooks_.newMessage, [this] { accept(); });
  if (!done) Pull();
  return done;
}

bool TWizDB::BitBtn5Click() {
  if (!Push()) return false;
  const bool done = wizard_.BitBtn5Click(hooks_.newMessage, [this] { accept(); });
  if (!done) Pull();
  return done;
}

void TWizDB::AddParameterButtonClick() {
  if (!Push()) return;
  wizard_.AddParameterButtonClick();
  Pull();
}

void TWizDB::RefreshParametersButtonClick() {
  if (!Push()) return;
  wizard_.RefreshParametersButtonClick();
  Pull();
}

// Refresh goes back to the database, so it sends the typed content first and waits under the
// hourglass. The moves only change the model's current row and redraw the result grid. A name that
// matches no branch just redraws the results.
void TWizDB::Navigate(const std::string& button) {
  if (button == "refresh") {
    if (!Push()) return;
    {
      WaitCursor wait;
      wizard_.Refresh();
    }
    PullResult();
    Pull();
    return;
  }
  if (button == "first") wizard_.First();
  if (button == "prior") wizard_.Prior();
  if (button == "next") wizard_.Next();
  if (button == "last") wizard_.Last();
  // A move changes only the row shown; what was typed stays as it is.
  PullResult();
}

}  // namespace editors
