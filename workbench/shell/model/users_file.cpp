/*
 * Keeps the workbench's users in users.ini, where every section name, key and value is scrambled
 * by a position-dependent shift between two 89-character alphabets, and new passwords are written
 * as salted PBKDF2-SHA256 hashes in a "scheme$rounds$salt$hash" text. UsersFile reads the whole
 * file once into still-scrambled sections, answers lookups by scrambling the query and comparing,
 * and rewrites the whole file after every change. CheckLogin, UpdateUser, UserManager and
 * EnsureManagerAccount each open a fresh UsersFile from the path, check the typed password's
 * characters, and report results as message strings or through Prompt. A matching password still
 * stored in plain form is replaced by its hash at once, so even a check can write the file.
 */
#include "workbench/shell/model/users_file.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"

namespace shell {
namespace {

// The scrambling's key constant and alphabets: every reader and writer of
// users.ini uses these three, so they live here alone.
constexpr std::uint32_t kScrambleKey = 0x5A3C91E7;
// Characters not in this alphabet, space for instance, are left as they are by Translate.
constexpr std::string_view kPlainAlphabet =
    "!\"#$%&'()*+,-.0123456789:<>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\^_`abcdefghijklmnopqrstuvwxyz{|}~";
// No "=", "[" or "]", so a scrambled text never breaks an INI line.
constexpr std::string_view kCipherAlphabet =
    "\xC0"
    "K2fZ!CU\xC1"
    "rB5agwm\xC2"
    "'QFDsM{\xC3"
    "PL^qk6}\xC4"
    "`?He@Ey\xC5"
    ":*Y)8lT\xC6"
    "GNIn\\Rc"
    "\xC7"
    "J9<7.-O\xC8"
    "#1,>Xi_\xC9"
    "ut(%zxAj|3&4V0b\"";
// The static_assert keeps both alphabets exactly this long, because Translate wraps every shift
// modulo this size.
constexpr int kAlphabetSize = 89;
static_assert(kPlainAlphabet.size() == kAlphabetSize && kCipherAlphabet.size() == kAlphabetSize);

constexpr char kBackspace = 8;
constexpr unsigned kUsersFileMode = 0660;
constexpr std::string_view kPassKey = "pass";
constexpr std::string_view kHashScheme = "pbkdf2-sha256";
// Only new hashes use this count; HashMatches reads the count from the stored text, so changing it
// leaves existing hashes valid.
constexpr int kHashRounds = 100000;
constexpr std::size_t kSaltBytes = 16, kHashBytes = 32;

// Renders the key constant as eight uppercase hex digits, most significant nibble first, which
// ShiftAt then uses as text.
std::string KeyText() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string key(8, '0');
  for (int i = 0; i < 8; ++i) key[7 - i] = kHex[(kScrambleKey >> (4 * i)) & 0xF];
  return key;
}

// The shift of the character at position (counting from 1): the key is
// used cyclically from its second character.
int ShiftAt(const std::string& key, std::size_t position) {
  // Position 1 uses key[1] and position 8 wraps to key[0]; the character code modulo 89 gives a
  // shift from 0 to 88.
  return static_cast<unsigned char>(key[position % 8]) % kAlphabetSize;
}

// Each character is looked up in from, moved by the shift of its position, and replaced by the
// character at that index in to; the output keeps the input's length. Example: index 88 with shift
// 5 and direction 1 gives 93 % 89 = 4; reversing, 4 - 5 = -1, and adding 89 before the last modulo
// gives 88 again.
std::string Translate(std::string_view text, std::string_view from, std::string_view to,
                      int direction) {
  const std::string key = KeyText();
  std::string out(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t p = from.find(text[i]);
    if (p == std::string_view::npos) continue;
    const int shifted = (static_cast<int>(p) + direction * ShiftAt(key, i + 1)) % kAlphabetSize;
    out[i] = to[static_cast<std::size_t>((shifted + kAlphabetSize) % kAlphabetSize)];
  }
  return out;
}

// Index 0 becomes "field1" and index 23 becomes "field24".
std::string FieldKey(std::size_t index) { return "field" + std::to_string(index + 1); }

// Lowercase, two characters per byte, high nibble first: 0x3F becomes "3f".
std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

// The salt enters PBKDF2 as its hex text, not as raw bytes; the 32-byte result comes back as 64
// hex characters. A failed call throws.
std::string Derive(std::string_view password, const std::string& salt, int rounds) {
  unsigned char hash[kHashBytes];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), rounds, EVP_sha256(), kHashBytes,
                        hash) != 1) {
    throw std::runtime_error("Cannot hash the password");
  }
  return Hex(hash, kHashBytes);
}

// Every separator starts a new part, so "a$$b" gives "a", "", "b" and an empty text gives one
// empty part. The final substr runs to the end because end is npos.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string encript(std::string_view text) {
  return Translate(text, kPlainAlphabet, kCipherAlphabet, 1);
}
std::string decript(std::string_view text) {
  return Translate(text, kCipherAlphabet, kPlainAlphabet, -1);
}

// Backspace (code 8) passes so that editing keys reach the field; InvalidCharacter refuses it
// inside a finished password.
bool validkey(char c) {
  const int code = static_cast<unsigned char>(c);
  if (c == kBackspace) return true;
  return code >= 32 && code <= 126 && c != '/' && c != '=';
}

std::optional<char> filterkey(char c) {
  if (validkey(c)) return c;
  return std::nullopt;
}

// Without a configured path, users.ini sits beside the settings file: "dir/settings.ini" gives
// "dir/users.ini".
std::string UsersFilePath(const store::SettingsStore& store) {
  const std::string configured = store.Get(store::kUsersFile);
  if (!configured.empty()) return configured;
  const std::string settings =
      store.path().empty() ? store::SettingsStore::DefaultPath() : store.path();
  return (std::filesystem::path(settings).parent_path() / "users.ini").string();
}

// Result: "pbkdf2-sha256$100000$" followed by 32 hex characters of random salt, a "$", and 64 hex
// characters of hash. Throws when no random bytes can be had.
std::string HashPassword(std::string_view password) {
  unsigned char salt[kSaltBytes];
  if (RAND_bytes(salt, kSaltBytes) != 1) throw std::runtime_error("Cannot make a password salt");
  const std::string saltText = Hex(salt, kSaltBytes);
  return std::string(kHashScheme) + "$" + std::to_string(kHashRounds) + "$" + saltText + "$" +
         Derive(password, saltText, kHashRounds);
}

// A text is taken as a hash when it has exactly four "$"-separated parts and the first names the
// scheme; anything else counts as an older stored password.
bool IsPasswordHash(std::string_view stored) {
  const std::vector<std::string_view> parts = SplitAt(stored, '$');
  return parts.size() == 4 && parts[0] == kHashScheme;
}

bool HashMatches(std::string_view stored, std::string_view password) {
  if (!IsPasswordHash(stored)) return false;
  const std::vector<std::string_view> parts = SplitAt(stored, '$');
  int rounds = 0;
  for (const char c : parts[1]) {
    // Stopping once the count passes ten million keeps rounds * 10 + 9 inside int; any non-digit,
    // including an empty count, ends in false.
    if (c < '0' || c > '9' || rounds > 10'000'000) return false;
    rounds = rounds * 10 + (c - '0');
  }
  if (rounds <= 0) return false;
  return Derive(password, std::string(parts[2]), rounds) == parts[3];
}

// A missing file leaves no sections. Lines may end in CRLF or LF. A section header runs from "["
// to the last "]" on the line; entry lines before the first header, or without "=", are dropped.
// The key ends at the first "=", which scrambled text never contains.
UsersFile::UsersFile(std::string path) : path_(std::move(path)) {
  const std::optional<std::string> text = base::ReadWholeFileIfPresent(path_);
  if (!text) return;
  for (std::string_view line : SplitAt(*text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos && close > 0) {
      sections_.push_back({std::string(line.substr(1, close - 1)), {}});
      continue;
    }
    const std::size_t equals = line.find('=');
    if (sections_.empty() || equals == std::string_view::npos) continue;
    sections_.back().entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
}

// When several sections share a name, the first one wins.
const UsersFile::Section* UsersFile::Find(std::string_view name) const {
  const std::string stored = encript(name);
  for (const Section& section : sections_) {
    if (section.name == stored) return &section;
  }
  return nullptr;
}

std::string UsersFile::Stored(const Section& section, std::string_view key) const {
  const std::string storedKey = encript(key);
  for (const auto& [entryKey, value] : section.entries) {
    // Values are decrypted here; a missing key gives an empty string.
    if (entryKey == storedKey) return decript(value);
  }
  return {};
}

std::vector<std::string> UsersFile::Names() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) names.push_back(decript(section.name));
  return names;
}

bool UsersFile::Has(std::string_view name) const { return Find(name) != nullptr; }

UserParameters UsersFile::Parameters(std::string_view name) const {
  UserParameters parameters;
  if (const Section* section = Find(name)) {
    for (std::size_t i = 0; i < kUserParameterCount; ++i) {
      parameters[i] = Stored(*section, FieldKey(i));
    }
  }
  return parameters;
}

// An unhashed stored value is compared with the typed password as plain text; on a match WriteUser
// stores its hash along with the current parameters, which saves the file.
bool UsersFile::PasswordMatches(std::string_view name, std::string_view password) {
  const Section* section = Find(name);
  if (!section) return false;
  const std::string stored = Stored(*section, kPassKey);
  if (IsPasswordHash(stored)) return HashMatches(stored, password);
  if (stored != password) return false;
  WriteUser(name, password, Parameters(name));
  return true;
}

void UsersFile::WriteUser(std::string_view name, std::string_view password,
                          const UserParameters& parameters) {
  // The new section holds only "pass" and field1 to field24, in that order, so any other keys the
  // user had are lost.
  Section record{encript(name), {}};
  record.entries.emplace_back(encript(kPassKey), encript(HashPassword(password)));
  for (std::size_t i = 0; i < kUserParameterCount; ++i) {
    record.entries.emplace_back(encript(FieldKey(i)), encript(parameters[i]));
  }
  auto existing = std::find_if(sections_.begin(), sections_.end(),
                               [&](const Section& s) { return s.name == record.name; });
  if (existing != sections_.end()) {
    *existing = std::move(record);
  } else {
    sections_.push_back(std::move(record));
  }
  Save();
}

bool UsersFile::EraseUser(std::string_view name) {
  const std::string stored = encript(name);
  // Removes every section with the name, duplicates included; the file is saved only if at least
  // one was removed.
  const auto erased = std::erase_if(sections_, [&](const Section& s) { return s.name == stored; });
  if (erased == 0) return false;
  Save();
  return true;
}

void UsersFile::Save() const {
  std::string text;
  for (const Section& section : sections_) {
    text += "[" + section.name + "]\r\n";
    for (const auto& [key, value] : section.entries) text += key + "=" + value + "\r\n";
  }
  // Mode 0660 gives owner and group read and write and others nothing; the lines are written with
  // CRLF endings.
  base::WriteFileAtomic(path_, text, kUsersFileMode, base::Rewrite::KeepModeAndGroup);
}

namespace {

// The first character of the password the filter refuses.
std::optional<char> InvalidCharacter(std::string_view password) {
  for (const char c : password) {
    if (c == kBackspace || !validkey(c)) return c;
  }
  return std::nullopt;
}

}  // namespace

std::string CheckLogin(UsersFile& users, std::string_view name, std::string_view password) {
  // Checks run in this order, so an unknown name is reported before a wrong password. A refused
  // character gives, for example, "= is not a valid char in password" for "a=b".
  if (name.empty() || password.empty()) return std::string(kLoginFieldsEmpty);
  if (const std::optional<char> bad = InvalidCharacter(password)) {
    return std::string(1, *bad) + std::string(kInvalidPasswordChar);
  }
  if (!users.Has(name)) return "Wrong Username";
  if (!users.PasswordMatches(name, password)) return "Wrong Password";
  return {};
}

// The window's returned name is ignored; the user is always written under loggedInName. password
// is updated only after a successful write, so a later update in the same run checks against the
// new one.
void UpdateUser(const std::string& usersPath, const std::string& loggedInName,
                std::string& password, ProfileWindow& window, Prompt& prompt) {
  const std::string& name = loggedInName;
  if (name.empty() || password.empty()) {
    prompt.Fail("User Name and Password cannot be null ");
    return;
  }
  if (const std::optional<char> bad = InvalidCharacter(password)) {
    prompt.Fail(std::string(1, *bad) + std::string(kInvalidPasswordChar));
    return;
  }
  try {
    UsersFile users(usersPath);
    if (!users.Has(name)) {
      prompt.Fail("User not found");
      return;
    }
    if (!users.PasswordMatches(name, password)) {
      prompt.Fail("Wrong password");
      return;
    }
    const std::optional<UserProfile> changed =
        window.Edit({name, password, users.Parameters(name)});
    if (!changed) return;
    if (changed->password.empty()) {
      prompt.Fail("User Name and Password cannot be null ");
      return;
    }
    if (const std::optional<char> bad = InvalidCharacter(changed->password)) {
      prompt.Fail(std::string(1, *bad) + std::string(kInvalidPasswordChar));
      return;
    }
    users.WriteUser(name, changed->password, changed->parameters);
    password = changed->password;
    prompt.Inform("User Profile Updated");
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
  }
}

// The manager account name and the password given to new users are read from the store once here;
// the list is then filled straight away.
UserManager::UserManager(std::string usersPath, const store::SettingsStore& store, Prompt& prompt)
    : path_(std::move(usersPath)),
      manager_(store.Get(store::kManagerAccount)),
      newUserPassword_(store.Get(store::kNewUserPassword)),
      prompt_(prompt) {
  BitBtn3Click();
}

void UserManager::BitBtn3Click() {
  try {
    names_ = UsersFile(path_).Names();
  } catch (const std::exception& e) {
    // A file that cannot be read leaves the list empty instead of showing stale names.
    names_.clear();
    prompt_.Fail(e.what());
  }
}

void UserManager::BitBtn2Click() {
  const std::optional<std::string> name = prompt_.Input("Create New User", "Enter User Name", "");
  if (!name || name->empty()) return;
  try {
    UsersFile users(path_);
    if (users.Has(*name)) {
      if (*name == manager_) {
        prompt_.Warn("User " + *name + " is the manager account and is not reset");
        return;
      }
      if (!prompt_.Confirm("User " + *name +
                           " already exists - Reset its password and parameters?")) {
        return;
      }
    }
    // A new or reset user gets the store's new-user password and 24 empty parameters. The early
    // returns above skip the list rebuild, since nothing changed.
    users.WriteUser(*name, newUserPassword_, {});
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  BitBtn3Click();
}

void UserManager::BitBtn1Click(std::optional<std::size_t> selected) {
  // selected indexes the list as last rebuilt, so the name deleted is the one the user saw.
  if (!selected || *selected >= names_.size()) return;
  const std::string name = names_[*selected];
  if (name == manager_) return;
  if (!prompt_.Confirm("Confirm Delete User " + name)) return;
  try {
    UsersFile users(path_);
    users.EraseUser(name);
    prompt_.Inform("User Deleted");
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
  }
  BitBtn3Click();
}

bool EnsureManagerAccount(const std::string& usersPath, const store::SettingsStore& store,
                          Prompt& prompt) {
  const std::string manager = store.Get(store::kManagerAccount);
  try {
    UsersFile users(usersPath);
    if (users.Has(manager)) return true;
    const std::optional<std::string> first =
        prompt.SecretInput("Manager Account", "Password of the manager account " + manager);
    // An empty or cancelled first entry, a cancelled second entry, a mismatch or a refused
    // character each return false without writing; file or hashing errors are shown and also give
    // false.
    if (!first || first->empty()) return false;
    const std::optional<std::string> second =
        prompt.SecretInput("Manager Account", "Password of the manager account again");
    if (!second) return false;
    if (*first != *second) {
      prompt.Warn("The two passwords differ");
      return false;
    }
    if (const std::optional<char> bad = InvalidCharacter(*first)) {
      prompt.Warn(std::string(1, *bad) + std::string(kInvalidPasswordChar));
      return false;
    }
    users.WriteUser(manager, *first, {});
    return true;
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
}

}  // namespace shell
