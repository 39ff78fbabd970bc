/*
 * Lays out and fills the scenario editor's two data views on a StringGrid. Column 0 holds a row
 * label, column 1 the segment and column 2 its separator; from column 3 on, each element takes a
 * wide odd column followed by a narrow separator column. reset1 builds that empty layout,
 * newfileinput writes one pair of rows per segment into it, and loadgrid replaces the rows with a
 * mapping file's lines.
 */
#include "workbench/shell/model/data_views.h"

#include <algorithm>
#include <cstdio>

#include "engine/definitions/message_definition.h"
#include "platform/base/file_update.h"

namespace shell {

namespace {

constexpr int kPositionWidth = 64;
constexpr int kSeparatorWidth = 16;
constexpr int kLabelWidth = 32;

// Column 3 gives (3-1)/2 = 1, "001"; column 799 gives "399".
std::string ElementTitle(int column) {
  char title[8];
  std::snprintf(title, sizeof title, "%03d", (column - 1) / 2);
  return title;
}

// A cell past the row's end reads as empty, so short definition rows never fail.
const std::string& At(const std::vector<std::string>& row, std::size_t cell) {
  static const std::string empty;
  return cell < row.size() ? row[cell] : empty;
}

}  // namespace

void reset1(StringGrid& grid) {
  // Down to one column first, so no cell of an earlier view survives.
  grid.SetColCount(1);
  grid.control().cells.assign(3, std::vector<std::string>(1));
  grid.SetColCount(kViewColumns);
  // Every column starts narrow, then the odd ones widen and column 0 takes the label width.
  grid.ColWidths.assign(kViewColumns, kSeparatorWidth);
  for (int c = 1; c < kViewColumns; c += 2) {
    grid.ColWidths[static_cast<std::size_t>(c)] = kPositionWidth;
    if (c >= 3) grid.SetCell(c, 0, ElementTitle(c));
  }
  grid.ColWidths[0] = kLabelWidth;
  grid.SetCell(0, 0, "#");
  grid.SetCell(1, 0, "Segment");
  grid.control().fixedRows = 1;
  grid.Row = 1;
  grid.Col = 0;
}

void loadgrid(StringGrid& grid, const std::string& mapFileName, int recordCount) {
  grid.SetRowCount(1);
  grid.SetRowCount(2);
  const auto bytes = base::ReadWholeFileIfPresent(mapFileName);
  if (!bytes) return;
  // A record count of 5 sizes the grid to 10 rows, and zero or less still gives 2.
  grid.SetRowCount(std::max(2 * recordCount, 2));
  int k = 0;
  std::size_t start = 0;
  while (start < bytes->size()) {
    std::size_t end = bytes->find('\n', start);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // The appended tab ends the last field like the others, so the search for the next tab always
    // finds one.
    line = line.substr(first) + '\t';
    ++k;
    if (k + 1 >= grid.RowCount()) grid.SetRowCount(2 * (k + 1));
    std::size_t at = 0;
    for (int j = 1; j <= kViewColumns && at < line.size(); ++j) {
      const std::size_t tab = line.find('\t', at);
      std::string cell = line.substr(at, tab - at);
      at = tab + 1;
      // Lines alternate. An odd line fills columns 0, 1, 2 in order, while an even line's field j
      // goes to column 2j-1, so its fields 1 and 2 land in columns 1 and 3.
      if (k % 2 == 1) {
        grid.SetCell(j - 1, k, std::move(cell));
      } else {
        if (j == 1 && cell == "()") cell.clear();
        grid.SetCell(2 * j - 1, k, std::move(cell));
      }
    }
  }
  // The grid ends at the last line read: three lines give four rows, and none gives two.
  grid.SetRowCount(std::max(k + 1, 2));
}

std::string DefinitionCell(const std::vector<std::string>& row) {
  return At(row, norq::kElementName) + "{" + At(row, norq::kElementId) + "{" +
         At(row, norq::kElementLength) + "{" + At(row, norq::kElementMoc) + "{" +
         At(row, norq::kElementPattern) + "{" + At(row, norq::kElementStdCodes);
}

void newfileinput(StringGrid& grid, const norq::MessageDefinition& definition) {
  reset1(grid);
  int r = 1;
  for (std::size_t s = 1; s < definition.segments.size(); ++s) {
    const auto& segment = definition.segments[s];
    // Loop segments take no rows. The others take rows r and r+1 and are labelled "#1", "#3" and
    // so on.
    if (At(segment, norq::kSegmentKind) == "L") continue;
    if (grid.RowCount() < r + 2) grid.SetRowCount(r + 2);
    const std::string& id = At(segment, norq::kSegmentId);
    grid.SetCell(1, r, id);
    if (const std::string& parent = At(segment, norq::kSegmentParent); !parent.empty()) {
      grid.SetCell(1, r + 1, "(" + parent + ")");
    }
    grid.SetCell(2, r, At(segment, norq::kSegmentSeparator));
    grid.SetCell(0, r, "#" + std::to_string(r));
    int c = 3;
    for (std::size_t e = 1; e < definition.elements.size(); ++e) {
      const auto& element = definition.elements[e];
      if (At(element, norq::kElementSegment) != id || At(element, norq::kElementComposite) == "C") {
        continue;
      }
      grid.SetCell(c, r, DefinitionCell(element));
      grid.SetCell(c + 1, r, At(element, norq::kElementSeparator));
      c += 2;
    }
    // Two rows are added after each segment, so a spare pair always follows the last one.
    grid.SetRowCount(grid.RowCount() + 2);
    r += 2;
  }
}

}  // namespace shell
