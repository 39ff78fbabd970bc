#include "engine/io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/core/engine_error.h"

namespace norq {

namespace {

std::string Describe(std::string_view role, const std::string& path) {
  return std::string(role) + " \"" + path + "\"";
}

}  // namespace

void OutputFile::Begin(const std::string& path, std::string_view role) {
  CloseQuietly();
  cutAtClose_ = false;
  own_ = OwnStream();
  path_ = path;
  role_ = role;
  if (path.empty()) throw EngineError("No file name given for the " + std::string(role));
}

void OutputFile::RaiseOpenError(int error) {
  throw EngineError("Cannot open " + Describe(role_, path_) + ": " + std::strerror(error), path_);
}

void OutputFile::Open(const std::string& path, std::string_view role, const char* mode) {
  Begin(path, role);
  file_ = std::fopen(path.c_str(), mode);
  if (file_ == nullptr) RaiseOpenError(errno);
}

int OutputFile::OpenDescriptor(int flags) {
  int fd;
  do {
    fd = ::open(path_.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) RaiseOpenError(errno);
  return fd;
}

// The stream functions of a file of its own: every write handed on whole,
// and counted.
ssize_t OutputFile::WriteOwn(void* cookie, const char* bytes, size_t size) {
  auto* own = static_cast<OwnStream*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(own->fd, bytes + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;  // short: the stream marks the error, errno tells it
    }
  }
  own->written += static_cast<off_t>(done);
  return static_cast<ssize_t>(done);
}

int OutputFile::CloseOwn(void* cookie) {
  auto* own = static_cast<OwnStream*>(cookie);
  const int fd = own->fd;
  own->fd = -1;
  return ::close(fd);
}

void OutputFile::AttachOwn(int fd) {
  own_.fd = fd;
  own_.written = 0;
  // No seek: nothing asks where the stream stands but CutAtPosition, which
  // reads the count.
  static constexpr cookie_io_functions_t kOwnStream = {nullptr, WriteOwn, nullptr, CloseOwn};
  file_ = ::fopencookie(&own_, "w", kOwnStream);
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    RaiseOpenError(error);
  }
  UseLargeBuffer();
}

void OutputFile::Create(const std::string& path, std::string_view role) { Open(path, role, "wb"); }

std::optional<OutputFile::Identity> OutputFile::StartRewrite(const std::string& path,
                                                             std::string_view role) {
  Begin(path, role);
  const int fd = OpenDescriptor(0);  // never truncates
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);  // opened again the ordinary way
    return std::nullopt;
  }
  startedFd_ = fd;
  startedRegular_ = S_ISREG(st.st_mode);
  own_.sizeAtOpen = st.st_size;
  return Identity{st.st_dev, st.st_ino};
}

void OutputFile::FinishRewrite(bool own) {
  const int fd = startedFd_;
  startedFd_ = -1;
  if (fd >= 0 && own && startedRegular_) {
    AttachOwn(fd);
    cutAtClose_ = true;
  } else if (fd >= 0 && !own) {
    // Create's way on the descriptor already open.
    if (startedRegular_ && ::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      RaiseOpenError(error);
    }
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      const int error = errno;
      ::close(fd);
      RaiseOpenError(error);
    }
  } else {
    // Devices and pipes cannot be cut, and of a file the system told
    // nothing nothing is known: opened the ordinary way.
    if (fd >= 0) ::close(fd);
    const std::string path = path_;
    const std::string role = role_;
    Open(path, role, "wb");
    if (own) UseLargeBuffer();
  }
}

bool OutputFile::CutAtPosition() noexcept {
  if (!cutAtClose_) return true;
  cutAtClose_ = false;
  if (std::fflush(file_) != 0) return false;
  // The stream wrote from the start: a file that was no longer than what it
  // wrote holds nothing of its old content.
  return own_.written >= own_.sizeAtOpen || ::ftruncate(own_.fd, own_.written) == 0;
}

void OutputFile::Append(const std::string& path, std::string_view role) { Open(path, role, "ab"); }

void OutputFile::AppendOwn(const std::string& path, std::string_view role) {
  Begin(path, role);
  AttachOwn(OpenDescriptor(O_APPEND));
}

void OutputFile::UseLargeBuffer() {
  constexpr size_t kSize = 64 * 1024;
  if (file_ == nullptr) return;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kSize);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kSize);
}

namespace {

// Where the stream's buffer has room for size more bytes now, the place to
// put them, as the library's own one-character put finds it; null where the
// library has to act (no room, no buffer yet, a line or unbuffered stream,
// whose room always reads as none). Most lines of a run fit: they cost a
// copy and no call into the library.
[[gnu::always_inline]] inline char* RoomFor(std::FILE* file, size_t size) {
#ifdef __GLIBC__
  if (file->_IO_write_end - file->_IO_write_ptr < static_cast<std::ptrdiff_t>(size)) return nullptr;
  char* place = file->_IO_write_ptr;
  file->_IO_write_ptr += size;
  return place;
#else
  return nullptr;
#endif
}

}  // namespace

void OutputFile::Write(std::string_view bytes) {
  if (file_ == nullptr) {
    throw EngineError("Cannot write " + Describe(role_, path_) + ": the file is not open", path_);
  }
  if (char* place = RoomFor(file_, bytes.size())) {
    if (!bytes.empty()) std::memcpy(place, bytes.data(), bytes.size());
    return;
  }
  // One run writes each file from one thread: the stream needs no lock.
  if (!bytes.empty() && fwrite_unlocked(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    RaiseWriteError();
  }
}

void OutputFile::WriteLine(std::string_view line) {
  if (file_ != nullptr) {
    if (char* place = RoomFor(file_, line.size() + 2)) {
      if (!line.empty()) std::memcpy(place, line.data(), line.size());
      place[line.size()] = '\r';
      place[line.size() + 1] = '\n';
      return;
    }
  }
  Write(line);
  // The line end byte by byte into the stream's buffer: cheaper than a
  // second call for two bytes. Write has raised when the file is not open.
  if (putc_unlocked('\r', file_) == EOF || putc_unlocked('\n', file_) == EOF) RaiseWriteError();
}

void OutputFile::Close() {
  if (file_ == nullptr) return;
  const bool cut = CutAtPosition();
  std::FILE* file = file_;
  file_ = nullptr;
  const bool failed = std::ferror(file) != 0 || !cut;
  if (std::fclose(file) != 0 || failed) {
    throw EngineError("Cannot write " + Describe(role_, path_) + ": " + std::strerror(errno),
                      path_);
  }
}

void OutputFile::CloseQuietly() noexcept {
  if (startedFd_ >= 0) {
    ::close(startedFd_);
    startedFd_ = -1;
  }
  if (file_ == nullptr) return;
  // A failed run must not leave the old content behind the new.
  CutAtPosition();
  std::fclose(file_);
  file_ = nullptr;
}

void OutputFile::RaiseWriteError() {
  const int error = errno;
  CloseQuietly();
  throw EngineError("Cannot write " + Describe(role_, path_) + ": " + std::strerror(error), path_);
}

}  // namespace norq
