/*
 * Reads a file into a string through a POSIX descriptor, retrying calls cut short by signals and
 * closing the descriptor on every way out, thrown FileErrors included. The reported size only sets
 * the first buffer, which doubles whenever it fills.
 */
#include "platform/base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/errors.h"

namespace base {

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

// Closes the descriptor when the scope ends, so every throw below leaves it closed.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    throw FileError("Cannot open file " + path + ": " + Reason(err), path);
  }
  const Descriptor file(fd);
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    throw FileError("Cannot open file " + path + ": " + Reason(EISDIR), path);
  }

  // The size is only a hint: the file may grow or shrink while it is read,
  // and pipes or devices report none.
  std::string bytes;
  // The byte past the reported size leaves room for the read that returns 0, so an unchanged file
  // is read without growing the buffer.
  size_t capacity = known && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : 0;
  if (capacity < 4096) capacity = 4096;
  bytes.resize(capacity);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n > 0) {
      filled += static_cast<size_t>(n);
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

}  // namespace base
