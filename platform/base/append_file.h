// A text file written at its end only, as logs are: the runner's error log
// of a job, which the translator appends to between the runner's lines, and
// the run log that every job adds one line to.
//
// Every Write goes to the end of the file as it is at that moment, even when
// another writer has added to it since the file was opened, so writers that
// share a file never overwrite each other's lines.
#pragma once

#include <string>
#include <string_view>

namespace base {

class AppendFile {
 public:
  enum class Start {
    Empty,  // an existing file is emptied first
    AtEnd,  // an existing file keeps what it holds
  };

  AppendFile() = default;
  AppendFile(AppendFile&& other) noexcept;
  AppendFile& operator=(AppendFile&& other) noexcept;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { Close(); }

  // Opens path for appending, creating it (mode 0666 less the umask) when
  // missing; a file already open here is closed first. Throws FileError
  // "Cannot open file <path>: <reason>".
  void Open(const std::string& path, Start start);
  // Appends the bytes, in one write where the system allows it. Throws
  // FileError "Cannot write file <path>: <reason>"; a file not open fails
  // the same way.
  void Write(std::string_view bytes);
  void Close() noexcept;

  bool IsOpen() const { return fd_ >= 0; }
  // The path of the file open, or of the file last open.
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace base
