#include "platform/automation/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace automation {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw RegistryError(what + " " + path + ": " + std::strerror(err));
}

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = EnvValue("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home;
}

std::string ParentOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// mkdir -p: every missing directory on the way is created.
void MakeDirectories(const std::string& dir) {
  if (dir.empty() || dir == "/" || dir == ".") return;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) Fail("Cannot create the class registry directory", dir, ENOTDIR);
    return;
  }
  MakeDirectories(ParentOf(dir));
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
    Fail("Cannot create the class registry directory", dir, errno);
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
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    Fail("Cannot read the class registry", path, errno);
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      Fail("Cannot read the class registry", path, err);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return Parse(text);
}

void CheckField(const std::string& value, const char* what) {
  if (value.empty() || value.find_first_of("\t\r\n") != std::string::npos) {
    throw RegistryError(std::string("Invalid ") + what + " for the class registry: \"" + value +
                        "\"");
  }
}

void WriteAll(int fd, const std::string& text, const std::string& path) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write the class registry", path, errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

// A crash or a full disk while writing leaves the old file whole: the new
// content goes to a temporary file beside it that replaces it by rename.
void WriteAtomically(const std::string& path, const std::vector<RegistryEntry>& entries) {
  std::string text;
  for (const auto& e : entries) text += e.progId + '\t' + e.clsid + '\t' + e.libraryPath + '\n';

  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) Fail("Cannot write the class registry", path, errno);
  try {
    WriteAll(fd, text, path);
    if (fchmod(fd, 0644) != 0 || fsync(fd) != 0)
      Fail("Cannot write the class registry", path, errno);
  } catch (...) {
    close(fd);
    unlink(temp.c_str());
    throw;
  }
  if (close(fd) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    Fail("Cannot write the class registry", path, err);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    Fail("Cannot replace the class registry", path, err);
  }
}

// Read, change and rewrite under an exclusive lock on a companion file (the
// registry file itself is replaced by every write, so it cannot carry the lock).
template <typename Change>
void Update(Change change) {
  const std::string path = RegistryFilePath();
  MakeDirectories(ParentOf(path));
  const std::string lockPath = path + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) Fail("Cannot lock the class registry", lockPath, errno);
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      close(lock);
      Fail("Cannot lock the class registry", lockPath, err);
    }
  }
  try {
    const auto before = ReadFrom(path);
    auto entries = before;
    change(entries);
    if (entries != before) WriteAtomically(path, entries);
  } catch (...) {
    close(lock);
    throw;
  }
  close(lock);
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string RegistryFilePath() {
  if (std::string own = EnvValue("KALMORA_CLASSES"); !own.empty()) return own;
  std::string config = EnvValue("XDG_CONFIG_HOME");
  if (config.empty()) config = HomeDirectory() + "/.config";
  return config + "/kalmora/classes";
}

std::vector<RegistryEntry> ReadRegistry() { return ReadFrom(RegistryFilePath()); }

std::optional<RegistryEntry> FindByProgId(const std::string& progId) {
  for (auto& e : ReadRegistry()) {
    if (EqualsNoCase(e.progId, progId)) return e;
  }
  return std::nullopt;
}

std::optional<RegistryEntry> FindByClsid(const std::string& clsid) {
  for (auto& e : ReadRegistry()) {
    if (EqualsNoCase(e.clsid, clsid)) return e;
  }
  return std::nullopt;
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
        return EqualsNoCase(old.progId, added.progId) || EqualsNoCase(old.clsid, added.clsid);
      });
      current.push_back(added);
    }
  });
}

void RemoveRegistryEntries(const std::vector<std::string>& progIds) {
  Update([&](std::vector<RegistryEntry>& current) {
    std::erase_if(current, [&](const RegistryEntry& old) {
      for (const auto& id : progIds) {
        if (EqualsNoCase(old.progId, id)) return true;
      }
      return false;
    });
  });
}

}  // namespace automation
