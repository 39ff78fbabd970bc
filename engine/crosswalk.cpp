/*
 * Reads the crosswalk filter file into the run state and sorts its word into a mode. LoadFilter
 * takes the text after a FILTER+ tag as the word and gathers successive MAP+ texts into table rows
 * of kCrosswalkFileCells cells, each widened to kCrosswalkColumns.
 */
#include "engine/crosswalk.h"

#include "engine/engine_error.h"
#include "engine/tagged_line.h"
#include "platform/base/errors.h"

namespace norq {

void LoadFilter(RunState& state) {
  const std::string& path = state.settings.FilterFile;
  std::vector<std::string> lines;
  try {
    lines = tagged::ReadTaggedLines(path);
  } catch (const base::FileError& e) {
    throw EngineError("Crosswalk \"" + path + "\": " + e.what());
  }

  // Cleared only after a successful read, so a failed read leaves the earlier word and table in
  // place.
  state.crosswalkWord.clear();
  state.Tfiltergrid = EmptyTable(kCrosswalkColumns);
  TableRow cells;
  for (const std::string& line : lines) {
    const std::string_view text(line);
    if (tagged::HasTag(text, "FILTER+")) {
      state.crosswalkWord = std::string(text.substr(7));
    } else if (tagged::HasTag(text, "MAP+")) {
      cells.emplace_back(text.substr(4));
      // MAP+ cells left after the last full group are dropped.
      if (cells.size() == kCrosswalkFileCells) {
        cells.resize(kCrosswalkColumns);
        state.Tfiltergrid.push_back(std::move(cells));
        cells = TableRow();
      }
    }
  }
}

CrosswalkMode CrosswalkModeOf(const std::string& word) {
  // Only "EDIT" and "SIMPLE" give Edit; every other word gives NoEdit.
  return word == "EDIT" || word == "SIMPLE" ? CrosswalkMode::Edit : CrosswalkMode::NoEdit;
}

}  // namespace norq

namespace norq {

// Not written yet: values are not mapped.
void ApplyCrosswalk(RunState& state, const TableRow& elementRow) {}

}  // namespace norq
