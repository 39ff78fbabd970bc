/*
 * Builds the quick-start dialog: three choices in one group box, a "do not show again" box, OK and
 * Cancel. Only OK reports to MainFormState, through BitBtn1Click; Cancel rejects without touching
 * the state.
 */
#include "workbench/shell/views/welcome_form.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "workbench/shell/model/main_form_state.h"

namespace shell {

TWelcomeForm::TWelcomeForm(MainFormState& state, QWidget* parent) : QDialog(parent), state_(state) {
  setObjectName("WelcomeForm");
  setWindowTitle("Welcome Form");
  auto* layout = new QVBoxLayout(this);

  auto* group = new QGroupBox("Quick Start Options", this);
  group->setObjectName("RadioGroup1");
  auto* groupLayout = new QVBoxLayout(group);
  const char* captions[] = {"Create a New Business Partner",
                            "Create a New Message using the Message Wizard",
                            "Open an existing Scenario "};
  // The radios share one parent and are auto-exclusive by default, so at most one is checked. None
  // is checked when the window opens.
  for (int i = 0; i < 3; ++i) {
    items_[static_cast<std::size_t>(i)] = new QRadioButton(captions[i], group);
    groupLayout->addWidget(items_[static_cast<std::size_t>(i)]);
  }
  layout->addWidget(group);

  checkBox1_ = new QCheckBox("Do not show this  Dialog Box again", this);
  checkBox1_->setObjectName("CheckBox1");
  layout->addWidget(checkBox1_);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BitBtn1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BitBtn2");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &TWelcomeForm::BitBtn1Click);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TWelcomeForm::BitBtn1Click() {
  // With no choice checked, item stays 2, the "Open an existing Scenario" entry. Otherwise the
  // loop picks the one checked index.
  int item = 2;
  for (int i = 0; i < 3; ++i) {
    if (items_[static_cast<std::size_t>(i)]->isChecked()) item = i;
  }
  state_.WelcomeAccepted(item, checkBox1_->isChecked());
  accept();
}

}  // namespace shell
