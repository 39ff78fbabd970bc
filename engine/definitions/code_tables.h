// The two small table files of the engine: validation code lists (.csv),
// which the element checks consult, and translation tables (.tra), which the
// table-lookup keyword of the formula language reads. Each stays loaded in
// the RunState until another file is named.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/state/run_state.h"

namespace norq {

// Cells of a validation code row: "CODE,VALUE,DESCRIPTION,NOT USED,".
enum StdCodeCell : size_t {
  kStdCode = 0,  // prefix "." element id "." rest
  kStdValue = 1,
  kStdDescription = 2,
  kStdNotUsed = 3,  // empty, "loop/segment" entries, or any other text
};
constexpr size_t kStdCodeColumns = 4;

// Cells of a translation table row; a table without "TRCODE2+" fills only
// the first two.
enum TrCodeCell : size_t {
  kTrOldCode = 0,
  kTrNewCode = 1,
  kTrPartner = 2,
  kTrDescription = 3,
};
constexpr size_t kTrCodeColumns = 4;

// The rows of a validation code file, one per line as the tagged-line reader
// gives them: four cells, missing trailing fields empty, later ones ignored.
// The engine and the codes editor both read through it.
std::vector<TableRow> StdCodeRows(const std::vector<std::string>& lines);

// A translation table file as read: its rows of four cells (two filled when
// no "TRCODE2+" line came before them), the value of its last "TRCODE+" line
// and of its last "TRCODE1+" line (the table's description, which the editor
// shows). An incomplete last row is dropped.
struct TrCodeFile {
  std::vector<TableRow> rows;
  std::optional<std::string> title;
  std::string description;
};
TrCodeFile TrCodeRows(const std::vector<std::string>& lines);

// Reads a validation code file into Tstdcdgrid (rows from 1, one per
// non-blank line; missing trailing fields are empty, fields after the
// fourth ignored) and remembers its name in stdCodesFileName. A file that
// cannot be read leaves an empty list under that name and returns false.
bool LoadStdCodes(RunState& state, const std::string& path);

// The element id of a CODE cell: its text between the first and the second
// point (to the end when there is no second point).
std::string_view CodeElementId(std::string_view code);

// Reads a translation table into Trcodegrid (rows from 1; four cells a row
// when the file has a "TRCODE2+" line, else two, the partner and
// description cells then empty; cells of an incomplete last row are
// dropped) and remembers the file in translationTableName. The value of the
// file's last "TRCODE+" line becomes translationTableTitle; a file without
// one leaves the title as it was. Raises base::FileError when the file
// cannot be read; the tables in hand are then unchanged.
void LoadTrCode(RunState& state, const std::string& path);

}  // namespace norq
