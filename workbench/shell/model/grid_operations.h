// The row, search and file operations that the workbench's string grids
// share. A StringGrid gives a form's grid component (cells by row, row 0 the
// titles) the cursor, focus and column widths of a window's grid; FrameWork
// holds the grid the operations act on and the state that lasts between
// them (the copied row, the search, the import and export width).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/prompt.h"

namespace norq {
struct MessageDefinition;
}

namespace shell {

class StringGrid {
 public:
  explicit StringGrid(Control& control) : control_(&control) {}

  int RowCount() const { return static_cast<int>(control_->cells.size()); }
  int ColCount() const;
  // New rows and columns come empty; a count below 1 keeps one.
  void SetRowCount(int rows);
  void SetColCount(int columns);
  // Cells outside the grid read empty and ignore writes.
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Every cell of the row emptied.
  void ClearRow(int row);
  Control& control() { return *control_; }

  // The cursor (current cell), the first row and column shown, the focus.
  int Row = 1, Col = 0;
  int TopRow = 1, LeftCol = 0;
  bool Focused = false;
  // Column widths in pixels (missing ones count as 64) and the width the
  // grid has to show them in.
  std::vector<int> ColWidths;
  int ClientWidth = 640;

 private:
  Control* control_;
};

class FrameWork {
 public:
  // The grid every operation acts on; null does nothing.
  StringGrid* CurrentGrid = nullptr;
  // Cells a line of TAB import and export holds; 0 takes the grid's own
  // column count.
  int ImpExpColumns = 8;
  std::string SaveFileName;
  int CopiedRow = 1;
  // The search: the text, the last hit, the column before the first one
  // searched in each following row, the row step and the last cell.
  std::string FindText;
  int FoundRow = 1, FoundCol = -1, FindStartCol = -1, FindRowStep = 1;
  int FindLastRow = 0, FindLastCol = 0;

  void fitcolumns();
  void insertrow();
  void deleterow();
  void cleargrid();
  void copyrow();
  void pasterow();
  void numberrows();

  // Asks for a file and adds its TAB-separated lines as rows; false when
  // nothing was read.
  bool importtab(Prompt& prompt, const std::string& folder = {});
  // Asks for a file and writes rows 1 and below to it, each cell followed by
  // a TAB; false when nothing was written.
  bool exporttab(Prompt& prompt, const std::string& folder = {});
  // The same without the file choosers, for a file already chosen.
  bool ImportFile(Prompt& prompt, const std::string& path);
  bool ExportFile(Prompt& prompt, const std::string& path);

  // The main window's resets before it shows the find or replace dialog.
  void ResetFind();
  void ResetReplace();
  // The find dialog's Find button: searches after the last hit.
  bool FindDialog1Find(const std::string& text);
  // Goes on after the last hit; false (nothing moved) without a further
  // match.
  bool findnext();
  // The replace dialog: find next, replace in the next matching cell,
  // replace in every matching cell to the end. Replacing goes on after the
  // cell just replaced, so a replacement holding the text is not hit again.
  bool ReplaceDialog1Find(const std::string& text);
  bool Replace(const std::string& text, const std::string& replacement);
  int ReplaceAll(const std::string& text, const std::string& replacement);

  // Writes the grid as a data file to SaveFileName: every pair of rows from
  // row 1 one record (definition or position cells above, values below),
  // values cut or padded to their LENGTH. A separator cell left empty takes
  // the separator of the definition, when one is given. A value longer than
  // its LENGTH is cut only after the user agrees; otherwise, or on a bad
  // LENGTH, nothing is written. The status goes to status.
  bool savedatafile(Prompt& prompt, std::string& status,
                    const norq::MessageDefinition* definition = nullptr);

 private:
  struct Hit {
    int row, col;
  };
  // The first cell holding FindText from (row, col) on, following rows from
  // column nextRowsFrom.
  std::optional<Hit> Search(int row, int col, int nextRowsFrom) const;
  void Show(Hit hit);
  bool afterReplace_ = false;
};

// The texts of the grid operations.
inline constexpr std::string_view kNoSaveFileName = "Save file name must be specified";
inline constexpr std::string_view kOverwrite = "OK to overwrite %s";

}  // namespace shell
