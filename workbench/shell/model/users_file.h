// The workbench's users: the file users.ini, whose section names, keys and
// values are scrambled so that the file does not read as plain text, and
// whose passwords are kept as salted hashes; the login check, the own
// profile update and the manager's adding and deleting of users. The login
// is a convenience of the menus, not access control: anyone who can edit
// the configuration file or start a batch run passes it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/settings_store.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

// Scrambling of one text; the output has the input's length, equal texts
// scramble alike and decript(encript(t)) == t. Characters outside the
// alphabet pass unchanged.
std::string encript(std::string_view text);
std::string decript(std::string_view text);

// The characters a user name, password or parameter may hold: codes 32 to
// 126 except "/" and "=", and backspace for editing.
bool validkey(char c);
// The key as typed, or nothing when the filter drops it.
std::optional<char> filterkey(char c);

inline constexpr std::size_t kUserParameterCount = 24;
using UserParameters = std::array<std::string, kUserParameterCount>;

// users.ini: the settings directory's file unless the store names another.
std::string UsersFilePath(const store::SettingsStore& store);

// One read of users.ini, in plain text. A missing file holds no users; a
// write creates it without access for others.
class UsersFile {
 public:
  explicit UsersFile(std::string path);

  const std::string& path() const { return path_; }
  // The user names in file order.
  std::vector<std::string> Names() const;
  bool Has(std::string_view name) const;
  // The 24 parameters; empty ones when the user or a key is missing.
  UserParameters Parameters(std::string_view name) const;
  // Whether the password is the user's. A password still stored in the
  // old scrambled form is accepted once and replaced by its hash.
  bool PasswordMatches(std::string_view name, std::string_view password);

  // Writes the user whole (hashed password, the 24 parameters), replacing
  // the user's record when it exists.
  void WriteUser(std::string_view name, std::string_view password,
                 const UserParameters& parameters);
  // Removes the user; false when there was none.
  bool EraseUser(std::string_view name);

 private:
  struct Section {
    std::string name;  // as stored (scrambled)
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const Section* Find(std::string_view name) const;
  std::string Stored(const Section& section, std::string_view key) const;
  void Save() const;

  std::string path_;
  std::vector<Section> sections_;
};

// A password hash of ours: "pbkdf2-sha256$<rounds>$<salt>$<hash>".
std::string HashPassword(std::string_view password);
bool IsPasswordHash(std::string_view stored);
bool HashMatches(std::string_view stored, std::string_view password);

// The login check of the login window's OK: the message to show, empty
// when the login is accepted.
std::string CheckLogin(UsersFile& users, std::string_view name, std::string_view password);

// The user's own profile: name, password and parameters as the profile
// window shows and returns them.
struct UserProfile {
  std::string name, password;
  UserParameters parameters;
};
class ProfileWindow {
 public:
  virtual ~ProfileWindow() = default;
  // The profile as changed by the user; nothing on Cancel.
  virtual std::optional<UserProfile> Edit(const UserProfile& profile) = 0;
};

// "User Profile": the profile of the run's login (name and password as
// typed at login). On OK the user is written and password takes the new
// password, so a second update in the same run works.
void UpdateUser(const std::string& usersPath, const std::string& loggedInName,
                std::string& password, ProfileWindow& window, Prompt& prompt);

// The manager's window: the list of users and its two buttons.
class UserManager {
 public:
  UserManager(std::string usersPath, const store::SettingsStore& store, Prompt& prompt);

  // The user names in file order.
  const std::vector<std::string>& Names() const { return names_; }
  void BitBtn3Click();  // rebuilds the list
  // "Add New User": asks for the name; a name that exists is reset only
  // after the user agrees, and the manager account never is.
  void BitBtn2Click();
  // "Delete User" of the selected name; none selected and the manager
  // account do nothing.
  void BitBtn1Click(std::optional<std::size_t> selected);

 private:
  std::string path_;
  std::string manager_, newUserPassword_;
  Prompt& prompt_;
  std::vector<std::string> names_;
};

// Before "Require Login" is switched on: when users.ini has no manager
// account, its password is asked twice and the account written. False
// when the user cancelled or the two passwords differ.
bool EnsureManagerAccount(const std::string& usersPath, const store::SettingsStore& store,
                          Prompt& prompt);

// The texts of the login and the profile update.
inline constexpr std::string_view kLoginFieldsEmpty =
    "You must fill out the User Name and Password fields ";
inline constexpr std::string_view kInvalidPasswordChar = " is not a valid char in password";

}  // namespace shell
