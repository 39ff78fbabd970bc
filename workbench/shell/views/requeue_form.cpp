/*
 * A dialog over the RequeueFiles model for moving or copying files between the processed and
 * source directories of a scenario. Push copies the widgets' state into the model (the chosen mode
 * and both list selections). A model method then runs, and Pull redraws the radios, lists, status
 * bars and scenario box from the model. Each button, kind radio and scenario choice follows this
 * Push, model, Pull order. Showing the dialog calls FormActivate, and entering the scenario box
 * refreshes its list.
 */
#include "workbench/shell/views/requeue_form.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

QString Text(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// A selected index of -1 leaves no row selected.
void Fill(QListWidget* list, const std::vector<std::string>& names, int selected) {
  list->clear();
  for (const std::string& name : names) list->addItem(Text(name));
  list->setCurrentRow(selected);
}

QLabel* StatusBar(const char* name, QWidget* parent) {
  auto* bar = new QLabel(parent);
  bar->setObjectName(name);
  bar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  bar->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return bar;
}

}  // namespace

TRestore_prcessed::TRestore_prcessed(const MainFormState& state, Prompt& prompt, QWidget* parent)
    : QDialog(parent), model_(state, prompt) {
  setObjectName("TRestore_prcessed");
  setWindowTitle(Text(kRequeueCaption));

  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  // The placeholder shows while the index is -1, which Pull sets when the model holds
  // kSelectScenario.
  comboBox1_->setPlaceholderText(Text(kSelectScenario));
  comboBox1_->setMinimumWidth(260);
  comboBox1_->installEventFilter(this);
  // activated fires only on a user's choice, not on setCurrentIndex, so Pull does not start this
  // handler again.
  connect(comboBox1_, &QComboBox::activated, this, [this](int index) {
    Push();
    model_.ComboBox1Change(Local(comboBox1_->itemText(index)));
    Pull();
  });

  auto* kinds = new QGroupBox(this);
  kinds->setObjectName("RadioGroup2");
  auto* kindsLayout = new QHBoxLayout(kinds);
  const std::array<const char*, 2> kindCaptions = {"Processed Files Directory",
                                                   "Processed with Error Files Directory"};
  for (std::size_t i = 0; i < radioGroup2_.size(); ++i) {
    radioGroup2_[i] = new QRadioButton(kindCaptions[i], kinds);
    kindsLayout->addWidget(radioGroup2_[i]);
    // Radio i stands for ProcessedKind(i), so the captions must follow the enum's order.
    const auto kind = static_cast<ProcessedKind>(i);
    connect(radioGroup2_[i], &QRadioButton::clicked, this, [this, kind] {
      Push();
      model_.RadioGroup2Click(kind);
      Pull();
    });
  }

  auto* processed = new QGroupBox("Processed Files", this);
  fileListBox1_ = new QListWidget(processed);
  fileListBox1_->setObjectName("FileListBox1");
  statusBar1_ = StatusBar("StatusBar1", processed);
  auto* processedLayout = new QVBoxLayout(processed);
  processedLayout->addWidget(fileListBox1_);
  processedLayout->addWidget(statusBar1_);

  auto* sources = new QGroupBox("Source Files", this);
  fileListBox2_ = new QListWidget(sources);
  fileListBox2_->setObjectName("FileListBox2");
  statusBar2_ = StatusBar("StatusBar2", sources);
  auto* sourcesLayout = new QVBoxLayout(sources);
  sourcesLayout->addWidget(fileListBox2_);
  sourcesLayout->addWidget(statusBar2_);

  struct Button {
    const char* name;
    const char* caption;
    const char* hint;
    void (RequeueFiles::*command)();
  };
  // Each button runs a RequeueFiles member through Run.
  const std::array<Button, 4> buttons = {{
      {"BitBtn1", ">", "Selected File", &RequeueFiles::BitBtn1Click},
      {"BitBtn2", ">>", "All Files", &RequeueFiles::BitBtn2Click},
      {"BitBtn3", "<", "Selected File", &RequeueFiles::BitBtn3Click},
      {"BitBtn4", "<<", "All Files", &RequeueFiles::BitBtn4Click},
  }};
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  for (const Button& each : buttons) {
    auto* button = new QPushButton(each.caption, this);
    button->setObjectName(each.name);
    button->setToolTip(each.hint);
    const auto command = each.command;
    connect(button, &QPushButton::clicked, this, [this, command] { Run(command); });
    middle->addWidget(button);
  }
  middle->addStretch();

  auto* modes = new QGroupBox("Move or Copy", this);
  modes->setObjectName("RadioGroup1");
  auto* modesLayout = new QHBoxLayout(modes);
  const std::array<const char*, 4> modeCaptions = {"Move", "Move and Remove File Extension", "Copy",
                                                   "Copy and Remove File Extension"};
  // The mode radios have no handler; Push reads the checked one before the next command.
  for (std::size_t i = 0; i < radioGroup1_.size(); ++i) {
    radioGroup1_[i] = new QRadioButton(modeCaptions[i], modes);
    modesLayout->addWidget(radioGroup1_[i]);
  }

  auto* lists = new QHBoxLayout;
  lists->addWidget(processed, 1);
  lists->addLayout(middle);
  lists->addWidget(sources, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(comboBox1_);
  top->addWidget(kinds, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(lists, 1);
  layout->addWidget(modes);
  resize(900, 480);
  // The first Pull shows the model's initial state before the dialog is shown.
  Pull();
}

void TRestore_prcessed::Run(void (RequeueFiles::*command)()) {
  Push();
  (model_.*command)();
  Pull();
}

void TRestore_prcessed::Push() {
  for (std::size_t i = 0; i < radioGroup1_.size(); ++i) {
    // When no mode radio is checked, Mode keeps its previous value.
    if (radioGroup1_[i]->isChecked()) model_.Mode = static_cast<Transfer>(i);
  }
  model_.ProcessedIndex = fileListBox1_->currentRow();
  model_.SourceIndex = fileListBox2_->currentRow();
}

void TRestore_prcessed::Pull() {
  // Mode and Kind index the radio arrays directly, so they have to stay within 0..3 and 0..1.
  radioGroup1_[static_cast<std::size_t>(model_.Mode)]->setChecked(true);
  radioGroup2_[static_cast<std::size_t>(model_.Kind)]->setChecked(true);
  Fill(fileListBox1_, model_.ProcessedFiles, model_.ProcessedIndex);
  Fill(fileListBox2_, model_.SourceFiles, model_.SourceIndex);
  statusBar1_->setText(Text(model_.StatusBar1));
  statusBar2_->setText(Text(model_.StatusBar2));
  // The model's sentinel text is shown as an empty box with the placeholder, not as an item.
  if (model_.ScenarioText == kSelectScenario) {
    comboBox1_->setCurrentIndex(-1);
  } else {
    int index = comboBox1_->findText(Text(model_.ScenarioText));
    // A scenario that is not yet in the list is appended so it can be shown as current.
    if (index < 0) {
      comboBox1_->addItem(Text(model_.ScenarioText));
      index = comboBox1_->count() - 1;
    }
    comboBox1_->setCurrentIndex(index);
  }
}

void TRestore_prcessed::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The model is refreshed each time the dialog is shown, not only the first time.
  model_.FormActivate();
  Pull();
}

bool TRestore_prcessed::eventFilter(QObject* watched, QEvent* e) {
  // Entering means gaining focus from anything other than a popup closing, or a mouse press while
  // the popup is closed. Focus that returns from the closing popup is ignored, so choosing an item
  // does not count as entering again.
  const bool entered = (e->type() == QEvent::FocusIn &&
                        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) ||
                       (e->type() == QEvent::MouseButtonPress && !comboBox1_->view()->isVisible());
  if (watched == comboBox1_ && entered) {
    // The list is read again on entering, but refilled only when the folder
    // changed: a refill under an open or closing list takes the user's
    // choice away.
    model_.ComboBox1Enter();
    QStringList names;
    for (const std::string& name : model_.Scenarios) names << Text(name);
    QStringList shown;
    for (int i = 0; i < comboBox1_->count(); ++i) shown << comboBox1_->itemText(i);
    // The list is compared as a whole: any change of names or order triggers a refill.
    if (names != shown) {
      const QString text = comboBox1_->currentText();
      const int index = comboBox1_->currentIndex();
      // Blocked signals keep clear and addItems from reporting index changes.
      comboBox1_->blockSignals(true);
      comboBox1_->clear();
      comboBox1_->addItems(names);
      // The previous choice is found again by its text. For example, if it was "B" and the new
      // list is A, B, C, index 1 is selected; if "B" is gone, findText gives -1 and nothing is
      // selected.
      comboBox1_->setCurrentIndex(index < 0 ? -1 : comboBox1_->findText(text));
      comboBox1_->blockSignals(false);
    }
  }
  // The event always passes on to the combo box.
  return QDialog::eventFilter(watched, e);
}

}  // namespace shell
