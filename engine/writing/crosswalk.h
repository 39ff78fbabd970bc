// Applying a crosswalk: the rows that map each source element to target
// records, in the EDIT, SIMPLE and NOEDIT modes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/definitions/crosswalk_file.h"
#include "engine/state/run_state.h"

namespace norq {

// Indexes the crosswalk rows by the element each row names (loop, segment,
// element id). ApplyCrosswalk finds the rows of an element through the
// run's index (see BuildTargetCaches), read again when the cells that name
// the elements changed since, and applies them by plans read once per row.
// Without the target caches it searches the rows and applies them the
// general way.
std::shared_ptr<const CrosswalkIndex> ReadCrosswalkIndex(const GenerationTable& crosswalk);

// Applies every crosswalk row that names the element just cut and checked
// (SelfValue; elementRow is its row of Tarraysg3), in row order: runs the
// row's formulas, collects values and builds, keeps or writes target records.
// A row names the element when its SOURCE SEGMENT is the current loop id, "/"
// and SegmentId (SegmentId alone outside loops) and its SOURCE DATA ELEMENT
// is the element's id.
void ApplyCrosswalk(RunState& state, const TableRow& elementRow);
// The same, with the lookup of the rows kept in memo (one per element row)
// for the next time. A memo marked for one segment id (oneSegment) is used
// only while SegmentId holds that id.
void ApplyCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo);

// The records of a committing row applied by the element loop by its plan
// (PlannedCollect::commits), its values collected: the rest of what
// ApplyCrosswalk does with the row.
void CommitPlannedRow(RunState& state, size_t row, const CrosswalkRowPlan& plan);

// The loop id that crosswalk rows are matched against.
inline const std::string& CurrentLoopId(const RunState& state) {
  return state.recognition.SegmentParent();
}

// A DEST SEGMENT or DEST DATA ELEMENT cell "@KEEP<n>" stands for KEEP n.
std::string ResolveKeepReference(const RunState& state, const std::string& cell);

// The post-action of a committed record (AFTER COMMIT): "INS", "SQL" and
// "STP" cells run the database actions with the whole cell; "SCT<n>" adds 1
// to accumulator n.
void RunRecordAction(RunState& state, const std::string& afterCommit);

// The step dialog of a committing row: "<DestRecord> = Show Memory Variables
// ?" with Yes, No, Cancel and Abort, through the UI hook. Without a hook it
// counts as No and a line goes to the error file. Cancel turns step dialogs
// off for the rest of the run; Abort raises EngineError. elementRow is the
// source element in EDIT and SIMPLE modes (Yes then shows the source and
// destination records and the KEEP variables), null in NOEDIT (Yes shows the
// KEEP variables box).
void ShowStepDialog(RunState& state, const TableRow* elementRow);

// "KEEP<n> = value" per non-empty KEEP variable, each line ended by a line feed.
std::string BuildKeepListText(const RunState& state);

}  // namespace norq
