// The rule-list popup as data: the "|"-joined statements of one grid cell
// shown one a row, and written back joined into that cell only. Which cell
// it edits is a callback its opener gives, never read from a caption.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/editors/model/message_model.h"
#include "workbench/shell/model/grid_operations.h"

namespace editors {

inline constexpr std::string_view kRulesCaption = "Maintain Rules";
inline constexpr std::string_view kRulesTitle = "BUSINESS RULES";
inline constexpr std::string_view kMessageRulesCaption = "Maintain Rules and Formulae";

class RuleList {
 public:
  // Created once: the caption prefix followed by "Maintain Rules", the
  // title "BUSINESS RULES", one empty row.
  explicit RuleList(std::string_view captionPrefix = {});
  RuleList(const RuleList&) = delete;
  RuleList& operator=(const RuleList&) = delete;

  std::string Caption;
  shell::Control StringGrid1;  // one column; row 0 the title
  shell::StringGrid Grid{StringGrid1};
  shell::FrameWork framework;
  std::string StatusText;

  const std::string& Title() const { return StringGrid1.cells[0][0]; }
  void SetTitle(std::string title);
  // The title row and one empty row.
  void cleangrid();
  // A non-empty value, with a final "|" supplied, split into rows at every
  // "|"; the list ends with an empty row.
  void Fill(std::string_view value);
  // The non-empty rows joined by "|".
  std::string Joined() const;

  // Opens the list on a value and the cell that takes it back.
  void Open(std::string caption, std::string title, std::string_view value,
            std::function<void(const std::string&)> target);
  // Writes the joined rows to the cell the list was opened on.
  void SaveButtonClick();
  // Forgets the cell: a later save writes nowhere.
  void Detach() { target_ = nullptr; }
  // Row operations, only while the list's grid has the focus.
  void InsertButtonClick();
  void DeleteButtonClick();

 private:
  std::function<void(const std::string&)> target_;
};

// What the popup edits from the message editor: the grid (2 segments,
// 3 elements), the cell and the title. Any column of the segment grid edits
// the row's RULE; the element grid only its M/O/C, PATTERN, FORMULA/REPEAT
// COMPOSITE and STD CODES columns. Nothing for any other place.
struct RuleCell {
  int grid;
  int col, row;
  std::string title;
};
std::optional<RuleCell> RuleCellFor(bool segmentsFocused, bool elementsFocused, int col, int row);

// Opens the list on the model's cell; false when the place has no rules.
bool OpenRulesOn(RuleList& list, MessageModel& model, bool segmentsFocused, bool elementsFocused,
                 int col, int row);

}  // namespace editors
