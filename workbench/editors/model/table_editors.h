// The two small table editors as data: validation code lists (.csv) and
// translation tables (.tra). Both files are read through the engine's own
// readers, so the editor shows what a translation would see, and written
// through the tagged-line writer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_syntax.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

inline constexpr std::string_view kStdcodesCaption = "Validation Codes";
inline constexpr std::string_view kTrformCaption = "Translation Tables";
inline constexpr std::string_view kCodesNoFileName = "File Name must be specified";

// A four-column grid with a fixed title row; a file without a complete row
// shows one empty row.
class TableEditor {
 public:
  std::string fileName;
  shell::Control StringGrid1;
  shell::StringGrid Grid{StringGrid1};
  shell::FrameWork framework;

  void FormResize();
  // The data rows, each cut or padded to four cells.
  std::vector<std::vector<std::string>> Rows() const;

 protected:
  explicit TableEditor(std::vector<std::string> titles);
  void Fill(std::vector<std::vector<std::string>> rows);

 private:
  std::vector<std::string> titles_;
};

// "CODE", "VALUE", "DESCRIPTION", "NOT USED".
class StdcodesEditor : public TableEditor {
 public:
  StdcodesEditor();
  void FormCreate() { init(); }
  void init();
  // Throws base::FileError with the grid as it was.
  void loadtrans();
  // Every row as its four cells each followed by ","; false, with a message
  // and nothing written, without a file name or when a cell holds a "," or
  // a line break.
  bool SaveTrans(shell::Prompt& prompt);
  // What the message syntax check reads: the file name and the CODE cells.
  OpenCodeList CodeList() const;
};

// "OLD CODE", "NEW CODE", "ePartner", "Description" and the table's
// description in Edit2.
class TrformEditor : public TableEditor {
 public:
  TrformEditor();
  shell::Control Edit2;
  void FormCreate() { init(); }
  void init();
  // Throws base::FileError with the grid and Edit2 as they were.
  void loadTrans();
  // "TRCODE+" the full path, "TRCODE1+" the description, "TRCODE2+V511",
  // then four "CODE+" lines a row; false, with a message and nothing
  // written, when a cell holds a line break.
  bool SaveTrans(shell::Prompt& prompt);
};

// The texts the editors write, for a file name and rows.
std::string StdcodesText(const std::vector<std::vector<std::string>>& rows);
std::string TrformText(const std::string& fullPath, const std::string& description,
                       const std::vector<std::vector<std::string>>& rows);

}  // namespace editors
