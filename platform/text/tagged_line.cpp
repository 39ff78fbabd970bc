/*
 * Turns tagged-line text from a file or from memory into a list of trimmed, non-blank lines and
 * answers lookups over it, while the writer builds the text in a buffer and replaces the file with
 * it. Every TaggedFile lookup scans the held lines anew: Value scans from the end so the later
 * line wins, and Values and Rows scan in file order. TaggedWriter appends one CR LF line per Add,
 * and Save writes the whole buffer.
 */
#include "platform/text/tagged_line.h"

#include <stdexcept>

#include "platform/base/file_update.h"
#include "platform/text/line_reader.h"

namespace tagged {

namespace {

// Drops the bytes of code 32 or lower at the start of a line. A line that
// holds nothing else vanishes: skipping runs on across line ends, so blank
// lines never reach a reader.
void TakeLine(std::string_view line, std::vector<std::string>& lines) {
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= 32) ++start;
  // When start reaches the end, the line held only bytes of code 32 or lower and nothing is added.
  if (start < line.size()) lines.emplace_back(line.substr(start));
}

}  // namespace

std::vector<std::string> ReadTaggedLines(const std::string& path) {
  std::vector<std::string> lines;
  text::LineReader reader(path);
  std::string line;
  while (reader.ReadLine(line)) TakeLine(line, lines);
  return lines;
}

std::vector<std::string> SplitTaggedLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A CR is cut only before a line feed, so a last piece without a line feed keeps a trailing CR
    // in its value.
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    TakeLine(line, lines);
    if (nl == std::string_view::npos) break;
    // For "A+1\r\nB+2" the loop takes "A+1", then "B+2", and stops at npos; text ending in a line
    // feed leaves nothing behind and the loop ends.
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::vector<std::string> SplitTaggedSettingsLines(std::string_view text) {
  std::vector<std::string> lines;
  for (const text::LineSpan& span : text::SettingsLineSpans(text)) {
    TakeLine(text.substr(span.start, span.end - span.start), lines);
  }
  return lines;
}

TaggedFile TaggedFile::Load(const std::string& path) { return TaggedFile(ReadTaggedLines(path)); }

std::optional<std::string> TaggedFile::Value(std::string_view tag) const {
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
    // The tag carries its "+", so the value starts right after it: tag "PROC+" on the line
    // "PROC+X" gives "X".
    if (HasTag(*it, tag)) return it->substr(tag.size());
  }
  return std::nullopt;
}

std::string TaggedFile::ValueOr(std::string_view tag, std::string_view fallback) const {
  std::optional<std::string> value = Value(tag);
  // A tag present with an empty value yields the empty string, not the fallback.
  return value ? *value : std::string(fallback);
}

bool TaggedFile::HasFlagLine(std::string_view flagLine) const {
  for (const std::string& line : lines_) {
    if (line == flagLine) return true;
  }
  return false;
}

std::vector<std::string> TaggedFile::Values(std::string_view tag) const {
  std::vector<std::string> values;
  for (const std::string& line : lines_) {
    if (HasTag(line, tag)) values.push_back(line.substr(tag.size()));
  }
  return values;
}

std::vector<std::vector<std::string>> TaggedFile::Rows(std::string_view tag,
                                                       size_t cellsPerRow) const {
  std::vector<std::vector<std::string>> rows;
  if (cellsPerRow == 0) return rows;
  std::vector<std::string> row;
  for (std::string& cell : Values(tag)) {
    row.push_back(std::move(cell));
    // Five values at two cells a row give two rows; the fifth value is left in row and dropped.
    if (row.size() == cellsPerRow) {
      rows.push_back(std::move(row));
      row.clear();
    }
  }
  return rows;
}

void TaggedWriter::Add(std::string_view tag, std::string_view value) {
  if (tag.find('\n') != std::string_view::npos || value.find('\n') != std::string_view::npos) {
    throw std::invalid_argument("A value written to a settings file cannot hold a line break: " +
                                std::string(tag));
  }
  text_.append(tag);
  text_.append(value);
  text_.append("\r\n");
}

void TaggedWriter::AddFlag(std::string_view tag, bool on) { Add(tag, on ? "Y" : "N"); }

void TaggedWriter::AddRow(std::string_view tag, const std::vector<std::string>& cells) {
  for (const std::string& cell : cells) Add(tag, cell);
}

void TaggedWriter::Save(const std::string& path, unsigned mode) const {
  base::WriteFileAtomic(path, text_, mode);
}

}  // namespace tagged
