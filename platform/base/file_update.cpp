#include "platform/base/file_update.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/base/descriptor.h"
#include "platform/base/errors.h"
#include "platform/base/file_lock.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "platform/base/work_files.h"

namespace base {

namespace {

// As many links as the kernel follows in one path before it gives ELOOP.
constexpr int kMaxLinks = 40;

std::string Reason(int err) { return std::generic_category().message(err); }

[[noreturn]] void ThrowWrite(const std::string& path, const std::string& reason) {
  throw FileError("Cannot write file " + path + ": " + reason, path);
}

[[noreturn]] void ThrowWrite(const std::string& path, int err) { ThrowWrite(path, Reason(err)); }

// The content of path; nothing when it does not exist and missingIsNothing.
std::optional<std::string> ReadFile(const std::string& path, bool missingIsNothing) {
  const int opened = OpenRetrying(path, O_RDONLY);
  if (opened < 0) {
    const int err = errno;
    if (err == ENOENT && missingIsNothing) return std::nullopt;
    throw FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  const Descriptor fd(opened);
  struct stat st {};
  const bool known = ::fstat(fd.get(), &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    throw FileError("Cannot open file " + path + ": " + Reason(EISDIR), path);
  }

  // The size is only a hint: the file may grow or shrink while it is read,
  // and pipes or devices report none.
  std::string bytes;
  std::size_t capacity =
      known && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 0;
  if (capacity < 4096) capacity = 4096;
  bytes.resize(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      throw FileError("Cannot read file " + path + ": " + Reason(err), path);
    }
  }
  bytes.resize(filled);
  return bytes;
}

// The directory part of a POSIX path, with its "/"; empty for a bare name.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a rewrite of path replaces: path itself, or the file at the end
// of its chain of symbolic links. The links stay links; a rename over one
// would turn it into a plain file and cut it from the file it names. The
// file need not exist yet. Throws when it exists and is not a regular file:
// renaming over a device node or a fifo would replace the node itself.
std::string RewriteTarget(const std::string& path) {
  std::string target = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
      if (errno == ENOENT) return target;
      ThrowWrite(path, errno);
    }
    if (S_ISREG(st.st_mode)) return target;
    if (!S_ISLNK(st.st_mode)) {
      ThrowWrite(path, target == path ? "Not a regular file" : target + " is not a regular file");
    }
    if (links == kMaxLinks) ThrowWrite(path, ELOOP);
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
    if (n < 0) ThrowWrite(path, errno);
    if (static_cast<std::size_t>(n) == sizeof buffer) ThrowWrite(path, ENAMETOOLONG);
    const std::string link(buffer, static_cast<std::size_t>(n));
    target = !link.empty() && link.front() == '/' ? link : DirectoryOf(target) + link;
  }
}

// The entry a rewrite replacing links itself replaces: path, when it is
// missing, a regular file or a symbolic link.
std::string OwnEntry(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return path;
    ThrowWrite(path, errno);
  }
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) ThrowWrite(path, "Not a regular file");
  return path;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A work-file name beside the target that no other writer (thread or
// process) picks and no file mask matches.
int CreateTemp(const std::string& path, unsigned mode, std::string& tempPath) {
  for (;;) {
    tempPath = WorkFileFor(path);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

// Gives the temporary file the permission bits, group and, where allowed,
// owner of the file it is about to replace; 0 or the errno of the failure.
// Done before any byte is written, so the content is never readable by more
// than the old file allowed.
int TakeModeAndGroup(int fd, const struct stat& old) {
  mode_t bits = old.st_mode & 0777;
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // The writer may not give the file to the old group: its own group must
    // not inherit the old group's rights.
    bits &= ~static_cast<mode_t>(0070);
  }
  return ::fchmod(fd, bits) == 0 ? 0 : errno;
}

void SyncDirectory(const std::string& path) {
  std::string dir = DirectoryOf(path);
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename has happened; only its durability is at stake
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) { return *ReadFile(path, false); }

std::optional<std::string> ReadWholeFileIfPresent(const std::string& path) {
  return ReadFile(path, true);
}

void FlushFileSystemOf(const std::string& path) {
  const int fd = OpenRetrying(path.empty() ? std::string(".") : path, O_RDONLY);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode,
                     Rewrite rewrite, Links links, Flush flush) {
  const std::string target = links == Links::WriteThrough ? RewriteTarget(path) : OwnEntry(path);
  struct stat old {};
  const bool keep = rewrite == Rewrite::KeepModeAndGroup && ::stat(target.c_str(), &old) == 0;
  std::string tempPath;
  Descriptor fd(CreateTemp(target, mode, tempPath));
  if (fd.get() < 0) ThrowWrite(path, errno);
  // An empty temporary file is all there is so far.
  if (StepHandlerInstalled()) StepPoint("temporary " + FileNamePart(target));
  int err = keep ? TakeModeAndGroup(fd.get(), old) : 0;
  // Unflushed, the content's blocks are taken now: a rename over an old
  // file then finds no delayed allocation, which some file systems would
  // otherwise write out at once, the very flush Flush::Later leaves out.
  if (err == 0 && flush == Flush::Later && !content.empty()) {
    ::fallocate(fd.get(), 0, 0, static_cast<off_t>(content.size()));
  }
  if (err == 0 && (!WriteAll(fd.get(), content.data(), content.size()) ||
                   (flush == Flush::Now && ::fsync(fd.get()) != 0))) {
    err = errno;
  }
  if (::close(fd.release()) != 0 && err == 0) err = errno;
  // The new content is whole on disk and the old file still in place.
  if (err == 0 && StepHandlerInstalled()) StepPoint("rewrite " + FileNamePart(target));
  if (err == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tempPath.c_str());
    ThrowWrite(path, err);
  }
  if (flush == Flush::Now) SyncDirectory(target);
}

void UpdateFileLocked(const std::string& path,
                      const std::function<std::optional<std::string>(const std::string&)>& update,
                      unsigned mode, Rewrite rewrite, Flush flush) {
  // Every name of the file shares one lock, and a path that is no regular
  // file fails before a lock file is made beside it.
  const std::string target = RewriteTarget(path);
  // The lock lives on a side file: the data file itself is replaced by each
  // rename, so a lock on it would guard a file that no longer has the name.
  const FileLock lock(target + ".lock", path);
  const std::optional<std::string> current = ReadWholeFileIfPresent(path);
  const std::optional<std::string> updated = update(current.value_or(std::string()));
  if (updated) WriteFileAtomic(path, *updated, mode, rewrite, Links::WriteThrough, flush);
}

}  // namespace base
