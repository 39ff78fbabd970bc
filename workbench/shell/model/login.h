// The login step of the start: the workbench asks for a name and password
// through this interface when the home configuration requires a login. The
// rights it gives are a convenience of the menus, not access control.
#pragma once

#include <optional>
#include <string>

namespace shell {

struct Credentials {
  std::string name;
  std::string password;
};

class LoginStep {
 public:
  virtual ~LoginStep() = default;
  // The accepted name and password; nothing when the login was not accepted.
  virtual std::optional<Credentials> Ask() = 0;
  // The logged-in user's profile, shown for these credentials; nothing to
  // show without a window.
  virtual void Profile(const Credentials& user) { (void)user; }
  // "User Profile": the user's own profile updated; a changed password
  // becomes the run's password.
  virtual void UpdateProfile(Credentials& user) { Profile(user); }
};

}  // namespace shell
