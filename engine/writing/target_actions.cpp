#include "engine/writing/target_actions.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/definitions/crosswalk_file.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/writing/crosswalk.h"
#include "engine/writing/target_writing.h"

namespace norq {

void InstallTargetActions(RunState& state) {
  state.target.targetActions.applyCrosswalk = [](RunState& run, const TableRow& elementRow,
                                                 CrosswalkMemo* memo) {
    ApplyCrosswalk(run, elementRow, memo);
  };
  state.target.targetActions.commitPlannedRow = CommitPlannedRow;
  state.target.targetActions.flushOutputBuffer = FlushOutputBuffer;
  state.target.targetActions.openSplitFile = OpenSplitFile;
}

namespace {

using TargetIndex = TargetCaches::TargetIndex;

// The target index kept with the stored definition it was read from, and
// the generation its run's tables stood at then (the index's own mark), with
// the record builder's storage handed from run to run along with it. A run
// whose tables are those rows as stored, at that same generation, takes it as
// its own: its mark holds until the run changes a table, as if the run had
// read it. Tables read as stored have every generation of theirs at the last
// assignment, so the generations of a run that has changed nothing are those
// of the run that read the index.
struct KeptIndex {
  uint64_t generation = 0;
  std::shared_ptr<const TargetIndex> index;
  std::shared_ptr<PlaceBufferShelf> placeBuffers = MakePlaceBufferShelf();
};

constexpr char kTargetIndexTag = 0;

std::shared_ptr<const KeptIndex> KeptTargetIndex(const RunState& state) {
  const uint64_t generation = state.definitions.TargetDefinitionGeneration();
  const auto kept = std::static_pointer_cast<const KeptIndex>(
      KeptTargetLookup(state, &kTargetIndexTag, [&state, generation] {
        return std::make_shared<const KeptIndex>(KeptIndex{generation, ReadTargetIndex(state)});
      }));
  if (!kept || kept->generation != generation) return nullptr;
  return kept;
}

// The readings of the crosswalk's formulas, kept with the rows as stored:
// each FORMULA cell as the row's statements read it (without a leading "!")
// and, unless it begins with "!", as the collected values read it: the
// cell, and the items of its groups ("[...]" each, or the cell without
// them), cut at ",". Texts the run meets beyond these are read by the run.
// A text whose reading raises is left to the run, to raise where it is met.
std::shared_ptr<const FormulaCache::Kept> ReadCrosswalkFormulas(const Table& rows) {
  auto kept = std::make_shared<FormulaCache::Kept>();
  const auto keep = [](auto& shelf, std::string_view text, auto read) {
    if (text.empty() || shelf.find(text) != shelf.end()) return;
    try {
      shelf.emplace(std::string(text), read(text));
    } catch (const std::exception&) {
    }
  };
  std::vector<std::string_view> items;
  for (size_t row = 1; row < rows.size(); ++row) {
    if (rows[row].size() <= kCrosswalkFormula) continue;
    const std::string_view formula = rows[row][kCrosswalkFormula];
    if (formula.empty()) continue;
    if (formula[0] == '!') {
      keep(kept->statements, formula.substr(1), ReadStatements);
      continue;
    }
    keep(kept->statements, formula, ReadStatements);
    keep(kept->keywordSteps, formula, ReadKeywordSteps);
    items.clear();
    for (size_t listIndex = 1;; ++listIndex) {
      const std::optional<std::string_view> group = ListGroup(formula, listIndex, '[', ']');
      if (!group) break;
      CutItems(*group, items);
    }
    for (const std::string_view item : items) keep(kept->keywordSteps, item, ReadKeywordSteps);
  }
  return kept;
}

constexpr char kCrosswalkFormulasTag = 0;

}  // namespace

void BuildTargetCaches(RunState& state) {
  DropTargetCaches(state);
  TargetCaches& caches = state.target.caches;
  // Read by the first run on the stored rows, taken as they are by the runs
  // after it.
  if (const std::shared_ptr<const KeptIndex> kept = KeptTargetIndex(state)) {
    caches.targetIndex = std::shared_ptr<const TargetIndex>(kept, kept->index.get());
    caches.placeBuffers = TakePlaceBuffers(kept->placeBuffers, kept->index.get());
  } else {
    caches.targetIndex = ReadTargetIndex(state);
  }
  // The crosswalk's index shares the lists kept with its stored rows.
  caches.crosswalkIndex = ReadCrosswalkIndex(state.definitions.Tfiltergrid);
  // A reading holds whatever happens to the rows, and what the run was
  // handed stays for the whole run (plans hold readings by address): the
  // first readings the run gets are its readings.
  FormulaCache& formulas = FormulaCacheOf(state);
  if (!formulas.kept) {
    formulas.kept = state.definitions.Tfiltergrid.Kept<FormulaCache::Kept>(&kCrosswalkFormulasTag,
                                                                           ReadCrosswalkFormulas);
  }
}

void DropTargetCaches(RunState& state) {
  // Values in slots go to the table while the plans that filled them live;
  // the slots go with the plans.
  if (state.target.collected.AnyFilled()) state.target.TempValues();
  state.target.collected.ForgetSlots();
  state.target.caches = TargetCaches();
}

}  // namespace norq
