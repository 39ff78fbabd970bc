/*
 * Implements AppendFile over a raw descriptor opened with O_APPEND, so each write lands at the
 * file's current end. Open rebinds the object to a path, Write loops until every byte is out, and
 * Close or the destructor releases the descriptor; a moved-from object holds -1, so writing to it
 * throws.
 */
#include "platform/base/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/errors.h"

namespace base {

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

}  // namespace

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void AppendFile::Open(const std::string& path, Start start) {
  Close();
  // The path is kept before opening, so messages and path() name it even when the open fails.
  path_ = path;
  const int flags =
      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (start == Start::Empty ? O_TRUNC : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    throw FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  struct stat st {};
  // A failing fstat is not treated as an error; only a descriptor seen to be something other than
  // a regular file is closed and refused.
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw FileError("Cannot open file " + path + ": Not a regular file", path);
  }
  fd_ = fd;
}

void AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw FileError("Cannot write file " + path_ + ": the file is not open", path_);
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    // A short write moves past the bytes written and loops; EINTR retries the same bytes.
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      throw FileError("Cannot write file " + path_ + ": " + Reason(err), path_);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void AppendFile::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace base
