/*
 * Edits, searches and saves the grid that CurrentGrid points at, through StringGrid, which works
 * on a form's grid Control and keeps its cursor and column widths beside it. Row 0 holds the
 * titles, so row operations, search and file writing start at row 1. The copied row, the last
 * search hit and afterReplace_ last between calls, which is why the dialogs reset them first.
 * savedatafile reads rows in pairs, definitions over values, one record per pair.
 */
#include "workbench/shell/model/grid_operations.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/definitions/message_definition.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/text/line_reader.h"

namespace shell {

namespace {

// Out-of-range cells are returned by reference, so the empty text they read must outlive every
// call.
const std::string kEmpty;
constexpr int kDefaultWidth = 64;

// Only the first occurrence is replaced.
std::string Replaced(std::string text, std::string_view placeholder, const std::string& value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// The fields of text split at sep; "a{b{" gives "a", "b", "".
std::vector<std::string> Fields(std::string_view text, char sep) {
  // Empty text still gives one empty field.
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(sep, start);
    fields.emplace_back(
        text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::string ReplaceAllIn(std::string text, const std::string& what, const std::string& with) {
  // An empty search text would match at every position and never end the loop.
  if (what.empty()) return text;
  std::size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    // Scanning resumes past the inserted text, so replacing "a" by "aa" in "a" gives "aa" instead
    // of looping.
    at += with.size();
  }
  return text;
}

}  // namespace

int StringGrid::ColCount() const {
  return control_->cells.empty() ? 0 : static_cast<int>(control_->cells.front().size());
}

void StringGrid::SetRowCount(int rows) {
  const int columns = std::max(ColCount(), 1);
  control_->cells.resize(static_cast<std::size_t>(std::max(rows, 1)),
                         std::vector<std::string>(static_cast<std::size_t>(columns)));
  // Shrinking can leave the cursor past the end, so it is pulled back onto the last row.
  Row = std::min(Row, RowCount() - 1);
}

void StringGrid::SetColCount(int columns) {
  if (control_->cells.empty()) control_->cells.resize(1);
  for (auto& row : control_->cells) row.resize(static_cast<std::size_t>(std::max(columns, 1)));
  // New columns get 64 pixels; widths of removed columns are dropped.
  ColWidths.resize(static_cast<std::size_t>(ColCount()), kDefaultWidth);
  Col = std::min(Col, ColCount() - 1);
}

const std::string& StringGrid::Cell(int col, int row) const {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) return kEmpty;
  return control_->cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void StringGrid::SetCell(int col, int row, std::string text) {
  if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount()) return;
  control_->cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = std::move(text);
}

void StringGrid::ClearRow(int row) {
  for (int c = 0; c < ColCount(); ++c) SetCell(c, row, {});
}

void FrameWork::fitcolumns() {
  if (CurrentGrid == nullptr) return;
  StringGrid& grid = *CurrentGrid;
  const int columns = grid.ColCount();
  grid.ColWidths.resize(static_cast<std::size_t>(columns), kDefaultWidth);
  // A grid of one column has nothing beside column 0 to share the width.
  if (columns < 2) return;
  // Column 0 keeps its width and the others share the rest: client width 640, column 0 at 64 and 5
  // columns give (640 - 64) / 4 - 1 = 143 each.
  const int width = (grid.ClientWidth - grid.ColWidths[0]) / (columns - 1) - 1;
  for (int c = 1; c < columns; ++c) grid.ColWidths[static_cast<std::size_t>(c)] = width;
}

void FrameWork::insertrow() {
  if (CurrentGrid == nullptr) return;
  StringGrid& grid = *CurrentGrid;
  const int last = grid.RowCount() - 1;
  grid.SetRowCount(grid.RowCount() + 1);
  // With the cursor on the old last row, the new empty row just stays appended below it.
  if (grid.Row >= last) return;
  auto& cells = grid.control().cells;
  // The new empty last row moves up to the cursor and the rows from there shift down: rows 0 to 4
  // with the cursor on 2 make old rows 2, 3, 4 into 3, 4, 5.
  std::rotate(cells.begin() + grid.Row, cells.end() - 1, cells.end());
  grid.ClearRow(grid.Row);
}

void FrameWork::deleterow() {
  if (CurrentGrid == nullptr) return;
  StringGrid& grid = *CurrentGrid;
  // Keeps the titles plus one row, and never deletes row 0.
  if (grid.RowCount() <= 2 || grid.Row < 1) return;
  auto& cells = grid.control().cells;
  cells.erase(cells.begin() + grid.Row);
  grid.SetRowCount(grid.RowCount());
}

void FrameWork::cleargrid() {
  if (CurrentGrid == nullptr) return;
  // Titles are kept; the grid ends as titles plus one empty row, which is added if it had only
  // titles.
  for (int r = 1; r < CurrentGrid->RowCount(); ++r) CurrentGrid->ClearRow(r);
  CurrentGrid->SetRowCount(2);
}

void FrameWork::copyrow() {
  // Only the index is kept, so pasting copies what that row holds at paste time; inserting or
  // deleting rows meanwhile changes the source.
  if (CurrentGrid != nullptr) CopiedRow = CurrentGrid->Row;
}

void FrameWork::pasterow() {
  if (CurrentGrid == nullptr) return;
  StringGrid& grid = *CurrentGrid;
  if (CopiedRow < 0 || CopiedRow >= grid.RowCount()) return;
  for (int c = 0; c < grid.ColCount(); ++c) grid.SetCell(c, grid.Row, grid.Cell(c, CopiedRow));
}

void FrameWork::numberrows() {
  if (CurrentGrid == nullptr) return;
  int number = 1;
  // Only odd rows are numbered, one per definition and value pair: rows 1, 3, 5 get "#1", "#2",
  // "#3" in column 0.
  for (int r = 1; r < CurrentGrid->RowCount(); r += 2) {
    CurrentGrid->SetCell(0, r, "#" + std::to_string(number++));
  }
}

bool FrameWork::importtab(Prompt& prompt, const std::string& folder) {
  const auto path = prompt.OpenFileName("Import from Tab delimited", folder,
                                        "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  if (!path || path->empty()) return false;
  return ImportFile(prompt, *path);
}

bool FrameWork::ImportFile(Prompt& prompt, const std::string& path) {
  if (CurrentGrid == nullptr) return false;
  StringGrid& grid = *CurrentGrid;
  std::string bytes;
  // A read failure is reported and leaves the grid untouched.
  try {
    bytes = base::ReadWholeFile(path);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  // The grid is widened to the import width but never narrowed.
  const int width = ImpExpColumns > 0 ? ImpExpColumns : grid.ColCount();
  if (grid.ColCount() < width) grid.SetColCount(width);
  if (grid.RowCount() < 2) grid.SetRowCount(2);
  // The grid's last row takes the first line only while it is empty; a
  // filled last row is kept and the lines go after it.
  bool lastRowFree = true;
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (!grid.Cell(c, grid.RowCount() - 1).empty()) lastRowFree = false;
  }
  if (!lastRowFree) grid.SetRowCount(grid.RowCount() + 1);
  // Each non-blank line fills the last row, then appends a new empty one, so the grid ends on an
  // empty row; fields past the width are dropped and missing ones left empty.
  for (const std::string& line : text::SplitLines(bytes)) {
    if (base::TrimSpacesAndTabs(line).empty()) continue;
    const std::vector<std::string> fields = Fields(line, '\t');
    const int row = grid.RowCount() - 1;
    for (int c = 0; c < width; ++c) {
      grid.SetCell(c, row, static_cast<std::size_t>(c) < fields.size() ? fields[c] : std::string());
    }
    grid.SetRowCount(grid.RowCount() + 1);
  }
  return true;
}

bool FrameWork::exporttab(Prompt& prompt, const std::string& folder) {
  const auto path = prompt.SaveFileName("Export to Tab delimited", folder,
                                        "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  if (!path) return false;
  // An existing file is overwritten only on Yes. An empty name passes on so ExportFile reports it.
  if (!path->empty() && base::FileExists(*path) &&
      prompt.Message(MessageKind::Confirmation, Replaced(std::string(kOverwrite), "%s", *path),
                     Buttons::YesNoCancel) != Answer::Yes) {
    return false;
  }
  return ExportFile(prompt, *path);
}

bool FrameWork::ExportFile(Prompt& prompt, const std::string& path) {
  SaveFileName = path;
  if (SaveFileName.empty()) {
    prompt.Fail(std::string(kNoSaveFileName));
    return false;
  }
  if (CurrentGrid == nullptr) return false;
  const StringGrid& grid = *CurrentGrid;
  const int width = ImpExpColumns > 0 ? ImpExpColumns : grid.ColCount();
  std::string out;
  // The title row is not written; every cell, the last too, is followed by a TAB, and columns past
  // the grid up to the export width are written empty.
  for (int r = 1; r < grid.RowCount(); ++r) {
    for (int c = 0; c < width; ++c) out += grid.Cell(c, r) + '\t';
    out += "\r\n";
  }
  try {
    base::WriteFileAtomic(SaveFileName, out, 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  return true;
}

void FrameWork::ResetFind() {
  // FoundCol -1 makes the first findnext start at column 0 of row 1, as searching begins one past
  // the last hit.
  FoundCol = -1;
  FoundRow = 1;
  FindRowStep = 1;
  afterReplace_ = false;
}

void FrameWork::ResetReplace() {
  // Replace searches start on the last hit itself until something is replaced, so 0 starts them at
  // column 0.
  FoundCol = 0;
  FoundRow = 1;
  FindRowStep = 1;
  afterReplace_ = false;
  if (CurrentGrid != nullptr) {
    FindLastRow = CurrentGrid->RowCount() - 1;
    FindLastCol = CurrentGrid->ColCount() - 1;
  }
}

std::optional<FrameWork::Hit> FrameWork::Search(int row, int col, int nextRowsFrom) const {
  // An empty text would match every cell, so it finds nothing.
  if (CurrentGrid == nullptr || FindText.empty()) return std::nullopt;
  const StringGrid& grid = *CurrentGrid;
  const int step = std::max(FindRowStep, 1);
  for (int r = row; r <= FindLastRow; r += step) {
    // The first row is searched from col, later rows from nextRowsFrom, up to FindLastRow and
    // FindLastCol.
    for (int c = r == row ? col : nextRowsFrom; c <= FindLastCol; ++c) {
      if (grid.Cell(c, r).find(FindText) != std::string::npos) return Hit{r, c};
    }
  }
  return std::nullopt;
}

void FrameWork::Show(Hit hit) {
  FoundRow = hit.row;
  FoundCol = hit.col;
  CurrentGrid->Row = hit.row;
  CurrentGrid->Col = hit.col;
  CurrentGrid->TopRow = hit.row;
  CurrentGrid->LeftCol = hit.col;
}

bool FrameWork::FindDialog1Find(const std::string& text) {
  if (CurrentGrid == nullptr) return false;
  FindText = text;
  FindLastRow = CurrentGrid->RowCount() - 1;
  FindLastCol = CurrentGrid->ColCount() - 1;
  // The last hit's column becomes the start column for later rows, which then begin one column
  // further.
  FindStartCol = FoundCol;
  return findnext();
}

bool FrameWork::findnext() {
  const auto hit = Search(FoundRow, FoundCol + 1, FindStartCol + 1);
  if (!hit) return false;
  Show(*hit);
  afterReplace_ = false;
  return true;
}

bool FrameWork::ReplaceDialog1Find(const std::string& text) {
  if (CurrentGrid == nullptr) return false;
  FindText = text;
  FindLastRow = CurrentGrid->RowCount() - 1;
  FindLastCol = CurrentGrid->ColCount() - 1;
  // Before any replacement the last hit is searched again, so Find stays on a match; after one,
  // the search moves past the replaced cell.
  const auto hit = Search(FoundRow, FoundCol + (afterReplace_ ? 1 : 0), 0);
  if (!hit) return false;
  Show(*hit);
  afterReplace_ = false;
  return true;
}

bool FrameWork::Replace(const std::string& text, const std::string& replacement) {
  if (CurrentGrid == nullptr) return false;
  FindText = text;
  const auto hit = Search(FoundRow, FoundCol + (afterReplace_ ? 1 : 0), 0);
  if (!hit) return false;
  // Every occurrence in the hit cell is replaced; afterReplace_ moves the next search past this
  // cell.
  CurrentGrid->SetCell(hit->col, hit->row,
                       ReplaceAllIn(CurrentGrid->Cell(hit->col, hit->row), text, replacement));
  Show(*hit);
  afterReplace_ = true;
  return true;
}

int FrameWork::ReplaceAll(const std::string& text, const std::string& replacement) {
  int replaced = 0;
  while (Replace(text, replacement)) ++replaced;
  return replaced;
}

namespace {

// The separator of a segment or of its element at this index, from the
// definition; empty when it has none.
std::string DefinitionSeparator(const norq::MessageDefinition* definition,
                                const std::string& segment, int element) {
  if (definition == nullptr) return {};
  // A negative element asks for the segment's own separator.
  if (element < 0) {
    for (const auto& row : definition->segments) {
      if (row.size() > norq::kSegmentSeparator && row[norq::kSegmentId] == segment) {
        return row[norq::kSegmentSeparator];
      }
    }
    return {};
  }
  int index = 0;
  for (const auto& row : definition->elements) {
    // Composite rows ("C") are not counted, so the index counts plain elements only.
    if (row.size() <= norq::kElementComposite || row[norq::kElementSegment] != segment) continue;
    if (row[norq::kElementComposite] == "C") continue;
    if (index++ == element) return row[norq::kElementSeparator];
  }
  return {};
}

}  // namespace

bool FrameWork::savedatafile(Prompt& prompt, std::string& status,
                             const norq::MessageDefinition* definition) {
  if (CurrentGrid == nullptr) return false;
  const StringGrid& grid = *CurrentGrid;
  status = "Working...";
  std::string out;
  for (int r = 1; r < grid.RowCount(); r += 2) {
    std::string line;
    bool hasValue = false;
    std::string segment = grid.Cell(1, r);
    // A tag "X/Y" is written, and looked up, as "Y".
    if (const std::size_t slash = segment.find('/'); slash != std::string::npos) {
      segment = segment.substr(slash + 1);
    }
    for (int c = 1; c < grid.ColCount(); ++c) {
      const std::string& cell = grid.Cell(c, r);
      // Even columns hold separators; an element with an empty definition cell is left out with
      // its value and separator.
      if (cell.empty() || c % 2 == 0) continue;
      if (c == 1) {
        std::string separator = grid.Cell(2, r);
        if (separator.empty()) separator = DefinitionSeparator(definition, segment, -1);
        line += segment + separator;
        continue;
      }
      std::string value = grid.Cell(c, r + 1);
      // Split at '{': field 2 is LENGTH (empty means 0, no cutting or padding), field 4 the
      // pattern; "a{b{5{c{N" gives 5 and "N".
      const std::vector<std::string> fields = Fields(cell, '{');
      const std::string lengthText = fields.size() > 2 && !fields[2].empty() ? fields[2] : "0";
      const std::string pattern = fields.size() > 4 ? fields[4] : std::string();
      int length = 0;
      const auto [end, error] =
          std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
      // The whole LENGTH must parse: "5a" or " 5" stops the save with nothing written.
      if (error != std::errc() || end != lengthText.data() + lengthText.size()) {
        prompt.Fail("'" + lengthText + "' is not a valid LENGTH of element " +
                    std::to_string((c - 1) / 2) + " of segment " + segment);
        status.clear();
        return false;
      }
      // Patterns starting J, N or R pad left with zeros, others right with spaces: LENGTH 5 makes
      // "42" into "00042" or "42   ".
      const bool zeroPad =
          !pattern.empty() && (pattern[0] == 'J' || pattern[0] == 'N' || pattern[0] == 'R');
      if (length > 0 && static_cast<int>(value.size()) > length) {
        if (!prompt.Confirm("The value of element " + std::to_string((c - 1) / 2) + " of segment " +
                            segment + " is longer than its LENGTH " + lengthText +
                            " and will be cut - Continue?")) {
          status.clear();
          return false;
        }
        value.resize(static_cast<std::size_t>(length));
      }
      // A record is written only if some element value is non-empty before padding; the segment
      // tag alone does not count.
      if (!value.empty()) hasValue = true;
      if (length > 0 && static_cast<int>(value.size()) < length) {
        const std::string pad(static_cast<std::size_t>(length) - value.size(), zeroPad ? '0' : ' ');
        value = zeroPad ? pad + value : value + pad;
      }
      std::string separator = grid.Cell(c + 1, r);
      // Column 3 looks up definition element 0, column 5 element 1.
      if (separator.empty()) separator = DefinitionSeparator(definition, segment, (c - 3) / 2);
      line += value + separator;
    }
    if (!line.empty() && hasValue) out += line + "\r\n";
  }
  try {
    base::WriteFileAtomic(SaveFileName, out, 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    status.clear();
    return false;
  }
  status = "File Saved";
  return true;
}

}  // namespace shell
