#include "engine/writing/crosswalk.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/database/database.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/state/run_text.h"
#include "engine/writing/target_writing.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/ui_hook.h"
#include "platform/text/tagged_line.h"

namespace norq {

namespace {

using base::EndsWith;
using base::StartsWith;

std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    items.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return items;
    start = end + 1;
  }
}

// Character at a COMMIT position counted from 1; '\0' past the end.
char Flag(const std::string& commit, size_t position) {
  return commit.size() >= position ? commit[position - 1] : '\0';
}

bool AsksReset(const std::string& commit) {
  return commit.size() >= 8 && commit.compare(3, 5, "RESET") == 0;
}

// The RESET list: the cell from position 10 without its last character.
std::string ResetListOf(const std::string& commit) {
  return commit.size() > 10 ? commit.substr(9, commit.size() - 10) : std::string();
}

// The loop, segment and element a crosswalk row names, as the index keeps
// them and as a lookup names them.
struct NamedElement {
  std::string loop;
  std::string segment;
  std::string element;
};
struct NamedElementView {
  std::string_view loop;
  std::string_view segment;
  std::string_view element;
};

// Lookups name the element by views of the texts in hand, without making
// a key of their own.
struct NamedElementHash {
  using is_transparent = void;
  // Ids are a few bytes each: mixed in place byte by byte (FNV-1a), each
  // text closed by its length so that the three stay apart.
  size_t operator()(const NamedElementView& key) const {
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::string_view text) {
      for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
      hash = (hash ^ text.size()) * 1099511628211ull;
    };
    mix(key.loop);
    mix(key.segment);
    mix(key.element);
    return static_cast<size_t>(hash);
  }
  size_t operator()(const NamedElement& key) const {
    return (*this)(NamedElementView{key.loop, key.segment, key.element});
  }
};
struct NamedElementEqual {
  using is_transparent = void;
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return run_text::Same(a.loop, b.loop) && run_text::Same(a.segment, b.segment) &&
           run_text::Same(a.element, b.element);
  }
};

// The value into the table of collected values. shape: how fields and
// formula are laid out, when a plan of the crosswalk row read them.
[[gnu::noinline]] void AddTempValueToTable(RunState& state, const std::string& record,
                                           const std::string& fields, const std::string& formula,
                                           const CollectedShape* shape) {
  GenerationTable& temp = state.target.TempValues();
  TargetCaches& caches = state.target.caches;
  const std::string& value = state.source.SelfValue;
  const auto names = [&](const TableRow& row) {
    return SameText(row[kTempRecord], record) && SameText(row[kTempFields], fields);
  };
  bool named = false;
  std::vector<size_t>* rows = nullptr;
  if (record.empty()) {
    IndexTempRows(state);  // in step before the table grows, which keeps it so
    for (size_t at = 0; at < temp.size(); ++at) {
      if (!names(temp[at])) continue;
      SetCollectedValue(state, at, value);
      named = true;
    }
  } else {
    rows = &TempRowsFor(state, record);
    for (const size_t at : *rows) {
      if (!SameText(temp[at][kTempFields], fields)) continue;
      SetCollectedValue(state, at, value);
      named = true;
    }
  }
  if (named) return;
  // A new row in place of the empty last one, and a new empty last row; the
  // value goes to every row that names the record, the new empty one too
  // when the names are empty.
  static_assert(kTempRecord < kTempFormula && kTempFields < kTempFormula &&
                kTempValue < kTempFormula);  // the cells behind the formula stay empty
  const size_t filled = temp.size() - 1;
  if (rows != nullptr) rows->push_back(filled);
  // The index lists the new row now; it lists the last row under no name
  // unless someone named it.
  const bool indexInStep = temp[filled][kTempRecord].empty();
  // The empty last row this function left needs no look while it stands.
  const bool lastEmpty = (caches.emptyLastRow.row == filled &&
                          caches.emptyLastRow.rowGeneration == temp.RowGeneration(filled)) ||
                         IsEmptyTempRow(temp.back());
  if (!caches.spareTempRows.empty() && lastEmpty) {
    // The same table, built the other way round: a spare row is filled and
    // changes places with the empty last row, which stays as it is. Spare
    // rows are handed out in the order they had in the table, so the row
    // mostly holds these very names already and only its value is copied.
    TableRow& row = caches.spareTempRows.back();
    if (row.size() != kTempValueColumns) row.resize(kTempValueColumns);
    if (!SameText(row[kTempRecord], record)) row[kTempRecord] = record;
    if (!SameText(row[kTempFields], fields)) row[kTempFields] = fields;
    if (!SameText(row[kTempFormula], formula)) row[kTempFormula] = formula;
    row[kTempValue] = value;
    for (size_t cell = kTempFormula + 1; cell < kTempValueColumns; ++cell) {
      if (!row[cell].empty()) row[cell].clear();
    }
    temp.InsertBeforeLast(std::move(row));
    caches.spareTempRows.pop_back();
  } else {
    temp.Set(filled, kTempRecord, record);
    temp.Set(filled, kTempFields, fields);
    temp.Set(filled, kTempFormula, formula);
    temp.Set(filled, kTempValue, value);
    AddEmptyTempRow(state);
  }
  if (caches.tempRowShapes.size() <= filled) caches.tempRowShapes.resize(filled + 1);
  caches.tempRowShapes[filled] = {shape, temp.RowGeneration(filled)};
  if (names(temp.back())) {
    temp.Set(temp.size() - 1, kTempValue, value);
  } else {
    caches.emptyLastRow = {temp.size() - 1, temp.RowGeneration(temp.size() - 1)};
  }
  if (indexInStep) caches.tempRowsFor = temp.ColumnGeneration(kTempRecord);
}

// slot: the slot of record and fields the plan knows (none without a plan).
// Values held in slots go to the slot; anything else to the table.
[[gnu::always_inline]] inline void AddTempValue(RunState& state, const std::string& record,
                                                const std::string& fields,
                                                const std::string& formula,
                                                const CollectedShape* shape,
                                                CollectedValues::Slot slot) {
  CollectedValues& collected = state.target.collected;
  if (slot != CollectedValues::kNoSlot && collected.InSlots()) {
    collected.Fill(slot, shape, &formula, state.source.SelfValue);
  } else {
    AddTempValueToTable(state, record, fields, formula, shape);
  }
}

// Builds one record of a committing NOEDIT row and writes, keeps or stores
// it as its COMMIT says.
void CommitRecord(RunState& state, const std::string& recordName, size_t listIndex,
                  const std::string& commit, const std::string& beforeCommit,
                  const std::string& afterCommit) {
  const char kind = Flag(commit, 1);
  const PlacedRecord placed = PlaceValue(state, recordName, listIndex, kind == 'Y');
  if (!placed.built) {
    // Nothing to write, but the variables the analyst resets here must not
    // carry their values into the records that follow.
    if (AsksReset(commit)) ResetVars(state, ResetListOf(commit));
    return;
  }
  if (Flag(commit, 3) == 'D' || state.settings.stepDialogs) ShowStepDialog(state, nullptr);
  if (Flag(commit, 3) == 'S') {
    const std::string prefix = std::string(placed.segmentId).append(placed.separator);
    if (StartsWith(state.target.DestRecord, prefix))
      state.target.DestRecord.erase(0, prefix.size());
  }
  switch (kind) {
    case 'T':
      StoreTrailingLine(state, placed);
      break;
    case 'K':
      if (!state.target.recordSuffix.empty()) state.target.DestRecord += state.target.recordSuffix;
      if (TrimTrailingEmpty(state, beforeCommit, placed.segmentId)) KeepRecord(state, placed);
      break;
    case 'Y':
      if (state.target.header == HeaderState::Pending) WriteHeader(state);
      if (!state.target.recordSuffix.empty()) state.target.DestRecord += state.target.recordSuffix;
      if (TrimTrailingEmpty(state, beforeCommit, placed.segmentId)) {
        ++state.target.COUNTREC;
        ++state.target.COUNT;
        if (Flag(commit, 3) != 'N') WriteTargetRecord(state, state.target.DestRecord);
        if (!afterCommit.empty()) RunRecordAction(state, afterCommit);
      }
      break;
    default:
      break;
  }
  if (AsksReset(commit)) ResetVars(state, ResetListOf(commit));
}

// The instance numbers that hold values for the "_*" names of a list, in
// ascending order. Instance 0 (values collected before any REPEAT) is never
// built.
std::vector<int64_t> RepeatedInstances(RunState& state, const std::vector<std::string>& names) {
  std::set<int64_t> instances;
  for (const TableRow& row : state.target.TempValues()) {
    const std::string& record = row[kTempRecord];
    for (const std::string& name : names) {
      if (!EndsWith(name, "_*") || !StartsWith(record, name) || record.size() == name.size()) {
        continue;
      }
      const std::string_view digits = std::string_view(record).substr(name.size());
      if (digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
      int64_t instance = 0;
      for (const char c : digits) instance = instance * 10 + (c - '0');
      if (instance > 0) instances.insert(instance);
    }
  }
  return std::vector<int64_t>(instances.begin(), instances.end());
}

// The records of a committing NOEDIT row whose list holds "_*" names, in
// list order, once per instance.
void CommitRepeatedRecords(RunState& state, const std::vector<std::string>& names,
                           const std::string& commit, const std::string& beforeCommit,
                           const std::string& afterCommit) {
  const std::vector<int64_t> repeated = RepeatedInstances(state, names);
  // Without repeated records one pass builds the list (instance 1).
  const size_t passes = repeated.empty() ? 1 : repeated.size();
  bool firstPass = true;
  for (size_t pass = 0; pass < passes; ++pass) {
    const int64_t instance = repeated.empty() ? 1 : repeated[pass];
    for (size_t k = 1; k <= names.size(); ++k) {
      const std::string& name = names[k - 1];
      if (name.empty()) continue;
      if (EndsWith(name, "_*")) {
        CommitRecord(state, name + IntToStr(instance), k, commit, beforeCommit, afterCommit);
      } else if (firstPass) {
        CommitRecord(state, name, k, commit, beforeCommit, afterCommit);
      }
    }
    firstPass = false;
  }
}

// Builds the records of a committing NOEDIT row, in list order; a list with
// "_*" names goes through it once per instance. Records without values build
// nothing, so only instances that hold values are visited; names without "_*"
// are built in the first pass only. repeated: some name of the list ends "_*".
void CommitRecords(RunState& state, const std::vector<std::string>& names, bool repeated,
                   const std::string& commit, const std::string& beforeCommit,
                   const std::string& afterCommit) {
  // Mostly the flags of the row before: kept without a copy.
  if (!SameText(state.target.lastCommitFlags, commit)) state.target.lastCommitFlags = commit;
  // Mostly no name of the list is repeated: one pass, without looking for
  // instances.
  if (!repeated) {
    for (size_t k = 1; k <= names.size(); ++k) {
      const std::string& name = names[k - 1];
      if (!name.empty()) CommitRecord(state, name, k, commit, beforeCommit, afterCommit);
    }
  } else {
    CommitRepeatedRecords(state, names, commit, beforeCommit, afterCommit);
  }
  if (Flag(commit, 1) == 'Y' && Flag(commit, 2) != 'X') ResetTempArray(state);
  if (Flag(commit, 1) == 'K' && Flag(commit, 2) == 'M') {
    state.target.GetIdSelection.clear();
    ++state.target.flushRequests;
  }
}

// A DEST SEGMENT list with the current instance number behind its "_*" names.
std::string WithInstances(const RunState& state, const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += ',';
    list += names[i];
    if (EndsWith(names[i], "_*")) list += IntToStr(state.target.repeatCounter);
  }
  return list;
}

bool HasInstanceMark(const std::string& destSegment) {
  return destSegment.find("_*") != std::string::npos;
}

// currentDestSegment for a DEST SEGMENT cell: the list with instance numbers;
// a cell without "_*" is that list as written.
void SetCurrentDestSegment(RunState& state, const std::string& destSegment) {
  if (!HasInstanceMark(destSegment)) {
    state.target.currentDestSegment = destSegment;
  } else {
    state.target.currentDestSegment = WithInstances(state, SplitList(destSegment, ','));
  }
}

// The same for a cut list (instanceMarks: the cell holds "_*").
[[gnu::always_inline]] inline void SetCurrentDestSegment(RunState& state,
                                                         const std::string& destSegment,
                                                         const std::vector<std::string>& names,
                                                         bool instanceMarks) {
  if (!instanceMarks) {
    // Mostly the list of the row before: the same text needs no copy.
    std::string& current = state.target.currentDestSegment;
    if (!SameText(current, destSegment)) current = destSegment;
  } else {
    state.target.currentDestSegment = WithInstances(state, names);
  }
}

// A name of a DEST SEGMENT list that collects into a slot.
struct NamedFill {
  const std::string* name;
  CollectedValues::Slot slot;
};

// What ApplyNoEditRow needs of its row: the cells as the application reads
// them, and the DEST SEGMENT list cut.
struct NoEditCells {
  const std::string& destSegment;
  const std::vector<std::string>& names;
  bool instanceMarks;  // the cell holds "_*"
  bool repeated;       // some name ends "_*"
  const std::string& destElement;
  const std::string& formula;
  const std::string& beforeCommit;
  const std::string& afterCommit;
  const CollectedShape* shape;  // of destElement and formula; null: none read
  // The slots of the values the names collect; null without a shape. A
  // list with "_*" names has one per name (none for a "_*" or empty name),
  // any other one per name that is not empty, in list order.
  const std::vector<NamedFill>* fills;
  // The COMMIT cell as read at the row's generation readAt, kept where no
  // formula changes it; null: none kept.
  const std::string* commit;
  uint64_t readAt;
};

bool AnyRepeated(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& n) { return EndsWith(n, "_*"); });
}

// The value to every name of the list, one by one: "_*" names to their
// current instance.
void AddTempValues(RunState& state, const NoEditCells& cells) {
  const std::vector<std::string>& names = cells.names;
  for (size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    if (name.empty()) continue;
    if (cells.repeated && EndsWith(name, "_*")) {
      AddTempValue(state, name + IntToStr(state.target.repeatCounter), cells.destElement,
                   cells.formula, cells.shape, CollectedValues::kNoSlot);
    } else {
      AddTempValue(state, name, cells.destElement, cells.formula, cells.shape,
                   cells.fills != nullptr ? (*cells.fills)[k].slot : CollectedValues::kNoSlot);
    }
  }
}

[[gnu::always_inline]] inline void ApplyNoEditRow(RunState& state, size_t row,
                                                  const NoEditCells& cells) {
  const std::string& beforeCommit = cells.beforeCommit;
  const std::string& afterCommit = cells.afterCommit;
  const std::vector<std::string>& names = cells.names;

  // Values of a "_*" record go to its current instance; a REPEAT row opens
  // the next one.
  if (cells.repeated && beforeCommit == "REPEAT") ++state.target.repeatCounter;
  // The caller set the list before the row's formulas ran, and nothing but
  // the crosswalk sets it; a list with instance numbers is made again for
  // the instance a REPEAT row may just have opened.
  if (cells.instanceMarks) state.target.currentDestSegment = WithInstances(state, names);
  if (cells.fills != nullptr && !cells.repeated) {
    for (const NamedFill& fill : *cells.fills) {
      AddTempValue(state, *fill.name, cells.destElement, cells.formula, cells.shape, fill.slot);
    }
  } else {
    AddTempValues(state, cells);
  }

  GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  const std::string& cell = crosswalk[row][kCrosswalkCommit];
  if (cell.empty()) {
    if (!state.target.OutputBuffer.empty() && state.target.flushRequests > 0) {
      state.target.flushRequests = 0;
      FlushRequestedRecords(state);
    }
    return;
  }
  // Only header and committing rows go on; they work on a copy of the cell,
  // as the formulas of the records they build may change it (SKIP).
  const char first = cell[0];
  if (first != 'H' && first != 'Y' && first != 'K' && first != 'T') return;
  if (first != 'H' && cells.commit != nullptr && crosswalk.RowGeneration(row) == cells.readAt) {
    // The cell as the plan read it, unchanged since: the plan's copy serves.
    CommitRecords(state, names, cells.repeated, *cells.commit, beforeCommit, afterCommit);
    return;
  }
  std::string commit = cell;
  if (Flag(commit, 1) == 'H') {
    // Fired once already: the row acts as written.
    if (crosswalk[row][kCrosswalkHeaderMarker] == "1") return;
    crosswalk.Set(row, kCrosswalkHeaderMarker, "1");
    commit[0] = 'Y';
  }
  const char kind = Flag(commit, 1);
  if (kind == 'Y' || kind == 'K' || kind == 'T') {
    CommitRecords(state, names, cells.repeated, commit, beforeCommit, afterCommit);
  }
}

void ApplyEditRow(RunState& state, size_t row, const TableRow& elementRow,
                  const std::string& destSegment, const std::string& destElement,
                  const std::string& formula) {
  const bool simple = state.definitions.crosswalkWord == "SIMPLE";
  const int sourceLength = StrToIntDef(elementRow[kElementLength], 0);
  const std::string& segmentSeparator = state.recognition.SegmentSeparator();
  const std::string& elementSeparator = elementRow[kElementSeparator];

  EvalFormula(state, formula, sourceLength);
  if (!simple && destElement.find("@MEM") == std::string::npos) {
    if (state.target.DestRecord.empty()) {
      state.target.DestRecord = state.recognition.SegmentId + segmentSeparator;
    }
    state.target.DestRecord += state.source.SelfValue;
    state.target.DestRecord += elementSeparator;
  }

  const std::string commit = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
  if (Flag(commit, 1) != 'Y') return;
  const std::string prefix =
      (simple ? destSegment : state.recognition.SegmentId) + segmentSeparator;
  if (simple) {
    state.target.DestRecord = prefix;
    const std::string self = state.source.SelfValue;
    if (!formula.empty()) {
      for (const std::string& field : SplitList(formula, ',')) {
        state.source.SelfValue = self;
        EvalFormula(state, field, sourceLength);
        state.target.DestRecord += state.source.SelfValue;
        state.target.DestRecord += elementSeparator;
      }
    }
    state.source.SelfValue = self;
  }
  if (state.settings.stepDialogs) ShowStepDialog(state, &elementRow);
  if (Flag(commit, 3) == 'S' && StartsWith(state.target.DestRecord, prefix)) {
    state.target.DestRecord.erase(0, prefix.size());
  }
  if (AsksReset(commit)) ResetVars(state, ResetListOf(commit));
  ++state.target.COUNTREC;
  ++state.target.COUNT;
  if (Flag(commit, 3) != 'N') WriteTargetRecord(state, state.target.DestRecord);
  state.target.DestRecord.clear();
}

// The COMMIT cell as it was before the row's formulas ran (a SKIP changes
// it for one application).
inline void PutCommitBack(RunState& state, size_t row, const std::string& commit) {
  GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  if (row < crosswalk.size() && !SameText(crosswalk[row][kCrosswalkCommit], commit)) {
    crosswalk.Set(row, kCrosswalkCommit, commit);
  }
}

void ApplyRow(RunState& state, size_t row, const TableRow& elementRow) {
  state.target.currentFilterRow = row;
  const std::string destSegment =
      ResolveKeepReference(state, state.definitions.Tfiltergrid[row][kCrosswalkDestSegment]);
  const std::string destElement =
      ResolveKeepReference(state, state.definitions.Tfiltergrid[row][kCrosswalkDestElement]);
  // SKIP inside the formulas changes this row's COMMIT for this one
  // application; the cell is put back afterwards.
  const std::string commit = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
  SetCurrentDestSegment(state, destSegment);

  std::string formula = state.definitions.Tfiltergrid[row][kCrosswalkFormula];
  if (!formula.empty()) {
    const bool statementsOnly = formula[0] == '!';
    if (statementsOnly) formula.erase(0, 1);
    ProcessKeepList(state, formula);
    if (statementsOnly) formula.clear();
  }

  if (state.definitions.crosswalkMode == CrosswalkMode::Edit) {
    ApplyEditRow(state, row, elementRow, destSegment, destElement, formula);
  } else {
    const TableRow& cells = state.definitions.Tfiltergrid[row];
    const std::string beforeCommit = cells[kCrosswalkBeforeCommit];
    const std::string afterCommit = cells[kCrosswalkAfterCommit];
    const std::vector<std::string> names = SplitList(destSegment, ',');
    ApplyNoEditRow(state, row,
                   {destSegment, names, HasInstanceMark(destSegment), AnyRepeated(names),
                    destElement, formula, beforeCommit, afterCommit, nullptr, nullptr, nullptr, 0});
  }
  PutCommitBack(state, row, commit);
}

}  // namespace

// What a NOEDIT row's cells say, read from them alone: the cells, the DEST
// SEGMENT list cut, the formula's statements and the shape of the values it
// collects. A row whose DEST cells name a KEEP variable is read afresh each
// time (general).
struct CrosswalkRowText {
  bool general = false;
  std::string destSegment;
  std::string destElement;
  std::string formula;  // the FORMULA cell as it stands
  std::string beforeCommit;
  std::string afterCommit;
  std::string commit;  // the COMMIT cell, put back from here after a SKIP
  std::vector<std::string> names;
  bool instanceMarks = false;
  bool repeated = false;
  // The formula as the statements see it (without a leading "!") and as the
  // values collect it (empty after a "!").
  std::string statementFormula;
  std::string collectedFormula;
  const StatementProgram* statements = nullptr;  // null: an empty FORMULA cell
  std::shared_ptr<const StatementProgram> ownStatements;
  std::unique_ptr<CollectedShape> shape;  // of destElement and collectedFormula
  // The slots of the names in the slot names read with the stored rows
  // (StoredCrosswalk::slotNames), as NoEditCells::fills; empty for a text
  // read by a run.
  std::vector<NamedFill> storedFills;

  // Whether cells say what this was read from.
  bool ReadFrom(const TableRow& cells) const {
    return cells.size() >= kCrosswalkColumns && SameText(cells[kCrosswalkCommit], commit) &&
           SameText(cells[kCrosswalkDestSegment], destSegment) &&
           SameText(cells[kCrosswalkDestElement], destElement) &&
           SameText(cells[kCrosswalkFormula], formula) &&
           SameText(cells[kCrosswalkBeforeCommit], beforeCommit) &&
           SameText(cells[kCrosswalkAfterCommit], afterCommit);
  }
};

using CrosswalkRowLists =
    std::unordered_map<NamedElement, std::vector<size_t>, NamedElementHash, NamedElementEqual>;

// The crosswalk rows a run is given as a parsed file keeps them, read once
// for every run that reads them: the rows by the element they name, and
// each row's text (null for a row read by each run), and the slots of
// the values the rows collect: a run starts its slots from these names, so
// that the plans of the stored rows take their slots as read here.
struct StoredCrosswalk {
  CrosswalkRowLists rows;
  std::vector<std::shared_ptr<const CrosswalkRowText>> texts;
  std::shared_ptr<const CollectedValues::SlotNames> slotNames;
  // The rows read, kept alive with this: a run reading these very rows
  // (unchanged, so not copied into rows of its own) reads what the texts
  // were read from.
  const Table* readFrom = nullptr;
};

struct CrosswalkPlanStore;

// The crosswalk rows by the element they name, each list in row order.
struct CrosswalkIndex {
  uint64_t builtFor = 0;  // NamingGeneration() of the rows when read
  // The stored rows the run was given, if they came with their lookups:
  // their lists while the run has not changed the rows, and the texts of
  // rows that still say what they said.
  std::shared_ptr<const StoredCrosswalk> stored;
  bool storedLists = false;  // the lists are stored->rows, else own
  CrosswalkRowLists own;
  const CrosswalkRowLists& rows() const { return storedLists ? stored->rows : own; }
  // Room for the first plan of each row the run applies, made in one piece
  // with the first of them (see NewPlan); the run's alone, like the index.
  mutable std::shared_ptr<CrosswalkPlanStore> planStore;
};

// A NOEDIT row as a run applies it: its text, and the slots its values go to.
struct CrosswalkRowPlan {
  uint64_t rowGeneration = 0;  // of the row when read
  bool general = false;        // text->general
  std::shared_ptr<const CrosswalkRowText> text;
  const StatementProgram* statements = nullptr;  // text->statements
  // As NoEditCells::fills, when the slots are not text->storedFills.
  std::vector<NamedFill> fills;
  // The cells as ApplyNoEditRow takes them, views of the text and the slots.
  std::optional<NoEditCells> cells;
};

// A place for each row's first plan; a plan read again takes one of its
// own, as the plan it replaces may live on with the slots it filled.
struct CrosswalkPlanStore {
  explicit CrosswalkPlanStore(size_t rows)
      : plans(std::make_unique<CrosswalkRowPlan[]>(rows)),
        taken(std::make_unique<bool[]>(rows)),
        size(rows) {}
  std::unique_ptr<CrosswalkRowPlan[]> plans;
  std::unique_ptr<bool[]> taken;
  size_t size;
};

namespace {

// The generation of the cells that name a row's element: an index by them
// holds while it stands, whatever else the run changes in the rows.
uint64_t NamingGeneration(const GenerationTable& rows) {
  return std::max(rows.ColumnGeneration(kCrosswalkSourceSegment),
                  rows.ColumnGeneration(kCrosswalkSourceElement));
}

// The loop and segment a SOURCE SEGMENT cell names: "loop/segment", or a
// segment outside loops.
std::pair<std::string_view, std::string_view> SourceParts(const std::string& source) {
  const size_t slash = source.find('/');
  if (slash == std::string::npos) return {std::string_view(), source};
  return {std::string_view(source).substr(0, slash), std::string_view(source).substr(slash + 1)};
}

// A row's text. state: the run whose formula readings it shares; null: the
// formulas are read here and owned by the text, which outlives any run.
std::shared_ptr<CrosswalkRowText> ReadRowText(RunState* state, const TableRow& cells) {
  auto text = std::make_shared<CrosswalkRowText>();
  if (cells.size() < kCrosswalkColumns || StartsWith(cells[kCrosswalkDestSegment], "@KEEP") ||
      StartsWith(cells[kCrosswalkDestElement], "@KEEP")) {
    text->general = true;
    return text;
  }
  text->destSegment = cells[kCrosswalkDestSegment];
  text->destElement = cells[kCrosswalkDestElement];
  text->formula = cells[kCrosswalkFormula];
  text->beforeCommit = cells[kCrosswalkBeforeCommit];
  text->afterCommit = cells[kCrosswalkAfterCommit];
  text->commit = cells[kCrosswalkCommit];
  text->names = SplitList(text->destSegment, ',');
  text->instanceMarks = HasInstanceMark(text->destSegment);
  text->repeated = AnyRepeated(text->names);
  const std::string& formula = text->formula;
  if (!formula.empty()) {
    const bool statementsOnly = formula[0] == '!';
    text->statementFormula = statementsOnly ? formula.substr(1) : formula;
    text->collectedFormula = statementsOnly ? std::string() : formula;
    if (state != nullptr) {
      text->statements = &CachedStatements(*state, text->statementFormula, text->ownStatements);
    } else {
      text->ownStatements = ReadStatements(text->statementFormula);
      text->statements = text->ownStatements.get();
    }
  }
  text->shape = state != nullptr ? ReadCollectedShape(*state, text->destElement,
                                                      text->collectedFormula, text->names.size())
                                 : ReadCollectedShape(text->destElement, text->collectedFormula,
                                                      text->names.size());
  return text;
}

// The rows by the element they name.
void ListRows(const Table& crosswalk, CrosswalkRowLists& lists) {
  for (size_t row = 1; row < crosswalk.size(); ++row) {
    const TableRow& cells = crosswalk[row];
    const auto [loop, segment] = SourceParts(cells[kCrosswalkSourceSegment]);
    lists[NamedElement{std::string(loop), std::string(segment), cells[kCrosswalkSourceElement]}]
        .push_back(row);
  }
}

// The slots the values of a row's names go to (slotOf: the slot of a record
// name and fields cell), as NoEditCells::fills.
template <typename SlotOf>
void MakeFills(const CrosswalkRowText& text, SlotOf&& slotOf, std::vector<NamedFill>& fills) {
  fills.reserve(text.names.size());
  for (const std::string& name : text.names) {
    if (text.repeated) {
      const bool repeatedName = EndsWith(name, "_*");
      fills.push_back({&name, name.empty() || repeatedName ? CollectedValues::kNoSlot
                                                           : slotOf(name, text.destElement)});
    } else if (!name.empty()) {
      fills.push_back({&name, slotOf(name, text.destElement)});
    }
  }
}

std::shared_ptr<const StoredCrosswalk> ReadStoredCrosswalk(const Table& crosswalk) {
  auto stored = std::make_shared<StoredCrosswalk>();
  stored->readFrom = &crosswalk;
  ListRows(crosswalk, stored->rows);
  stored->texts.resize(crosswalk.size());
  auto slotNames = std::make_shared<CollectedValues::SlotNames>();
  const auto slotOf = [&slotNames](const std::string& record, const std::string& fields) {
    return slotNames->SlotOf(record, fields);
  };
  for (size_t row = 1; row < crosswalk.size(); ++row) {
    // A row whose formulas cannot be read is read by each run that applies
    // it, which meets the error where it always has.
    std::shared_ptr<CrosswalkRowText> text;
    try {
      text = ReadRowText(nullptr, crosswalk[row]);
    } catch (...) {
      continue;
    }
    if (!text->general) MakeFills(*text, slotOf, text->storedFills);
    stored->texts[row] = std::move(text);
  }
  stored->slotNames = std::move(slotNames);
  return stored;
}

// The tag of the StoredCrosswalk kept with stored rows.
constexpr char kStoredCrosswalkTag = 0;

// The index of the rows as they stand; stored: the texts of the rows the
// run was given (null: none).
std::shared_ptr<const CrosswalkIndex> ReadIndex(const GenerationTable& crosswalk,
                                                std::shared_ptr<const StoredCrosswalk> stored) {
  auto index = std::make_shared<CrosswalkIndex>();
  index->builtFor = NamingGeneration(crosswalk);
  // Kept only while the rows are the stored ones unchanged.
  std::shared_ptr<const StoredCrosswalk> kept =
      crosswalk.Kept<StoredCrosswalk>(&kStoredCrosswalkTag, ReadStoredCrosswalk);
  if (kept) {
    index->stored = std::move(kept);
    index->storedLists = true;
  } else {
    index->stored = std::move(stored);
    ListRows(crosswalk, index->own);
  }
  return index;
}

// The text of a row read once with the stored rows, while the row says what
// it said there; null otherwise.
const std::shared_ptr<const CrosswalkRowText>* StoredTextOf(const RunState& state, size_t row,
                                                            const TableRow& cells) {
  const std::shared_ptr<const CrosswalkIndex>& index = state.target.caches.crosswalkIndex;
  if (!index || !index->stored || row >= index->stored->texts.size()) return nullptr;
  const std::shared_ptr<const CrosswalkRowText>& text = index->stored->texts[row];
  if (!text) return nullptr;
  if (&state.definitions.Tfiltergrid.Rows() == index->stored->readFrom) return &text;
  return text->ReadFrom(cells) ? &text : nullptr;
}

// An empty plan for a row: the row's place in the run's plan store when
// the row has none yet, else one of its own. The store lives as long as
// any plan in it.
std::shared_ptr<CrosswalkRowPlan> NewPlan(const RunState& state, size_t row) {
  if (const CrosswalkIndex* index = state.target.caches.crosswalkIndex.get()) {
    if (!index->planStore) {
      index->planStore = std::make_shared<CrosswalkPlanStore>(state.definitions.Tfiltergrid.size());
    }
    CrosswalkPlanStore& store = *index->planStore;
    if (row < store.size && !store.taken[row]) {
      store.taken[row] = true;
      return std::shared_ptr<CrosswalkRowPlan>(index->planStore, &store.plans[row]);
    }
  }
  return std::make_shared<CrosswalkRowPlan>();
}

std::shared_ptr<const CrosswalkRowPlan> ReadRowPlan(RunState& state, size_t row) {
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  const TableRow& cells = crosswalk[row];
  std::shared_ptr<CrosswalkRowPlan> plan = NewPlan(state, row);
  plan->rowGeneration = crosswalk.RowGeneration(row);
  const CollectedValues::SlotNames* storedNames = nullptr;
  if (const auto* stored = StoredTextOf(state, row, cells)) {
    plan->text = *stored;
    storedNames = state.target.caches.crosswalkIndex->stored->slotNames.get();
  } else {
    plan->text = ReadRowText(&state, cells);
  }
  const CrosswalkRowText& text = *plan->text;
  plan->general = text.general;
  if (plan->general) return plan;
  CollectedValues& collected = state.target.collected;
  const std::vector<NamedFill>* fills = nullptr;
  if (storedNames != nullptr) {
    // The first plan of a run on the stored rows starts the slots from
    // the names read with them.
    if (!collected.HasSlots() && !collected.StartedFrom(storedNames)) {
      collected.StartFrom(state.target.caches.crosswalkIndex->stored->slotNames);
    }
    if (collected.StartedFrom(storedNames)) fills = &text.storedFills;
  }
  if (fills == nullptr) {
    MakeFills(
        text,
        [&collected](const std::string& record, const std::string& fields) {
          return collected.SlotOf(record, fields);
        },
        plan->fills);
    fills = &plan->fills;
  }
  plan->statements = text.statements;
  plan->cells.emplace(NoEditCells{text.destSegment, text.names, text.instanceMarks, text.repeated,
                                  text.destElement, text.collectedFormula, text.beforeCommit,
                                  text.afterCommit, text.shape.get(), fills, &text.commit,
                                  plan->rowGeneration});
  return plan;
}

// Replaced plans kept for the slots they filled; beyond them the values go
// to the table.
constexpr size_t kRetiredPlans = 16;

void ReadPlanAgain(RunState& state, size_t row);

// The plan of a row applied in NOEDIT mode, read again when the row changed
// since it was read; null when the row is for the general path (a DEST cell
// that names a KEEP variable).
[[gnu::always_inline]] inline const CrosswalkRowPlan* PlanOf(RunState& state, size_t row) {
  TargetCaches& caches = state.target.caches;
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  if (caches.plans.size() < crosswalk.size()) caches.plans.resize(crosswalk.size());
  const std::shared_ptr<const CrosswalkRowPlan>& plan = caches.plans[row];
  if (!plan || plan->rowGeneration != crosswalk.RowGeneration(row)) ReadPlanAgain(state, row);
  return plan->general ? nullptr : plan.get();
}

// The plan of a row read (again), in caches.plans[row].
[[gnu::noinline]] void ReadPlanAgain(RunState& state, size_t row) {
  TargetCaches& caches = state.target.caches;
  std::shared_ptr<const CrosswalkRowPlan>& plan = caches.plans[row];
  if (plan && plan->text && plan->text->shape) {
    // The rows collected with its shape are placed the general way, and
    // what was worked out from it is made again. Slots it filled keep it
    // until they are emptied, a few plans at most.
    CollectedValues& collected = state.target.collected;
    if (collected.InSlots() && collected.AnyFilled()) {
      if (caches.retiredPlans.size() >= kRetiredPlans) {
        state.target.TempValues();
        caches.retiredPlans.clear();
      } else {
        caches.retiredPlans.push_back(plan);
      }
    }
    caches.tempRowShapes.clear();
  }
  plan = ReadRowPlan(state, row);
}

// The COMMIT cell of a planned row that ran from the rows' Generation()
// before, as the plan read it: a SKIP changes it for one application. Rows
// that no one changed meanwhile need no look.
[[gnu::always_inline]] inline void PutCommitBackAfter(RunState& state, size_t row,
                                                      const CrosswalkRowPlan& plan,
                                                      uint64_t before) {
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  if (crosswalk.Generation() != before &&
      (row >= crosswalk.size() || crosswalk.RowGeneration(row) != plan.rowGeneration)) {
    PutCommitBack(state, row, plan.text->commit);
  }
}

// ApplyRow for a planned row: the same steps without cutting or copying
// the cells again.
[[gnu::always_inline]] inline void ApplyPlannedRow(RunState& state, size_t row,
                                                   const CrosswalkRowPlan& plan) {
  // SKIP inside the formulas changes this row's COMMIT for this one
  // application. The plan was read at the row's generation, so the cell is
  // the plan's copy; a row still at that generation needs nothing put back.
  const NoEditCells& cells = *plan.cells;
  const uint64_t before = state.definitions.Tfiltergrid.Generation();
  SetCurrentDestSegment(state, cells.destSegment, cells.names, cells.instanceMarks);
  if (plan.statements != nullptr) RunStatements(state, *plan.statements);
  ApplyNoEditRow(state, row, cells);
  PutCommitBackAfter(state, row, plan, before);
}

// Whether every row of a lookup has its NOEDIT plan, each read at the row
// as it stands.
bool AllPlanned(const RunState& state, const std::vector<size_t>& rows) {
  if (state.definitions.crosswalkMode != CrosswalkMode::NoEdit) return false;
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  const auto& plans = state.target.caches.plans;
  for (const size_t row : rows) {
    if (row >= crosswalk.size() || row >= plans.size() || !plans[row] || plans[row]->general ||
        plans[row]->rowGeneration != crosswalk.RowGeneration(row)) {
      return false;
    }
  }
  return true;
}

// A row as the run's index found it: by its plan, or the general way.
[[gnu::always_inline]] inline void ApplyIndexedRow(RunState& state, size_t row,
                                                   const TableRow& elementRow) {
  if (state.definitions.crosswalkMode == CrosswalkMode::NoEdit) {
    state.target.currentFilterRow = row;
    if (const CrosswalkRowPlan* plan = PlanOf(state, row)) {
      ApplyPlannedRow(state, row, *plan);
      return;
    }
  }
  ApplyRow(state, row, elementRow);
}

// The rows that name the element, in row order, searched in the rows as
// they stand.
std::vector<size_t> RowsNaming(const GenerationTable& crosswalk, std::string_view loop,
                               std::string_view segment, std::string_view element) {
  std::vector<size_t> rows;
  for (size_t row = 1; row < crosswalk.size(); ++row) {
    const TableRow& cells = crosswalk[row];
    const auto [rowLoop, rowSegment] = SourceParts(cells[kCrosswalkSourceSegment]);
    if (rowLoop == loop && rowSegment == segment && cells[kCrosswalkSourceElement] == element) {
      rows.push_back(row);
    }
  }
  return rows;
}

// Whether memo's lookup is the one for the element in hand (loop id,
// segment id and element id as ApplyCrosswalk reads them) in the run's
// index. The segment id of a memo for one segment id needs no look; a loop
// id read from the cell the memo saw, which the memo keeps alive, and an
// element id read from the cell it saw in an unchanged Tarraysg3, are that
// text without a comparison; anything else is compared.
bool MemoHolds(const RunState& state, const CrosswalkMemo& memo,
               const std::shared_ptr<const CrosswalkIndex>& index, const TableRow& elementRow) {
  if (memo.index != index) return false;
  if (!memo.oneSegment && !SameText(memo.segment, state.recognition.SegmentId)) return false;
  const std::string* loopCell = state.recognition.HeldSegmentParent();
  const bool loopStands = loopCell != nullptr && loopCell == memo.loopCell;
  if (!loopStands && !SameText(memo.loop, CurrentLoopId(state))) return false;
  const std::string& element = elementRow[kElementId];
  const bool elementStands = &element == memo.elementCell &&
                             memo.elementsGeneration == state.definitions.Tarraysg3.Generation();
  return elementStands || SameText(memo.element, element);
}

// The rows of the run's index that name the element in hand; null: none.
// Out of line: the element loop mostly finds them in its memo.
[[gnu::noinline]] const std::vector<size_t>* LookUpRows(const RunState& state,
                                                       const CrosswalkIndex& index,
                                                       const TableRow& elementRow) {
  const CrosswalkRowLists& lists = index.rows();
  const auto entry = lists.find(
      NamedElementView{CurrentLoopId(state), state.recognition.SegmentId, elementRow[kElementId]});
  return entry != lists.end() ? &entry->second : nullptr;
}

[[gnu::noinline]] void KeepInMemo(const RunState& state, CrosswalkMemo& memo,
                const std::shared_ptr<const CrosswalkIndex>& index, const TableRow& elementRow,
                const std::vector<size_t>* found) {
  memo.index = index;
  memo.loop = CurrentLoopId(state);
  // A memo for one segment id never looks at the id.
  if (!memo.oneSegment) memo.segment = state.recognition.SegmentId;
  memo.element = elementRow[kElementId];
  memo.rows = found;
  // The cells the texts were read from, where they say the text alone.
  memo.loopCell = state.recognition.HeldSegmentParent();
  if (memo.loopCell != nullptr) {
    memo.loopCellHolder = state.recognition.HeldSegmentCells();
  } else {
    memo.loopCellHolder.reset();
  }
  const Table& elements = state.definitions.Tarraysg3.Rows();
  const std::less<const TableRow*> before;
  const bool ofElements = !elements.empty() && !before(&elementRow, elements.data()) &&
                          before(&elementRow, elements.data() + elements.size());
  memo.elementCell = ofElements ? &elementRow[kElementId] : nullptr;
  memo.elementsGeneration = state.definitions.Tarraysg3.Generation();
  memo.plansStand = false;
  memo.collectsAt = CrosswalkMemo::kNoCollects;
}

// The row's work as the element loop does it itself, added to collects;
// false when the plan asks for more: a committing row that is not the last
// of the element (last), a "_*" name, a value for the table, or statements
// that may change more than variables. A header row has fired by now (the
// rows would have changed): it acts as written, and commits nothing.
bool AddCollect(const RunState& state, size_t row, const CrosswalkRowPlan& plan, bool last,
                std::vector<PlannedCollect>& collects) {
  const NoEditCells& cells = *plan.cells;
  const StatementReach reach =
      plan.statements != nullptr ? ReachOf(*plan.statements) : StatementReach::ExitFlag;
  const std::string& commit = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
  const char first = commit.empty() ? '\0' : commit[0];
  const bool commits = first == 'Y' || first == 'K' || first == 'T';
  if (cells.repeated || cells.instanceMarks || cells.fills == nullptr ||
      (commits && (!last || cells.commit == nullptr ||
                   state.target.targetActions.commitPlannedRow == nullptr)) ||
      reach == StatementReach::More) {
    return false;
  }
  PlannedCollect& collect = collects.emplace_back();
  collect.row = row;
  if (commits) collect.commits = &plan;
  collect.SetDestSegment(cells.destSegment);
  if (reach == StatementReach::Variables) {
    collect.statements = plan.statements;
  } else {
    collect.clearsExitFlag = plan.statements != nullptr;
  }
  collect.shape = cells.shape;
  collect.formula = &cells.formula;
  for (const NamedFill& fill : *cells.fills) {
    if (fill.slot == CollectedValues::kNoSlot) return false;
    collect.intoSlots.push_back(fill.slot);
  }
  return true;
}

// The memo's collects for the rows of the element of elementRow (found;
// null: none), applied or looked up at the rows' Generation() generation,
// where the memo holds the run's index as it stands and each row (if any)
// has its plan, read at the row as it stands. None when a row asks for more.
void KeepCollects(RunState& state, CrosswalkMemo& memo, const TableRow& elementRow,
                  const std::vector<size_t>* found, uint64_t generation) {
  memo.collectsAt = CrosswalkMemo::kNoCollects;
  memo.collects.clear();
  // The element loop knows the loop id by its cell alone, and asks for no
  // segment id; it keeps a memo for one element row of Tarraysg3 as it stands.
  if (!state.target.collectInElementLoop || !memo.oneSegment || memo.loopCell == nullptr ||
      memo.elementCell != &elementRow[kElementId] ||
      memo.elementsGeneration != state.definitions.Tarraysg3.Generation()) {
    return;
  }
  if (found != nullptr) {
    const auto& plans = state.target.caches.plans;
    for (const size_t row : *found) {
      if (!AddCollect(state, row, *plans[row], row == found->back(), memo.collects)) return;
    }
  }
  memo.collectsAt = generation;
}

}  // namespace

// The end of ApplyPlannedRow for a row whose COMMIT cell, as its plan read
// it and as it still stands, commits records ('Y', 'K' or 'T'), its values
// collected: the element loop's way to the records (PlannedCollect::commits).
void CommitPlannedRow(RunState& state, size_t row, const CrosswalkRowPlan& plan) {
  const NoEditCells& cells = *plan.cells;
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;
  const uint64_t before = crosswalk.Generation();
  CommitRecords(state, cells.names, cells.repeated, *cells.commit, cells.beforeCommit,
                cells.afterCommit);
  PutCommitBackAfter(state, row, plan, before);
}

std::shared_ptr<const CrosswalkIndex> ReadCrosswalkIndex(const GenerationTable& crosswalk) {
  return ReadIndex(crosswalk, nullptr);
}

void ApplyCrosswalk(RunState& state, const TableRow& elementRow) {
  ApplyCrosswalk(state, elementRow, nullptr);
}

void ApplyCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo) {
  // Trailing lines are refilled from the first by each element that stores any.
  state.target.trailingFill = 0;
  if (state.settings.mapSwitch != 1) return;
  const GenerationTable& crosswalk = state.definitions.Tfiltergrid;

  std::shared_ptr<const CrosswalkIndex>& index = state.target.caches.crosswalkIndex;
  if (!index) {
    // Without the target caches the rows are searched, and each is applied
    // the general way.
    const std::vector<size_t> rows = RowsNaming(crosswalk, CurrentLoopId(state),
                                                state.recognition.SegmentId, elementRow[kElementId]);
    if (rows.empty()) return;
    for (const size_t row : rows) {
      if (row < crosswalk.size()) ApplyRow(state, row, elementRow);
    }
    state.target.currentFilterRow = 0;
    return;
  }
  // The rows as they stood when the memo's plans were checked: the index
  // was current then, and so it is.
  const uint64_t generation = crosswalk.Generation();
  const bool plansStand =
      memo != nullptr && memo->plansStand && memo->plansAt == generation && memo->index == index;
  if (!plansStand && index->builtFor != NamingGeneration(crosswalk)) {
    index = ReadIndex(crosswalk, index->stored);
  }

  const std::vector<size_t>* found = nullptr;
  bool memoHeld = false;
  if (memo != nullptr && MemoHolds(state, *memo, index, elementRow)) {
    found = memo->rows;
    memoHeld = true;
  } else {
    found = LookUpRows(state, *index, elementRow);
    if (memo != nullptr) KeepInMemo(state, *memo, index, elementRow, found);
  }
  if (found == nullptr) {
    // Nothing to do for the element while the rows stand: the element loop
    // need not hand it over.
    if (memo != nullptr && memo->collectsAt != generation) {
      KeepCollects(state, *memo, elementRow, nullptr, generation);
    }
    return;
  }
  if (memo != nullptr) {
    // The memo holds the index the list belongs to, and only this function
    // changes a memo: the list stands while its rows run.
    TargetCaches& caches = state.target.caches;
    if (memoHeld && plansStand && state.definitions.crosswalkMode == CrosswalkMode::NoEdit) {
      // Each row by the plan checked for it, while no row has changed;
      // from a change on the rows go the way that looks at them.
      for (const size_t row : *found) {
        if (crosswalk.Generation() == generation) {
          state.target.currentFilterRow = row;
          ApplyPlannedRow(state, row, *caches.plans[row]);
        } else if (row < crosswalk.size()) {
          ApplyIndexedRow(state, row, elementRow);
        }
      }
    } else {
      for (const size_t row : *found) {
        if (row < crosswalk.size()) ApplyIndexedRow(state, row, elementRow);
      }
      memo->plansStand = crosswalk.Generation() == generation && AllPlanned(state, *found);
      memo->plansAt = generation;
      if (memo->plansStand) KeepCollects(state, *memo, elementRow, found, generation);
    }
    state.target.currentFilterRow = 0;
    return;
  }
  // The rows are taken before any of them runs; a short list needs no heap.
  const std::vector<size_t>& listed = *found;
  std::array<size_t, 8> few{};
  std::vector<size_t> many;
  std::span<const size_t> rows;
  if (listed.size() <= few.size()) {
    std::copy(listed.begin(), listed.end(), few.begin());
    rows = std::span<const size_t>(few.data(), listed.size());
  } else {
    many = listed;
    rows = many;
  }
  for (const size_t row : rows) {
    if (row < crosswalk.size()) ApplyIndexedRow(state, row, elementRow);
  }
  state.target.currentFilterRow = 0;
}

std::string ResolveKeepReference(const RunState& state, const std::string& cell) {
  if (!StartsWith(cell, "@KEEP")) return cell;
  return state.formula.KeepVars[static_cast<size_t>(KeepNumber(std::string_view(cell).substr(5)))];
}

void RunRecordAction(RunState& state, const std::string& afterCommit) {
  if (StartsWith(afterCommit, "INS")) {
    InsertAction(state, afterCommit);
  } else if (StartsWith(afterCommit, "SQL")) {
    SqlAction(state, afterCommit);
  } else if (StartsWith(afterCommit, "STP")) {
    StoredProcAction(state, afterCommit);
  } else if (StartsWith(afterCommit, "SCT")) {
    state.formula.accumulators[static_cast<size_t>(
        AccumulatorNumber(std::string_view(afterCommit).substr(3), "SCT"))] += 1.0;
  }
}

std::string BuildKeepListText(const RunState& state) {
  std::string text;
  for (int32_t n = 1; n <= kKeepCount; ++n) {
    const std::string& value = state.formula.KeepVars[static_cast<size_t>(n)];
    if (value.empty()) continue;
    text += "KEEP" + IntToStr(n) + " = " + value + "\n";
  }
  return text;
}

void ShowStepDialog(RunState& state, const TableRow* elementRow) {
  base::BoxRequest request;
  request.kind = "step";
  request.caption = "Step";
  request.text = state.target.DestRecord + " = Show Memory Variables ?";
  request.buttons = {base::BoxAnswer::Yes, base::BoxAnswer::No, base::BoxAnswer::Cancel,
                     base::BoxAnswer::Abort};
  if (!base::HasUiHook()) {
    // Nobody can answer: the run goes on as if No had been chosen.
    if (state.files.errorLog.IsOpen()) {
      state.files.errorLog.WriteLine("STEP: " + request.text + " (no dialog shown: answered No)");
    }
    return;
  }
  switch (base::AskUser(request)) {
    case base::BoxAnswer::Yes:
      if (elementRow != nullptr) {
        base::BoxRequest details;
        details.kind = "step details";
        details.caption = "Step";
        details.text = "Source Segment = " + state.source.Record() + "\n" +
                       "Source Data Element = " + (*elementRow)[kElementId] + "\n" +
                       "Destination Record = " + state.target.DestRecord + "\n" +
                       BuildKeepListText(state);
        details.buttons = {base::BoxAnswer::Ok};
        base::AskUser(details);
      } else {
        ShowKeepVars(state);
      }
      break;
    case base::BoxAnswer::Cancel:
      state.settings.stepDialogs = false;
      break;
    case base::BoxAnswer::Abort:
      throw EngineError("Translation aborted at the step dialog");
    default:
      break;
  }
}

}  // namespace norq
