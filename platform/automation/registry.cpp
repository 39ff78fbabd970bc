#include "platform/automation/registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/errors.h"
#include "platform/base/file_stamp.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace automation {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw RegistryError(what + " " + path + ": " + std::strerror(err));
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Every missing directory on the way to the registry file is created.
void MakeRegistryDirectories(const std::string& dir) {
  if (const int err = base::MakeDirectories(dir, 0755)) {
    Fail("Cannot create the class registry directory", dir, err);
  }
}

std::vector<RegistryEntry> Parse(const std::string& text) {
  std::vector<RegistryEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto tab1 = line.find('\t');
    if (tab1 == std::string::npos) continue;
    const auto tab2 = line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) continue;
    entries.push_back(
        {line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return entries;
}

std::vector<RegistryEntry> ReadFrom(const std::string& path) {
  try {
    const std::optional<std::string> text = base::ReadWholeFileIfPresent(path);
    return text ? Parse(*text) : std::vector<RegistryEntry>();
  } catch (const base::FileError& e) {
    throw RegistryError(e.what());
  }
}

void CheckField(const std::string& value, const char* what) {
  if (value.empty() || value.find_first_of("\t\r\n") != std::string::npos) {
    throw RegistryError(std::string("Invalid ") + what + " for the class registry: \"" + value +
                        "\"");
  }
}

std::string Format(const std::vector<RegistryEntry>& entries) {
  std::string text;
  for (const auto& e : entries) text += e.progId + '\t' + e.clsid + '\t' + e.libraryPath + '\n';
  return text;
}

// Read, change and rewrite under the exclusive lock of the file module, so
// that two registrations at once never lose one another. The file is only
// written when the change changed something.
template <typename Change>
void Update(Change change) {
  const std::string path = RegistryFilePath();
  MakeRegistryDirectories(ParentOf(path));
  try {
    base::UpdateFileLocked(path, [&](const std::string& text) -> std::optional<std::string> {
      const auto before = Parse(text);
      auto entries = before;
      change(entries);
      if (entries == before) return std::nullopt;
      return Format(entries);
    });
  } catch (const base::FileError& e) {
    throw RegistryError(e.what());
  }
}

}  // namespace

std::string RegistryFilePath() { return base::UserConfigFile("KALMORA_CLASSES", "classes"); }

std::vector<RegistryEntry> ReadRegistry() { return ReadFrom(RegistryFilePath()); }

namespace {

// The first entry that matches, from the registry as it is now. Objects are
// created by the thousand and the file seldom changes: its entries are kept
// with the stamp the file had when they were read, and read again only when
// the file no longer bears it (or has not settled since its last change).
template <typename Matches>
std::optional<RegistryEntry> FindEntry(Matches matches) {
  struct Kept {
    std::mutex mutex;
    std::string path;
    std::optional<base::FileStamp> stamp;
    std::vector<RegistryEntry> entries;
  };
  static Kept* kept = new Kept();  // never destroyed: objects may be created at exit
  const auto first = [&](const std::vector<RegistryEntry>& entries) -> std::optional<RegistryEntry> {
    for (const auto& e : entries) {
      if (matches(e)) return e;
    }
    return std::nullopt;
  };

  const std::string path = RegistryFilePath();
  std::optional<base::FileStamp> keptStamp;
  {
    const std::lock_guard lock(kept->mutex);
    if (kept->path == path) keptStamp = kept->stamp;
  }
  if (keptStamp && base::HasStamp(path, *keptStamp)) {
    const std::lock_guard lock(kept->mutex);
    if (kept->stamp == keptStamp && kept->path == path) return first(kept->entries);
  }
  const std::optional<base::FileStamp> stamp = base::SettledStamp(path);
  std::vector<RegistryEntry> entries = ReadFrom(path);
  std::optional<RegistryEntry> found = first(entries);
  const std::lock_guard lock(kept->mutex);
  kept->path = path;
  kept->stamp = stamp;
  kept->entries = std::move(entries);
  return found;
}

}  // namespace

std::optional<RegistryEntry> FindByProgId(const std::string& progId) {
  return FindEntry([&](const RegistryEntry& e) { return base::EqualsNoCase(e.progId, progId); });
}

std::optional<RegistryEntry> FindByClsid(const std::string& clsid) {
  return FindEntry([&](const RegistryEntry& e) { return base::EqualsNoCase(e.clsid, clsid); });
}

void AddRegistryEntries(const std::vector<RegistryEntry>& entries) {
  for (const auto& e : entries) {
    CheckField(e.progId, "ProgID");
    CheckField(e.clsid, "CLSID");
    CheckField(e.libraryPath, "library path");
  }
  Update([&](std::vector<RegistryEntry>& current) {
    for (const auto& added : entries) {
      std::erase_if(current, [&](const RegistryEntry& old) {
        return base::EqualsNoCase(old.progId, added.progId) ||
               base::EqualsNoCase(old.clsid, added.clsid);
      });
      current.push_back(added);
    }
  });
}

void RemoveRegistryEntries(const std::vector<std::string>& progIds) {
  Update([&](std::vector<RegistryEntry>& current) {
    std::erase_if(current, [&](const RegistryEntry& old) {
      for (const auto& id : progIds) {
        if (base::EqualsNoCase(old.progId, id)) return true;
      }
      return false;
    });
  });
}

}  // namespace automation
