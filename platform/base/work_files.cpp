/*
 * Names work files as the target's directory part, the reserved prefix, the process id, "_" and a
 * per-process counter. WorkFileOwner reads the id back, so RemoveLeftWorkFiles deletes only files
 * whose writer no longer exists.
 */
#include "platform/base/work_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>

namespace base {

namespace {

// Signal 0 only tests for the process. Only ESRCH counts as gone, so a process owned by another
// user (EPERM) keeps its files.
bool ProcessGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

}  // namespace

std::string WorkFileFor(const std::string& path) {
  static std::atomic<unsigned long> serial{0};
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  name.append(kWorkFilePrefix);
  name += std::to_string(::getpid()) + "_" + std::to_string(serial++);
  return name;
}

bool IsWorkFileName(std::string_view name) { return name.starts_with(kWorkFilePrefix); }

long WorkFileOwner(std::string_view name) {
  if (!IsWorkFileName(name)) return 0;
  name.remove_prefix(kWorkFilePrefix.size());
  long pid = 0;
  std::size_t i = 0;
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && i < 10; ++i) {
    pid = pid * 10 + (name[i] - '0');
  }
  // ".~kalmora1234_7" gives 1234; a name with no digits, or without "_" after at most ten digits,
  // gives 0.
  return i > 0 && i < name.size() && name[i] == '_' ? pid : 0;
}

std::vector<std::string> RemoveLeftWorkFiles(const std::vector<std::string>& directories) {
  std::vector<std::string> removed;
  std::set<std::string> seen;
  for (const std::string& given : directories) {
    const std::string directory = given.empty() ? std::string(".") : given;
    // A directory named twice is scanned once; "" counts as ".".
    if (!seen.insert(directory).second) continue;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      const long owner = WorkFileOwner(name);
      if (owner <= 0 || !ProcessGone(owner)) continue;
      const std::string path = directory.back() == '/' ? directory + std::string(name)
                                                       : directory + "/" + std::string(name);
      // Files that cannot be unlinked are skipped and left out of the result.
      if (::unlink(path.c_str()) == 0) removed.push_back(path);
    }
    ::closedir(dir);
  }
  return removed;
}

}  // namespace base
