/*
 * Three modal dialogs turn outside sources into a new message. TWizMsg is the launcher: it opens
 * one source dialog with a copy of the same WizardHooks and accepts itself when that dialog is
 * accepted. TForm3 lists standards and their directories from CSV files in the document folder.
 * TWizText mirrors a TextWizard model: user actions copy widget values into the model, call it,
 * and redraw the widgets from it. TForm3 and TWizText end the same way: they ask hooks_.newMessage
 * for an editor, then pass it, the prompt, a fill step and an accept() step to CreateMessage.
 */
#include "workbench/editors/views/message_wizard_forms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "workbench/editors/views/latin1_text.h"
#include "workbench/editors/views/xml_mapper_form.h"
#include "workbench/editors/views/sql_wizard_form.h"

namespace editors {

namespace {

QString Q(const std::string& text) { return Latin1Text(text); }
// Turns text back into bytes, one per character, for text that came from Q or from the user.
std::string S(const QString& text) { return text.toLatin1().toStdString(); }

// Replaces the cells with rows, taking at most columns cells from each row, so a shorter row
// leaves the rest of its cells empty. For example, 4 rows give the grid 5 rows, the last one
// blank. clearContents keeps the header labels.
void SetRows(QTableWidget* grid, const std::vector<CsvRow>& rows, int columns) {
  grid->clearContents();
  // One empty row stays after the last line.
  grid->setRowCount(static_cast<int>(rows.size()) + 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); ++c) {
      grid->setItem(r, c, new QTableWidgetItem(Q(rows[r][c])));
    }
  }
}

// Builds a read-only table with count titled columns and one starting row. Selection takes whole
// rows, so RowOf reads the row the user picked.
QTableWidget* ListGrid(const std::string_view* titles, int count, const char* name) {
  auto* grid = new QTableWidget(1, count);
  grid->setObjectName(name);
  QStringList labels;
  for (int i = 0; i < count; ++i) labels << Q(std::string(titles[i]));
  grid->setHorizontalHeaderLabels(labels);
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  return grid;
}

// Adds a captioned box of radio buttons to into and returns their group. Ids are 0, 1, 2 and so
// on, in the order of items. The box owns the group.
QButtonGroup* RadioGroup(QWidget* owner, QVBoxLayout* into, const char* name, const char* caption,
                         std::initializer_list<const char*> items) {
  auto* box = new QGroupBox(caption, owner);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setExclusive(false);  // lets every choice be cleared
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(item, box);
    group->addButton(radio, id++);
    layout->addWidget(radio);
  }
  into->addWidget(box);
  return group;
}

// Checks only the button whose id equals id; an id of -1 unchecks them all. The groups are not
// exclusive, so this is what keeps at most one choice per group.
void Select(QButtonGroup* group, int id) {
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == id);
}

}  // namespace

// ---- TForm3 ----

TForm3::TForm3(WizardHooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName("Form3");
  setWindowTitle("Create Message from EDI Standards Repository");
  // STANDARDS.csv fills six columns: column 0 names the standard's directory file
  // (StringGrid1Click), and column 2 is compared with "XSD" in BitBtn1Click.
  grid1_ = ListGrid(kStandardTitles, 6, "StringGrid1");
  grid2_ = ListGrid(kDirectoryTitles, 3, "StringGrid2");
  auto* create = new QPushButton("Create Message", this);
  create->setObjectName("BitBtn1");
  status_ = new QLabel(this);
  status_->setObjectName("StatusBar1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid1_);
  layout->addWidget(grid2_);
  layout->addWidget(create, 0, Qt::AlignRight);
  layout->addWidget(status_);
  resize(640, 480);
  // StringGrid1Click reads the current row, which the click has just made the clicked row.
  connect(grid1_, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
  connect(create, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// There is no first-show guard here, so the lists are read again from disk each time the dialog
// appears.
void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Returns the current row's cells as bytes, one entry per column, with an empty entry for a cell
// that has no item. With no current row (-1), row 0 is used. The result always has columnCount
// entries, so grid1_ rows can be indexed up to 5 and grid2_ rows up to 2.
CsvRow TForm3::RowOf(QTableWidget* grid) const {
  CsvRow row;
  const int r = std::max(grid->currentRow(), 0);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QTableWidgetItem* item = grid->item(r, c);
    row.push_back(item ? S(item->text()) : std::string());
  }
  return row;
}

void TForm3::FormActivate() {
  // A list that cannot be read leaves the grid as it was. Either way, the directory of the current
  // (or first) standard is then reloaded.
  if (const auto rows = ReadStandardsList(base::JoinPath(hooks_.docDir(), "STANDARDS.csv"))) {
    SetRows(grid1_, *rows, 6);
  }
  StringGrid1Click();
  status_->setText("...");
}

void TForm3::StringGrid1Click() {
  // A standard named ABC reads ABC_DIRECTORY.csv from docDir. A missing directory file leaves
  // grid2_ showing the previous directory.
  const std::string standard = RowOf(grid1_)[0];
  if (const auto rows =
          ReadStandardsList(base::JoinPath(hooks_.docDir(), standard + "_DIRECTORY.csv"))) {
    SetRows(grid2_, *rows, 3);
  }
}

// Returns false when the schema check fails or no editor is available; otherwise it returns what
// CreateMessage returns.
bool TForm3::BitBtn1Click() {
  const CsvRow standard = RowOf(grid1_);
  const CsvRow message = RowOf(grid2_);
  // A schema that is not there creates nothing, not even the new skeleton.
  if (standard[2] == "XSD") {
    // message[2] names the schema file inside docDir. An empty fault means the file passed the
    // check.
    const std::string fault = SchemaFileFault(base::JoinPath(hooks_.docDir(), message[2]));
    if (!fault.empty()) {
      hooks_.prompt->Fail(fault);
      return false;
    }
  }
  // newMessage is optional. When it is unset or gives no editor, nothing is created and no message
  // is shown.
  MessageEditor* editor = hooks_.newMessage ? hooks_.newMessage() : nullptr;
  if (editor == nullptr) return false;
  // docDir is read once into a local. The fill step captures it by reference, together with
  // standard and message, so that step may only run while this call is still active.
  const std::string docDir = hooks_.docDir();
  return CreateMessage(
      *editor, *hooks_.prompt,
      [&](MessageModel& model) { ImportStandardMessage(model, docDir, standard, message); },
      [this] { accept(); });
}

// ---- TWizText ----

TWizText::TWizText(WizardHooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName("WizText");
  setWindowTitle("Create Message from Text Files");
  auto* layout = new QVBoxLayout(this);
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel("Text File", this));
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  fileRow->addWidget(edit1_);
  auto* open = new QToolButton(this);
  open->setObjectName("SpeedButton1");
  open->setText("...");
  fileRow->addWidget(open);
  layout->addLayout(fileRow);
  auto* choices = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  // Ids follow item order: FRD 0 is NO and 1 is YES; FTY 0 is fixed length and 1 is delimited; FDL
  // runs 0 to 5 from Space to Other. Edit2, below FDL, is copied to wizard_.Edit2.
  frd_ = RadioGroup(this, left, "FRD", "First Record Contains Field Names", {"NO", "YES"});
  fty_ = RadioGroup(this, left, "FTY", "File Type",
                    {"Fixed Length Records",
                     "Delimited - Fields are separated by characters like comma or tab"});
  auto* right = new QVBoxLayout;
  fdl_ = RadioGroup(this, right, "FDL", "Field Delimiter",
                    {"Space", "Comma", "Tab", "Semicolon", "Bar", "Other"});
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  right->addWidget(edit2_);
  choices->addLayout(left);
  choices->addLayout(right);
  layout->addLayout(choices);
  grid_ = new QTableWidget(3, 2, this);
  grid_->setObjectName("StringGrid1");
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grid_);
  auto* create = new QPushButton("Create Message", this);
  create->setObjectName("BitBtn1");
  layout->addWidget(create, 0, Qt::AlignRight);
  resize(640, 480);

  connect(open, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // Each keystroke reloads the sample. A name that cannot be read yet only empties the sample,
  // with no failure shown, unlike OpenSample. Edit2 and every radio choice are then cleared, so
  // the format must be chosen again for the new sample.
  connect(edit1_, &QLineEdit::textEdited, this, [this] {
    wizard_.Edit1 = S(edit1_->text());
    wizard_.Edit1Change();
    try {
      wizard_.LoadSample(wizard_.Edit1);
    } catch (const base::FileError&) {
      wizard_.sample.clear();  // a name still being typed
    }
    edit2_->clear();
    for (QButtonGroup* group : {frd_, fty_, fdl_}) Select(group, -1);
    ShowGrid();
  });
  for (QButtonGroup* group : {frd_, fty_, fdl_}) {
    // In a non-exclusive group a click toggles the radio. Select checks the clicked one again and
    // clears the others, so a click never leaves its group empty. The whole choice is then
    // evaluated again.
    connect(group, &QButtonGroup::idClicked, this, [this, group](int id) {
      Select(group, id);
      FRDClick();
    });
  }
  // Each edit of Edit2 evaluates the choice again, just as a radio click does.
  connect(edit2_, &QLineEdit::textEdited, this, [this] { FRDClick(); });
  connect(grid_, &QTableWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu lives on the stack and exec blocks until it closes, so a chosen action runs while
    // the menu still exists.
    QMenu menu(this);
    menu.addAction("Add Column", this, [this] { AddColumn(); });
    menu.addAction("Remove Column", this, [this] { RemoveColumn(); });
    menu.exec(grid_->viewport()->mapToGlobal(at));
  });
  connect(create, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  // Draws the grid from the untouched model before the first show.
  ShowGrid();
}

void TWizText::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (showing_) return;
  showing_ = true;  // activation is the first show, not every focus
  // On the first show only, the model is activated, the file name, Edit2 and the radios are
  // cleared, and the grid is redrawn from the model.
  wizard_.FormActivate();
  edit1_->clear();
  edit2_->clear();
  for (QButtonGroup* group : {frd_, fty_, fdl_}) Select(group, -1);
  ShowGrid();
}

// Choices are cleared before loading. A read failure goes to the prompt, unlike the typed path,
// and the grid is still redrawn from whatever the sample now holds.
void TWizText::OpenSample(const std::string& path) {
  edit1_->setText(Q(path));
  wizard_.Edit1 = path;
  wizard_.Edit1Change();
  edit2_->clear();
  for (QButtonGroup* group : {frd_, fty_, fdl_}) Select(group, -1);
  try {
    wizard_.LoadSample(path);
  } catch (const base::FileError& e) {
    hooks_.prompt->Fail(e.what());
  }
  ShowGrid();
}

void TWizText::SpeedButton1Click() {
  // Without a sourceDir hook the dialog starts from an empty folder. A cancelled dialog (nullopt)
  // changes nothing.
  const std::string folder = hooks_.sourceDir ? hooks_.sourceDir() : std::string();
  if (const auto path = hooks_.prompt->OpenFileName("Open", folder, "All Files (*.*)|*.*")) {
    OpenSample(*path);
  }
}

// Sets all three groups by id as clicks would, with -1 leaving a group empty, then evaluates only
// once.
void TWizText::Choose(int frd, int fty, int fdl, const std::string& other) {
  Select(frd_, frd);
  Select(fty_, fty);
  Select(fdl_, fdl);
  edit2_->setText(Q(other));
  FRDClick();
}

void TWizText::FRDClick() {
  // checkedId gives -1 for a group with nothing checked. smartrec returns an empty string when the
  // choice is usable. The grid is redrawn before any failure is shown, so it matches the model
  // either way.
  wizard_.FRD = frd_->checkedId();
  wizard_.FTY = fty_->checkedId();
  wizard_.FDL = fdl_->checkedId();
  wizard_.Edit2 = S(edit2_->text());
  const std::string fault = wizard_.smartrec();
  ShowGrid();
  if (!fault.empty()) hooks_.prompt->Fail(fault);
}

void TWizText::ReadLengths() {
  // Copies edited cells into wizard_.grid before anything redraws from it; ShowGrid rebuilds every
  // item from the model and would drop typed lengths. Column 0 holds titles and is skipped. The
  // loop stops at whichever is smaller, the table or FieldColumns, and assumes each model row has
  // FieldColumns + 1 entries.
  for (int c = 1; c < grid_->columnCount() && c <= wizard_.FieldColumns(); ++c) {
    for (int r = 0; r < 3; ++r) {
      const QTableWidgetItem* item = grid_->item(r, c);
      wizard_.grid[r][c] = item ? S(item->text()) : std::string();
    }
  }
}

void TWizText::AddColumn() {
  // Typed lengths are saved before the model changes its column count.
  ReadLengths();
  wizard_.AddColumn();
  ShowGrid();
}

void TWizText::RemoveColumn() {
  ReadLengths();
  wizard_.RemoveColumn();
  ShowGrid();
}

void TWizText::ShowGrid() {
  // The delimiter radios and Edit2 are enabled only when the model reports a delimited layout.
  const bool delimited = wizard_.DelimiterEnabled();
  for (QAbstractButton* button : fdl_->buttons()) button->setEnabled(delimited);
  edit2_->setEnabled(delimited);
  grid_->clear();
  // One title column plus one per field, always three rows. With 3 fixed-length fields, cells
  // (1,1) to (2,3) are editable; if the fields are delimited, only (2,1) to (2,3) are.
  grid_->setColumnCount(wizard_.FieldColumns() + 1);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c <= wizard_.FieldColumns(); ++c) {
      auto* item = new QTableWidgetItem(Q(wizard_.grid[r][c]));
      // Fixed cells: the titles, the data, and the lengths of delimited fields.
      if (c == 0 || r == 0 || (r == 1 && delimited)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      grid_->setItem(r, c, item);
    }
  }
  // Widths are fitted after every item is set, so they match the new text.
  grid_->resizeColumnsToContents();
}

bool TWizText::BitBtn1Click() {
  // Typed cells are read first so the check sees them. Row 2, column 1 is the first field's entry:
  // empty means no field is defined. The size check keeps index 1 in range.
  ReadLengths();
  if (wizard_.grid[2].size() < 2 || wizard_.grid[2][1].empty()) {
    hooks_.prompt->Fail(std::string(kNoFieldsDefined));
    return false;
  }
  // As in TForm3, a missing hook or a null editor ends the click without creating anything.
  MessageEditor* editor = hooks_.newMessage ? hooks_.newMessage() : nullptr;
  if (editor == nullptr) return false;
  return CreateMessage(
      *editor, *hooks_.prompt, [this](MessageModel& model) { wizard_.Fill(model); },
      [this] { accept(); });
}

// ---- TWizMsg ----

TWizMsg::TWizMsg(WizardHooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName("WizMsg");
  setWindowTitle("Create Messages Wizard");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel("This Wizard creates messages from external resources", this);
  text->setObjectName("Label1");
  layout->addWidget(text);
  // Each name is the objectName that Button() looks up, so the connects below find a button only
  // while these names match.
  const struct {
    const char* name;
    const char* caption;
    bool enabled;
  } kButtons[] = {
      // Enabled once their windows exist.
      {"SQLButton", "Create Message from Database Table or SQL Statement", true},
      {"XMLButton", "Create Message from XML File", true},
      {"TextButton", "Create Message from Text File", true},
      {"EDIButton", "Create Message from EDI Standards Repository", true},
  };
  for (const auto& each : kButtons) {
    auto* button = new QPushButton(each.caption, this);
    button->setObjectName(each.name);
    button->setEnabled(each.enabled);
    layout->addWidget(button);
  }
  connect(Button("TextButton"), &QPushButton::clicked, this, [this] {
    // Each source dialog is modal, lives on the stack and gets a copy of hooks_. Accepting it also
    // accepts the launcher.
    TWizText form(hooks_, this);
    if (form.exec() == QDialog::Accepted) accept();
  });
  connect(Button("EDIButton"), &QPushButton::clicked, this, [this] {
    TForm3 form(hooks_, this);
    if (form.exec() == QDialog::Accepted) accept();
  });
  connect(Button("XMLButton"), &QPushButton::clicked, this, [this] {
    TXMLform form(hooks_, this);
    if (form.exec() == QDialog::Accepted) accept();
  });
  connect(Button("SQLButton"), &QPushButton::clicked, this, [this] {
    // The SQL wizard is shown without its file buttons and with its message panels; both are set
    // before exec.
    TWizDB form(hooks_, this);
    form.ShowFileButtons(false);
    form.ShowMessagePanels(true);
    if (form.exec() == QDialog::Accepted) accept();
  });
}

// Finds a child button by objectName; returns nullptr when no button has that name.
QPushButton* TWizMsg::Button(const char* name) const { return findChild<QPushButton*>(name); }

}  // namespace editors
