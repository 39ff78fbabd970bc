// The settings store: the few installation settings that a Windows program
// keeps in the registry, and values that would otherwise be built into the
// programs (a default password, a fixed file location). Here they are a small
// key=value file of our own, so an administrator changes them without a
// rebuild.
//
// The file is $KALMORA_SETTINGS when set, else $XDG_CONFIG_HOME/kalmora/settings
// (~/.config/kalmora/settings). One setting a line, "Key=value": the key is
// trimmed of blanks and tabs, the value is everything after the first "="
// as it stands (a password may begin or end with a blank). Blank lines,
// lines beginning with "#" and lines without "=" are kept but mean nothing;
// when a key occurs twice the later line counts. A missing file, or a key
// the file does not hold, gives the key's documented default.
//
// Values may be secrets: nothing here writes a value into a message, and the
// file is created readable by its owner only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A key of the store and the value it has until the file says otherwise.
struct StoreKey {
  std::string_view name;
  std::string_view defaultValue;
  std::string_view meaning;
};

// The password a new FTP transport of a data-link file starts with.
inline constexpr StoreKey kFtpDefaultPassword{"FtpDefaultPassword", "quillbend",
                                              "password of a new FTP transport"};

// The scheduler file that the scheduler service runs and the workbench's
// schedule editor writes: the service unit's state directory by default.
inline constexpr StoreKey kSchedulerFile{"SchedulerFile", "/var/lib/norq_scheduler/scheduler.txt",
                                         "the scheduler file of the scheduler service"};

// The account whose login may change the options and manage the users.
inline constexpr StoreKey kManagerAccount{"ManagerAccount", "qomby",
                                          "the workbench's manager account"};

// A CA file that TLS connections of the transports trust in place of the
// system's CA store; empty for the system's store.
inline constexpr StoreKey kTlsCaFile{"TlsCaFile", "",
                                     "CA file the mail, FTP and HTTP transports trust"};

// The password "Add New User" gives a new user.
inline constexpr StoreKey kNewUserPassword{"NewUserPassword", "mavo",
                                           "the password of a user the manager adds"};

// The workbench's users file; empty for users.ini beside the settings file.
inline constexpr StoreKey kUsersFile{"UsersFile", "", "the workbench's users file"};

// Every key the store knows, in the order the README lists them.
std::span<const StoreKey> KnownKeys();

class SettingsStore {
 public:
  // A store of defaults only, tied to no file (Save has nowhere to go).
  SettingsStore() = default;

  // $KALMORA_SETTINGS, else $XDG_CONFIG_HOME/kalmora/settings, else
  // $HOME/.config/kalmora/settings.
  static std::string DefaultPath();
  // The store in the file at path; a missing file is a store of defaults.
  // Throws base::FileError naming the file when it exists but cannot be read.
  static SettingsStore Load(const std::string& path);
  static SettingsStore Load() { return Load(DefaultPath()); }

  // The key's value, or its default when the file does not set it.
  std::string Get(const StoreKey& key) const;
  // Sets the key in memory; Save writes it. A value holding a line break
  // would become two lines: throws std::invalid_argument naming the key.
  void Set(const StoreKey& key, std::string_view value);

  // Rewrites the file atomically, every other line as it was read; a new
  // file (and its directory) is created without access for group or others,
  // an existing one keeps its mode and group. Throws base::FileError naming
  // the file.
  void Save() const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<std::string> lines_;  // as read, without their line ends
};

}  // namespace store
