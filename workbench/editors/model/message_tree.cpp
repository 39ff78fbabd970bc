/*
 * Turns a message model into text and fills element cells from other files. MessageTreeText writes
 * one line per node with its depth as leading TABs, LoadTreeText parses that text back into nested
 * nodes, and SortTree orders them. FormulaeReportText and ElementDetails build text reports from
 * the grids, and FirstElementRow maps a segment row to its first element row. FillStandardCodes
 * and CopyPatterns read their whole file before they touch the element grid (StringGrid3), whose
 * rows, like the segment rows, are counted from 1.
 */
#include "workbench/editors/model/message_tree.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/definitions/code_tables.h"
#include "platform/base/text.h"
#include "platform/text/line_reader.h"
#include "platform/text/tagged_line.h"

namespace editors {

namespace {

using norq::ElementCell;
using norq::SegmentCell;

// Parses the whole text as a decimal int, so "12" gives 12, while "12a", " 12", "+12", an empty
// text or an overflow give nothing.
std::optional<int> Integer(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// A negative tab count is clamped to zero, so the line is written with no indent.
void Line(std::string& out, int tabs, std::string_view text) {
  out.append(static_cast<std::size_t>(std::max(tabs, 0)), '\t');
  out.append(text);
  out.append("\r\n");
}

// Three-way ASCII comparison that ignores case; a proper prefix sorts first, so "ab" comes before
// "AbC".
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(base::LowerAscii(a[i]));
    const auto y = static_cast<unsigned char>(base::LowerAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Splits a business rule at '|'. A bar is appended when missing so that the last piece is emitted,
// so "A|B" and "A|B|" both give "A","B", while "A||B" gives "A","","B".
std::vector<std::string> Statements(std::string value) {
  std::vector<std::string> statements;
  if (value.empty()) return statements;
  if (value.back() != '|') value.push_back('|');
  std::size_t start = 0;
  for (std::size_t bar = value.find('|'); bar != std::string::npos; bar = value.find('|', start)) {
    statements.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
  return statements;
}

// True when "KEEPn" occurs without another digit right after it, so for n=1 a formula holding only
// "KEEP12" does not count but "KEEP1)" does; the character before the name is not checked.
bool UsesKeep(std::string_view formula, int n) {
  const std::string name = "KEEP" + std::to_string(n);
  for (std::size_t at = formula.find(name); at != std::string_view::npos;
       at = formula.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    if (after >= formula.size() || formula[after] < '0' || formula[after] > '9') return true;
  }
  return false;
}

}  // namespace

// depth holds the LEVEL/ANCHOR of the last loop seen and carries over to later segments. A loop at
// level 2 gets indent 1, plus 1 when it has a parent, so 2. A later plain segment with a parent
// gets 1 + 2 = 3.
std::string MessageTreeText(const MessageModel& model) {
  std::string out;
  Line(out, 0, "Segments");
  const bool xml = model.IsXml();
  int depth = 0;
  for (int s = 1; s <= model.SegmentRows(); ++s) {
    std::string name = model.Segment(s, SegmentCell::kSegmentId);
    const bool loop = model.Segment(s, SegmentCell::kSegmentKind) == "L";
    const std::string& level = model.Segment(s, SegmentCell::kSegmentLevel);
    int indent = 0;
    if (loop && !xml) {
      name = "Loop: " + name;
      // A LEVEL/ANCHOR that is not a number gives depth 0, which also removes the extra indent of
      // the segments that follow.
      depth = Integer(level).value_or(0);
      if (depth > 1) indent = depth - 1;
    }
    if (!model.Segment(s, SegmentCell::kSegmentParent).empty()) {
      indent += 1;
      if (!loop && depth > 0) indent += depth;
    }
    if (xml) {
      const std::optional<int> xmlLevel = Integer(level);
      if (!xmlLevel || *xmlLevel < 0) {
        throw std::invalid_argument("The LEVEL/ANCHOR \"" + level + "\" of segment " + name +
                                    " (row " + std::to_string(s) + ") is not a number");
      }
      // For XML messages the loop and parent indents worked out above are discarded.
      indent = *xmlLevel;
    }
    Line(out, indent, name);
    // Element rows whose SEGMENT equals the name as written follow one TAB deeper, and component
    // rows (DC) two TABs deeper.
    for (int e = 1; e <= model.ElementRows(); ++e) {
      if (model.Element(e, ElementCell::kElementSegment) != name) continue;
      const bool component = model.Element(e, ElementCell::kElementComposite) == "DC";
      Line(out, indent + 1 + (component ? 1 : 0), model.Element(e, ElementCell::kElementId));
    }
  }
  return out;
}

// Splits on LF and drops one trailing CR, so CR LF and LF texts load alike. A final line without a
// newline is still read, and a text that ends in a newline adds no empty node.
std::vector<shell::TreeNode> LoadTreeText(std::string_view text) {
  std::vector<shell::TreeNode> roots;
  std::vector<shell::TreeNode*> path;  // the last node at each depth
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    std::size_t depth = 0;
    while (depth < line.size() && line[depth] == '\t') ++depth;
    // path is empty before the first line, so a first line that starts with a TAB throws here.
    if (depth > path.size()) {
      throw std::invalid_argument("Tree line " + std::to_string(lineNumber) + " \"" +
                                  std::string(line.substr(depth)) +
                                  "\" is more than one level deeper than the line before it");
    }
    // Dropping the entries at this depth and below leaves only ancestors in path. Those ancestors
    // live in other vectors, so the push_back below cannot invalidate the pointers that remain.
    path.resize(depth);
    std::vector<shell::TreeNode>& siblings = depth == 0 ? roots : path.back()->children;
    siblings.push_back(shell::TreeNode{std::string(line.substr(depth)), {}, false});
    path.push_back(&siblings.back());
  }
  return roots;
}

// A stable sort keeps equal texts in their written order, and the recursion sorts each level's
// children on their own.
void SortTree(std::vector<shell::TreeNode>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const shell::TreeNode& a, const shell::TreeNode& b) {
                     return CompareNoCase(a.text, b.text) < 0;
                   });
  for (shell::TreeNode& node : nodes) SortTree(node.children);
}

std::string FormulaeReportText(const MessageModel& model) {
  std::vector<int> rows;
  // The report covers every element row that has a formula, except composite header rows (kind
  // "C"), in grid order.
  for (int e = 1; e <= model.ElementRows(); ++e) {
    if (model.Element(e, ElementCell::kElementComposite) != "C" &&
        !model.Element(e, ElementCell::kElementFormula).empty()) {
      rows.push_back(e);
    }
  }
  auto cell = [&model](int row, ElementCell c) -> const std::string& {
    return model.Element(row, c);
  };
  std::string out;
  Line(out, 0, "Formulae (Sorted by KEEP)");
  for (int e : rows) {
    Line(out, 1, cell(e, ElementCell::kElementFormula));
    for (ElementCell c : {ElementCell::kElementSegment, ElementCell::kElementId,
                          ElementCell::kElementPattern, ElementCell::kElementName}) {
      Line(out, 2, cell(e, c));
    }
  }
  Line(out, 0, "Formulae (Sorted by SEGMENT/DATA ELEMENT)");
  for (int e : rows) {
    Line(out, 1, cell(e, ElementCell::kElementSegment) + "/" + cell(e, ElementCell::kElementId));
    for (ElementCell c :
         {ElementCell::kElementFormula, ElementCell::kElementPattern, ElementCell::kElementName}) {
      Line(out, 2, cell(e, c));
    }
  }
  Line(out, 0, "Business Rules");
  // Loops and segments without a rule are skipped. Each rule is split into one line per '|'
  // statement under "PARENT/ID", or under just the id when there is no parent.
  for (int s = 1; s <= model.SegmentRows(); ++s) {
    const std::string& rule = model.Segment(s, SegmentCell::kSegmentRule);
    if (model.Segment(s, SegmentCell::kSegmentKind) == "L" || rule.empty()) continue;
    const std::string& parent = model.Segment(s, SegmentCell::kSegmentParent);
    Line(out, 1, (parent.empty() ? "" : parent + "/") + model.Segment(s, SegmentCell::kSegmentId));
    for (const std::string& statement : Statements(rule)) Line(out, 2, statement);
  }
  Line(out, 0, "Used KEEP variables");
  // Lists each of KEEP1 to KEEP499 at most once, in number order, when any element formula uses
  // it; the break stops the search at the first row that does.
  for (int n = 1; n <= 499; ++n) {
    for (int e = 1; e <= model.ElementRows(); ++e) {
      if (UsesKeep(model.Element(e, ElementCell::kElementFormula), n)) {
        Line(out, 1, "KEEP" + std::to_string(n));
        break;
      }
    }
  }
  return out;
}

std::string ElementDetails(const MessageModel& model, std::string_view nodeText) {
  std::string text;
  for (int e = 1; e <= model.ElementRows(); ++e) {
    if (model.Element(e, ElementCell::kElementId) != nodeText) continue;
    // Writes every definition cell of the row followed by a TAB, but after the MOC cell it writes
    // a newline and three TABs, so the details wrap onto a second line.
    for (std::size_t c = 0; c < norq::kDefinitionCells; ++c) {
      text += model.Element(e, c);
      text += c == ElementCell::kElementMoc ? "\n\t\t\t" : "\t";
    }
    text += "\n-------\n";
  }
  return text;
}

std::optional<int> FirstElementRow(const MessageModel& model, int segmentRow) {
  if (segmentRow < 1 || segmentRow > model.SegmentRows()) return std::nullopt;
  const std::string& name = model.Segment(segmentRow, SegmentCell::kSegmentId);
  // Matches on the SEGMENT cell equal to the segment row's id, scanning from element row 1.
  for (int e = 1; e <= model.ElementRows(); ++e) {
    if (model.Element(e, ElementCell::kElementSegment) == name) return e;
  }
  return std::nullopt;
}

void FillStandardCodes(MessageModel& model, const std::string& codesPath,
                       std::string_view codesName) {
  std::vector<std::string> ids;
  text::LineReader reader(codesPath);
  // Takes each line's text before its first comma (the whole line when there is none) and passes
  // it through CodeElementId.
  for (std::string line; reader.ReadLine(line);) {
    const std::string_view code = std::string_view(line).substr(0, line.find(','));
    ids.emplace_back(norq::CodeElementId(code));
  }
  const bool cutSuffix = model.IsEdifactOrX12();
  for (int e = 1; e <= model.ElementRows(); ++e) {
    std::string id = model.Element(e, ElementCell::kElementId);
    // For EDIFACT and X12 the element id is cut at its first '_', so "1001_2" is compared as
    // "1001".
    if (cutSuffix) id = id.substr(0, id.find('_'));
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
    auto& cells = model.StringGrid3.cells[e];
    // Short rows are padded to the full cell count before STD CODES is written.
    cells.resize(norq::kDefinitionCells);
    cells[ElementCell::kElementStdCodes] = std::string(codesName);
  }
}

void CopyPatterns(MessageModel& model, const std::string& otherMessagePath) {
  const tagged::TaggedFile other = tagged::TaggedFile::Load(otherMessagePath);
  const auto groups = other.Rows("RECDATA+", norq::kDefinitionCells);
  for (int e = 1; e <= model.ElementRows(); ++e) {
    const std::string& segment = model.Element(e, ElementCell::kElementSegment);
    const std::string& id = model.Element(e, ElementCell::kElementId);
    // The first element row of the other file with the same SEGMENT and id wins, and its PATTERN
    // is copied even when it is empty.
    for (const auto& group : groups) {
      if (group[ElementCell::kElementSegment] == segment && group[ElementCell::kElementId] == id) {
        auto& cells = model.StringGrid3.cells[e];
        cells.resize(norq::kDefinitionCells);
        cells[ElementCell::kElementPattern] = group[ElementCell::kElementPattern];
        break;
      }
    }
  }
}

}  // namespace editors
