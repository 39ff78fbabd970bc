/*
 * The rule-list popup's grid holds a title row and then one statement a row. Fill splits a
 * "|"-joined value into rows, and Joined puts the non-empty rows back together. Open resets the
 * grid, fills it and keeps a callback; SaveButtonClick hands Joined() to that callback.
 * RuleCellFor maps the focused grid and column to the cell being edited. OpenRulesOn reads that
 * cell from the MessageModel and opens the list with a callback that writes back to the same row
 * and column.
 */
#include "workbench/editors/model/rule_list.h"

namespace editors {

using norq::ElementCell;

RuleList::RuleList(std::string_view captionPrefix)
    : Caption(std::string(captionPrefix) + std::string(kRulesCaption)) {
  StringGrid1.cells = {{std::string(kRulesTitle)}, {""}};
  StringGrid1.fixedRows = 1;
}

void RuleList::SetTitle(std::string title) { StringGrid1.cells[0][0] = std::move(title); }

void RuleList::cleangrid() {
  framework.CurrentGrid = &Grid;
  framework.cleargrid();
  // Whatever cleargrid leaves, the grid ends as the title row and one empty single-cell row, which
  // Fill then writes into.
  StringGrid1.cells.resize(2);
  StringGrid1.cells[1].assign(1, "");
}

void RuleList::Fill(std::string_view value) {
  if (value.empty()) return;
  std::string text(value);
  // The final "|" lets the loop cut the last piece too. "a|b" becomes "a|b|", giving rows "a" and
  // "b" and then an empty row; "a||b" also gives an empty row between them.
  if (text.back() != '|') text.push_back('|');
  std::size_t start = 0;
  for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start)) {
    StringGrid1.cells.back().assign(1, text.substr(start, bar - start));
    StringGrid1.cells.emplace_back(1, "");
    start = bar + 1;
  }
}

std::string RuleList::Joined() const {
  std::string text;
  for (std::size_t row = 1; row < StringGrid1.cells.size(); ++row) {
    const auto& cells = StringGrid1.cells[row];
    // Empty rows are skipped, so a value of "a||b" filled and joined again comes back as "a|b".
    if (cells.empty() || cells[0].empty()) continue;
    if (!text.empty()) text += '|';
    text += cells[0];
  }
  return text;
}

void RuleList::Open(std::string caption, std::string title, std::string_view value,
                    std::function<void(const std::string&)> target) {
  Caption = std::move(caption);
  cleangrid();
  SetTitle(std::move(title));
  Fill(value);
  Grid.Row = 1;
  Grid.Col = 0;
  // The target is replaced last, so a save during Open still goes to the previous cell.
  target_ = std::move(target);
}

void RuleList::SaveButtonClick() {
  // After Detach, or if the list was never opened, a save does nothing.
  if (target_) target_(Joined());
}

void RuleList::InsertButtonClick() {
  // The framework is shared, so it is pointed at this grid before each row operation.
  if (!Grid.Focused) return;
  framework.CurrentGrid = &Grid;
  framework.insertrow();
}

void RuleList::DeleteButtonClick() {
  if (!Grid.Focused) return;
  framework.CurrentGrid = &Grid;
  framework.deleterow();
}

std::optional<RuleCell> RuleCellFor(bool segmentsFocused, bool elementsFocused, int col, int row) {
  // Row 0 is the title row and is never edited.
  if (row < 1) return std::nullopt;
  // Every column of the segment grid maps to the kSegmentRule column of that row.
  if (segmentsFocused) return RuleCell{2, norq::kSegmentRule, row, std::string(kRulesTitle)};
  if (!elementsFocused) return std::nullopt;
  switch (col) {
    case ElementCell::kElementFormula:
      return RuleCell{3, col, row, "FORMULAE"};
    case ElementCell::kElementPattern:
      return RuleCell{3, col, row, "LOOP/PATTERN"};
    case ElementCell::kElementMoc:
      return RuleCell{3, col, row, "LOOP/M or O or C"};
    case ElementCell::kElementStdCodes:
      return RuleCell{3, col, row, "LOOP/STANDARD CODES"};
    default:
      return std::nullopt;
  }
}

bool OpenRulesOn(RuleList& list, MessageModel& model, bool segmentsFocused, bool elementsFocused,
                 int col, int row) {
  const std::optional<RuleCell> cell = RuleCellFor(segmentsFocused, elementsFocused, col, row);
  if (!cell) return false;
  shell::Control& grid = cell->grid == 2 ? model.StringGrid2 : model.StringGrid3;
  // A row past the end of the grid opens nothing.
  if (cell->row >= static_cast<int>(grid.cells.size())) return false;
  const std::vector<std::string>& cells = grid.cells[cell->row];
  const std::string value =
      static_cast<std::size_t>(cell->col) < cells.size() ? cells[cell->col] : std::string();
  // The cell is named by place, so a row inserted later in the popup's life
  // cannot send the text elsewhere.
  list.Open(std::string(kMessageRulesCaption), cell->title, value,
            [&grid, r = cell->row, c = cell->col](const std::string& text) {
              // The grid may have fewer rows by the time of a save; the text is then written
              // nowhere.
              if (r >= static_cast<int>(grid.cells.size())) return;
              auto& target = grid.cells[r];
              // A short row is widened so the column exists before it is written.
              if (target.size() <= static_cast<std::size_t>(c)) target.resize(c + 1);
              target[c] = text;
            });
  return true;
}

}  // namespace editors
