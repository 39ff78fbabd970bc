// An exclusive lock held on a lock file for as long as the object holds it:
// the one way the system keeps two writers, in one process or in several,
// out of the same span (a counter's read-increment-write, an append to a
// shared log, a partner's job).
//
// The lock lives on a file of its own beside the file it guards, never on
// the guarded file: files are replaced by renames, and a lock on a replaced
// file would guard a name that no longer leads to it. Lock files stay where
// they are after use; removing one while another process waits on it would
// let a third process lock a new file of the same name at the same time.
#pragma once

#include <string>

namespace base {

class FileLock {
 public:
  FileLock() = default;  // holds nothing
  // Waits for the exclusive lock on lockPath, creating the lock file (mode
  // 0644 less the umask) when missing. Failures throw FileError
  // "Cannot lock file <guardedPath>: <reason>", naming the guarded file.
  FileLock(const std::string& lockPath, const std::string& guardedPath);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  bool held() const { return fd_ >= 0; }
  void Release() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace base
