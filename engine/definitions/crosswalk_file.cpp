#include "engine/definitions/crosswalk_file.h"

#include <memory>
#include <string_view>

#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "platform/base/errors.h"
#include "platform/text/tagged_line.h"

namespace norq {

namespace {

// The parsed file as the cache keeps it, shared by every run that reads it
// unchanged, with the lookups runs make from its rows (the crosswalk's
// index, the readings of its formulas, the rows' plans).
struct CrosswalkFile {
  std::string word;  // FILTER+
  Table rows;
  std::shared_ptr<TableLookups> lookups = std::make_shared<TableLookups>();
};

CrosswalkFile ParseCrosswalk(std::string_view bytes) {
  CrosswalkText text = ParseCrosswalkText(bytes);
  CrosswalkFile file;
  file.word = std::move(text.word);
  file.rows = EmptyTable(kCrosswalkColumns);
  for (std::vector<std::string>& cells : text.rows) {
    cells.resize(kCrosswalkColumns);
    file.rows.push_back(std::move(cells));
  }
  return file;
}

}  // namespace

CrosswalkText ParseCrosswalkText(std::string_view bytes, size_t cellsPerRow) {
  CrosswalkText file;
  std::vector<std::string> cells;
  for (const std::string& line : tagged::SplitTaggedLines(bytes)) {
    const std::string_view text(line);
    if (tagged::HasTag(text, "FILTER+")) {
      file.word = std::string(text.substr(7));
    } else if (tagged::HasTag(text, "FILTER2+")) {
      file.source = std::string(text.substr(8));
    } else if (tagged::HasTag(text, "FILTER3+")) {
      file.target = std::string(text.substr(8));
    } else if (tagged::HasTag(text, "MAP+")) {
      cells.emplace_back(text.substr(4));
      if (cells.size() == cellsPerRow) {
        file.rows.push_back(std::move(cells));
        cells.clear();
      }
    }
  }
  return file;
}

void LoadFilter(RunState& state, const std::optional<base::FileStamp>* stampNow) {
  const std::string& path = state.settings.FilterFile;
  std::shared_ptr<const CrosswalkFile> file;
  try {
    file = ParseFileCached<CrosswalkFile>("crosswalk", path, ParseCrosswalk, stampNow);
  } catch (const base::FileError& e) {
    throw EngineError("Crosswalk \"" + path + "\": " + e.what(), path);
  }
  // The run reads the kept rows; marking one (a header commit fired) gives
  // it a copy of its own.
  state.definitions.crosswalkWord = file->word;
  state.definitions.Tfiltergrid.Assign(std::shared_ptr<const Table>(file, &file->rows),
                                       file->lookups);
}

CrosswalkMode CrosswalkModeOf(const std::string& word) {
  return word == "EDIT" || word == "SIMPLE" ? CrosswalkMode::Edit : CrosswalkMode::NoEdit;
}

}  // namespace norq
