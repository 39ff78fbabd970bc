// The login window of the start: a user name and a password. It only
// collects them; whether a user may log in is the user file's to say.
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <string>
#include <utility>

#include "workbench/shell/model/login.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

class TPassForm : public QDialog {
 public:
  explicit TPassForm(QWidget* parent = nullptr);
  QLineEdit* EdName() const { return edName_; }
  QLineEdit* passEdit1() const { return passEdit1_; }

 private:
  QLineEdit* edName_;
  QLineEdit* passEdit1_;
};

// The login step answered by TPassForm, owned by the main window.
class PassFormLogin : public LoginStep {
 public:
  explicit PassFormLogin(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  std::optional<Credentials> Ask() override;
  // The login form showing the user's name and password, its OK hidden.
  void Profile(const Credentials& user) override;
  // With a users file, OK checks the login against it and refusals are
  // told through prompt; "User Profile" then updates the user's profile.
  void SetUsersFile(std::string path, Prompt* prompt) {
    usersPath_ = std::move(path);
    prompt_ = prompt;
  }
  void UpdateProfile(Credentials& user) override;

 private:
  QWidget* owner_;
  std::string usersPath_;
  Prompt* prompt_ = nullptr;
};

}  // namespace shell
