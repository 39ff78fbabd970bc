// Where the crosswalk and the target writer stand; the target subsystem
// owns it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/state/collected_values.h"
#include "engine/state/run_text.h"
#include "engine/state/table.h"

namespace norq {

struct RunState;

// Where the crosswalk and the target writer stand between source elements.
enum class HeaderState { Pending, Written, None };  // None: the target has no header record

// The crosswalk rows by the element they name (loop, segment, element id),
// and what a crosswalk row's cells say, read when the row is first applied
// (engine/writing/crosswalk.cpp).
struct CrosswalkIndex;
struct CrosswalkRowPlan;
struct StatementProgram;  // engine/formula/formula.h

// One crosswalk row as the element loop applies it itself (see
// CrosswalkMemo::collects): a planned row whose statements change nothing
// but variables and whose value goes to slots; a row that commits records
// is the element's last, and the target writer commits them.
struct PlannedCollect {
  size_t row = 0;
  const CrosswalkRowPlan* commits = nullptr;  // the plan of a committing row
  // The row's DEST SEGMENT cell, and a copy of its head: its first 16
  // bytes, zero past its end, and its length, which the element loop
  // compares the list in hand with (engine/recognition/crosswalk_collects.h).
  const std::string* destSegment = nullptr;
  std::array<char, 16> destHead{};
  size_t destSize = 0;
  const StatementProgram* statements = nullptr;  // null: none to run
  bool clearsExitFlag = false;  // statements without steps: they only clear the flag
  // What each Fill of the row's value is given.
  const CollectedShape* shape = nullptr;
  const std::string* formula = nullptr;
  std::vector<CollectedValues::Slot> intoSlots;

  void SetDestSegment(const std::string& cell) {
    destSegment = &cell;
    destSize = cell.size();
    destHead.fill('\0');
    std::copy_n(cell.begin(), std::min(destSize, destHead.size()), destHead.begin());
  }
};

// One element row's last crosswalk lookup, kept so that the element costs no
// search while it comes in the same loop and segment again. It holds the
// index it was made from, so that its rows stay where they are, and counts
// only while that index is the run's.
struct CrosswalkMemo {
  std::shared_ptr<const CrosswalkIndex> index;  // null: no lookup yet
  std::string loop;
  std::string segment;
  std::string element;
  const std::vector<size_t>* rows = nullptr;  // null: no row names the element
  // Every lookup with this memo is for one segment id, as its owner makes
  // them: the segment id needs no comparison.
  bool oneSegment = false;
  // Where the loop id and the element id were read: the PARENT cell as the
  // run's segment index holds it (the index held here, so that the address
  // names that text alone; null when the loop id was set by hand), and the
  // element id cell of a Tarraysg3 row at a Generation() of the table. While
  // both stand, their texts need no comparison.
  const std::string* loopCell = nullptr;
  std::shared_ptr<const void> loopCellHolder;
  const std::string* elementCell = nullptr;
  uint64_t elementsGeneration = 0;
  // Every row of the lookup had its NOEDIT plan, read at the rows as they
  // stand, when the crosswalk rows were at Generation() plansAt: while they
  // still are, neither the index nor the plans need a look.
  bool plansStand = false;
  uint64_t plansAt = 0;
  // While the crosswalk rows are at Generation() collectsAt, the memo's
  // index is the run's and the loop id stands by its cell as above, the
  // element's rows need nothing but these, in row order (none: no row names
  // the element), and the element loop applies them itself, unless the
  // values are held as the table or kept records wait for a flush
  // (engine/recognition/crosswalk_collects.h). Made only for the memo of
  // one element row of Tarraysg3 as it stands. kNoCollects: none known.
  static constexpr uint64_t kNoCollects = UINT64_MAX;
  uint64_t collectsAt = kNoCollects;
  std::vector<PlannedCollect> collects;
};

// The TempValues rows of each record name, in table order. The last name
// asked for is remembered with its rows: the values of one record mostly
// come one after the other, and so are its rows asked for.
class TempRowIndex {
 public:
  using Rows = std::vector<size_t>;

  // The rows of name; an empty list is made for a name not seen yet.
  Rows& operator[](const std::string& name) {
    if (last_ != nullptr && run_text::Same(name, lastName_)) return *last_;
    Rows& rows = rows_[name];
    lastName_ = name;
    last_ = &rows;
    return rows;
  }
  // The rows of name; null for a name not seen yet.
  const Rows* Find(const std::string& name) {
    if (last_ != nullptr && run_text::Same(name, lastName_)) return last_;
    const auto found = rows_.find(name);
    if (found == rows_.end()) return nullptr;
    lastName_ = name;
    last_ = &found->second;
    return last_;
  }
  // Every list emptied; the names stay known.
  void EmptyAll() {
    for (auto& entry : rows_) entry.second.clear();
  }
  void clear() {
    rows_.clear();
    last_ = nullptr;
  }
  size_t size() const { return rows_.size(); }

 private:
  std::unordered_map<std::string, Rows> rows_;
  std::string lastName_;
  Rows* last_ = nullptr;  // the rows of lastName_ in rows_; null: none remembered
};

// What the target writer reads from the tables once, and the storage it
// keeps from record to record. Each lookup keeps the generation of the
// table, row or column it was read from, and is read again once that has
// moved on. The run builds them after its definitions are loaded
// (BuildTargetCaches, engine/writing/target_actions.h); without them (before
// that, or dropped as a whole) the crosswalk rows and the records are read
// the general way, with the same outcome.
struct TargetCaches {
  // The target segments with their element rows
  // (engine/writing/target_writing.cpp), read at a TargetDefinitionGeneration().
  struct TargetIndex;
  std::shared_ptr<const TargetIndex> targetIndex;

  // The crosswalk rows by the element they name, read at a ColumnGeneration()
  // of the two cells that name it.
  std::shared_ptr<const CrosswalkIndex> crosswalkIndex;
  // One per row of Tfiltergrid, made when the index first finds the row, at
  // a RowGeneration() of the row.
  std::vector<std::shared_ptr<const CrosswalkRowPlan>> plans;
  // Replaced plans whose shapes filled slots of the collected values: kept
  // until the values are reset.
  std::vector<std::shared_ptr<const CrosswalkRowPlan>> retiredPlans;

  // The TempValues rows of each record name, in table order, so that building
  // one record does not walk the rows of every other record and instance;
  // at a ColumnGeneration() of the record cell (made again whenever needed).
  TempRowIndex tempRows;
  uint64_t tempRowsFor = 0;
  // For each TempValues row collected by a crosswalk row's plan, how its
  // fields and formulas are laid out (engine/writing/target_writing.h), at a
  // RowGeneration() of the row. The shapes belong to the plans and go with
  // them.
  struct CollectedRowShape {
    const CollectedShape* shape = nullptr;
    uint64_t rowGeneration = 0;
  };
  std::vector<CollectedRowShape> tempRowShapes;
  // The empty last row of TempValues as the crosswalk left it, at a
  // RowGeneration() of the row.
  struct EmptyLastRow {
    size_t row = 0;
    uint64_t rowGeneration = 0;  // 0: none known
  };
  EmptyLastRow emptyLastRow;

  // Rows taken off TempValues, reused for the rows to come; and the working
  // storage of the record builder, so that building one costs no allocation.
  Table spareTempRows;
  struct PlaceBuffers;
  std::shared_ptr<PlaceBuffers> placeBuffers;
};

// What the element loop and the formula language hand on to the target
// writer, which is built on top of them: applying the crosswalk rows of an
// element, committing the records of a row the element loop applied itself
// (PlannedCollect::commits), writing out the kept records (FLUSH) and
// opening the next piece of a split target (COPYSOURCEFILE). The translator
// installs them before the first record (InstallTargetActions,
// engine/writing/target_actions.h).
struct RunState;
struct TargetActions {
  void (*applyCrosswalk)(RunState& state, const TableRow& elementRow,
                         CrosswalkMemo* memo) = nullptr;
  void (*commitPlannedRow)(RunState& state, size_t row, const CrosswalkRowPlan& plan) = nullptr;
  void (*flushOutputBuffer)(RunState& state) = nullptr;
  void (*openSplitFile)(RunState& state) = nullptr;
};

// Runs one of the target writer's operations; without a target writer (the
// formula evaluator of the workbench) there is nothing to do. Applying the
// crosswalk without one is a caller's mistake and ends the run.
void RunTargetAction(RunState& state, void (*action)(RunState&));
void ApplyTargetCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo);

// Where the crosswalk and the target writer stand: the record being built,
// the values collected for it, the records kept and the lookups of the
// target definition.
struct TargetState {
  std::string DestRecord;  // the target record being built
  int64_t COUNTREC = 1;    // committed target records
  int64_t COUNT = 1;
  std::string recordSuffix;        // from the target format word: appended to "Y" and "K" records
  std::string lastCommitFlags;     // COMMIT cell of the last row that built records
  std::string currentDestSegment;  // DEST SEGMENT (instance numbers added) of the row in hand
  int64_t repeatCounter = 0;       // "_*" record instances handed out in this run
  HeaderState header = HeaderState::Pending;
  int32_t flushRequests = 0;  // "KM" rows since the last flush
  size_t lastKeptEntry = 0;   // OutputBuffer entry (from 1) of the last kept record; 0: none
  size_t trailingFill = 0;    // TrailingLines entries filled for the source element in hand

  // Collected values. Read and changed as a table (always ending with one
  // empty row) through TempValues(), which makes the table from the slots
  // when they hold the values; the crosswalk rows applied by their plans
  // fill the slots directly. A reference to the table holds until the
  // values are reset.
  CollectedValues collected;
  GenerationTable& TempValues() {
    if (collected.InSlots()) MakeTempValuesTable();
    return collected.HeldTable();
  }
  // No value collected.
  void ClearTempValues();

  // Kept records and what is written after them.
  std::vector<std::string> OutputBuffer;   // kept target records
  std::vector<std::string> OutputTags;     // their SETID tags
  std::vector<std::string> OutputLevels;   // their XML levels
  std::vector<std::string> TrailingLines;  // written after the last record
  std::vector<std::string> ClosingTags;    // open XML closing tags by level
  int32_t closingDepth = 0;
  bool noEmptyTags = false;     // NOEMTAG has run: a value of blanks counts as empty
  std::string GetIdSelection;   // GETID: only kept records with this tag are flushed
  bool noLineEnd = false;       // NOCRLF: target records are written without a line end
  size_t currentFilterRow = 0;  // the crosswalk row being applied (SKIP changes its COMMIT)
  // Whether the crosswalk may leave the rows of an element that only
  // collect to the element loop (CrosswalkMemo::collects); off, every
  // element goes through the crosswalk, which the element loop must agree
  // with.
  bool collectInElementLoop = true;
  int32_t splitCount = 0;  // COPYSOURCEFILE pieces of a split source

  TargetActions targetActions;  // installed by the translator
  TargetCaches caches;

 private:
  void MakeTempValuesTable();
};

}  // namespace norq
