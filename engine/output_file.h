// A text file the engine writes: the error file, the mapping file, the
// target. Lines end with CR LF; bytes are written as they are. Failures raise
// EngineError naming the file and what it is for.
#pragma once

#include <cstdio>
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
  void Write(std::string_view bytes);
  void WriteLine(std::string_view line);
  // Flushes and closes; raises when the last bytes cannot be written.
  void Close();
  // Closes without raising: for a run that is already failing.
  void CloseQuietly() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

 private:
  void Open(const std::string& path, std::string_view role, const char* mode);
  [[noreturn]] void RaiseWriteError();

  std::FILE* file_ = nullptr;
  std::string path_;
  std::string role_;
};

}  // namespace norq
