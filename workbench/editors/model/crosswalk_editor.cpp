/*
 * Keeps a crosswalk form's state as plain fields and moves data between a crosswalk file, two
 * message models and the grids. loadfilter fills the edits and StringGrid1 from a file. tv1
 * resolves the source and target message paths and loads them into TreeView1 and TreeView2.
 * SaveFile writes the rows back atomically. Row 0 of StringGrid1 and Formulagrid holds titles, so
 * row loops start at 1. Failures are reported through the prompt and returned as false.
 * frameWork_.CurrentGrid follows whichever grid was entered and is cleared on destruction when it
 * points into this editor.
 */
#include "workbench/editors/model/crosswalk_editor.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "workbench/editors/model/message_tree.h"

namespace editors {

namespace {

// Replaces only the first "%s". A pattern without one comes back unchanged; for example "Overwrite
// %s?" with "a.csv" gives "Overwrite a.csv?".
std::string Replace(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Also true for a row with no cells, because all_of on an empty range is true.
bool IsBlankRow(const std::vector<std::string>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

}  // namespace

// Row 0 is the title row. The zoom grid accepts only target-tree nodes in column 0. The main grid
// accepts source nodes in the source columns and target nodes in the destination columns, and
// every other combination is refused.
bool CanDrop(DropGrid grid, DragSource source, int col, int row) {
  if (row < 1) return false;
  if (grid == DropGrid::Zoom) return source == DragSource::TargetTree && col == 0;
  if (source == DragSource::SourceTree) return col == kSourceSegment || col == kSourceElement;
  if (source == DragSource::TargetTree) return col == kDestSegment || col == kDestElement;
  return false;
}

CrosswalkEditor::CrosswalkEditor(shell::Prompt& prompt, shell::FrameWork& frameWork,
                                 CrosswalkPlaces places)
    : prompt_(prompt), frameWork_(frameWork), places_(std::move(places)) {
  // Runs at construction so both grids have titles and one empty row before any load.
  FormCreate();
}

CrosswalkEditor::~CrosswalkEditor() {
  // Cleared only when the pointer names one of this editor's grids, so a pointer to another
  // editor's grid survives.
  if (frameWork_.CurrentGrid == &grid1 || frameWork_.CurrentGrid == &zoomGrid) {
    frameWork_.CurrentGrid = nullptr;
  }
}

// Creates row 0 if it is missing and overwrites whatever titles it held.
void CrosswalkEditor::TitleGrids() {
  if (StringGrid1.cells.empty()) StringGrid1.cells.emplace_back();
  StringGrid1.cells[0].assign(std::begin(kCrosswalkTitles), std::end(kCrosswalkTitles));
  StringGrid1.fixedRows = 1;
  if (Formulagrid.cells.empty()) Formulagrid.cells.emplace_back();
  Formulagrid.cells[0].assign(std::begin(kZoomTitles), std::end(kZoomTitles));
  Formulagrid.fixedRows = 1;
}

void CrosswalkEditor::FormCreate() {
  VersionLabel = places_.productWord + " Version";
  // Both grids are cut to a single row before titling, so they start with only the title row.
  StringGrid1.cells.assign(1, {});
  Formulagrid.cells.assign(1, {});
  TitleGrids();
  StringGrid1.cells.emplace_back(kCrosswalkCells);
  Formulagrid.cells.emplace_back(2);
  // The cross reference starts out built from no rows and the still-empty target model.
  CrossRef.cells = CrossReference({}, target);
  CrossRef.fixedRows = CrossRef.fixedColumns = 1;
}

// Skips the title row and pads or cuts each row to kCrosswalkCells cells, so callers can index any
// column.
CrosswalkRows CrosswalkEditor::Rows() const {
  CrosswalkRows rows;
  for (std::size_t r = 1; r < StringGrid1.cells.size(); ++r) {
    CrosswalkRow row = StringGrid1.cells[r];
    row.resize(kCrosswalkCells);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Keeps the title row and appends the rows as given, without resizing them.
void CrosswalkEditor::SetRows(const CrosswalkRows& rows) {
  StringGrid1.cells.resize(1);
  for (const CrosswalkRow& row : rows) StringGrid1.cells.push_back(row);
  // The title row and at least one row to type into.
  if (StringGrid1.cells.size() < 2) StringGrid1.cells.emplace_back(kCrosswalkCells);
}

bool CrosswalkEditor::loadfilter() {
  CrosswalkContent content;
  try {
    content = ReadCrosswalk(FileName, ComboBox1);
  } catch (const base::FileError& e) {
    prompt_.Fail(e.what());
    return false;
  }
  frameWork_.CurrentGrid = &grid1;
  const MessageName name = CrosswalkNameOf(FileName);
  Edit1 = content.filterType;
  Edit2 = name.code;
  Edit7 = name.version;
  FormatEdit = content.source;
  destformatedit = content.target;
  SetRows(content.rows);
  return true;
}

bool CrosswalkEditor::LoadMessage(const std::string& field, MessageModel& model,
                                  std::vector<shell::TreeNode>& tree) {
  try {
    model.Load(ExistingPathIgnoringCase(field));
    std::vector<shell::TreeNode> nodes = LoadTreeText(MessageTreeText(model));
    // The tree is replaced only after both the load and the parse succeed, so a failure leaves the
    // previous tree shown.
    tree = std::move(nodes);
  } catch (const base::FileError& e) {
    prompt_.Fail(e.what());
    return false;
  } catch (const std::invalid_argument& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

// Both fields are rewritten to resolved paths before loading. An empty field skips its message,
// and a failed source load stops before the target.
bool CrosswalkEditor::tv1() {
  FormatEdit = MessagePathOf(FormatEdit, places_.messageDir);
  destformatedit = MessagePathOf(destformatedit, places_.messageDir);
  if (!FormatEdit.empty() && !LoadMessage(FormatEdit, source, TreeView1)) return false;
  if (!destformatedit.empty() && !LoadMessage(destformatedit, target, TreeView2)) return false;
  return true;
}

bool CrosswalkEditor::SpeedButton1Click() {
  const auto chosen = prompt_.OpenFileName("Open", places_.messageDir, places_.messageFilter);
  // A cancelled dialog leaves FormatEdit and the model untouched.
  if (!chosen) return false;
  FormatEdit = *chosen;
  return LoadMessage(FormatEdit, source, TreeView1);
}

bool CrosswalkEditor::SpeedButton2Click() {
  const auto chosen = prompt_.OpenFileName("Open", places_.messageDir, places_.messageFilter);
  if (!chosen) return false;
  destformatedit = *chosen;
  return LoadMessage(destformatedit, target, TreeView2);
}

// On the zoom page, saving means committing the zoom edits into the main grid and no file is
// written. No or Cancel does nothing.
bool CrosswalkEditor::savefilter() {
  if (ActivePage != CrosswalkPage::Zoom) return SaveFile();
  const shell::Answer answer =
      prompt_.Message(shell::MessageKind::Confirmation, std::string(kSaveZoomQuestion),
                      shell::Buttons::YesNoCancel);
  if (answer != shell::Answer::Yes) return false;
  CommitZoom();
  return true;
}

bool CrosswalkEditor::SaveFile() {
  if (FileName.empty()) {
    prompt_.Fail(std::string(kNoSaveFileName));
    return false;
  }
  if (Edit2.empty()) {
    prompt_.Fail(std::string(kNoCrosswalkName));
    return false;
  }
  std::string fault = NameFault("crosswalk name", Edit2);
  if (fault.empty()) fault = NameFault("version", Edit7);
  if (!fault.empty()) {
    prompt_.Fail(fault);
    return false;
  }
  // The path takes its directory from FileName and its name from the crosswalk name and version,
  // so a changed name saves to a new file beside the old one.
  const std::string path = base::DirectoryPart(FileName) + CrosswalkFileName(Edit2, Edit7);
  std::string text;
  try {
    text = CrosswalkFileText(CrosswalkWord(Edit1, Edit2), Edit2,
                             StoredMessageName(FormatEdit, places_.messageDir),
                             StoredMessageName(destformatedit, places_.messageDir), Rows());
  } catch (const std::invalid_argument& e) {
    prompt_.Fail(e.what());
    return false;
  }
  // Confirmation is asked only when saving under a different name would replace an existing file.
  if (path != FileName && base::FileExists(path)) {
    const shell::Answer answer =
        prompt_.Message(shell::MessageKind::Confirmation, Replace(kOverwriteMessage, path),
                        shell::Buttons::YesNoCancel);
    if (answer != shell::Answer::Yes) return false;
  }
  try {
    base::WriteFileAtomic(path, text);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  // Only a save to a different file reports the new name.
  if (path != FileName && onSavedAs) onSavedAs(base::FileNamePart(path));
  return true;
}

// Writes the zoom fields back into the current row. Zoom rows from 1 on are split into the element
// column and the formula column and joined back into the row's destination element and formula
// cells, the reverse of TabSheet2Enter.
void CrosswalkEditor::CommitZoom() {
  const int row = grid1.Row;
  grid1.SetCell(kSourceSegment, row, Edit3);
  grid1.SetCell(kSourceElement, row, Edit4);
  grid1.SetCell(kDestSegment, row, Edit5);
  grid1.SetCell(kCommit, row, Edit6);
  ActivePage = CrosswalkPage::CrossWalk;
  std::vector<std::string> elements, formulae;
  for (int r = 1; r < zoomGrid.RowCount(); ++r) {
    elements.push_back(zoomGrid.Cell(0, r));
    formulae.push_back(zoomGrid.Cell(1, r));
  }
  grid1.SetCell(kDestElement, row, JoinItems(elements));
  grid1.SetCell(kFormula, row, JoinItems(formulae));
}

bool CrosswalkEditor::Drop(DropGrid grid, DragSource from, int col, int row,
                           const std::string& text) {
  if (!CanDrop(grid, from, col, row)) return false;
  (grid == DropGrid::Zoom ? zoomGrid : grid1).SetCell(col, row, text);
  return true;
}

void CrosswalkEditor::TabSheet2Enter() {
  const int row = grid1.Row;
  // A row without a source segment leaves the zoom fields and grid as they were.
  if (grid1.Cell(kSourceSegment, row).empty()) return;
  Edit3 = grid1.Cell(kSourceSegment, row);
  Edit4 = grid1.Cell(kSourceElement, row);
  Edit5 = grid1.Cell(kDestSegment, row);
  Edit6 = grid1.Cell(kCommit, row);
  Formulagrid.cells.resize(1);
  for (std::vector<std::string>& cells :
       ZoomRows(grid1.Cell(kDestElement, row), grid1.Cell(kFormula, row))) {
    Formulagrid.cells.push_back(std::move(cells));
  }
}

// Returning true with declined set means the user answered no and the rows were kept. Otherwise
// all rows are replaced by the source message's rows plus one blank row.
bool CrosswalkEditor::LoadSourceMessage(bool& declined) {
  declined = false;
  if (!tv1()) return false;
  const shell::Answer answer =
      prompt_.Message(shell::MessageKind::Confirmation, std::string(kNewCrosswalkQuestion),
                      shell::Buttons::YesNoCancel);
  if (answer != shell::Answer::Yes) {
    declined = true;
    return true;
  }
  if (FormatEdit.empty()) {
    prompt_.Fail(std::string(kNoSourceMessage));
    return false;
  }
  CrosswalkRows rows = SourceMessageRows(source, Edit1 == "EDIT");
  rows.emplace_back(kCrosswalkCells);
  SetRows(rows);
  return true;
}

bool CrosswalkEditor::SpeedButton4Click() {
  bool declined = false;
  // Succeeds only when the rows were actually replaced.
  return LoadSourceMessage(declined) && !declined;
}

bool CrosswalkEditor::SpeedButton5Click() {
  if (!tv1()) return false;
  if (destformatedit.empty()) {
    prompt_.Fail(std::string(kNoDestMessage));
    return false;
  }
  const int row = grid1.Row;
  const std::string segment = grid1.Cell(kDestSegment, row);
  if (segment.empty()) {
    prompt_.Fail(std::string(kNoDestSegment));
    return false;
  }
  // ids is non-empty past the check below, so ids.size() - 1 cannot wrap around.
  const std::vector<std::string> ids = SegmentElements(target, segment);
  if (ids.empty()) {
    prompt_.Fail(std::string(kWrongDestSegment));
    return false;
  }
  grid1.SetCell(kDestElement, row, JoinItems(ids));
  // One empty formula slot per element, joined by commas; for example 3 elements give ",,".
  grid1.SetCell(kFormula, row, std::string(ids.size() - 1, ','));
  return true;
}

void CrosswalkEditor::TreeView1DblClick(const std::string& nodeText) {
  const std::string details = ElementDetails(source, nodeText);
  // Nodes without details show nothing.
  if (!details.empty()) prompt_.Inform(details);
}

void CrosswalkEditor::TreeView2DblClick(const std::string& nodeText) {
  const std::string details = ElementDetails(target, nodeText);
  if (!details.empty()) prompt_.Inform(details);
}

void CrosswalkEditor::MaintainRoutines1Click(RuleList& list) {
  const int row = grid1.Row;
  // The callback captures the row at open time, so the result goes back to that row even if the
  // selection moves.
  list.Open(std::string(kRoutinesCaption), "ROUTINE - " + grid1.Cell(kDestElement, row),
            grid1.Cell(kFormula, row),
            [this, row](const std::string& joined) { grid1.SetCell(kFormula, row, joined); });
}

void CrosswalkEditor::RoutinesClosed() { frameWork_.CurrentGrid = &grid1; }

void CrosswalkEditor::StringGrid1MouseMove() {
  // Shows the row and a 1-based column; row 3, column 0 reads "(3,1)".
  StatusText = "(" + std::to_string(grid1.Row) + "," + std::to_string(grid1.Col + 1) + ")";
}

void CrosswalkEditor::StringGrid1Enter() {
  zoomGrid.Focused = false;
  grid1.Focused = true;
  frameWork_.CurrentGrid = &grid1;
}

void CrosswalkEditor::FormulagridEnter() {
  grid1.Focused = false;
  zoomGrid.Focused = true;
  frameWork_.CurrentGrid = &zoomGrid;
}

void CrosswalkEditor::PageControl1Resize(int clientWidth) {
  grid1.ColWidths.resize(kCrosswalkCells, 64);
  grid1.ClientWidth = clientWidth;
  // Column 0 keeps its width, which is 64 when first added. The rest is split into sevenths less
  // 1; for example 720 - 64 = 656, 656 / 7 = 93, width 92.
  const int width = (clientWidth - grid1.ColWidths[0]) / 7 - 1;
  for (int col = 1; col < kCrosswalkCells; ++col) grid1.ColWidths[col] = width;
}

bool CrosswalkEditor::F2HMenuClick() {
  bool declined = false;
  // When the user declines, the existing rows are kept and the X12 rows are still appended to
  // them.
  if (!LoadSourceMessage(declined)) return false;
  // For EDIT the source message also serves as the target and no rows are added.
  if (Edit1 == "EDIT") {
    destformatedit = FormatEdit;
    return true;
  }
  if (destformatedit.empty()) {
    prompt_.Fail(std::string(kNoDestMessage));
    return false;
  }
  const shell::Answer answer =
      prompt_.Message(shell::MessageKind::Confirmation, std::string(kTransactionSetQuestion),
                      shell::Buttons::YesNoCancel);
  // Cancel stops here, and Yes or No becomes the flag passed to X12Rows.
  if (answer == shell::Answer::Cancel) return false;
  // Appended after the last row holding any cell, from that row's source.
  CrosswalkRows rows = Rows();
  while (!rows.empty() && IsBlankRow(rows.back())) rows.pop_back();
  const CrosswalkRow last = rows.empty() ? CrosswalkRow(kCrosswalkCells) : rows.back();
  for (CrosswalkRow& row :
       X12Rows(target, last[kSourceSegment], last[kSourceElement], answer == shell::Answer::Yes)) {
    rows.push_back(std::move(row));
  }
  // Keeps a blank row at the end to type into.
  rows.emplace_back(kCrosswalkCells);
  SetRows(rows);
  return true;
}

void CrosswalkEditor::TabSheet3Show() { crossrefshow(); }

void CrosswalkEditor::crossrefshow() {
  // Nothing is rebuilt when a message fails to load or no source is named.
  if (!tv1() || FormatEdit.empty()) return;
  // Without a target message the model that was loaded last serves.
  CrossRef.cells = CrossReference(Rows(), destformatedit.empty() ? source : target);
}

bool CrosswalkEditor::ShowFormulae1Click() {
  try {
    std::vector<shell::TreeNode> nodes = LoadTreeText(CrosswalkFormulaeText(Rows()));
    SortTree(nodes);
    // The formulae tree takes the place of the source tree, and on a parse failure TreeView1 is
    // left as it was.
    TreeView1 = std::move(nodes);
  } catch (const std::invalid_argument& e) {
    prompt_.Fail(e.what());
    return false;
  }
  return true;
}

}  // namespace editors
