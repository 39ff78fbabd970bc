// Reading text files line by line. LF and CR LF end a line alike (a CR just
// before LF is not data); a lone CR is data. Bytes are 8-bit and passed as
// they are.
#pragma once

#include <cstdio>
#include <string>

namespace text {

class LineReader {
 public:
  LineReader() = default;
  explicit LineReader(const std::string& path);  // throws base::FileError naming the file
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&& other) noexcept;

  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Next line without its line end; false at end of file.
  bool ReadLine(std::string& line);
  // Next character, or EOF; and one-character look-ahead.
  int Get();
  int Peek();
  bool AtEnd();
  const std::string& path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace text
