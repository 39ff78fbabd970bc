/*
 * Reads and writes routines files as "CODE+" tagged lines and feeds them to two users: the
 * RoutinesEditor grid and the RuleList popup. RoutinesOf pairs the tagged values as formula then
 * remarks, and RoutinesText writes each routine back the same way. The editor keeps row 0 as the
 * "Formula", "Remarks" titles: loadtrans rebuilds the rows below it from the file, and SaveTrans
 * writes Rows() through an atomic file write. The rule-list helpers append formulas to the popup's
 * one-column grid and join its rows for evaluation.
 */
#include "workbench/editors/model/routines.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/text/tagged_line.h"
#include "workbench/shell/model/object_tree.h"

namespace editors {

namespace {

constexpr std::string_view kCodeTag = "CODE+";

}  // namespace

std::vector<Routine> RoutinesOf(const std::vector<std::string>& lines) {
  std::vector<Routine> routines;
  std::vector<std::string> values;
  for (const std::string& line : lines) {
    // The value is whatever follows the five tag characters.
    if (tagged::HasTag(line, kCodeTag)) values.push_back(line.substr(kCodeTag.size()));
  }
  // Values are paired from the front. Five values give (0,1) and (2,3), and value 4 is dropped;
  // with fewer than two values nothing is paired.
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
    routines.push_back({std::move(values[i]), std::move(values[i + 1])});
  }
  return routines;
}

std::vector<Routine> ReadRoutines(const std::string& path) {
  return RoutinesOf(tagged::ReadTaggedLines(path));
}

std::string RoutinesText(const std::vector<Routine>& routines) {
  tagged::TaggedWriter writer;
  for (const Routine& routine : routines) {
    writer.Add(kCodeTag, routine.formula);
    writer.Add(kCodeTag, routine.remarks);
  }
  return writer.Text();
}

std::vector<std::string> RoutinesFiles(const std::string& dir) {
  std::vector<std::string> names = shell::ListFiles(dir, "*.*");
  // A stable sort leaves files that ListsBefore ranks equal in the order ListFiles returned them.
  std::stable_sort(names.begin(), names.end(), shell::ListsBefore);
  return names;
}

void AppendRoutines(RuleList& list, const std::string& path) {
  // The whole file is read before any row changes, so a read failure leaves the list as it was.
  const std::vector<Routine> routines = ReadRoutines(path);
  auto& cells = list.StringGrid1.cells;
  for (const Routine& routine : routines) {
    // The list's trailing empty row takes the formula and a fresh empty row follows; remarks are
    // not used. A list holding title and "" given routines f1 and f2 becomes title, f1, f2, "".
    cells.back().assign(1, routine.formula);
    cells.emplace_back(1, "");
  }
}

std::string EvaluationText(const RuleList& list) {
  std::string text;
  const auto& cells = list.StringGrid1.cells;
  // Row 0 is the title. A "|" goes before every later row even when it is empty, so rows "a", "",
  // "b", "" give "a||b|".
  for (std::size_t row = 1; row < cells.size(); ++row) {
    if (row > 1) text += '|';
    if (!cells[row].empty()) text += cells[row][0];
  }
  return text;
}

RoutinesEditor::RoutinesEditor() {
  StringGrid2.fixedRows = 1;
  // The title row plus one empty two-cell row, so Row 1 exists from the start.
  StringGrid2.cells = {{"", ""}, {"", ""}};
  coltitle();
}

void RoutinesEditor::coltitle() { StringGrid2.cells[0] = {"Formula", "Remarks"}; }

void RoutinesEditor::loadtrans() {
  const std::vector<Routine> routines = ReadRoutines(fileName);
  // Cut back to the title row only after ReadRoutines has succeeded.
  StringGrid2.cells.resize(1);
  coltitle();
  for (const Routine& routine : routines) {
    StringGrid2.cells.push_back({routine.formula, routine.remarks});
  }
  if (routines.empty()) StringGrid2.cells.push_back({"", ""});
  Grid.Row = 1;
  Grid.Col = 0;
}

std::vector<Routine> RoutinesEditor::Rows() const {
  std::vector<Routine> rows;
  for (std::size_t row = 1; row < StringGrid2.cells.size(); ++row) {
    const auto& cells = StringGrid2.cells[row];
    // A short row gives empty strings rather than reading past its cells.
    rows.push_back({cells.size() > 0 ? cells[0] : "", cells.size() > 1 ? cells[1] : ""});
  }
  return rows;
}

bool RoutinesEditor::SaveTrans(shell::Prompt& prompt) {
  if (fileName.empty()) {
    prompt.Fail(std::string(kRoutinesNoFileName));
    return false;
  }
  try {
    base::WriteFileAtomic(fileName, RoutinesText(Rows()));
  } catch (const std::invalid_argument&) {
    prompt.Fail("A formula or remark holds a line break; nothing was saved");
    return false;
  } catch (const base::FileError& error) {
    prompt.Fail(error.what());
    return false;
  }
  return true;
}

std::string RoutinesEditor::EvaluationText() const {
  std::string text;
  for (std::size_t row = 1; row < StringGrid2.cells.size(); ++row) {
    if (row > 1) text += '|';
    if (!StringGrid2.cells[row].empty()) text += StringGrid2.cells[row][0];
  }
  return text;
}

void RoutinesEditor::FormResize() {
  // The framework works on whichever grid is current, so this grid is made current first.
  framework.CurrentGrid = &Grid;
  framework.fitcolumns();
}

}  // namespace editors
