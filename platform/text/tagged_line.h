// Tagged-line files: every settings and definition file of the system is a
// text of lines "TAG+value". Readers:
//  - skip every byte of code 32 or lower before each line (so blank lines and
//    leading blanks vanish; trailing blanks stay part of the value);
//  - match a key when the line starts with the tag and its "+" (exact,
//    case-sensitive); the value is the rest of the line, untrimmed;
//  - take the later line when a value key occurs twice;
//  - test a flag as a whole line ("WEFM+Y", "SAVMAP+N"); only the form that
//    differs from the default is tested, and once seen it sticks;
//  - read a table row as a run of lines of one tag, one cell a line; lines of
//    other tags between the cells do not break the row.
// Writers write the whole file anew, one line a key, each ended by CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/text.h"

namespace tagged {

// The lines of a file as the readers see them (leading bytes <= 32 skipped,
// blank lines gone, line ends removed). Throws base::FileError naming the file.
std::vector<std::string> ReadTaggedLines(const std::string& path);
// Same rules over text already in memory.
std::vector<std::string> SplitTaggedLines(std::string_view text);
// Same rules over a settings file's text, whose lines text::SplitSettingsLines
// cuts (a lone CR ends a line there, a byte-order mark is passed over).
std::vector<std::string> SplitTaggedSettingsLines(std::string_view text);

// tag includes its "+" ("PROC+"); true when line starts with it.
inline bool HasTag(std::string_view line, std::string_view tag) {
  return base::StartsWith(line, tag);
}

class TaggedFile {
 public:
  TaggedFile() = default;
  explicit TaggedFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  static TaggedFile Load(const std::string& path);

  const std::vector<std::string>& lines() const { return lines_; }

  // Value of the last line with the tag; nullopt when none.
  std::optional<std::string> Value(std::string_view tag) const;
  std::string ValueOr(std::string_view tag, std::string_view fallback) const;
  // Flag: true when a whole line equals flagLine ("WEFM+Y").
  bool HasFlagLine(std::string_view flagLine) const;
  // Every value of the tag, in file order.
  std::vector<std::string> Values(std::string_view tag) const;
  // Values of the tag grouped into rows of cellsPerRow (lines of other tags
  // in between do not matter); an incomplete last row is dropped.
  std::vector<std::vector<std::string>> Rows(std::string_view tag, size_t cellsPerRow) const;

 private:
  std::vector<std::string> lines_;
};

class TaggedWriter {
 public:
  // A value holding a line feed would split into two lines on reading:
  // throws std::invalid_argument instead.
  void Add(std::string_view tag, std::string_view value);
  void AddFlag(std::string_view tag, bool on);  // tag + "Y" / "N"
  void AddRow(std::string_view tag, const std::vector<std::string>& cells);
  const std::string& Text() const { return text_; }
  // Replaces the file as a whole (temporary file renamed over it).
  void Save(const std::string& path, unsigned mode = 0644) const;

 private:
  std::string text_;
};

}  // namespace tagged
