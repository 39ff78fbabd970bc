/*
 * Implements the project organizer and its export/import window on grid models. ProjectOrganizer
 * reads a tagged project file into a project grid and a file grid, edits them, and writes both
 * back atomically. Export1Click or Import1Click fills the ProjectTransfer grid (file name, from
 * directory, to directory) and shows the window. BitBtn1Click then runs Export, which empties the
 * temporary directory before copying, or Import, which backs up each existing target under a
 * timestamp before overwriting it. Relative directory cells resolve against the HomeDir of the
 * shared MainFormState.
 */
#include "workbench/shell/model/projects.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/base/file_move.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "platform/base/work_files.h"
#include "platform/text/tagged_line.h"
#include "workbench/shell/model/object_tree.h"

namespace shell {

namespace {

namespace fs = std::filesystem;
using runner::DirectoryKind;

constexpr std::string_view kCodeNull = "Project Code cannot be null";
constexpr std::string_view kTempNull = "Temporary Files Directory cannot be null";
// Six "CODE+" cells make one file row, matching the six file grid columns that coltitle sets.
constexpr int kFileColumns = 6;

void SetTitles(StringGrid& grid, const std::vector<std::string_view>& titles) {
  // Only the column count and row 0 change; data rows keep their cells.
  grid.SetColCount(static_cast<int>(titles.size()));
  for (std::size_t c = 0; c < titles.size(); ++c) {
    grid.SetCell(static_cast<int>(c), 0, std::string(titles[c]));
  }
}

// Down to the title row and one empty row.
void Empty(StringGrid& grid) {
  // Dropping every row but the titles before SetRowCount grows the grid back to two means no
  // earlier data survives in row 1; ClearRow then blanks it.
  grid.control().cells.resize(1);
  grid.SetRowCount(2);
  grid.ClearRow(1);
  grid.Row = 1;
  grid.TopRow = 1;
}

bool RowIsEmpty(const StringGrid& grid, int row) {
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (!grid.Cell(c, row).empty()) return false;
  }
  // With zero columns every row counts as empty.
  return true;
}

// Appends a row of cells, taking the empty row a reset leaves first.
void AppendRow(StringGrid& grid, std::vector<std::string> cells) {
  // After Empty the grid has RowCount 2 and an empty row 1, so the first append fills row 1. Each
  // later append grows the grid by one row: the second goes to row 2 and the third to row 3.
  const int last = grid.RowCount() - 1;
  int row = last;
  if (!(last == 1 && RowIsEmpty(grid, 1))) {
    grid.SetRowCount(grid.RowCount() + 1);
    row = last + 1;
  }
  // Extra cells are dropped and missing cells are padded empty, so a row always has exactly
  // ColCount cells.
  cells.resize(static_cast<std::size_t>(grid.ColCount()));
  grid.control().cells[static_cast<std::size_t>(row)] = std::move(cells);
}

// A folder without its trailing separator.
std::string FolderOf(const std::string& path) {
  std::string folder = base::DirectoryPart(path);
  // DirectoryPart keeps the trailing separator, for example "/data/in/a.inp" gives "/data/in/" and
  // then "/data/in". The size check leaves a lone root "/" intact.
  if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and keeps a missing tail as
  // written. On any error the path is compared as typed.
  const fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path : canonical.lexically_normal().string();
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Where an imported file goes, by its extension.
std::optional<DirectoryKind> ImportKind(std::string_view name) {
  struct Entry {
    std::string_view extension;
    DirectoryKind kind;
  };
  // The comparison ignores case and requires the name to be longer than the extension, so
  // "ORDERS.FOR" maps to Message and a bare ".bat" has no kind. A name with no match gets nullopt,
  // which leaves its target cell empty.
  static constexpr Entry kEntries[] = {
      {".bat", DirectoryKind::Scenario},  {".for", DirectoryKind::Message},
      {".fil", DirectoryKind::CrossWalk}, {".inp", DirectoryKind::Source},
      {".out", DirectoryKind::Target},    {".sql", DirectoryKind::DataLink},
  };
  for (const Entry& entry : kEntries) {
    if (name.size() > entry.extension.size() &&
        base::EqualsNoCase(name.substr(name.size() - entry.extension.size()), entry.extension)) {
      return entry.kind;
    }
  }
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------
// The export and import window.

ProjectTransfer::ProjectTransfer(MainFormState& state, Prompt& prompt, Clock clock)
    : state_(state), prompt_(prompt), clock_(std::move(clock)) {
  resetgrid();
  // The frame work's row and fit commands act on CurrentGrid, so this grid must be current before
  // any of them runs.
  frameWork.CurrentGrid = &grid;
}

void ProjectTransfer::resetgrid() {
  SetTitles(grid, {"File Name", "From Directory", "To Directory"});
  Empty(grid);
}

void ProjectTransfer::InsertButtonClick() {
  if (!grid.Focused) return;
  frameWork.CurrentGrid = &grid;
  frameWork.insertrow();
}

void ProjectTransfer::DeleteButtonClick() {
  if (!grid.Focused) return;
  frameWork.CurrentGrid = &grid;
  frameWork.deleterow();
}

void ProjectTransfer::SpeedButton1Click() {
  // Column 0 holds file names, so only the directory columns take a folder. The chooser starts in
  // the scenario directory.
  if (grid.Col == 0) return;
  const std::optional<std::string> folder =
      prompt_.FolderName("Select Directory", AtHome(state_.Directory(DirectoryKind::Scenario)));
  if (folder) grid.SetCell(grid.Col, grid.Row, *folder);
}

std::string ProjectTransfer::AtHome(const std::string& dir) const {
  return DirectoryAtHome(state_.HomeDir, dir);
}

std::string ProjectTransfer::TempDirRefusal() const {
  // Export deletes files in the temporary directory, so a temporary directory that canonicalises
  // to the home directory or to any configured directory is refused. Trailing slashes are stripped
  // on both sides so "/srv/k/" and "/srv/k" compare equal. HomeDir is compared as stored, the
  // others after AtHome.
  const std::string temp = WithoutTrailingSlash(Canonical(AtHome(state_.TempDir)));
  std::vector<std::string> taken = {state_.HomeDir};
  for (std::size_t k = 0; k < runner::kDirectoryKindCount; ++k) {
    taken.push_back(AtHome(state_.Directory(static_cast<DirectoryKind>(k))));
  }
  for (const std::string* dir : {&state_.BackupDir, &state_.WorkDir, &state_.DocDir,
                                 &state_.RoutinesDir, &state_.ErrorLogDir}) {
    if (!dir->empty()) taken.push_back(AtHome(*dir));
  }
  for (const std::string& dir : taken) {
    if (WithoutTrailingSlash(Canonical(dir)) == temp) {
      return "Export will not delete files in directory " + state_.TempDir +
             ": it is the home directory or a directory of the configuration";
    }
  }
  return {};
}

void ProjectTransfer::BitBtn1Click() {
  // Action is set by Export1Click or Import1Click before the window is shown.
  if (IsExport()) {
    Export();
  } else {
    Import();
  }
}

void ProjectTransfer::Export() {
  // The order is: empty check, refusal check, user confirmation, deletion, then copying. A No or a
  // closed box leaves every file in place.
  if (state_.TempDir.empty()) {
    prompt_.Fail(std::string(kTempNull));
    return;
  }
  if (const std::string refusal = TempDirRefusal(); !refusal.empty()) {
    prompt_.Fail(refusal);
    return;
  }
  if (prompt_.Message(MessageKind::Warning,
                      "Export will delete files in directory " + state_.TempDir,
                      Buttons::YesNo) != Answer::Yes) {
    return;
  }
  const std::string temp = AtHome(state_.TempDir);
  std::vector<std::string> skipped;
  std::error_code error;
  // When the temporary directory is not a directory, nothing is deleted or copied and the status
  // still reads "Export Completed".
  if (fs::is_directory(temp, error)) {
    // An error advancing the iterator ends the deletion loop. Per-file errors go to fileError and
    // only skip that entry.
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error)) {
      std::error_code fileError;
      // Only plain files go: a link or a folder there is not the export's,
      // nor a journal or a rewrite in progress of the runner.
      if (base::IsWorkFileName(it->path().filename().string())) continue;
      if (!fs::is_regular_file(it->symlink_status(fileError)) || fileError) continue;
      // Empty files are kept, as are links, folders and any entry that fails to stat.
      if (it->file_size(fileError) == 0 || fileError) continue;
      fs::remove(it->path(), fileError);
    }
    for (int r = 1; r < grid.RowCount(); ++r) {
      const std::string& name = grid.Cell(0, r);
      if (name.empty()) continue;
      const std::string source = base::JoinPath(AtHome(grid.Cell(1, r)), name);
      const std::string target = base::JoinPath(AtHome(grid.Cell(2, r)), name);
      bool copied = false;
      try {
        // A missing source, a false result from CopyToNewFile or a thrown error all count as not
        // copied. The source path is what gets listed.
        copied = base::FileExists(source) && base::CopyToNewFile(source, target);
      } catch (const std::exception&) {
        copied = false;
      }
      if (!copied) skipped.push_back(source);
    }
  }
  StatusText = "Export Completed";
  // Skipped sources are listed one per line under the completion text.
  if (!skipped.empty()) {
    std::string text = "Export Completed - files not copied:";
    for (const std::string& path : skipped) text += "\n" + path;
    prompt_.Inform(text);
  }
}

void ProjectTransfer::Import() {
  if (state_.BackupDir.empty()) {
    prompt_.Fail("Backup Directory cannot be null");
    return;
  }
  struct Copy {
    std::string source, targetDir, name;
  };
  std::vector<Copy> copies;
  // Every row is checked before anything is written, so the first missing source or missing target
  // directory stops the whole import with no file changed.
  for (int r = 1; r < grid.RowCount(); ++r) {
    const std::string& name = grid.Cell(0, r);
    if (name.empty()) continue;
    const std::string& from = grid.Cell(1, r);
    const std::string& to = grid.Cell(2, r);
    const std::string source = base::JoinPath(AtHome(from), name);
    if (!base::FileExists(source)) {
      prompt_.Fail("File " + from + "/" + name + " does not exist");
      return;
    }
    std::error_code error;
    // An empty target cell, which ImportKind leaves for unknown extensions, also stops the import.
    if (to.empty() || !fs::is_directory(AtHome(to), error)) {
      prompt_.Fail("Directory " + to + " does not exist");
      return;
    }
    copies.push_back({source, AtHome(to), name});
  }
  std::string stamp = base::FormatDateTime(
      base::Regional().shortDateFormat + " " + base::Regional().longTimeFormat, LocalNow(clock_));
  // The regional date and time text loses its '/' and ':' and turns spaces into '_', so it can
  // serve as a file name prefix.
  std::erase(stamp, '/');
  std::erase(stamp, ':');
  std::replace(stamp.begin(), stamp.end(), ' ', '_');
  const std::string backupDir = AtHome(state_.BackupDir);
  try {
    // The backup directory is created only when at least one file will be imported.
    if (!copies.empty() && !fs::is_directory(backupDir)) base::MakeDirectories(backupDir, 0755);
    for (const Copy& copy : copies) {
      const std::string target = base::JoinPath(copy.targetDir, copy.name);
      if (base::FileExists(target)) {
        // An existing target is first copied into the backup directory as stamp + "_" + name, so
        // the overwrite below can be undone by hand.
        base::CopyToNewFile(target, base::JoinPath(backupDir, stamp + "_" + copy.name));
      }
      // The whole source is read into memory and written atomically, keeping the existing target's
      // mode and group.
      base::WriteFileAtomic(target, base::ReadWholeFile(copy.source), 0644,
                            base::Rewrite::KeepModeAndGroup);
    }
  } catch (const std::exception& e) {
    // An exception stops the remaining copies. Files written before it stay written.
    prompt_.Fail(e.what());
    return;
  }
  StatusText = "Import Completed";
}

// ---------------------------------------------------------------------------
// The project organizer.

ProjectOrganizer::ProjectOrganizer(MainFormState& state, Prompt& prompt, ProjectTransfer& transfer)
    : state_(state), prompt_(prompt), transfer_(transfer) {
  // Both grids start with their titles and one empty row, and the project grid is focused.
  FormCreate();
}

std::string ProjectOrganizer::Caption() const { return state_.CaptionPrefix + "Project Organizer"; }

void ProjectOrganizer::coltitle() {
  SetTitles(projects, {"Project Code", "Project Description"});
  SetTitles(files,
            {"Project Code", "File Type", "File Name", "Directory", "Description", "Remarks"});
}

void ProjectOrganizer::FormCreate() {
  coltitle();
  Empty(projects);
  Empty(files);
  Focus(projects);
}

void ProjectOrganizer::Focus(StringGrid& grid) {
  // Exactly one grid is focused at a time, and it is also made the frame work's current grid.
  projects.Focused = &grid == &projects;
  files.Focused = &grid == &files;
  frameWork.CurrentGrid = &grid;
}

std::string ProjectOrganizer::SelectedCode() const { return projects.Cell(0, projects.Row); }

void ProjectOrganizer::OpenButtonClick() {
  const std::optional<std::string> path =
      prompt_.OpenFileName("Open", state_.HomeDir, std::string(kProjectFilter));
  // Cancelling the chooser changes nothing.
  if (path) loadtrans(*path);
}

bool ProjectOrganizer::loadtrans(const std::string& path) {
  std::vector<std::string> lines;
  try {
    // On a read failure the function returns before the grids are touched, so they keep their
    // previous contents.
    lines = tagged::ReadTaggedLines(path);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  coltitle();
  Empty(projects);
  Empty(files);
  std::string code;
  std::vector<std::string> cells;
  for (const std::string& line : lines) {
    // A "PRCODE+" line only remembers the code, and the next "PRCODE1+" line adds a project row
    // with it. Each substr offset is its tag's length: 7, 8 or 5.
    if (tagged::HasTag(line, "PRCODE+")) {
      code = line.substr(7);
    } else if (tagged::HasTag(line, "PRCODE1+")) {
      AppendRow(projects, {code, line.substr(8)});
    } else if (tagged::HasTag(line, "CODE+")) {
      // "CODE+" cells are grouped six at a time into file rows. A final group of fewer than six is
      // dropped, and lines with other tags are ignored.
      cells.push_back(line.substr(5));
      if (cells.size() == kFileColumns) {
        AppendRow(files, std::move(cells));
        cells.clear();
      }
    }
  }
  // SaveButtonClick starts its chooser in this file's folder.
  OpenFileName = path;
  Focus(projects);
  viewtoprow();
  return true;
}

void ProjectOrganizer::SaveButtonClick() {
  // The folder of the project file open, else the home, where Open starts
  // too; never wherever the last dialog of the program happened to be.
  const std::string folder =
      OpenFileName.empty() ? state_.HomeDir : base::DirectoryPart(OpenFileName);
  const std::optional<std::string> path =
      prompt_.SaveFileName("Save", folder, std::string(kProjectFilter));
  if (!path) return;
  // For an existing file only Yes proceeds; No, Cancel or closing the box abandon the save.
  if (!path->empty() && base::FileExists(*path) &&
      prompt_.Message(MessageKind::Confirmation, "OK to overwrite " + *path,
                      Buttons::YesNoCancel) != Answer::Yes) {
    return;
  }
  if (path->empty()) {
    prompt_.Fail("Save file name must be specified");
    return;
  }
  SaveTo(*path);
}

bool ProjectOrganizer::SaveTo(const std::string& path) {
  tagged::TaggedWriter writer;
  try {
    // Every row is written, empty ones included, in the same tag layout loadtrans reads: a
    // "PRCODE+"/"PRCODE1+" pair per project row, then six "CODE+" cells per file row.
    for (int r = 1; r < projects.RowCount(); ++r) {
      writer.Add("PRCODE+", projects.Cell(0, r));
      writer.Add("PRCODE1+", projects.Cell(1, r));
    }
    for (int r = 1; r < files.RowCount(); ++r) {
      for (int c = 0; c < kFileColumns; ++c) writer.Add("CODE+", files.Cell(c, r));
    }
    base::WriteFileAtomic(path, writer.Text(), 0644, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  // On failure OpenFileName and StatusText keep their old values.
  OpenFileName = path;
  StatusText = "Saved";
  return true;
}

void ProjectOrganizer::InsertRowAt(StringGrid& grid, int row) {
  // Clamping to 1 keeps the title row in place, and a row at or past RowCount appends. For
  // example, with RowCount 3, row 7 becomes 3.
  row = std::clamp(row, 1, grid.RowCount());
  auto& cells = grid.control().cells;
  cells.insert(cells.begin() + row,
               std::vector<std::string>(static_cast<std::size_t>(grid.ColCount())));
  grid.Row = row;
}

void ProjectOrganizer::InsertButtonClick() {
  if (projects.Focused) {
    InsertRowAt(projects, projects.Row);
    return;
  }
  if (!files.Focused) return;
  // A new file row needs a selected project, and that project's code is stamped into the row's
  // code column.
  const std::string code = SelectedCode();
  if (code.empty()) {
    prompt_.Fail(std::string(kCodeNull));
    return;
  }
  InsertRowAt(files, files.Row);
  files.SetCell(kFileCode, files.Row, code);
}

void ProjectOrganizer::DeleteButtonClick() {
  // Deletion always acts on whichever grid is focused.
  frameWork.CurrentGrid = &FocusedGrid();
  frameWork.deleterow();
}

void ProjectOrganizer::SpeedButton1Click() {
  const std::optional<std::string> answer =
      prompt_.Input("Create New Project", "Enter Project Code", "");
  if (!answer || answer->empty()) return;
  const std::string& code = *answer;
  // The duplicate check compares codes exactly, with case counting.
  for (int r = 1; r < projects.RowCount(); ++r) {
    if (projects.Cell(0, r) == code) {
      prompt_.Fail("Project Already Exists");
      return;
    }
  }
  Focus(projects);
  projects.Col = 0;
  InsertRowAt(projects, 1);
  projects.SetCell(0, 1, code);
  // The template's rows go in at the file grid's cursor, together, and
  // only they take its file types.
  const int first = std::clamp(files.Row, 1, files.RowCount());
  for (std::size_t i = 0; i < kProjectFileTypes.size(); ++i) {
    const int row = first + static_cast<int>(i);
    InsertRowAt(files, row);
    files.SetCell(kFileCode, row, code);
    files.SetCell(kFileType, row, std::string(kProjectFileTypes[i]));
  }
  files.Row = first;
}

void ProjectOrganizer::SpeedButton2Click() {
  const std::string code = SelectedCode();
  if (code.empty()) {
    prompt_.Fail(std::string(kCodeNull));
    return;
  }
  if (!state_.ScForm) {
    prompt_.Fail("Select a Scenario from the Scenario List");
    return;
  }
  struct Field {
    std::size_t kind;  // index into kProjectFileTypes
    std::string_view edit;
  };
  // Maps type indices to scenario editor edits. Types 5, 9 and 11 to 14 have no edit and are never
  // filled.
  static constexpr Field kFields[] = {
      {0, "BatchEdit"},      {1, "Scenarioedit"}, {2, "FormatEdit"},
      {3, "destformatedit"}, {4, "FIlterEdit"},   {6, "FileEdit"},
      {7, "DestFileEdit"},   {8, "DBedit"},       {10, "DestDbEdit"},
  };
  std::vector<std::pair<int, std::string>> fills;
  try {
    // For each field only the first row with this code and type is filled. All values are gathered
    // first, so a throwing edit read aborts with no cell changed.
    for (const Field& field : kFields) {
      for (int r = 1; r < files.RowCount(); ++r) {
        if (files.Cell(kFileCode, r) == code &&
            files.Cell(kFileType, r) == kProjectFileTypes[field.kind]) {
          fills.emplace_back(r, state_.ScForm->Text(field.edit));
          break;
        }
      }
    }
  } catch (const std::exception&) {
    prompt_.Fail("Select a Scenario from the Scenario List");
    return;
  }
  if (fills.empty()) {
    prompt_.Fail("Project " + code + " has no rows of the project template");
    return;
  }
  for (const auto& [row, value] : fills) {
    // A value such as "/data/in/orders.inp" splits into the name "orders.inp" and the folder
    // "/data/in".
    files.SetCell(kFileName, row, base::FileNamePart(value));
    files.SetCell(kFileDirectory, row, FolderOf(value));
  }
}

void ProjectOrganizer::SpeedButton3Click() {
  const std::optional<std::string> path =
      prompt_.OpenFileName("Select File", state_.HomeDir, "All Files (*.*)|*.*");
  if (!path) return;
  files.SetCell(kFileName, files.Row, base::FileNamePart(*path));
  files.SetCell(kFileDirectory, files.Row, FolderOf(*path));
}

void ProjectOrganizer::viewtoprow() {
  const std::string code = SelectedCode();
  // The file grid scrolls to the selected project's first row. When the project has no rows,
  // TopRow stays as it was.
  for (int r = 1; r < files.RowCount(); ++r) {
    if (files.Cell(kFileCode, r) == code) {
      files.TopRow = r;
      return;
    }
  }
}

void ProjectOrganizer::FormResize() {
  // Both grids are fitted, and then the previous current grid is restored so insert and delete
  // still target it.
  StringGrid* current = frameWork.CurrentGrid;
  frameWork.CurrentGrid = &projects;
  frameWork.fitcolumns();
  frameWork.CurrentGrid = &files;
  frameWork.fitcolumns();
  frameWork.CurrentGrid = current;
}

void ProjectOrganizer::Export1Click() {
  ProjectTransfer& t = transfer_;
  // The transfer window is hidden and reset before the checks, so a refused export leaves it
  // hidden and empty.
  t.Visible = false;
  t.resetgrid();
  const std::string code = SelectedCode();
  if (code.empty()) {
    prompt_.Fail(std::string(kCodeNull));
    return;
  }
  if (state_.TempDir.empty()) {
    prompt_.Fail(std::string(kTempNull));
    return;
  }
  t.ProjectCode = code;
  t.DirectoryText = state_.TempDir;
  t.Caption = t.Label1 = "Export Project";
  t.Label2 = "To Directory";
  t.Action = "Export";
  for (int r = 1; r < files.RowCount(); ++r) {
    const std::string& name = files.Cell(kFileName, r);
    // Only this project's rows with a file name go; a name of "@" is also skipped. The target is
    // TempDir as typed and is resolved by AtHome at copy time.
    if (files.Cell(kFileCode, r) != code || name.empty() || name == "@") continue;
    AppendRow(t.grid, {name, files.Cell(kFileDirectory, r), state_.TempDir});
  }
  t.StatusText.clear();
  t.Visible = true;
}

void ProjectOrganizer::Import1Click() {
  ProjectTransfer& t = transfer_;
  t.Visible = false;
  t.resetgrid();
  const std::string code = SelectedCode();
  if (code.empty()) {
    prompt_.Fail(std::string(kCodeNull));
    return;
  }
  if (state_.TempDir.empty()) {
    prompt_.Fail(std::string(kTempNull));
    return;
  }
  t.ProjectCode = code;
  t.DirectoryText = state_.TempDir;
  // Cancelling or choosing nothing keeps TempDir as the import folder after a warning.
  const std::optional<std::string> chosen =
      prompt_.FolderName("Select Import Directory", t.AtHome(state_.TempDir));
  if (chosen && !chosen->empty()) {
    t.DirectoryText = *chosen;
  } else {
    prompt_.Warn("Temporary Files Directory will be used as Import Directory");
  }
  const std::string from = t.DirectoryText;
  // Every file in the folder is listed, whatever its project. Its target is the configured
  // directory for its extension, or empty when ImportKind knows none, and Import refuses an empty
  // target.
  std::vector<std::string> names = ListFiles(t.AtHome(from), "*.*");
  std::sort(names.begin(), names.end(), ListsBefore);
  for (const std::string& name : names) {
    const std::optional<DirectoryKind> kind = ImportKind(name);
    AppendRow(t.grid, {name, from, kind ? t.AtHome(state_.Directory(*kind)) : std::string()});
  }
  t.Caption = t.Label1 = "Import Project";
  t.Label2 = "From Directory";
  t.Action = "Import";
  t.StatusText.clear();
  t.Visible = true;
}

}  // namespace shell
