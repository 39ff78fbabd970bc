#include "platform/base/file_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include "platform/base/errors.h"
#include "platform/base/paths.h"

namespace base {

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

[[noreturn]] void ThrowWrite(const std::string& path, int err) {
  throw FileError("Cannot write file " + path + ": " + Reason(err), path);
}

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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

// A name beside the target that no other writer (thread or process) picks.
int CreateTemp(const std::string& path, unsigned mode, std::string& tempPath) {
  static std::atomic<unsigned long> serial{0};
  for (;;) {
    tempPath = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
}

void SyncDirectory(const std::string& path) {
  std::string dir = DirectoryPart(path);
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename has happened; only its durability is at stake
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode) {
  std::string tempPath;
  Fd fd(CreateTemp(path, mode, tempPath));
  if (fd.get() < 0) ThrowWrite(path, errno);
  int err = 0;
  if (!WriteAll(fd.get(), content.data(), content.size()) || ::fsync(fd.get()) != 0) err = errno;
  if (::close(fd.release()) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tempPath.c_str());
    ThrowWrite(path, err);
  }
  SyncDirectory(path);
}

std::string ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    throw FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw FileError("Cannot open file " + path + ": " + Reason(EISDIR), path);
  }
  std::string content;
  if (st.st_size > 0) content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return content;
    } else if (errno != EINTR) {
      int err = errno;
      throw FileError("Cannot read file " + path + ": " + Reason(err), path);
    }
  }
}

void UpdateFileLocked(const std::string& path,
                      const std::function<std::string(const std::string&)>& update,
                      unsigned mode) {
  // The lock lives on a side file: the data file itself is replaced by each
  // rename, so a lock on it would guard a file that no longer has the name.
  std::string lockPath = path + ".lock";
  Fd lock(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  if (lock.get() < 0) {
    int err = errno;
    throw FileError("Cannot lock file " + path + ": " + Reason(err), path);
  }
  while (::flock(lock.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      throw FileError("Cannot lock file " + path + ": " + Reason(err), path);
    }
  }
  std::string current;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    current = ReadWholeFile(path);
  } else if (errno != ENOENT) {
    int err = errno;
    throw FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  WriteFileAtomic(path, update(current), mode);
  // Closing the descriptor releases the lock.
}

}  // namespace base
