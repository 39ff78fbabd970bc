// Routines files: a library of ready-made formulas, each with a remark. The
// file is a run of "CODE+" lines taken in pairs, Formula then Remarks; the
// editor shows one pair a row, and the rule-list popup appends a file's
// formulas to the steps it edits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/rule_list.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

inline constexpr std::string_view kRoutinesEditorCaption = "Business Rules and Routines";
inline constexpr std::string_view kRoutinesHint = "Double Click to  Evaluate";
inline constexpr std::string_view kRoutinesPickLabel = "Select Business Rules and Routines";
inline constexpr std::string_view kRoutinesNoFileName = "Save file name must be specified";

struct Routine {
  std::string formula;
  std::string remarks;
  bool operator==(const Routine&) const = default;
};

// The "CODE+" values of tagged lines paired up; other lines are passed over
// and an odd last value is dropped.
std::vector<Routine> RoutinesOf(const std::vector<std::string>& lines);
// Throws base::FileError naming the file.
std::vector<Routine> ReadRoutines(const std::string& path);
// Two "CODE+" lines a routine, empty ones included. A value holding a line
// feed throws std::invalid_argument.
std::string RoutinesText(const std::vector<Routine>& routines);

// The routines files of a directory the popup offers: files of at least one
// byte, sorted without regard to case (ties in byte order).
std::vector<std::string> RoutinesFiles(const std::string& dir);

// The popup's choice of a file: every formula of the file fills the list's
// last row and a row is added, so the list again ends with an empty row.
// Throws base::FileError with the list unchanged.
void AppendRoutines(RuleList& list, const std::string& path);

// The popup's Evaluate: every row, empty ones included, joined by "|".
std::string EvaluationText(const RuleList& list);

// The routines file editor as data: a grid titled "Formula", "Remarks".
class RoutinesEditor {
 public:
  RoutinesEditor();

  std::string fileName;
  shell::Control StringGrid2;
  shell::StringGrid Grid{StringGrid2};
  shell::FrameWork framework;

  void coltitle();
  // Reads fileName: one row a routine, or one empty row when the file holds
  // no complete pair. Throws base::FileError with the grid as it was.
  void loadtrans();
  // Writes every row; false, with a message and nothing written, when there
  // is no file name or a cell cannot be written.
  bool SaveTrans(shell::Prompt& prompt);
  std::vector<Routine> Rows() const;
  // The double-click: every Formula cell, empty ones included, joined by "|".
  std::string EvaluationText() const;
  void FormResize();
};

}  // namespace editors
