// The tag reader behind XML sources: it cuts a document into runs (text up
// to and including the next ">") and turns every opening tag into a tag row.
// It is deliberately not an XML parser: tags are never matched by name, every
// closing tag lowers the level by one, entities stay as written and CDATA
// content becomes ordinary text. The flattened XML file depends on exactly
// these rules, so they must not be "corrected".
//
// The engine's flattener and the workbench's XML mapper share this reader;
// XmlReadOptions carries the few points where they differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace norq {

// One opening tag of the document.
struct XmlTagRow {
  int64_t level = 0;       // nesting level of the element; the document element is 1
  std::string tag;         // "<id>", "*AUTOSEG*<item>", "<?xml>"...
  std::string attributes;  // the attribute text as written after the tag name
  std::string text;        // the element's text (the last text run that fell to this row)
};

// The tag rows held by the reader, numbered from 1 in document order. The
// engine takes rows off the front as soon as they are final; the mapper keeps
// the whole document.
class XmlTagGrid {
 public:
  std::size_t RowCount() const { return rows_.size(); }
  bool Empty() const { return rows_.empty(); }
  const XmlTagRow& Row(std::size_t row) const { return rows_.at(row - 1); }
  XmlTagRow& Row(std::size_t row) { return rows_.at(row - 1); }
  XmlTagRow& Last() { return rows_.back(); }
  void Append(XmlTagRow row);
  // Removes and returns row 1; the rows behind it move up.
  XmlTagRow TakeFirst();
  void Clear();

  // The grid as the workbench shows it: column 0 the level, 1 the tag, 2 the
  // attribute text, 3 the text, and the path column level + 3 holding the
  // tag again (rows at level 0 or below have none). A cell outside the rows
  // or columns reads as empty. The column count starts at 4 and follows the
  // deepest level seen since the last Clear.
  std::size_t ColumnCount() const { return columns_; }
  std::string Cell(std::size_t column, std::size_t row) const;

 private:
  std::deque<XmlTagRow> rows_;
  std::size_t columns_ = 4;
};

struct XmlReadOptions {
  // Drop the first line of the file unread (the engine's "XMLRNM" sources,
  // whose first line is usually the XML declaration).
  bool skipFirstLine = false;
  // Text in front of an opening tag goes to the last tag row; "XMLRNM"
  // sources drop it.
  bool keepTextBeforeOpeningTag = true;
};

class XmlTagReader {
 public:
  // Called after every new tag row, while reading goes on; the engine uses it
  // to hand the rows that are final on to its record walk.
  using TagRowHandler = std::function<void(XmlTagGrid&)>;

  explicit XmlTagReader(XmlTagGrid& grid, XmlReadOptions options = {});
  void SetTagRowHandler(TagRowHandler handler) { handler_ = std::move(handler); }

  // Empties the grid and reads the whole document. ReadFile throws
  // base::FileError naming the file when it cannot be opened or read.
  void ReadFile(const std::string& path);
  void ReadText(std::string_view bytes);

  // Takes one run apart. The run is changed in place when it holds CDATA: the
  // markers are removed and the next run is appended to what is left.
  void ParseXmlTag(std::string& tagText);

  int64_t Level() const { return level_; }
  bool CDataPending() const { return cdataPending_; }

 private:
  template <typename NextByte>
  void ReadXmlTags(NextByte next);

  XmlTagGrid& grid_;
  XmlReadOptions options_;
  TagRowHandler handler_;
  std::string tagText_;
  int64_t level_ = 0;
  bool cdataPending_ = false;
};

}  // namespace norq
