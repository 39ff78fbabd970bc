#include "platform/base/file_move.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/base/descriptor.h"
#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "platform/base/work_files.h"

namespace base {

namespace {

std::string Reason(int err) { return std::generic_category().message(err); }

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A work-file name beside destination for the copy in progress: the
// destination's name never holds part of a file, even when the process is
// killed during the copy, and no mask takes the part for a file.
std::string CopyInProgress(const std::string& destination) { return WorkFileFor(destination); }

// Puts the finished copy under its name, never over a file there: a link
// (EEXIST when the name is taken), or on a file system without links a
// rename that refuses to replace. Returns 0 or the errno.
int PublishCopy(const std::string& temporary, const std::string& destination) {
  if (::link(temporary.c_str(), destination.c_str()) == 0) {
    ::unlink(temporary.c_str());
    return 0;
  }
  const int err = errno;
  if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP) return err;
  const int renamed =
      ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
  return renamed == 0 ? 0 : errno;
}

// Copies into a new destination. Returns 0, EEXIST when the destination
// exists, or the errno of the failure; a failure leaves no destination and
// no copy in progress behind.
int CopyNew(const std::string& source, const std::string& destination) {
  // Opened without waiting: a fifo or device put where a file was would
  // otherwise hold the copy (and its caller's locks) until a writer comes.
  const Descriptor in(OpenRetrying(source, O_RDONLY | O_NONBLOCK));
  if (in.get() < 0) return errno;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (::fcntl(in.get(), F_SETFL, O_RDONLY) != 0) return errno;
  struct stat taken {};
  if (::lstat(destination.c_str(), &taken) == 0) return EEXIST;
  const std::string temporary = CopyInProgress(destination);
  Descriptor out(OpenRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777));
  if (out.get() < 0) return errno;
  if (StepHandlerInstalled()) StepPoint("copying " + FileNamePart(source));

  int err = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (!WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) {
      err = errno;
      break;
    }
  }
  if (err == 0 && ::fsync(out.get()) != 0) err = errno;
  if (out.Close() != 0 && err == 0) err = errno;
  if (err == 0) err = PublishCopy(temporary, destination);
  if (err != 0) ::unlink(temporary.c_str());
  return err;
}

}  // namespace

bool CopyToNewFile(const std::string& source, const std::string& destination) {
  const int err = CopyNew(source, destination);
  if (err == EEXIST) return false;
  if (err != 0) {
    throw FileError("Cannot copy file " + source + " to " + destination + ": " + Reason(err),
                    source);
  }
  return true;
}

bool KeepAsNewFile(const std::string& source, const std::string& destination) {
  // linkat without AT_SYMLINK_FOLLOW links the entry itself.
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), 0) == 0) {
    if (StepHandlerInstalled()) StepPoint("kept " + FileNamePart(source));
    return true;
  }
  const int err = errno;
  if (err == EEXIST) return false;
  if (err != EXDEV && err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EMLINK) {
    throw FileError("Cannot copy file " + source + " to " + destination + ": " + Reason(err),
                    source);
  }
  return CopyToNewFile(source, destination);
}

void MoveToNewFile(const std::string& source, const std::string& destination) {
  const auto fail = [&](int err) {
    throw FileError("Cannot move file " + source + " to " + destination + ": " + Reason(err),
                    source);
  };
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return;
  }
  int err = errno;
  bool copy = err == EXDEV;
  // A file system that cannot refuse to replace in a rename still refuses in
  // a link: link, then drop the old name. One without links takes a copy.
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
    if (::link(source.c_str(), destination.c_str()) == 0) {
      if (::unlink(source.c_str()) != 0) {
        err = errno;
        ::unlink(destination.c_str());
        fail(err);
      }
      return;
    }
    err = errno;
    copy = err == EXDEV || err == EPERM || err == ENOTSUP;
  }
  if (!copy) fail(err);
  // Another file system: the copy is on disk before the source goes.
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) fail(errno);
  if (!S_ISREG(st.st_mode)) fail(err);
  err = CopyNew(source, destination);
  if (err != 0) fail(err);
  // The file is in both places, never in neither.
  if (StepHandlerInstalled()) StepPoint("copied " + FileNamePart(source));
  if (::unlink(source.c_str()) != 0) {
    err = errno;
    ::unlink(destination.c_str());
    fail(err);
  }
}

}  // namespace base
