/*
 * Builds the login dialog and answers the LoginStep through it. Ask shows a fresh TPassForm and
 * converts the typed name and password to the local 8-bit encoding. When a users file is set, Ask
 * checks the credentials with CheckLogin. Profile reuses the same form in read-only mode, and
 * UpdateProfile hands off to UpdateUser with a TUserForm.
 */
#include "workbench/shell/views/pass_form.h"

#include <exception>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

#include "workbench/shell/model/users_file.h"
#include "workbench/shell/views/user_forms.h"

namespace shell {

TPassForm::TPassForm(QWidget* parent) : QDialog(parent) {
  setObjectName("PassForm");
  setWindowTitle("User Authentication Form");
  auto* layout = new QFormLayout(this);
  edName_ = new QLineEdit(this);
  edName_->setObjectName("EdName");
  // Only the name edit goes through FilterKeys; the password is taken as typed.
  FilterKeys(edName_);
  passEdit1_ = new QLineEdit(this);
  passEdit1_->setObjectName("passEdit1");
  passEdit1_->setEchoMode(QLineEdit::Password);
  layout->addRow("User Name", edName_);
  layout->addRow("Password", passEdit1_);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BtnOk");
  // As the default button, OK also answers the Enter key.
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
  // Cancelling or closing the window returns no credentials and shows no message.
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  Credentials typed{form.EdName()->text().toLocal8Bit().toStdString(),
                    form.passEdit1()->text().toLocal8Bit().toStdString()};
  // Without a users file, any typed name and password are accepted.
  if (usersPath_.empty()) return typed;
  std::string refusal;
  // An exception from opening the file or from checking the login becomes the refusal text, so the
  // login is refused instead of the exception propagating.
  try {
    UsersFile users(usersPath_);
    refusal = CheckLogin(users, typed.name, typed.password);
  } catch (const std::exception& e) {
    refusal = e.what();
  }
  if (refusal.empty()) return typed;
  // Without a prompt, a refusal is returned silently as no credentials.
  if (prompt_ != nullptr) prompt_->Fail(refusal);
  return std::nullopt;
}

void PassFormLogin::UpdateProfile(Credentials& user) {
  // Without a users file or a prompt there is nothing to update, so the user only sees the
  // profile.
  if (usersPath_.empty() || prompt_ == nullptr) {
    Profile(user);
    return;
  }
  TUserForm window(owner_);
  UpdateUser(usersPath_, user.name, user.password, window, *prompt_);
}

void PassFormLogin::Profile(const Credentials& user) {
  TPassForm form(owner_);
  form.setWindowTitle("User Profile");
  form.EdName()->setText(QString::fromLocal8Bit(user.name.c_str()));
  form.EdName()->setReadOnly(true);
  form.passEdit1()->setText(QString::fromLocal8Bit(user.password.c_str()));
  // With OK hidden, the window can only be closed; nothing typed into it is read back.
  if (auto* ok = form.findChild<QPushButton*>("BtnOk")) ok->hide();
  form.exec();
}

}  // namespace shell
