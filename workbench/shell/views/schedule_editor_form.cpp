/*
 * Builds the scheduler window's widgets and keeps them in step with the ScheduleEditor model.
 * Every button goes through Run, which copies the widgets into the model (Push), calls one model
 * command and then redraws every widget from the model (Pull), so only the model's state lasts
 * past a click. Each showing calls the model's FormActivate before drawing, and closing calls
 * FormClose, with the window staying open when that returns false. An event filter on the grid
 * lets the model decide, on focus, whether the group box can be edited.
 */
#include "workbench/shell/views/schedule_editor_form.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Model strings are taken as the local 8-bit encoding. Local below does the reverse, so text goes
// through Push and Pull in the same encoding.
QString Text(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// Captions for the four interval spin boxes, in the order of the model's Interval entries and of
// kIntervalMaximum.
constexpr std::array<const char*, 4> kSpinCaptions = {"Days", "Hours", "Minutes", "Seconds"};

}  // namespace

TSchedulerForm::TSchedulerForm(const MainFormState& state, Prompt& prompt, Clock clock,
                               std::string schedulerPath, QWidget* parent)
    : QDialog(parent), model_(state, prompt, std::move(clock), std::move(schedulerPath)) {
  setObjectName("TSchedulerForm");
  setWindowTitle(Text(kSchedulerCaption));

  groupBox1_ = new QGroupBox("Schedule Scenario", this);
  groupBox1_->setObjectName("GroupBox1");
  edit1_ = new QLineEdit(groupBox1_);
  edit1_->setObjectName("Edit1");
  auto* browse = new QToolButton(groupBox1_);
  browse->setObjectName("SpeedButton1");
  browse->setText("...");
  auto* scenarioRow = new QHBoxLayout;
  scenarioRow->addWidget(edit1_);
  scenarioRow->addWidget(browse);

  auto* interval = new QGroupBox("Next Execute Interval", groupBox1_);
  auto* spins = new QHBoxLayout(interval);
  // Each spin box gets the object name SpinEdit1 to SpinEdit4 and the range 0 to
  // kIntervalMaximum[i], so Push can only hand the model values inside that range.
  for (std::size_t i = 0; i < spinEdits_.size(); ++i) {
    auto* spin = new QSpinBox(interval);
    spin->setObjectName(QString("SpinEdit%1").arg(i + 1));
    spin->setRange(0, kIntervalMaximum[i]);
    spins->addWidget(new QLabel(kSpinCaptions[i], interval));
    spins->addWidget(spin);
    spinEdits_[i] = spin;
  }

  dateTimePicker1_ = new QDateEdit(groupBox1_);
  dateTimePicker1_->setObjectName("DateTimePicker1");
  dateTimePicker1_->setDisplayFormat("dd/MM/yyyy");
  dateTimePicker1_->setCalendarPopup(true);
  dateTimePicker2_ = new QTimeEdit(groupBox1_);
  dateTimePicker2_->setObjectName("DateTimePicker2");
  dateTimePicker2_->setDisplayFormat("HH:mm:ss");
  comboBox1_ = new QComboBox(groupBox1_);
  comboBox1_->setObjectName("ComboBox1");
  // Only Y and N are offered, and Pull selects the model's Active value only when it matches one
  // of them.
  comboBox1_->addItems({"Y", "N"});
  auto* schedule = new QPushButton("Schedule", groupBox1_);
  schedule->setObjectName("BitBtn2");

  auto* fields = new QFormLayout;
  fields->addRow("Scenario File", scenarioRow);
  fields->addRow(interval);
  fields->addRow("Start at Date", dateTimePicker1_);
  fields->addRow("Start at Time", dateTimePicker2_);
  fields->addRow("Active (Y/N)", comboBox1_);
  auto* groupLayout = new QVBoxLayout(groupBox1_);
  groupLayout->addLayout(fields);
  groupLayout->addWidget(schedule, 0, Qt::AlignRight);

  // The model's grid keeps its titles in row 0, so its data rows start at 1. Push and Pull
  // therefore shift rows by one between the model and this table.
  stringGrid1_ = new QTableWidget(this);
  stringGrid1_->setObjectName("StringGrid1");
  stringGrid1_->setColumnCount(static_cast<int>(kSchedulerTitles.size()));
  QStringList titles;
  for (std::string_view title : kSchedulerTitles) titles << Text(title);
  stringGrid1_->setHorizontalHeaderLabels(titles);
  stringGrid1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  stringGrid1_->setSelectionMode(QAbstractItemView::SingleSelection);
  stringGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  stringGrid1_->verticalHeader()->hide();
  stringGrid1_->setWordWrap(false);
  // Without this filter, the grid's FocusIn would never reach eventFilter.
  stringGrid1_->installEventFilter(this);

  auto* buttons = new QVBoxLayout;
  // Captions and commands are paired by index, so BitBtn3 runs BitBtn3Click, BitBtn4 runs
  // BitBtn4Click and BitBtn5 runs BitBtn5Click.
  const std::array<std::pair<const char*, const char*>, 3> captions = {
      {{"BitBtn3", "&New..."}, {"BitBtn4", "&Edit"}, {"BitBtn5", "&Remove"}}};
  const std::array<void (ScheduleEditor::*)(), 3> commands = {
      &ScheduleEditor::BitBtn3Click, &ScheduleEditor::BitBtn4Click, &ScheduleEditor::BitBtn5Click};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    auto* button = new QPushButton(captions[i].second, this);
    button->setObjectName(captions[i].first);
    // The member pointer is copied into each lambda, so each button keeps its own command after
    // the loop moves on.
    const auto command = commands[i];
    connect(button, &QPushButton::clicked, this, [this, command] { Run(command); });
    buttons->addWidget(button);
  }
  buttons->addStretch();
  auto* gridRow = new QHBoxLayout;
  gridRow->addWidget(stringGrid1_, 1);
  gridRow->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(groupBox1_);
  layout->addLayout(gridRow, 1);

  connect(schedule, &QPushButton::clicked, this, [this] { Run(&ScheduleEditor::BitBtn2Click); });
  connect(browse, &QToolButton::clicked, this,
          [this] { Run(&ScheduleEditor::BrowseScenarioFile); });
  resize(900, 520);
  // Drawn once here so the widgets start from the model's values before the first show.
  Pull();
}

// Push comes first so the command sees what was typed. Pull comes after so the command's changes,
// such as cleared fields or a changed grid, reach the widgets; even a command that changes nothing
// still redraws.
void TSchedulerForm::Run(void (ScheduleEditor::*command)()) {
  Push();
  (model_.*command)();
  Pull();
}

// Copies every field into the model. The grid row is written only when the table has a current
// row; with none (-1), the model's Row keeps its old value. For example, the third visible row is
// currentRow 2, which becomes model Row 3.
void TSchedulerForm::Push() {
  model_.ScenarioFile = Local(edit1_->text());
  for (std::size_t i = 0; i < spinEdits_.size(); ++i) model_.Interval[i] = spinEdits_[i]->value();
  const QDate date = dateTimePicker1_->date();
  model_.StartDate = {date.year(), date.month(), date.day()};
  const QTime time = dateTimePicker2_->time();
  model_.StartTime = {time.hour(), time.minute(), time.second()};
  model_.Active = Local(comboBox1_->currentText());
  if (stringGrid1_->currentRow() >= 0) model_.grid().Row = stringGrid1_->currentRow() + 1;
}

// Redraws every widget from the model, so anything typed but not pushed is replaced.
void TSchedulerForm::Pull() {
  edit1_->setText(Text(model_.ScenarioFile));
  for (std::size_t i = 0; i < spinEdits_.size(); ++i) spinEdits_[i]->setValue(model_.Interval[i]);
  dateTimePicker1_->setDate(
      QDate(model_.StartDate.year, model_.StartDate.month, model_.StartDate.day));
  dateTimePicker2_->setTime(
      QTime(model_.StartTime.hour, model_.StartTime.minute, model_.StartTime.second));
  // When the model's value is not one of the listed items, findText gives -1 and the previous
  // choice stays shown.
  const int active = comboBox1_->findText(Text(model_.Active));
  if (active >= 0) comboBox1_->setCurrentIndex(active);
  groupBox1_->setEnabled(model_.GroupEnabled);
  // Where the scheduler file is expected when there is none.
  setWindowTitle(model_.FileNote().empty()
                     ? Text(kSchedulerCaption)
                     : Text(kSchedulerCaption) + " - " + Text(model_.FileNote()));

  const StringGrid& grid = model_.grid();
  // The title row is left out of the table. A model grid with four rows (titles and three entries)
  // gives three table rows, and model row r fills table row r-1. setItem replaces any item left
  // from the last draw.
  stringGrid1_->setRowCount(grid.RowCount() - 1);
  for (int r = 1; r < grid.RowCount(); ++r) {
    for (int c = 0; c < stringGrid1_->columnCount(); ++c) {
      stringGrid1_->setItem(r - 1, c, new QTableWidgetItem(Text(grid.Cell(c, r))));
    }
  }
  stringGrid1_->resizeColumnsToContents();
  // The model's Row is mapped back to the table the same way: Row 1 is table row 0.
  stringGrid1_->setCurrentCell(grid.Row - 1, 0);
}

// The window is kept between openings, so FormActivate runs on every show, not only the first, and
// Pull then draws whatever it loaded.
void TSchedulerForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  model_.FormActivate();
  Pull();
}

// accept and reject both end here. Push first lets FormClose work on the latest typing; the dialog
// result itself is not passed to the model.
void TSchedulerForm::done(int result) {
  Push();
  // A save that failed keeps the window, and what was typed, open.
  if (!model_.FormClose()) {
    Pull();
    return;
  }
  QDialog::done(result);
}

// Only the group box's enabled state is redrawn here, not a full Pull, so the other widgets keep
// what was typed. The event is always passed on, so the grid still takes the focus.
bool TSchedulerForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == stringGrid1_ && e->type() == QEvent::FocusIn) {
    model_.StringGrid1Enter();
    groupBox1_->setEnabled(model_.GroupEnabled);
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace shell
