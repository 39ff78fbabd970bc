#include "platform/base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/errors.h"

namespace base {

namespace {

[[noreturn]] void ThrowLock(const std::string& guardedPath, int err) {
  throw FileError("Cannot lock file " + guardedPath + ": " + std::generic_category().message(err),
                  guardedPath);
}

}  // namespace

FileLock::FileLock(const std::string& lockPath, const std::string& guardedPath) {
  int fd;
  do {
    fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowLock(guardedPath, errno);
  // flock, not fcntl: its lock belongs to this open file, so two holders in
  // one process exclude each other too, and closing some other descriptor of
  // the file never drops it.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      ThrowLock(guardedPath, err);
    }
  }
  fd_ = fd;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::Release() noexcept {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace base
