/*
 * Turns crosswalk rows of eight cells to and from the tagged file text, and derives from them what
 * the editor shows: the zoom split of one row's lists, rows built from a source message or an X12
 * target, the cross reference grid and the formula report. Each function works only on its
 * arguments and returns a new result, so no call depends on an earlier one. Messages are read
 * through MessageModel's segment and element grids from row 1, and elements are matched to a
 * segment by its name cell. ReadCrosswalk pads every row to eight cells, and CrossReference and
 * CrosswalkFormulaeText pad their own copies, so the fixed column indexes need no bound checks.
 */
#include "workbench/editors/model/crosswalk_model.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "engine/definitions/crosswalk_file.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/tagged_line.h"

namespace editors {

namespace {

// Segment and element grid cells used here.
constexpr std::size_t kSegName = 1, kSegElementCount = 6, kSegParent = 8, kSegKind = 10;
// Column indexes into the message's segment and element grids. An element kind of "C" is a
// composite and "DC" one of its components, and X12Rows numbers them that way.
constexpr std::size_t kElSegment = 0, kElPosition = 1, kElId = 2, kElKind = 10;

// Names a segment as "parent/segment" when its parent cell is filled, else by its name alone.
// CrossReference cuts this back at the first "/" to look the segment up again.
std::string PathOfSegment(const MessageModel& model, int row) {
  const std::string& parent = model.Segment(row, kSegParent);
  const std::string& segment = model.Segment(row, kSegName);
  return parent.empty() ? segment : parent + "/" + segment;
}

// Digits enough for the widest number of a list, at least two.
std::string Numbered(int number, int last) {
  // Zero-pads number to the width of last, never under two: Numbered(7, 100) is "007" and
  // Numbered(3, 5) is "03". A number already wider is left as it is.
  std::string digits = std::to_string(number);
  const std::size_t width = std::max<std::size_t>(2, std::to_string(last).size());
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// The text of a bracketed group and what follows it.
std::string FirstGroup(const std::string& groups, char open, char close) {
  // Returns the text between the first open and the next close, so "(a,b)(c)" gives "a,b". With no
  // close it returns everything after open, and with no open it returns an empty string.
  const std::size_t from = groups.find(open);
  if (from == std::string::npos) return {};
  const std::size_t to = groups.find(close, from + 1);
  return groups.substr(from + 1, to == std::string::npos ? std::string::npos : to - from - 1);
}

// Removes text up to and including the first c, or all of it when c is absent, so the next
// FirstGroup call sees the following group.
void DropThrough(std::string& text, char c) {
  const std::size_t at = text.find(c);
  text.erase(0, at == std::string::npos ? text.size() : at + 1);
}

// Counts name as used only when the character after a match is not a digit, so "KEEP1" is found in
// "KEEP1," but not in "KEEP12". Each later occurrence is tried in turn.
bool UsesKeep(const std::string& cell, const std::string& name) {
  for (std::size_t at = cell.find(name); at != std::string::npos; at = cell.find(name, at + 1)) {
    const std::size_t next = at + name.size();
    if (next == cell.size() || cell[next] < '0' || cell[next] > '9') return true;
  }
  return false;
}

// Rows with all eight cells, however short they came.
CrosswalkRows Padded(CrosswalkRows rows) {
  // resize pads short rows and cuts longer ones to eight, so the fixed column constants index
  // every row.
  for (CrosswalkRow& row : rows) row.resize(kCrosswalkCells);
  return rows;
}

}  // namespace

int CrosswalkCellsPerRow(std::string_view layoutChoice) { return layoutChoice == "3.1" ? 6 : 8; }

MessageName CrosswalkNameOf(std::string_view path) { return MessageNameOf(path); }

// CrosswalkFileName("ORDERS", "4010") gives "ORDERS_4010.fil".
std::string CrosswalkFileName(std::string_view name, std::string_view version) {
  std::string file(name);
  if (!version.empty()) file.append("_").append(version);
  return file + ".fil";
}

CrosswalkContent ReadCrosswalk(const std::string& path, std::string_view layoutChoice) {
  // The parser splits rows at the chosen layout's cell count, which is 6 for "3.1". The resize
  // below then adds empty cells up to eight.
  norq::CrosswalkText text = norq::ParseCrosswalkText(
      base::ReadWholeFile(path), static_cast<std::size_t>(CrosswalkCellsPerRow(layoutChoice)));
  CrosswalkContent content{std::move(text.word), std::move(text.source), std::move(text.target),
                           std::move(text.rows)};
  for (CrosswalkRow& row : content.rows) row.resize(kCrosswalkCells);
  return content;
}

std::string CrosswalkWord(std::string_view filterType, std::string_view name) {
  return std::string(filterType == "EDIT" || filterType == "SIMPLE" ? filterType : name);
}

std::string CrosswalkFileText(std::string_view word, std::string_view name, std::string_view source,
                              std::string_view target, const CrosswalkRows& rows) {
  tagged::TaggedWriter writer;
  writer.Add("FILTER+", word);
  writer.Add("FILTER1+", name);
  writer.Add("FILTER2+", source);
  writer.Add("FILTER3+", target);
  // Short rows are padded with empty MAP+ lines so each row takes exactly eight lines, and cells
  // past the eighth are not written.
  for (const CrosswalkRow& row : rows) {
    for (int cell = 0; cell < kCrosswalkCells; ++cell) {
      writer.Add("MAP+", cell < static_cast<int>(row.size()) ? row[cell] : std::string());
    }
  }
  return writer.Text();
}

std::string StoredMessageName(std::string_view field, std::string_view messageDir) {
  // This is a containment test: a field holding messageDir anywhere is cut to its file name. With
  // an empty messageDir the field is kept whole.
  if (!messageDir.empty() && field.find(messageDir) != std::string_view::npos) {
    return base::FileNamePart(field);
  }
  return std::string(field);
}

std::string MessagePathOf(std::string_view field, std::string_view messageDir) {
  // A field with any slash or backslash counts as a path already. Otherwise "/" is added only when
  // messageDir lacks a trailing separator, so "msgs" and "ORDERS" give "msgs/ORDERS", and an empty
  // messageDir returns the field alone.
  if (field.empty() || field.find('\\') != std::string_view::npos ||
      field.find('/') != std::string_view::npos) {
    return std::string(field);
  }
  std::string path(messageDir);
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + std::string(field);
}

std::string ExistingPathIgnoringCase(const std::string& path) {
  if (path.empty() || base::FileExists(path)) return path;
  const std::string folder = base::DirectoryPart(path);
  const std::string name = base::FileNamePart(path);
  // Folds only ASCII A to Z, so names that differ in other letters do not match.
  const auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  std::error_code error;
  // With the error_code overload, a folder that cannot be opened yields no entries and the path
  // comes back unchanged. The first match in directory order wins, and directories are passed
  // over.
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string found = entry.path().filename().string();
    if (lower(found) == lower(name) && entry.is_regular_file(error)) return folder + found;
  }
  return path;
}

std::vector<std::string> ListItems(std::string_view list) {
  std::vector<std::string> items;
  std::size_t from = 0;
  // Each comma closes one item and the text after the last comma is always added: "a,,b" gives
  // three items and "" gives one empty item.
  for (std::size_t at = list.find(','); at != std::string_view::npos; at = list.find(',', from)) {
    items.emplace_back(list.substr(from, at - from));
    from = at + 1;
  }
  items.emplace_back(list.substr(from));
  return items;
}

std::string JoinItems(const std::vector<std::string>& items, char separator) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  return text;
}

std::vector<std::vector<std::string>> ZoomRows(std::string_view destElements,
                                               std::string_view formulae) {
  const std::vector<std::string> dest = ListItems(destElements);
  const std::vector<std::string> formula = ListItems(formulae);
  // The shorter list is padded with empty cells: "A,B,C" with "F1" gives {A,F1}, {B,""} and
  // {C,""}. There is always at least one row, since ListItems never returns an empty list.
  std::vector<std::vector<std::string>> rows(std::max(dest.size(), formula.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = {i < dest.size() ? dest[i] : "", i < formula.size() ? formula[i] : ""};
  }
  return rows;
}

CrosswalkRows SourceMessageRows(const MessageModel& source, bool editType) {
  CrosswalkRows rows;
  // Elements are matched by segment name, not path, so a segment listed twice under different
  // parents gets all its elements each time. Composites are skipped.
  for (int s = 1; s <= source.SegmentRows(); ++s) {
    const std::string path = PathOfSegment(source, s);
    const std::string& segment = source.Segment(s, kSegName);
    for (int e = 1; e <= source.ElementRows(); ++e) {
      if (source.Element(e, kElSegment) != segment || source.Element(e, kElKind) == "C") continue;
      CrosswalkRow row(kCrosswalkCells);
      row[kSourceSegment] = path;
      row[kSourceElement] = source.Element(e, kElId);
      if (editType) {
        row[kDestSegment] = path;
        row[kDestElement] = row[kSourceElement];
        // Compares strings: the element at position "3" of a segment whose element count is "3"
        // commits the row.
        if (source.Segment(s, kSegElementCount) == source.Element(e, kElPosition)) {
          row[kCommit] = "Y";
        }
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<std::string> SegmentElements(const MessageModel& target, std::string_view segment) {
  std::vector<std::string> ids;
  for (int e = 1; e <= target.ElementRows(); ++e) {
    if (target.Element(e, kElSegment) == segment) ids.push_back(target.Element(e, kElId));
  }
  return ids;
}

// Pads to the width of the number's own digits but at least two: 3 gives "03", 12 gives "12" and
// 123 gives "123".
std::string TwoDigits(int number) { return Numbered(number, number); }

CrosswalkRows X12Rows(const MessageModel& target, std::string_view source, std::string_view element,
                      bool oneTransactionSet) {
  struct Envelope {
    std::string_view path, formulaOne, commitOne, formulaMany, commitMany;
  };
  static constexpr std::string_view kIsa =
      "RSP(VAL(\?\?)),RSP(VAL(\?\?\?)),RSP(VAL(\?\?)),RSP(VAL(\?\?\?)),VAL(ZZ),RSP(VAL(\?\?\?)),"
      "VAL(ZZ),"
      "RSP(VAL(\?\?\?)),TODAY(YYMMDD),TODAY(HHMM),VAL(U),VAL(00401),LZP(@KEEP1),VAL(0),VAL(T),"
      "VAL(:)";
  static constexpr std::string_view kGs =
      "VAL(\?\?),VAL(\?\?),VAL(\?\?),TODAY(YYYYMMDD),TODAY(HHMM),@KEEP1,VAL(\?),VAL("
      "00401\?\?\?\?\?)";
  static constexpr std::array<Envelope, 6> kEnvelope = {{
      {"ISA", kIsa, "H", kIsa, "H  RESET(COUNT)"},
      {"GS", kGs, "H", kGs, "H  RESET(COUNT)"},
      {"ST", "VAL(msg code),CALC@KEEP1*10000+1@0", "H", "VAL(msg code),CALC@KEEP1*10000+SCT1@0",
       "Y"},
      {"SE", "CALC@COUNT-2@0,CALC@KEEP1*10000+1@0", "T", "CALC@COUNT-0@0,CALC@KEEP1*10000+SCT1@0",
       "Y  RESET(COUNT)"},
      {"GE", "VAL(1),@KEEP1", "T", "VAL(1),@KEEP1", "T"},
      {"IEA", "VAL(1),LZP(@KEEP1)", "T", "VAL(1),LZP(@KEEP1)", "T"},
  }};

  CrosswalkRows rows;
  // The first row maps the given source cell onto ISA @MEM with a formula assigning KEEP1, which
  // the envelope formulas below read as @KEEP1.
  CrosswalkRow mem(kCrosswalkCells);
  mem[kSourceSegment] = source;
  mem[kSourceElement] = element;
  mem[kDestSegment] = "ISA";
  mem[kDestElement] = kMemElement;
  mem[kFormula] = oneTransactionSet ? "KEEP1=ISANO" : "SCT1|KEEP1=ISANO";
  rows.push_back(std::move(mem));

  for (int s = 1; s <= target.SegmentRows(); ++s) {
    if (target.Segment(s, kSegKind) == "L") continue;
    const std::string& segment = target.Segment(s, kSegName);
    std::vector<std::string> elements, formulae;
    // ordinal counts every element of the segment, composites included, so a component's code uses
    // its composite's ordinal. Elements simple, C, DC, DC, simple give 01, 02-01, 02-02, 05.
    int ordinal = 0, composite = 0, component = 0;
    for (int e = 1; e <= target.ElementRows(); ++e) {
      if (target.Element(e, kElSegment) != segment) continue;
      ++ordinal;
      const std::string& kind = target.Element(e, kElKind);
      if (kind == "C") {
        composite = ordinal;
        component = 0;
        continue;
      }
      std::string code = TwoDigits(ordinal);
      if (kind == "DC") code = TwoDigits(composite) + "-" + TwoDigits(++component);
      elements.push_back(target.Element(e, kElId));
      // For segment N1, the first element's formula is "VAL(N101)".
      formulae.push_back("VAL(" + segment + code + ")");
    }
    CrosswalkRow row(kCrosswalkCells);
    row[kSourceSegment] = source;
    row[kSourceElement] = element;
    row[kDestSegment] = PathOfSegment(target, s);
    row[kDestElement] = JoinItems(elements);
    row[kFormula] = JoinItems(formulae);
    row[kCommit] = "Y";
    // Envelopes are matched on the whole path, so only a parentless ISA, GS, ST, SE, GE or IEA row
    // has its generated formula and "Y" commit replaced by the table's one-set or many-set pair.
    for (const Envelope& envelope : kEnvelope) {
      if (row[kDestSegment] != envelope.path) continue;
      row[kFormula] = oneTransactionSet ? envelope.formulaOne : envelope.formulaMany;
      row[kCommit] = oneTransactionSet ? envelope.commitOne : envelope.commitMany;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<std::vector<std::string>> CrossReference(const CrosswalkRows& given,
                                                     const MessageModel& target) {
  // Works on a padded copy, so rows shorter than eight cells can be indexed directly.
  const CrosswalkRows rows = Padded(given);
  std::vector<std::vector<std::string>> grid;
  // The grid has at least 500 columns. The count grows when a segment has more elements, and every
  // row is widened to it at the end.
  std::size_t columns = 500;
  // Grows the grid as needed, so a row or cell can be written by index before it exists.
  auto cell = [&](std::size_t row, std::size_t col) -> std::string& {
    if (grid.size() <= row) grid.resize(row + 1);
    if (grid[row].size() <= col) grid[row].resize(col + 1);
    return grid[row][col];
  };
  auto sourceOf = [](const CrosswalkRow& row) {
    return row[kSourceSegment] + " " + row[kSourceElement];
  };
  // Row 0 is the title row, and its column numbers are filled in at the end.
  grid.emplace_back();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const CrosswalkRow& row = rows[i];
    const std::string& commit = row[kCommit];
    // Only rows whose commit starts with Y, H, T or K are listed. Earlier rows with any commit
    // still feed the lookups below.
    if (commit.empty() || std::string_view("YHTK").find(commit[0]) == std::string_view::npos) {
      continue;
    }
    // The trailing comma makes the loop run once per comma-separated dest segment. Unbracketed
    // cells are wrapped so each segment takes one group: segments "N1,N3", elements "(01,02)(03)"
    // and formulae "[F1,F2][F3]" pair N1 with 01=F1 and 02=F2, and N3 with 03=F3.
    std::string segments = row[kDestSegment] + ",";
    std::string elementGroups = row[kDestElement];
    if (elementGroups.find('(') == std::string::npos) elementGroups = "(" + elementGroups + ")";
    std::string formulaGroups = row[kFormula];
    if (formulaGroups.find('[') == std::string::npos) formulaGroups = "[" + formulaGroups + "]";

    while (segments.find(',') != std::string::npos) {
      // Each segment adds three rows: the element ids, their formulas and the source each came
      // from, with element j in column j+1.
      const std::size_t names = grid.size(), formulaRow = names + 1, sourceRow = names + 2;
      std::string segment = segments.substr(0, segments.find(','));
      const std::string full = segment;
      cell(names, 0) = full;
      // Touching column 0 creates the formula and source rows even when the segment has no
      // elements.
      cell(formulaRow, 0);
      cell(sourceRow, 0);
      // Only the text after the first "/" is used for the lookup, since SegmentElements matches on
      // the segment name.
      if (segment.find('/') != std::string::npos) segment = segment.substr(segment.find('/') + 1);
      const std::vector<std::string> ids = SegmentElements(target, segment);
      for (std::size_t j = 0; j < ids.size(); ++j) cell(names, j + 1) = ids[j];
      columns = std::max(columns, ids.size() + 1);

      const std::vector<std::string> elements = ListItems(FirstGroup(elementGroups, '(', ')'));
      const std::vector<std::string> formulae = ListItems(FirstGroup(formulaGroups, '[', ']'));
      for (std::size_t item = 0; item < elements.size(); ++item) {
        for (std::size_t j = 0; j < ids.size(); ++j) {
          if (ids[j] != elements[item]) continue;
          cell(formulaRow, j + 1) = item < formulae.size() ? formulae[item] : "";
          cell(sourceRow, j + 1) = sourceOf(row);
        }
      }
      // Earlier rows with the same full dest segment override in row order, so the last one
      // listing an element sets its source, and its formula when not empty. An earlier @MEM row
      // whose formula occurs in this column's formula, as read before these overrides, becomes the
      // source.
      for (std::size_t j = 0; j < ids.size(); ++j) {
        const std::string formula = cell(formulaRow, j + 1);
        for (std::size_t k = 0; k < i; ++k) {
          const CrosswalkRow& earlier = rows[k];
          if (earlier[kDestSegment] != full) continue;
          if (earlier[kDestElement] == kMemElement && !earlier[kFormula].empty() &&
              formula.find(earlier[kFormula]) != std::string::npos) {
            cell(sourceRow, j + 1) = sourceOf(earlier);
          }
          const std::vector<std::string> earlierElements = ListItems(earlier[kDestElement]);
          const std::vector<std::string> earlierFormulae = ListItems(earlier[kFormula]);
          for (std::size_t item = 0; item < earlierElements.size(); ++item) {
            if (earlierElements[item] != ids[j]) continue;
            cell(sourceRow, j + 1) = sourceOf(earlier);
            if (item < earlierFormulae.size() && !earlierFormulae[item].empty()) {
              cell(formulaRow, j + 1) = earlierFormulae[item];
            }
          }
        }
      }
      // Advances all three lists together, so the next segment pairs with the next element group
      // and formula group.
      DropThrough(segments, ',');
      DropThrough(elementGroups, ')');
      DropThrough(formulaGroups, ']');
    }
  }
  // Adds a closing empty row and widens every row to the column count. Numbered(col, 100) gives
  // the titles "001" to "500" at the minimum width, and grid[0][0] stays empty.
  grid.emplace_back();
  for (std::vector<std::string>& cells : grid) cells.resize(columns);
  for (std::size_t col = 1; col < columns; ++col)
    grid[0][col] = Numbered(static_cast<int>(col), 100);
  return grid;
}

std::string CrosswalkFormulaeText(const CrosswalkRows& given) {
  const CrosswalkRows rows = Padded(given);
  // Lines end in CRLF, and a node's depth is its count of leading TABs.
  std::string text = "Formulae\r\n";
  auto line = [&text](int depth, const std::string& value) {
    text.append(static_cast<std::size_t>(depth), '\t').append(value).append("\r\n");
  };
  // Splits like ListItems but on the given separator, numbering to the width of the item count:
  // twelve items give "01." to "12.". A formula holding both commas and bars gets both the Zoom
  // and the Routine list.
  auto numberedList = [&](const std::string& heading, const std::string& value, char separator) {
    std::vector<std::string> items;
    std::size_t from = 0;
    for (std::size_t at = value.find(separator); at != std::string::npos;
         at = value.find(separator, from)) {
      items.push_back(value.substr(from, at - from));
      from = at + 1;
    }
    items.push_back(value.substr(from));
    const int last = static_cast<int>(items.size());
    line(2, heading);
    for (int n = 1; n <= last; ++n) line(3, Numbered(n, last) + ". " + items[n - 1]);
  };
  // Rows with an empty formula get no node but are still searched for KEEP names below.
  for (const CrosswalkRow& row : rows) {
    const std::string& formula = row[kFormula];
    if (formula.empty()) continue;
    line(1, formula);
    if (formula.find(',') != std::string::npos) numberedList("0. Zoom", formula, ',');
    if (formula.find('|') != std::string::npos) numberedList("0. Routine", formula, '|');
    line(2, "1. " + row[kSourceSegment]);
    line(2, "2. " + row[kSourceElement]);
    line(2, "3. " + row[kDestSegment]);
    line(2, "4. " + row[kDestElement]);
  }
  text += "Not used KEEP variables\r\n";
  // KEEP1 to KEEP499 are listed unless the formula, commit, before commit or after commit cell of
  // some row names them.
  for (int n = 1; n <= 499; ++n) {
    const std::string name = "KEEP" + std::to_string(n);
    const bool used = std::any_of(rows.begin(), rows.end(), [&name](const CrosswalkRow& row) {
      return UsesKeep(row[kFormula], name) || UsesKeep(row[kCommit], name) ||
             UsesKeep(row[kBeforeCommit], name) || UsesKeep(row[kAfterCommit], name);
    });
    if (!used) line(1, name);
  }
  return text;
}

}  // namespace editors
