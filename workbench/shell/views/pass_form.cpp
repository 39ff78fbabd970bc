#include "workbench/shell/views/pass_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace shell {

TPassForm::TPassForm(QWidget* parent) : QDialog(parent) {
  setObjectName("PassForm");
  setWindowTitle("User Authentication Form");
  auto* layout = new QFormLayout(this);
  edName_ = new QLineEdit(this);
  edName_->setObjectName("EdName");
  passEdit1_ = new QLineEdit(this);
  passEdit1_->setObjectName("passEdit1");
  passEdit1_->setEchoMode(QLineEdit::Password);
  layout->addRow("User Name", edName_);
  layout->addRow("Password", passEdit1_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BtnOk");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("BtnCancel");
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addRow(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<Credentials> PassFormLogin::Ask() {
  TPassForm form(owner_);
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  return Credentials{form.EdName()->text().toLocal8Bit().toStdString(),
                     form.passEdit1()->text().toLocal8Bit().toStdString()};
}

void PassFormLogin::Profile(const Credentials& user) {
  TPassForm form(owner_);
  form.setWindowTitle("User Profile");
  form.EdName()->setText(QString::fromLocal8Bit(user.name.c_str()));
  form.EdName()->setReadOnly(true);
  form.passEdit1()->setText(QString::fromLocal8Bit(user.password.c_str()));
  if (auto* ok = form.findChild<QPushButton*>("BtnOk")) ok->hide();
  form.exec();
}

}  // namespace shell
