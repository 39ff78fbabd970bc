/*
 * Turns the lines of validation code files and translation table files into rows of cells and
 * loads them into the run's definition tables. StdCodeRows cuts each line at commas, and
 * LoadStdCodes resets Tstdcdgrid to an empty table before appending those rows. TrCodeRows groups
 * "CODE+" values into rows of two or four cells, and LoadTrCode replaces Trcodegrid with them.
 * CodeElementId reads the element id out of a CODE cell.
 */
#include "engine/definitions/code_tables.h"

#include <vector>

#include "platform/base/errors.h"
#include "platform/text/tagged_line.h"

namespace norq {

std::vector<TableRow> StdCodeRows(const std::vector<std::string>& lines) {
  std::vector<TableRow> rows;
  rows.reserve(lines.size());
  for (const std::string& text : lines) {
    // The added comma ends the last field: "A,1,D" gives cells "A", "1", "D" and an empty fourth,
    // because the search for a fourth comma fails.
    const std::string line = text + ',';
    TableRow row(kStdCodeColumns);
    size_t start = 0;
    for (size_t cell = 0; cell < kStdCodeColumns; ++cell) {
      const size_t comma = line.find(',', start);
      if (comma == std::string::npos) break;
      row[cell] = line.substr(start, comma - start);
      start = comma + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool LoadStdCodes(RunState& state, const std::string& path) {
  state.definitions.stdCodesFileName = path;
  // Reset before reading, so a file that cannot be read leaves an empty table under its name.
  state.definitions.Tstdcdgrid = EmptyTable(kStdCodeColumns);
  std::vector<std::string> lines;
  try {
    // Blank lines and the blanks that open a line are not part of a code.
    lines = tagged::ReadTaggedLines(path);
  } catch (const base::FileError&) {
    return false;
  }
  for (TableRow& row : StdCodeRows(lines)) state.definitions.Tstdcdgrid.push_back(std::move(row));
  return true;
}

std::string_view CodeElementId(std::string_view code) {
  const size_t first = code.find('.');
  // Example: "X.123.Y" and "X.123" both give "123"; a code with no point gives an empty view.
  if (first == std::string_view::npos) return std::string_view();
  const std::string_view rest = code.substr(first + 1);
  return rest.substr(0, rest.find('.'));
}

TrCodeFile TrCodeRows(const std::vector<std::string>& lines) {
  TrCodeFile file;
  // Two cells a row until a "TRCODE2+" line is met, four from then on.
  size_t width = 2;
  TableRow cells;
  for (const std::string& line : lines) {
    const std::string_view text(line);
    if (tagged::HasTag(text, "TRCODE+")) {
      file.title = std::string(text.substr(7));
    } else if (tagged::HasTag(text, "TRCODE1+")) {
      file.description = std::string(text.substr(8));
    } else if (tagged::HasTag(text, "TRCODE2+")) {
      width = 4;
    } else if (tagged::HasTag(text, "CODE+")) {
      cells.emplace_back(text.substr(5));
      if (cells.size() == width) {
        cells.resize(kTrCodeColumns);
        file.rows.push_back(std::move(cells));
        cells = TableRow();
      }
    }
  }
  return file;
}

void LoadTrCode(RunState& state, const std::string& path) {
  const std::vector<std::string> lines = tagged::ReadTaggedLines(path);
  TrCodeFile file = TrCodeRows(lines);
  state.definitions.Trcodegrid = EmptyTable(kTrCodeColumns);
  state.definitions.translationTableName = path;
  // A table without a "TRCODE+" line leaves the title of the last table that
  // had one.
  if (file.title) state.definitions.translationTableTitle = std::move(*file.title);
  for (TableRow& row : file.rows) state.definitions.Trcodegrid.push_back(std::move(row));
}

}  // namespace norq
