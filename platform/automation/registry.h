// The class registry: a text file mapping ProgID and CLSID to the shared
// library that serves the class. Its place is $KALMORA_CLASSES when set, else
// $XDG_CONFIG_HOME/kalmora/classes (~/.config/kalmora/classes).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace automation {

struct RegistryEntry {
  std::string progId;
  std::string clsid;
  std::string libraryPath;
};

std::string RegistryFilePath();
std::vector<RegistryEntry> ReadRegistry();
std::optional<RegistryEntry> FindByProgId(const std::string& progId);  // case-insensitive
std::optional<RegistryEntry> FindByClsid(const std::string& clsid);    // case-insensitive
// Adds or replaces the entries with these ProgIDs; rewrites the file atomically.
void AddRegistryEntries(const std::vector<RegistryEntry>& entries);
void RemoveRegistryEntries(const std::vector<std::string>& progIds);

}  // namespace automation
