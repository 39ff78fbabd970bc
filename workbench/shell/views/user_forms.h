// The profile window (TUserForm) and the user manager (TMgruser) over the
// users model (users_file.h).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <array>
#include <string>

#include "platform/settings/settings_store.h"
#include "workbench/shell/model/prompt.h"
#include "workbench/shell/model/users_file.h"

namespace shell {

class TUserForm : public QDialog, public ProfileWindow {
 public:
  explicit TUserForm(QWidget* parent = nullptr);
  void Show(const UserProfile& profile);
  UserProfile Profile() const;
  std::optional<UserProfile> Edit(const UserProfile& profile) override;

 private:
  QLineEdit* edName_;
  QLineEdit* edPass_;
  std::array<QLineEdit*, kUserParameterCount> fields_{};
};

class TMgruser : public QDialog {
 public:
  TMgruser(const std::string& usersPath, const store::SettingsStore& store, Prompt& prompt,
           QWidget* parent = nullptr);
  UserManager& manager() { return manager_; }

 private:
  void Refresh();
  UserManager manager_;
  QListWidget* list_;
};

// Installs the key filter on an edit: characters a user file refuses are
// dropped as they are typed.
void FilterKeys(QLineEdit* edit);

}  // namespace shell
