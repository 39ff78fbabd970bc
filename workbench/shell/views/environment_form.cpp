/*
 * Builds the five-tab environment options dialog over an EnvironmentOptions model and keeps the
 * widgets and the model in step. The model is constructed before any widget, and FormCreate runs
 * before layout. The constructor then lays out the Directories, Security, Preferences, error-log
 * and metadata tabs and wires each control to a model call. Pull copies model values into the
 * widgets, while PushGrid and PushMetadata copy the table and the metadata editor back just before
 * the commands that read them. Most buttons call the model and then Pull or PullGrid, so a changed
 * model is shown at once.
 */
#include "workbench/shell/views/environment_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace shell {
namespace {

// Both directions use the local 8-bit encoding, so text passes between the model's byte strings
// and Qt strings through the same codec.
QString Text(std::string_view text) { return QString::fromLocal8Bit(text.data(), text.size()); }
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The object name set here is the widget's lookup name, separate from its caption.
QPushButton* Button(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

QLabel* Note(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

TEnvForm::TEnvForm(MainFormState& main, MainFormHost& host, const std::string& userHome,
                   QWidget* parent)
    : QDialog(parent), options_(main, host, userHome) {
  setObjectName("TEnvForm");
  setWindowTitle("Environment Options");
  options_.FormCreate();
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->setObjectName("PageControl1");
  layout->addWidget(pages);

  auto* dirs = new QWidget(pages);
  auto* dirsLayout = new QFormLayout(dirs);
  // No drive letters here: the drive combo stays hidden.
  auto* drive = new QComboBox(dirs);
  drive->setObjectName("ComboBox1");
  drive->hide();
  auto* rootRow = new QHBoxLayout;
  root_ = new QLineEdit(dirs);
  root_->setObjectName("Edit10");
  auto* chooseRoot = Button("...", "RootButton", dirs);
  chooseRoot->setToolTip("Select Root Directory");
  rootRow->addWidget(root_);
  rootRow->addWidget(chooseRoot);
  dirsLayout->addRow("Root Directory", rootRow);
  // One read-only field per home subdirectory, named from Edit11 upward: index 0 is Edit11, index
  // 1 is Edit12.
  for (std::size_t i = 0; i < kHomeSubdirectoryCount; ++i) {
    paths_[i] = new QLineEdit(dirs);
    paths_[i]->setReadOnly(true);
    paths_[i]->setObjectName(QString("Edit%1").arg(i + 11));
    dirsLayout->addRow(Text(kHomeSubdirectories[i].label), paths_[i]);
  }
  auto* create = Button("Create Directories", "BitBtn1", dirs);
  dirsLayout->addRow(create);
  dirsLayout->addRow(
      Note("Creating new default Directories  will update also the application INI "
           "file and will change the application startup directories ",
           dirs));
  pages->addTab(dirs, "Directories");

  auto* security = new QWidget(pages);
  auto* securityLayout = new QVBoxLayout(security);
  requireLogin_ = new QCheckBox("Require Login", security);
  requireLogin_->setObjectName("CheckBox1");
  securityLayout->addWidget(requireLogin_);
  securityLayout->addWidget(Note(
      "If checked, a Username and Password will be required to access the application", security));
  auto* applySecurity = Button("Apply", "Button1", security);
  securityLayout->addWidget(applySecurity);
  securityLayout->addStretch();
  pages->addTab(security, "Security");

  auto* preferences = new QWidget(pages);
  auto* preferencesLayout = new QVBoxLayout(preferences);
  showWelcome_ = new QCheckBox("Show Welcome Form", preferences);
  showWelcome_->setObjectName("CheckBox2");
  preferencesLayout->addWidget(showWelcome_);
  auto* applyPreferences = Button("Apply", "Button2", preferences);
  preferencesLayout->addWidget(applyPreferences);
  preferencesLayout->addStretch();
  pages->addTab(preferences, "Preferences");

  auto* logs = new QWidget(pages);
  auto* logsLayout = new QVBoxLayout(logs);
  auto* toolbar = new QHBoxLayout;
  auto* insert = Button("Insert", "InsertButton", logs);
  auto* remove = Button("Delete", "DeleteButton", logs);
  auto* choose = Button("...", "SpeedButton1", logs);
  choose->setToolTip("Select Directory");
  auto* save = Button("Save", "SaveButton", logs);
  for (QPushButton* b : {insert, remove, choose, save}) toolbar->addWidget(b);
  toolbar->addStretch();
  logsLayout->addLayout(toolbar);
  grid_ = new QTableWidget(logs);
  grid_->setObjectName("StringGrid1");
  grid_->setColumnCount(2);
  grid_->verticalHeader()->setVisible(false);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, 400);
  logsLayout->addWidget(grid_);
  auto* purge = Button("Purge now...", "BitBtn2", logs);
  logsLayout->addWidget(purge);
  status_ = new QLabel(logs);
  status_->setObjectName("StatusBar1");
  status_->setFrameShape(QFrame::StyledPanel);
  logsLayout->addWidget(status_);
  pages->addTab(logs, "Manage Error Logs");

  auto* server = new QWidget(pages);
  auto* serverLayout = new QVBoxLayout(server);
  serverLayout->addWidget(new QLabel("Metadata", server));
  metadata_ = new QPlainTextEdit(server);
  metadata_->setObjectName("Memo1");
  serverLayout->addWidget(metadata_);
  auto* metaButtons = new QHBoxLayout;
  auto* load = Button("Load Metadata", "Button5", server);
  auto* saveMeta = Button("Save Metadata", "Button3", server);
  auto* use = Button("Use Metadata", "Button4", server);
  for (QPushButton* b : {load, saveMeta, use}) metaButtons->addWidget(b);
  metaButtons->addStretch();
  serverLayout->addLayout(metaButtons);
  pages->addTab(server, "Server Database");

  // textEdited fires only when the user types, not on the setText calls in Pull, so this handler
  // never triggers itself.
  connect(root_, &QLineEdit::textEdited, this, [this](const QString& text) {
    options_.SetRoot(Bytes(text));
    Pull();
  });
  connect(chooseRoot, &QPushButton::clicked, this, [this] {
    options_.ChooseRoot();
    Pull();
  });
  // The check boxes write straight into the model. Pull's setChecked emits toggled only on a
  // change, and then writes back the same value.
  connect(requireLogin_, &QCheckBox::toggled, this,
          [this](bool on) { options_.RequireLogin = on; });
  connect(showWelcome_, &QCheckBox::toggled, this, [this](bool on) { options_.ShowWelcome = on; });
  connect(create, &QPushButton::clicked, this, [this] {
    options_.BitBtn1Click();
    Pull();
  });
  // Both Apply buttons run the same model handler, whichever tab they sit on.
  for (QPushButton* apply : {applySecurity, applyPreferences}) {
    connect(apply, &QPushButton::clicked, this, [this] {
      options_.Button1Click();
      Pull();
    });
  }
  // The retention grid is reloaded each time the error-log tab becomes current, and only then.
  connect(pages, &QTabWidget::currentChanged, this, [this, pages, logs](int) {
    if (pages->currentWidget() != logs) return;
    options_.PageControl1Enter();
    PullGrid();
  });
  // Wraps a model command so the table's edits and current cell reach the model first. The
  // resulting grid and status text are shown afterwards.
  const auto gridCommand = [this](void (EnvironmentOptions::*command)()) {
    return [this, command] {
      PushGrid();
      (options_.*command)();
      PullGrid();
      status_->setText(Text(options_.StatusText));
    };
  };
  connect(insert, &QPushButton::clicked, this, gridCommand(&EnvironmentOptions::InsertButtonClick));
  connect(remove, &QPushButton::clicked, this, gridCommand(&EnvironmentOptions::DeleteButtonClick));
  connect(choose, &QPushButton::clicked, this, gridCommand(&EnvironmentOptions::SpeedButton1Click));
  connect(save, &QPushButton::clicked, this, gridCommand(&EnvironmentOptions::SaveButtonClick));
  connect(purge, &QPushButton::clicked, this, gridCommand(&EnvironmentOptions::BitBtn2Click));
  // Status text the model pushes through this callback goes straight to the status label.
  options_.StatusChanged = [this](const std::string& text) { status_->setText(Text(text)); };
  connect(load, &QPushButton::clicked, this, [this] {
    options_.Button5Click();
    Pull();
  });
  // The editor's text is copied into the model first, so saving stores what is on screen.
  connect(saveMeta, &QPushButton::clicked, this, [this] {
    PushMetadata();
    options_.Button3Click();
  });
  connect(use, &QPushButton::clicked, this, [this] {
    PushMetadata();
    options_.MetadataSelection.clear();
    const QString selected = metadata_->textCursor().selectedText();
    if (!selected.isEmpty()) {
      // QTextCursor::selectedText marks line breaks with the Unicode paragraph separator, not
      // '\n', so the selection is split on that character. An empty selection leaves
      // MetadataSelection empty.
      for (const QString& line : selected.split(QChar::ParagraphSeparator)) {
        options_.MetadataSelection.push_back(Bytes(line));
      }
    }
    options_.Button4Click();
  });
  // Loads the grid once at construction, so the error-log tab is filled even if the user never
  // switches to it.
  options_.PageControl1Enter();
  Pull();
  resize(640, 620);
}

void TEnvForm::Pull() {
  // Comparing first avoids calling setText while the user types, which would move the cursor to
  // the end of the field.
  if (root_->text() != Text(options_.Root())) root_->setText(Text(options_.Root()));
  for (std::size_t i = 0; i < kHomeSubdirectoryCount; ++i) {
    paths_[i]->setText(Text(options_.Path(i)));
  }
  requireLogin_->setChecked(options_.RequireLogin);
  showWelcome_->setChecked(options_.ShowWelcome);
  QStringList lines;
  for (const std::string& line : options_.Metadata) lines << Text(line);
  // Lines are joined with '\n', the separator PushMetadata splits on, so an unedited editor gives
  // back the same lines.
  metadata_->setPlainText(lines.join('\n'));
  PullGrid();
}

void TEnvForm::PullGrid() {
  // Row 0 of the model's cells holds the column headings; only the rows after it become table
  // rows.
  const auto& cells = options_.RetentionGrid.cells;
  if (!cells.empty()) {
    grid_->setHorizontalHeaderLabels({Text(cells[0][0]), Text(cells[0][1])});
  }
  // Example: three model rows give one heading row and two table rows, with model rows 1 and 2
  // shown as table rows 0 and 1. An empty model clears the table.
  grid_->setRowCount(cells.empty() ? 0 : static_cast<int>(cells.size()) - 1);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    for (int c = 0; c < 2; ++c) {
      // The row count comes from RetentionGrid.cells, but each text comes from Retention.Cell,
      // which takes column first and row second.
      grid_->setItem(static_cast<int>(r) - 1, c,
                     new QTableWidgetItem(Text(options_.Retention.Cell(c, static_cast<int>(r)))));
    }
  }
  status_->setText(Text(options_.StatusText));
}

void TEnvForm::PushGrid() {
  StringGrid& grid = options_.Retention;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    for (int c = 0; c < 2; ++c) {
      const QTableWidgetItem* item = grid_->item(r, c);
      // Table row r goes back to model row r + 1, below the heading row. A cell with no item is
      // written as an empty string.
      grid.SetCell(c, r + 1, item ? Bytes(item->text()) : std::string());
    }
  }
  // With no current row, the model's row is 1, the first data row; with no current column, the
  // column is 0.
  grid.Row = grid_->currentRow() < 0 ? 1 : grid_->currentRow() + 1;
  grid.Col = std::max(grid_->currentColumn(), 0);
  grid.Focused = true;
}

void TEnvForm::PushMetadata() {
  options_.Metadata.clear();
  // Splitting keeps empty lines, so a trailing newline adds an empty last entry.
  for (const QString& line : metadata_->toPlainText().split('\n')) {
    options_.Metadata.push_back(Bytes(line));
  }
}

}  // namespace shell
