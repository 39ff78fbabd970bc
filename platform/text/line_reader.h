// Reading text files line by line. LF and CR LF end a line alike (a CR just
// before LF is not data); a lone CR is data. Bytes are 8-bit and passed as
// they are.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The lines of text held in memory, cut as LineReader cuts a file's.
std::vector<std::string> SplitLines(std::string_view bytes);

// Where one line of a text lies: its content is [start, end), the next line
// begins at next.
struct LineSpan {
  std::size_t start;
  std::size_t end;
  std::size_t next;
};

// The lines of a settings file (configuration, partner, scenario, data-link
// and scheduler files). People and other tools write these too, so LF,
// CR LF and a lone CR each end a line, and a UTF-8 byte-order mark at the
// start is passed over. Definitions and documents keep SplitLines, where a
// lone CR is data.
std::vector<LineSpan> SettingsLineSpans(std::string_view bytes);
std::vector<std::string> SplitSettingsLines(std::string_view bytes);

class LineReader {
 public:
  LineReader() = default;
  explicit LineReader(const std::string& path);  // throws base::FileError naming the file
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  LineReader(LineReader&& other) noexcept;
  LineReader& operator=(LineReader&& other) noexcept;

  // Throws base::FileError ("Cannot open file <path>: <reason>"); a read
  // failure later throws it too ("Cannot read file <path>: <reason>").
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Next line without its line end; false at end of file. A last line
  // without a line end is still a line; an empty file has none.
  bool ReadLine(std::string& line);
  // Next byte (0..255), or EOF; and one-byte look-ahead. Raw bytes: a CR is
  // returned like any other byte here.
  int Get();
  int Peek();
  bool AtEnd();
  const std::string& path() const { return path_; }

 private:
  bool Fill();  // false at end of file

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

}  // namespace text
