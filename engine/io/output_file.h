// A text file the engine writes: the error file, the mapping file, the
// target. Lines end with CR LF; bytes are written as they are. Failures raise
// EngineError naming the file and what it is for.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace norq {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { CloseQuietly(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // role names the file in messages: "error file", "mapping file"...
  void Create(const std::string& path, std::string_view role);  // empties an existing file
  void Append(const std::string& path, std::string_view role);  // creates a missing file

  // The two below are for a file of the run's own, one that no other
  // handle of the run reads or writes. Its stream writes straight to the
  // descriptor with a large buffer (see UseLargeBuffer) and counts the bytes
  // itself: the library asks the kernel nothing about the descriptor when
  // opening it, nor where it stands when cutting it.
  //
  // Like Append.
  void AppendOwn(const std::string& path, std::string_view role);
  // Like Create, but an existing regular file is overwritten in place and
  // cut to its new length when closed, where it was longer. Emptying a file
  // that holds data makes the file system write it to disk at close (ext4
  // guards files replaced by truncation that way), a wait longer than a
  // whole small run. Made in two steps, for a caller that must know which
  // file the name leads to before it can tell whether the file is its own:
  // the file is opened (made where missing, nothing emptied yet) and its
  // device and inode given, when the system tells them; then FinishRewrite
  // overwrites a file of its own in place, or else takes Create's way, the
  // file emptied now. Nothing may be written in between.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::optional<Identity> StartRewrite(const std::string& path, std::string_view role);
  void FinishRewrite(bool own);
  // A larger buffer than the file system's block: fewer write calls for big
  // outputs. Only right after opening, before anything is written.
  void UseLargeBuffer();
  void Write(std::string_view bytes);
  void WriteLine(std::string_view line);
  // Flushes and closes; raises when the last bytes cannot be written.
  void Close();
  // Closes without raising: for a run that is already failing.
  void CloseQuietly() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  // The descriptor under the stream of a file of its own (its cookie).
  struct OwnStream {
    int fd = -1;
    off_t written = 0;     // bytes handed to the kernel
    off_t sizeAtOpen = 0;  // StartRewrite: the length of the file overwritten
  };
  static ssize_t WriteOwn(void* own, const char* bytes, size_t size);
  static int CloseOwn(void* own);

  void Begin(const std::string& path, std::string_view role);
  void Open(const std::string& path, std::string_view role, const char* mode);
  int OpenDescriptor(int flags);
  void AttachOwn(int fd);
  bool CutAtPosition() noexcept;  // false when the cut failed (errno set)
  [[noreturn]] void RaiseOpenError(int error);
  [[noreturn]] void RaiseWriteError();

  std::FILE* file_ = nullptr;
  int startedFd_ = -1;  // between StartRewrite and FinishRewrite
  bool startedRegular_ = false;
  bool cutAtClose_ = false;
  OwnStream own_;                   // file_'s cookie while it is a file of its own
  std::unique_ptr<char[]> buffer_;  // outlives file_ when set
  std::string path_;
  std::string role_;
};

}  // namespace norq
