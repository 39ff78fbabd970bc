// The class registry: a text file mapping ProgID and CLSID to the shared
// library that serves the class. Its place is $KALMORA_CLASSES when set, else
// $XDG_CONFIG_HOME/kalmora/classes (~/.config/kalmora/classes).
//
// One class per line: ProgID, TAB, CLSID, TAB, library path. Lines may end
// with LF or CR LF; blank lines and lines without the two TABs are skipped.
// A missing file is an empty registry; an unreadable one throws RegistryError.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace automation {

// The registry file could not be read or written; the message names the file.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RegistryEntry {
  std::string progId;
  std::string clsid;
  std::string libraryPath;

  bool operator==(const RegistryEntry&) const = default;
};

std::string RegistryFilePath();
std::vector<RegistryEntry> ReadRegistry();
std::optional<RegistryEntry> FindByProgId(const std::string& progId);  // case-insensitive
std::optional<RegistryEntry> FindByClsid(const std::string& clsid);    // case-insensitive
// Adds the entries, replacing any entry with the same ProgID or the same CLSID.
// The file is rewritten atomically (temporary file + rename) under an
// exclusive lock on the companion file "<registry>.lock", so two registrations
// at once never lose one another; the directory is created when missing.
// Throws RegistryError.
void AddRegistryEntries(const std::vector<RegistryEntry>& entries);
// Removes the entries with these ProgIDs (case-insensitive); same rewrite.
void RemoveRegistryEntries(const std::vector<std::string>& progIds);

}  // namespace automation
