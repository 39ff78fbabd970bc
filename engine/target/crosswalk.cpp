#include "engine/target/crosswalk.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/database/database.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/target/target_writing.h"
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

void AppendLength(std::string& key, size_t length) {
  char digits[24];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), length);
  key.append(digits, written.ptr);
}

std::string IndexKey(std::string_view loop, std::string_view segment, std::string_view element) {
  // Lengths in front keep the three parts apart whatever bytes they hold.
  std::string key;
  key.reserve(loop.size() + segment.size() + element.size() + 8);
  AppendLength(key, loop.size());
  key += ':';
  key += loop;
  AppendLength(key, segment.size());
  key += ':';
  key += segment;
  key += element;
  return key;
}

// shape: how fields and formula are laid out, when the row was read once.
void AddTempValue(RunState& state, const std::string& record, const std::string& fields,
                  const std::string& formula, const CollectedShape* shape) {
  Table& temp = state.target.TempValues;
  const auto names = [&](const TableRow& row) {
    return SameText(row[kTempRecord], record) && SameText(row[kTempFields], fields);
  };
  bool named = false;
  std::vector<size_t>* rows = nullptr;
  if (record.empty()) {
    TempRowsOf(state, record);  // keeps the index in step before the table grows
    for (TableRow& row : temp) {
      if (!names(row)) continue;
      row[kTempValue] = state.source.SelfValue;
      named = true;
    }
  } else {
    rows = &TempRowsFor(state, record);
    for (const size_t at : *rows) {
      if (!SameText(temp[at][kTempFields], fields)) continue;
      temp[at][kTempValue] = state.source.SelfValue;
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
  state.target.tempRowsIndexed = temp.size() + 1;  // with the new empty row below
  if (!state.target.spareTempRows.empty() && IsEmptyTempRow(temp.back())) {
    // The same table, built the other way round: a spare row is filled and
    // put in front of the empty last row, which stays as it is. Spare rows
    // are handed out in the order they had in the table, so the row mostly
    // holds these very names already and only its value is copied.
    Table& spare = state.target.spareTempRows;
    temp.push_back(std::move(spare.back()));
    spare.pop_back();
    TableRow& row = temp.back();
    if (row.size() != kTempValueColumns) row.resize(kTempValueColumns);
    if (!SameText(row[kTempRecord], record)) row[kTempRecord] = record;
    if (!SameText(row[kTempFields], fields)) row[kTempFields] = fields;
    if (!SameText(row[kTempFormula], formula)) row[kTempFormula] = formula;
    row[kTempValue] = state.source.SelfValue;
    for (size_t cell = kTempFormula + 1; cell < kTempValueColumns; ++cell) {
      if (!row[cell].empty()) row[cell].clear();
    }
    std::swap(temp[filled], temp[filled + 1]);
  } else {
    TableRow& last = temp.back();
    last[kTempRecord] = record;
    last[kTempFields] = fields;
    last[kTempFormula] = formula;
    last[kTempValue] = state.source.SelfValue;
    AddEmptyTempRow(state);
  }
  if (state.target.tempRowShapes.size() <= filled) state.target.tempRowShapes.resize(filled + 1);
  state.target.tempRowShapes[filled] = shape;
  if (names(temp.back())) temp.back()[kTempValue] = state.source.SelfValue;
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
    const std::string prefix = placed.segmentId + placed.separator;
    if (StartsWith(state.target.DestRecord, prefix))
      state.target.DestRecord.erase(0, prefix.size());
  }
  switch (kind) {
    case 'T':
      StoreTrailingLine(state, placed);
      break;
    case 'K':
      state.target.DestRecord += state.target.recordSuffix;
      if (TrimTrailingEmpty(state, beforeCommit, placed.segmentId)) KeepRecord(state, placed);
      break;
    case 'Y':
      if (state.target.header == HeaderState::Pending) WriteHeader(state);
      state.target.DestRecord += state.target.recordSuffix;
      if (TrimTrailingEmpty(state, beforeCommit, placed.segmentId)) {
        ++state.target.COUNTREC;
        ++state.target.COUNT;
        if (Flag(commit, 3) != 'N') WriteTargetRecord(state, state.target.DestRecord);
        RunRecordAction(state, afterCommit);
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
std::vector<int64_t> RepeatedInstances(const RunState& state,
                                       const std::vector<std::string>& names) {
  if (std::none_of(names.begin(), names.end(),
                   [](const std::string& name) { return EndsWith(name, "_*"); })) {
    return {};
  }
  std::set<int64_t> instances;
  for (const TableRow& row : state.target.TempValues) {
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

// Builds the records of a committing NOEDIT row, in list order; a list with
// "_*" names goes through it once per instance. Records without values build
// nothing, so only instances that hold values are visited; names without "_*"
// are built in the first pass only.
void CommitRecords(RunState& state, const std::vector<std::string>& names,
                   const std::string& commit, const std::string& beforeCommit,
                   const std::string& afterCommit) {
  state.target.lastCommitFlags = commit;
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
};

bool AnyRepeated(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& n) { return EndsWith(n, "_*"); });
}

void ApplyNoEditRow(RunState& state, size_t row, const NoEditCells& cells) {
  const std::string& beforeCommit = cells.beforeCommit;
  const std::string& afterCommit = cells.afterCommit;
  const std::vector<std::string>& names = cells.names;

  // Values of a "_*" record go to its current instance; a REPEAT row opens
  // the next one.
  if (cells.repeated && beforeCommit == "REPEAT") ++state.target.repeatCounter;
  SetCurrentDestSegment(state, cells.destSegment, names, cells.instanceMarks);
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (cells.repeated && EndsWith(name, "_*")) {
      AddTempValue(state, name + IntToStr(state.target.repeatCounter), cells.destElement,
                   cells.formula, cells.shape);
    } else {
      AddTempValue(state, name, cells.destElement, cells.formula, cells.shape);
    }
  }

  const std::string& cell = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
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
  std::string commit = cell;
  if (Flag(commit, 1) == 'H') {
    std::string& marker = state.definitions.Tfiltergrid[row][kCrosswalkHeaderMarker];
    if (marker == "1") return;  // fired once already: acts as written
    marker = "1";
    commit[0] = 'Y';
  }
  const char kind = Flag(commit, 1);
  if (kind == 'Y' || kind == 'K' || kind == 'T') {
    CommitRecords(state, names, commit, beforeCommit, afterCommit);
  }
}

void ApplyEditRow(RunState& state, size_t row, const TableRow& elementRow,
                  const std::string& destSegment, const std::string& destElement,
                  const std::string& formula) {
  const bool simple = state.definitions.crosswalkWord == "SIMPLE";
  const int sourceLength = StrToIntDef(elementRow[kElementLength], 0);
  const std::string& segmentSeparator = state.recognition.segmentSeparator;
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
                    destElement, formula, beforeCommit, afterCommit, nullptr});
  }
  if (row < state.definitions.Tfiltergrid.size())
    state.definitions.Tfiltergrid[row][kCrosswalkCommit] = commit;
}

}  // namespace

// A NOEDIT row whose DEST cells name no KEEP variable, read once: the cells
// it was read from, the DEST SEGMENT list cut, and the formula's statements.
struct CrosswalkRowPlan {
  std::string destSegment;
  std::string destElement;
  std::string formulaCell;
  std::string beforeCommit;
  std::string afterCommit;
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

  bool ReadsAs(const TableRow& cells) const {
    return cells.size() >= kCrosswalkColumns &&
           SameText(cells[kCrosswalkDestSegment], destSegment) &&
           SameText(cells[kCrosswalkDestElement], destElement) &&
           SameText(cells[kCrosswalkFormula], formulaCell) &&
           SameText(cells[kCrosswalkBeforeCommit], beforeCommit) &&
           SameText(cells[kCrosswalkAfterCommit], afterCommit);
  }
};

namespace {

// The plan of a row applied in NOEDIT mode, read again when its cells
// changed; null when the row is for the general path (a DEST cell that
// names a KEEP variable).
const CrosswalkRowPlan* PlanOf(RunState& state, size_t row) {
  std::vector<std::shared_ptr<const CrosswalkRowPlan>>& plans = state.target.crosswalkIndex.plans;
  if (plans.size() < state.definitions.Tfiltergrid.size())
    plans.resize(state.definitions.Tfiltergrid.size());
  const TableRow& cells = state.definitions.Tfiltergrid[row];
  if (plans[row] && plans[row]->ReadsAs(cells)) return plans[row].get();
  if (plans[row]) state.target.crosswalkIndex.retiredPlans.push_back(std::move(plans[row]));
  plans[row].reset();
  if (cells.size() < kCrosswalkColumns || StartsWith(cells[kCrosswalkDestSegment], "@KEEP") ||
      StartsWith(cells[kCrosswalkDestElement], "@KEEP")) {
    return nullptr;
  }
  auto plan = std::make_shared<CrosswalkRowPlan>();
  plan->destSegment = cells[kCrosswalkDestSegment];
  plan->destElement = cells[kCrosswalkDestElement];
  plan->formulaCell = cells[kCrosswalkFormula];
  plan->beforeCommit = cells[kCrosswalkBeforeCommit];
  plan->afterCommit = cells[kCrosswalkAfterCommit];
  plan->names = SplitList(plan->destSegment, ',');
  plan->instanceMarks = HasInstanceMark(plan->destSegment);
  plan->repeated = AnyRepeated(plan->names);
  const std::string& formula = plan->formulaCell;
  if (!formula.empty()) {
    const bool statementsOnly = formula[0] == '!';
    plan->statementFormula = statementsOnly ? formula.substr(1) : formula;
    plan->collectedFormula = statementsOnly ? std::string() : formula;
    plan->statements = &CachedStatements(state, plan->statementFormula, plan->ownStatements);
  }
  plan->shape =
      ReadCollectedShape(state, plan->destElement, plan->collectedFormula, plan->names.size());
  plans[row] = plan;
  return plan.get();
}

// ApplyRow for a planned row: the same steps without cutting or copying
// the cells again.
void ApplyPlannedRow(RunState& state, size_t row, const CrosswalkRowPlan& plan) {
  // SKIP inside the formulas changes this row's COMMIT for this one
  // application; the cell is put back afterwards.
  const std::string commit = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
  SetCurrentDestSegment(state, plan.destSegment, plan.names, plan.instanceMarks);
  if (plan.statements != nullptr) RunStatements(state, *plan.statements);
  ApplyNoEditRow(state, row,
                 {plan.destSegment, plan.names, plan.instanceMarks, plan.repeated, plan.destElement,
                  plan.collectedFormula, plan.beforeCommit, plan.afterCommit, plan.shape.get()});
  if (row < state.definitions.Tfiltergrid.size()) {
    std::string& cell = state.definitions.Tfiltergrid[row][kCrosswalkCommit];
    if (!SameText(cell, commit)) cell = commit;
  }
}

void ApplyCrosswalkRow(RunState& state, size_t row, const TableRow& elementRow) {
  if (state.definitions.crosswalkMode == CrosswalkMode::NoEdit) {
    state.target.currentFilterRow = row;
    // A plan replaced meanwhile is kept with the retired ones: the pointer
    // stays valid for the whole run.
    if (const CrosswalkRowPlan* plan = PlanOf(state, row)) {
      ApplyPlannedRow(state, row, *plan);
      return;
    }
  }
  ApplyRow(state, row, elementRow);
}

}  // namespace

void BuildCrosswalkIndex(RunState& state) {
  CrosswalkIndex& index = state.target.crosswalkIndex;
  index.rows.clear();
  for (size_t row = 1; row < state.definitions.Tfiltergrid.size(); ++row) {
    const TableRow& cells = state.definitions.Tfiltergrid[row];
    const std::string& source = cells[kCrosswalkSourceSegment];
    const size_t slash = source.find('/');
    const std::string_view loop =
        slash == std::string::npos ? std::string_view() : std::string_view(source).substr(0, slash);
    const std::string_view segment = slash == std::string::npos
                                         ? std::string_view(source)
                                         : std::string_view(source).substr(slash + 1);
    index.rows[IndexKey(loop, segment, cells[kCrosswalkSourceElement])].push_back(row);
  }
  index.builtForRows = state.definitions.Tfiltergrid.size();
  ++index.generation;
  for (auto& plan : index.plans) {
    if (plan) index.retiredPlans.push_back(std::move(plan));
  }
  index.plans.clear();
}

const std::string& CurrentLoopId(const RunState& state) { return state.recognition.segmentParent; }

void ApplyCrosswalk(RunState& state, const TableRow& elementRow) {
  ApplyCrosswalk(state, elementRow, nullptr);
}

void ApplyCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo) {
  // Trailing lines are refilled from the first by each element that stores any.
  state.target.trailingFill = 0;
  if (state.settings.mapSwitch != 1) return;
  CrosswalkIndex& index = state.target.crosswalkIndex;
  if (index.builtForRows != state.definitions.Tfiltergrid.size()) BuildCrosswalkIndex(state);

  const std::string& loop = CurrentLoopId(state);
  const std::string& segment = state.recognition.SegmentId;
  const std::string& element = elementRow[kElementId];
  const std::vector<size_t>* found = nullptr;
  if (memo != nullptr && memo->generation == index.generation && SameText(memo->loop, loop) &&
      SameText(memo->segment, segment) && SameText(memo->element, element)) {
    found = memo->rows;
  } else {
    const auto entry = index.rows.find(IndexKey(loop, segment, element));
    if (entry != index.rows.end()) found = &entry->second;
    if (memo != nullptr) {
      memo->generation = index.generation;
      memo->loop = loop;
      memo->segment = segment;
      memo->element = element;
      memo->rows = found;
    }
  }
  if (found == nullptr) return;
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
    if (row < state.definitions.Tfiltergrid.size()) ApplyCrosswalkRow(state, row, elementRow);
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
        details.text = "Source Segment = " + state.source.SourceRecord + "\n" +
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
