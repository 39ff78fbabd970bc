/*
 * Two small dialogs that only gather text and emit it. FindDialog emits Find with its search text,
 * and ReplaceDialog also emits Replace or ReplaceAll with both texts. No searching happens here;
 * whatever connects to the signals does the work, and Cancel only rejects the dialog. SetTexts
 * lets a caller preload the replace dialog's fields before showing it.
 */
#include "workbench/shell/views/find_replace_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Unlike the helper in the options window, this one takes the object name first and the caption
// second.
QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

FindDialog::FindDialog(QWidget* parent) : QDialog(parent), findEdit_(new QLineEdit(this)) {
  setObjectName("FindDialog1");
  setWindowTitle("Find");
  findEdit_->setObjectName("FindText");
  auto* row = new QHBoxLayout(this);
  auto* fields = new QFormLayout;
  fields->addRow("Fi&nd what:", findEdit_);
  row->addLayout(fields, 1);
  auto* buttons = new QVBoxLayout;
  QPushButton* next = Button("FindNext", "&Find Next", this);
  // As the default button, Find Next is pressed when Enter is hit inside the text field.
  next->setDefault(true);
  QPushButton* cancel = Button("Cancel", "Cancel", this);
  buttons->addWidget(next);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  row->addLayout(buttons);
  // Each click sends the field's current text, so an edit between clicks changes the next search.
  connect(next, &QPushButton::clicked, this, [this] { emit Find(findEdit_->text()); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ReplaceDialog::ReplaceDialog(QWidget* parent)
    : QDialog(parent), findEdit_(new QLineEdit(this)), replaceEdit_(new QLineEdit(this)) {
  setObjectName("ReplaceDialog1");
  setWindowTitle("Replace");
  findEdit_->setObjectName("FindText");
  replaceEdit_->setObjectName("ReplaceText");
  auto* row = new QHBoxLayout(this);
  auto* fields = new QFormLayout;
  fields->addRow("Fi&nd what:", findEdit_);
  fields->addRow("Re&place with:", replaceEdit_);
  row->addLayout(fields, 1);
  auto* buttons = new QVBoxLayout;
  QPushButton* next = Button("FindNext", "&Find Next", this);
  next->setDefault(true);
  QPushButton* replace = Button("Replace", "&Replace", this);
  QPushButton* all = Button("ReplaceAll", "Replace &All", this);
  QPushButton* cancel = Button("Cancel", "Cancel", this);
  // The order of this list sets the top-to-bottom order of the buttons in the column.
  for (QPushButton* button : {next, replace, all, cancel}) buttons->addWidget(button);
  buttons->addStretch(1);
  row->addLayout(buttons);
  connect(next, &QPushButton::clicked, this, [this] { emit Find(findEdit_->text()); });
  connect(replace, &QPushButton::clicked, this,
          [this] { emit Replace(findEdit_->text(), replaceEdit_->text()); });
  connect(all, &QPushButton::clicked, this,
          [this] { emit ReplaceAll(findEdit_->text(), replaceEdit_->text()); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Setting both fields lets the dialog open with a previous search and replacement already in
// place.
void ReplaceDialog::SetTexts(const QString& find, const QString& replacement) {
  findEdit_->setText(find);
  replaceEdit_->setText(replacement);
}

}  // namespace shell
