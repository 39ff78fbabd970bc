// The message wizards without their windows: the one create-message
// pipeline every wizard ends in, the standards repository (comma-separated
// description files of a standard kept in the documentation folder) and the
// text file wizard's sample, field grid and message.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_editor.h"
#include "workbench/editors/model/message_model.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

using CsvRow = std::vector<std::string>;

inline constexpr std::string_view kNoFieldsDefined =
    "No fields defined - Please select a file and define fields";
inline constexpr std::string_view kOtherDelimiterLength =
    "The Other delimiter must be exactly one character";

// The editor holds the new skeleton message. Empties its grids, lets fill
// build the message, runs the syntax check, draws the tree and saves. A
// skeleton left behind under another name and still untouched is removed;
// close runs once the message is saved. A fill or check that throws is
// reported through the prompt and nothing is saved.
bool CreateMessage(MessageEditor& editor, shell::Prompt& prompt,
                   const std::function<void(MessageModel&)>& fill,
                   const std::function<void()>& close = {});

// A row with nothing in any cell.
bool RowEmpty(const std::vector<std::string>& row);
// Appends a definition row to a message grid, widened to the grid's cells;
// the first row added fills the grid's empty last row.
void AddDefinitionRow(shell::Control& grid, std::vector<std::string> row);

// ---- Standards repository ----

// Columns of the two lists.
inline constexpr std::string_view kStandardTitles[] = {"Standard", "Description", "Type",
                                                       "Version",  "Release",     "Agency"};
inline constexpr std::string_view kDirectoryTitles[] = {"Message", "Description", "File"};

// The lines of a list ("STANDARDS.csv", a standard's "_DIRECTORY.csv"),
// every line split at each ","; blank lines and leading blanks skipped.
// Nothing when the file does not exist, so a list keeps what it showed.
std::optional<std::vector<CsvRow>> ReadStandardsList(const std::string& path);

// The lines of a description file in fields: one trailing "," ignored and
// the last field the rest of the line. Nothing when the file is missing.
std::optional<std::vector<CsvRow>> ReadDescriptionFile(const std::string& path, int fields);

// Builds the message of a standards row and a directory row into the model
// (grids already empty) by the standard's Type. Throws std::invalid_argument
// for a level that is not a whole number, base::FileError for an import
// file that cannot be read and std::runtime_error for a refused import.
void ImportStandardMessage(MessageModel& model, const std::string& docDir,
                           const CsvRow& standardRow, const CsvRow& messageRow);

// ---- Text file wizard ----

class TextWizard {
 public:
  // Radio group choices; -1 is no choice.
  enum Frd { kNoNames = 0, kNames = 1 };
  enum Fty { kFixed = 0, kDelimited = 1 };
  enum Fdl { kSpace, kComma, kTab, kSemicolon, kBar, kOther };

  std::string Edit1, Edit2;
  int FRD = -1, FTY = -1, FDL = -1;
  std::vector<std::string> sample;  // the first two lines of the file
  // Row 0 "Data", row 1 "Length", row 2 "Fields"; column 0 the titles.
  std::vector<std::vector<std::string>> grid;
  std::string dataLine, namesLine, delimiter;

  TextWizard() { init(); }
  void init();
  // Edit1 changed (or the form shows, which also empties Edit1).
  void Edit1Change();
  void FormActivate();
  // Reads the first two lines of the sample; throws base::FileError.
  void LoadSample(const std::string& path);
  // Rebuilds the grid from the sample; the fault of a refused delimiter, or
  // empty.
  std::string smartrec();
  void AddColumn();
  void RemoveColumn();
  // Fixed-length records cut by the typed lengths, left to right.
  void arrcol();
  int FieldColumns() const { return static_cast<int>(grid[0].size()) - 1; }
  // Only delimited records (or no choice yet) use a delimiter.
  bool DelimiterEnabled() const { return FTY != kFixed; }
  // The message of the grid; throws std::runtime_error with
  // kNoFieldsDefined when the first field has no name.
  void Fill(MessageModel& model) const;
};

}  // namespace editors
