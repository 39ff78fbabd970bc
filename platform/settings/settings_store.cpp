/*
 * Keeps a settings file as its list of raw lines, so that Save writes comments, blank lines and
 * unknown keys back untouched. Get and Set both find a key by scanning from the end for the last
 * line that sets it, so of two duplicate lines the later one is the one read and the one replaced.
 * Load splits the file, Set edits memory only, and Save creates missing directories before it
 * replaces the file atomically.
 */
#include "platform/settings/settings_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace store {

namespace {

constexpr std::array<StoreKey, 6> kKnownKeys = {kFtpDefaultPassword, kSchedulerFile,
                                                kManagerAccount, kTlsCaFile,
                                                kNewUserPassword, kUsersFile};

constexpr unsigned kStoreFileMode = 0600;
constexpr unsigned kStoreDirectoryMode = 0700;

// The key of a setting line, or nothing for a line that sets no key.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view trimmed = base::TrimSpacesAndTabs(line);
  // A comment is recognised on the trimmed line, so "  #K=v" sets nothing. The key ends at the
  // first "=", so "a=b=c" has the key "a".
  if (trimmed.empty() || trimmed.front() == '#') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return base::TrimSpacesAndTabs(line.substr(0, equals));
}

// The index of the line that sets the key last, or nothing.
std::optional<std::size_t> LastLineOf(const std::vector<std::string>& lines,
                                      std::string_view name) {
  // Counting down with i-- > 0 handles an empty list and stops after index 0.
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (KeyOf(lines[i]) == name) return i;
  }
  return std::nullopt;
}

// The store's directory, private to its owner, with every directory above
// it that is missing.
void MakeDirectories(const std::string& dir, const std::string& file) {
  if (const int err = base::MakeDirectories(dir, kStoreDirectoryMode)) {
    throw base::FileError("Cannot write file " + file + ": " + std::generic_category().message(err),
                          file);
  }
}

}  // namespace

std::span<const StoreKey> KnownKeys() { return kKnownKeys; }

std::string SettingsStore::DefaultPath() {
  return base::UserConfigFile("KALMORA_SETTINGS", "settings");
}

SettingsStore SettingsStore::Load(const std::string& path) {
  SettingsStore loaded;
  loaded.path_ = path;
  const std::optional<std::string> text = base::ReadWholeFileIfPresent(path);
  if (!text) return loaded;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Only a CR directly before LF is removed; a last line without LF keeps a trailing CR. A text
    // ending in "\n" adds no empty last line, because the loop ends once rest is empty.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    loaded.lines_.emplace_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return loaded;
}

std::string SettingsStore::Get(const StoreKey& key) const {
  if (const std::optional<std::size_t> line = LastLineOf(lines_, key.name)) {
    // The value is everything after the first "=", untrimmed: the line " K = v " gives " v ".
    return lines_[*line].substr(lines_[*line].find('=') + 1);
  }
  return std::string(key.defaultValue);
}

void SettingsStore::Set(const StoreKey& key, std::string_view value) {
  // Save writes each entry followed by "\n", so a break inside a value would split it into two
  // lines.
  if (value.find_first_of("\r\n") != std::string_view::npos) {
    throw std::invalid_argument("The setting " + std::string(key.name) +
                                " cannot hold a line break");
  }
  std::string line = std::string(key.name) + "=" + std::string(value);
  // Only the last line that sets the key is replaced; earlier duplicates stay in the file and stay
  // shadowed.
  if (const std::optional<std::size_t> existing = LastLineOf(lines_, key.name)) {
    lines_[*existing] = std::move(line);
  } else {
    lines_.push_back(std::move(line));
  }
}

void SettingsStore::Save() const {
  if (path_.empty()) throw std::logic_error("This settings store belongs to no file");
  std::string text;
  for (const std::string& line : lines_) text += line + "\n";
  const std::size_t slash = path_.find_last_of('/');
  // slash > 0 skips creating directories for a bare file name or a file directly under "/".
  if (slash != std::string::npos && slash > 0) MakeDirectories(path_.substr(0, slash), path_);
  base::WriteFileAtomic(path_, text, kStoreFileMode, base::Rewrite::KeepModeAndGroup);
}

}  // namespace store
