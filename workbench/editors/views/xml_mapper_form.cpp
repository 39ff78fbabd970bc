/*
 * Mirrors the XML mapper model's file inputs, type and two grids in a dialog, and passes the
 * buttons on to the model. Loading copies the inputs into the model, runs its xmlload with the
 * preview folder and redraws both grids. Creating reads the grids back into the model, refusing
 * text without Latin-1 bytes, and tries a fill into a scratch MessageModel. Only then does it ask
 * the hooks for a message editor and hand CreateMessage a fill of the real model and the dialog's
 * accept.
 */
#include "workbench/editors/views/xml_mapper_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "workbench/editors/views/latin1_text.h"

namespace editors {

namespace {

// Model strings are Latin-1 bytes: Q turns them into text through Latin1Text, and S turns text
// back with QString::toLatin1.
QString Q(const std::string& text) { return Latin1Text(text); }
std::string S(const QString& text) { return text.toLatin1().toStdString(); }

// Parented to owner, which deletes it; the vertical header is hidden, so rows show no numbers.
QTableWidget* Grid(QWidget* owner, const char* name) {
  auto* grid = new QTableWidget(owner);
  grid->setObjectName(name);
  grid->verticalHeader()->hide();
  return grid;
}

// Row 0 of the model is the title row; the rest are the grid's rows.
void Show(QTableWidget* grid, const XmlGrid& cells) {
  grid->clear();
  // The column count comes from the title row: a model of three rows with four titles gives a grid
  // of two rows and four columns, and an empty model gives none.
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  grid->setColumnCount(columns);
  grid->setRowCount(cells.empty() ? 0 : static_cast<int>(cells.size()) - 1);
  QStringList titles;
  for (int c = 0; c < columns; ++c) titles << Q(cells[0][c]);
  grid->setHorizontalHeaderLabels(titles);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (std::size_t c = 0; c < cells[r].size(); ++c) {
      // Empty cells get no item, which Read takes back as an empty string.
      if (cells[r][c].empty()) continue;
      // A data row longer than the title row widens the grid, and the extra columns have no title.
      if (static_cast<int>(c) >= grid->columnCount()) grid->setColumnCount(static_cast<int>(c) + 1);
      grid->setItem(static_cast<int>(r) - 1, static_cast<int>(c), new QTableWidgetItem(Q(cells[r][c])));
    }
  }
}

// What the grid shows now, typed edits included. The cells become a
// definition's bytes, so a typed character without a Latin-1 byte stops the
// reading: its text is returned.
std::optional<QString> Read(const QTableWidget* grid, XmlGrid& cells) {
  // Only the title row is kept, and each grid row is appended with one cell per column. On refusal
  // the model holds just the rows read before the failing one.
  cells.resize(1);
  for (int r = 0; r < grid->rowCount(); ++r) {
    std::vector<std::string> row(static_cast<std::size_t>(grid->columnCount()));
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      if (item == nullptr) continue;
      std::optional<std::string> bytes = Latin1Bytes(item->text());
      if (!bytes) return item->text();
      row[c] = std::move(*bytes);
    }
    cells.push_back(std::move(row));
  }
  return std::nullopt;
}

}  // namespace

TXMLform::TXMLform(WizardHooks hooks, QWidget* parent) : QDialog(parent), hooks_(std::move(hooks)) {
  setObjectName("XMLform");
  setWindowTitle(Q(std::string(kXmlMapperCaption)));
  auto* layout = new QVBoxLayout(this);
  auto* files = new QGridLayout;
  files->addWidget(new QLabel("XML File", this), 0, 0);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  files->addWidget(edit1_, 0, 1);
  auto* open = new QToolButton(this);
  open->setObjectName("SpeedButton1");
  open->setText("...");
  files->addWidget(open, 0, 2);
  fileLabel_ = new QLabel(this);
  fileLabel_->setObjectName("Label2");
  files->addWidget(fileLabel_, 1, 0);
  fileEdit_ = new QLineEdit(this);
  fileEdit_->setObjectName("FileEdit");
  files->addWidget(fileEdit_, 1, 1);
  auto* openMessage = new QToolButton(this);
  openMessage->setObjectName("OpenButton");
  openMessage->setText("...");
  files->addWidget(openMessage, 1, 2);
  files->addWidget(new QLabel("XML File Type", this), 2, 0);
  combo_ = new QComboBox(this);
  combo_->setObjectName("ComboBox1");
  for (std::string_view type : kXmlTypes) combo_->addItem(Q(std::string(type)));
  files->addWidget(combo_, 2, 1);
  layout->addLayout(files);
  auto* grids = new QSplitter(Qt::Vertical, this);
  grid1_ = Grid(grids, "StringGrid1");
  grid2_ = Grid(grids, "StringGrid2");
  grids->addWidget(grid1_);
  grids->addWidget(grid2_);
  layout->addWidget(grids, 1);
  auto* create = new QPushButton("Create Message", this);
  create->setObjectName("BitBtn1");
  layout->addWidget(create, 0, Qt::AlignRight);
  status_ = new QLabel(this);
  status_->setObjectName("StatusBar1");
  layout->addWidget(status_);
  resize(760, 560);

  // FormCreate: the label names the product.
  const std::string product = hooks_.productWord ? hooks_.productWord() : std::string();
  fileLabel_->setText(Q("Use existing " + product + " Message"));
  // The grids start as the model's empty layout before the first show runs FormActivate.
  cleangrids();

  connect(open, &QToolButton::clicked, this, [this] { N1Click(); });
  connect(openMessage, &QToolButton::clicked, this, [this] { OpenButtonClick(); });
  connect(create, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TXMLform::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activated_) return;
  activated_ = true;  // activation is the first show, not every focus
  FormActivate();
}

void TXMLform::cleangrids() {
  mapper_.cleangrids();
  ShowGrids();
}

void TXMLform::FormActivate() {
  mapper_.FormActivate();
  ShowGrids();
  edit1_->clear();
  fileEdit_->clear();
}

// Redrawing replaces whatever was typed into the grids, so edits to keep must be read with
// ReadGrids first. Only the first grid's columns are fitted to their contents.
void TXMLform::ShowGrids() {
  Show(grid1_, mapper_.StringGrid1);
  Show(grid2_, mapper_.StringGrid2);
  grid1_->resizeColumnsToContents();
}

std::optional<QString> TXMLform::ReadGrids() {
  // When the first grid is refused, the second is not read, and the model's second grid keeps its
  // earlier contents.
  if (std::optional<QString> refused = Read(grid1_, mapper_.StringGrid1)) return refused;
  return Read(grid2_, mapper_.StringGrid2);
}

std::string TXMLform::PreviewDir() const {
  const std::string configured = hooks_.tempDir ? hooks_.tempDir() : std::string();
  return configured.empty() ? std::filesystem::temp_directory_path().string() : configured;
}

void TXMLform::N1Click() {
  const std::string folder = hooks_.sourceDir ? hooks_.sourceDir() : std::string();
  // A cancelled chooser changes nothing; an unset sourceDir hook starts it with an empty folder.
  if (const auto path = hooks_.prompt->OpenFileName("Open", folder, std::string(kXmlFileFilter))) {
    edit1_->setText(Q(*path));
    xmlload();
  }
}

void TXMLform::OpenButtonClick() {
  const std::string folder = hooks_.messageDir ? hooks_.messageDir() : std::string();
  const std::string filter = hooks_.messageFilter ? hooks_.messageFilter() : std::string();
  // Only the edit changes: the model reads FileEdit at the next xmlload, and BitBtn1Click does not
  // copy it.
  if (const auto path = hooks_.prompt->OpenFileName("Open", folder, filter)) {
    fileEdit_->setText(Q(*path));
  }
}

bool TXMLform::xmlload() {
  // The model reads its own fields, not the widgets, so all three inputs are copied before the
  // load.
  mapper_.Edit1 = S(edit1_->text());
  mapper_.FileEdit = S(fileEdit_->text());
  mapper_.ComboBox1 = S(combo_->currentText());
  status_->setText(Q(std::string(kXmlLoading)));
  // The load blocks the GUI thread, so the label is repainted at once to be seen during it.
  status_->repaint();
  bool loaded = true;
  try {
    // PreviewDir is evaluated inside the try, so a failure to find the system's temporary folder
    // is reported like a load failure.
    mapper_.xmlload(PreviewDir());
  } catch (const std::exception& e) {
    loaded = false;
    hooks_.prompt->Fail(e.what());
  }
  // Both grids are redrawn even after a failure, showing what the model then holds. On failure the
  // status is emptied instead of showing the model's.
  ShowGrids();
  status_->setText(loaded ? Q(mapper_.status) : QString());
  return loaded;
}

bool TXMLform::BitBtn1Click() {
  status_->setText(Q(std::string(kXmlCreating)));
  if (const std::optional<QString> refused = ReadGrids()) {
    status_->clear();
    hooks_.prompt->Fail(NotLatin1Message(*refused));
    return false;
  }
  mapper_.Edit1 = S(edit1_->text());
  mapper_.ComboBox1 = S(combo_->currentText());
  // The grids are tried first, so bad content creates no message at all.
  try {
    // The trial model is emptied with cleangrids before Fill, so it starts as a new message would.
    MessageModel trial;
    trial.cleangrids();
    mapper_.Fill(trial);
  } catch (const std::exception& e) {
    status_->clear();
    hooks_.prompt->Fail(e.what());
    return false;
  }
  MessageEditor* editor = hooks_.newMessage ? hooks_.newMessage() : nullptr;
  // Without a newMessage hook, or when it gives no editor, creation stops silently with the status
  // still showing the creating text.
  if (editor == nullptr) return false;
  // CreateMessage gets a filler that fills its model from the mapper, plus the dialog's accept;
  // its result is returned.
  return CreateMessage(
      *editor, *hooks_.prompt, [this](MessageModel& model) { mapper_.Fill(model); },
      [this] { accept(); });
}

}  // namespace editors
