#include "engine/io/xml_tag_reader.h"

#include <algorithm>
#include <utility>

#include "platform/base/text.h"
#include "platform/text/line_reader.h"

namespace norq {

namespace {

constexpr std::string_view kAutoSegmentMark = "*AUTOSEG*";

// One pass from left to right: text that only comes together once a marker is
// gone is left as it is.
void EraseAll(std::string& s, std::string_view what) {
  std::size_t at = s.find(what);
  while (at != std::string::npos) {
    s.erase(at, what.size());
    at = s.find(what, at);
  }
}

void EraseAllChars(std::string& s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

// The character in front of the first ">", or 0 when there is none.
char BeforeFirstGreater(const std::string& tag) {
  std::size_t gt = tag.find('>');
  return gt == std::string::npos || gt == 0 ? '\0' : tag[gt - 1];
}

}  // namespace

void XmlTagGrid::Append(XmlTagRow row) {
  if (row.level >= 1) {
    // The path column of a row at level L is L + 3.
    columns_ = std::max(columns_, static_cast<std::size_t>(row.level) + 4);
  }
  rows_.push_back(std::move(row));
}

XmlTagRow XmlTagGrid::TakeFirst() {
  XmlTagRow row = std::move(rows_.front());
  rows_.pop_front();
  return row;
}

void XmlTagGrid::Clear() {
  rows_.clear();
  columns_ = 4;
}

std::string XmlTagGrid::Cell(std::size_t column, std::size_t row) const {
  if (row < 1 || row > rows_.size()) return {};
  const XmlTagRow& r = rows_[row - 1];
  switch (column) {
    case 0:
      return std::to_string(r.level);
    case 1:
      return r.tag;
    case 2:
      return r.attributes;
    case 3:
      return r.text;
    default:
      return r.level >= 1 && column == static_cast<std::size_t>(r.level) + 3 ? r.tag
                                                                             : std::string();
  }
}

XmlTagReader::XmlTagReader(XmlTagGrid& grid, XmlReadOptions options)
    : grid_(grid), options_(options) {}

void XmlTagReader::ReadFile(const std::string& path) {
  text::LineReader in(path);
  ReadXmlTags([&in] { return in.Get(); });
}

void XmlTagReader::ReadText(std::string_view bytes) {
  std::size_t pos = 0;
  ReadXmlTags([&] { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; });
}

template <typename NextByte>
void XmlTagReader::ReadXmlTags(NextByte next) {
  grid_.Clear();
  tagText_.clear();
  level_ = 0;
  cdataPending_ = false;

  int c = 0;
  if (options_.skipFirstLine) {
    do {
      c = next();
    } while (c >= 0 && c != '\n');
  }
  for (;;) {
    do {
      c = next();
    } while (c >= 0 && base::IsBlankOrControl(static_cast<char>(c)));
    if (c < 0) return;
    // A CDATA run left its content behind; the next run continues it.
    if (cdataPending_) {
      cdataPending_ = false;
      tagText_ += static_cast<char>(c);
    } else {
      tagText_.assign(1, static_cast<char>(c));
    }
    // The first character never ends a run, even a ">".
    bool complete = false;
    while ((c = next()) >= 0) {
      tagText_ += static_cast<char>(c);
      if (c == '>') {
        complete = true;
        break;
      }
    }
    if (!complete) return;  // a run cut off by the end of the file is dropped
    ParseXmlTag(tagText_);
  }
}

void XmlTagReader::ParseXmlTag(std::string& tagText) {
  if (tagText.find("<![CDATA") != std::string::npos) {
    EraseAll(tagText, "<![CDATA[");
    EraseAll(tagText, "]]>");
    cdataPending_ = true;
  }
  const std::size_t p = tagText.find('<');
  if (p == std::string::npos) return;
  if (base::StartsWith(tagText, "<!")) return;  // comment, DOCTYPE

  const std::string text(base::TrimBlanksAndControls(std::string_view(tagText).substr(0, p)));
  std::string tag = tagText.substr(p);
  std::string attributes;

  // <a /> is <a/>; a blank in front of "/>" of a tag with attributes stays.
  if (tag.find(' ') != std::string::npos && BeforeFirstGreater(tag) == '/' &&
      tag.find('=') == std::string::npos) {
    EraseAllChars(tag, ' ');
  }
  const std::size_t blank = tag.find(' ');
  if (blank != std::string::npos) {
    const std::size_t gt = tag.find('>');
    if (gt != std::string::npos && gt > blank) {
      attributes = tag.substr(blank + 1, gt - blank - 1);
    }
    std::string name = tag.substr(0, blank);
    if (!attributes.empty() && attributes.back() == '/') {
      // A self-closing element with attributes always forms a record of its own.
      attributes.pop_back();
      tag = std::string(kAutoSegmentMark) + name + "/>";
    } else {
      tag = name + ">";
    }
  }

  const bool closing = tag.size() > 1 && tag[1] == '/';
  if (!text.empty() && (closing || options_.keepTextBeforeOpeningTag)) {
    // Text always belongs to the newest row, whatever element it stood in.
    if (!grid_.Empty()) grid_.Last().text = text;
  }
  if (closing) {
    --level_;
    return;
  }

  bool selfClosing = false;
  if (p == 0 && BeforeFirstGreater(tag) == '/') {
    EraseAllChars(tag, '/');
    selfClosing = true;
  }
  ++level_;
  grid_.Append(XmlTagRow{level_, std::move(tag), std::move(attributes), std::string()});
  if (selfClosing) --level_;
  if (handler_) handler_(grid_);
}

}  // namespace norq
