/*
 * Wraps a MessageModel with the two grid views, the framework's current-grid pointer and the
 * prompt that reports failures, so each window command becomes one call here. Loading resets the
 * grids' cursors and makes the segment grid current. The tree commands build text from the model
 * and swap it into tree only when parsing succeeds. GridEnter and GridExit set the Focused flags
 * that BusinessRules1Click reads to pick the grid a rules popup opens on, and RulesClosed must
 * follow each successful open to restore that grid and detach the list.
 */
#include "workbench/editors/model/message_editor.h"

#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/paths.h"
#include "workbench/editors/model/message_tree.h"

namespace editors {

MessageEditor::MessageEditor(shell::Prompt& prompt, shell::FrameWork& frameWork,
                             MessagePlaces places)
    : prompt_(prompt), frameWork_(frameWork), places_(std::move(places)) {}

MessageEditor::~MessageEditor() {
  // Only a pointer to this editor's own grids is cleared, so another editor's grid stays current.
  if (frameWork_.CurrentGrid == &grid2 || frameWork_.CurrentGrid == &grid3) {
    frameWork_.CurrentGrid = nullptr;
  }
  if (rules_ != nullptr) rules_->Detach();
}

bool MessageEditor::loadmessage() {
  try {
    model.Load(FileName, LayoutChoice);
  } catch (const base::FileError& e) {
    prompt_.Fail(e.what());
    return false;
  }
  // Row 1 is the first data row because row 0 holds the titles; the cursors are reset only after a
  // load that did not throw.
  grid2.Row = grid3.Row = 1;
  grid2.TopRow = grid3.TopRow = 1;
  frameWork_.CurrentGrid = &grid2;
  return true;
}

bool MessageEditor::savemessage() {
  const std::optional<std::string> written = SaveMessage(model, FileName, prompt_);
  if (!written) return false;
  // SaveMessage builds the path from FileName's folder and the model's code and version, so
  // changing the code from OLD to ORDERS with no version saves ORDERS.for and the callback gets
  // that name; FileName itself is not updated here.
  if (*written != FileName && onRenamed) onRenamed(base::FileNamePart(*written));
  return true;
}

void MessageEditor::cleangrids() {
  // The grid operations empty each grid, so whatever the toolbar holds on
  // to stays valid.
  shell::StringGrid* current = frameWork_.CurrentGrid;
  // cleargrid acts on the framework's current grid, so each grid is made current in turn and the
  // caller's choice is restored afterwards.
  for (shell::StringGrid* grid : {&grid2, &grid3}) {
    frameWork_.CurrentGrid = grid;
    frameWork_.cleargrid();
    // Row 1 is then refilled with kDefinitionCells empty cells so the blank data row has every
    // column.
    grid->control().cells[1].assign(norq::kDefinitionCells, "");
  }
  frameWork_.CurrentGrid = current;
}

void MessageEditor::gridinit() { model.gridinit(); }

bool MessageEditor::ShowTree(const std::function<std::string()>& text, bool sorted) {
  try {
    // Building the text runs inside the try, so any invalid_argument thrown while it is built is
    // reported like a parse failure, and tree is only replaced after parsing and sorting both
    // returned.
    std::vector<shell::TreeNode> nodes = LoadTreeText(text());
    if (sorted) SortTree(nodes);
    tree = std::move(nodes);
  } catch (const std::invalid_argument& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

bool MessageEditor::buildtree() {
  return ShowTree([this] { return MessageTreeText(model); }, false);
}

bool MessageEditor::ShowFormulae1Click() {
  return ShowTree([this] { return FormulaeReportText(model); }, true);
}

bool MessageEditor::StandardCodes1Click() {
  const std::optional<std::string> path =
      prompt_.OpenFileName("Standard Codes", places_.codesFolder, places_.codesFilter);
  if (!path || path->empty()) return false;
  try {
    FillStandardCodes(model, *path, base::FileNamePart(*path));
  } catch (const base::FileError& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

bool MessageEditor::CrossReference1Click() {
  const std::optional<std::string> path =
      prompt_.OpenFileName("Pattern Cross Reference", places_.messageFolder, places_.messageFilter);
  if (!path || path->empty()) return false;
  try {
    CopyPatterns(model, *path);
  } catch (const base::FileError& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

bool MessageEditor::BusinessRules1Click(RuleList& list) {
  // When both flags are set the segment grid wins; with neither set no popup opens.
  shell::StringGrid* from = grid2.Focused ? &grid2 : grid3.Focused ? &grid3 : nullptr;
  if (from == nullptr) return false;
  if (!OpenRulesOn(list, model, grid2.Focused, grid3.Focused, from->Col, from->Row)) return false;
  rulesFrom_ = from;
  rules_ = &list;
  return true;
}

void MessageEditor::RulesClosed() {
  // Without a successful open both pointers are already null and this only rewrites them.
  if (rulesFrom_ != nullptr) frameWork_.CurrentGrid = rulesFrom_;
  rulesFrom_ = nullptr;
  if (rules_ != nullptr) rules_->Detach();
  rules_ = nullptr;
}

void MessageEditor::viewtoprow() {
  if (const std::optional<int> row = FirstElementRow(model, grid2.Row)) grid3.TopRow = *row;
}

void MessageEditor::TreeView1DblClick(const std::string& nodeText) {
  const std::string details = ElementDetails(model, nodeText);
  if (!details.empty()) prompt_.Inform(details);
}

void MessageEditor::GridEnter(int grid) {
  shell::StringGrid& entered = grid == 2 ? grid2 : grid3;
  (grid == 2 ? grid3 : grid2).Focused = false;
  entered.Focused = true;
  frameWork_.CurrentGrid = &entered;
}

// Losing focus does not change the framework's current grid.
void MessageEditor::GridExit(int grid) { (grid == 2 ? grid2 : grid3).Focused = false; }

}  // namespace editors
