// The crosswalk rows of an element that only collect its value, applied by
// the element loop itself. Most source elements are mapped by rows that run
// a few statements on variables and put the value into the slots of the
// collected values; the crosswalk (engine/writing/crosswalk.cpp), which sits
// above the element loop, notes such rows in the element's memo the first
// time it applies them, and from then on the loop does what it would do,
// without a call into the writer and without its look-ups, while the memo
// holds. Anything else goes through the crosswalk, which stays the
// description of what a row does.
#pragma once

#include "engine/formula/formula.h"
#include "engine/state/run_state.h"
#include "engine/state/run_text.h"

namespace norq {

// Whether memo's collects are what the crosswalk would do for the element
// now (CrosswalkMemo::collects). The caller has seen MapSwitch 1; it and the
// crosswalk mode stay as the run began. The element loop keeps a memo for
// each element row, with the element index that is read again whenever
// Tarraysg3 changes: the element id stands as the collects were made for.
[[gnu::always_inline]] inline bool CollectsStand(const RunState& state, const CrosswalkMemo& memo) {
  const TargetState& target = state.target;
  return memo.collectsAt == state.definitions.Tfiltergrid.Generation() &&
         memo.index == target.caches.crosswalkIndex &&
         memo.loopCell == state.recognition.HeldSegmentParent() && target.collected.InSlots() &&
         (target.flushRequests == 0 || target.OutputBuffer.empty());
}

// What ApplyCrosswalk does for the element of memo, done here when its
// collects stand; false, with nothing done, when they do not.
[[gnu::always_inline]] inline bool ApplyCollects(RunState& state, const CrosswalkMemo& memo) {
  if (!CollectsStand(state, memo)) return false;
  TargetState& target = state.target;
  target.trailingFill = 0;
  if (memo.collects.empty()) return true;
  for (const PlannedCollect& collect : memo.collects) {
    target.currentFilterRow = collect.row;
    if (!run_text::Same(target.currentDestSegment, *collect.destSegment)) {
      target.currentDestSegment = *collect.destSegment;
    }
    if (collect.statements != nullptr) {
      RunStatements(state, *collect.statements);
    } else if (collect.clearsExitFlag) {
      state.formula.exitFlag = false;
    }
    for (const CollectedValues::Slot slot : collect.intoSlots) {
      target.collected.Fill(slot, collect.shape, collect.formula, state.source.SelfValue);
    }
    if (collect.commits != nullptr) {
      target.targetActions.commitPlannedRow(state, collect.row, *collect.commits);
    }
  }
  target.currentFilterRow = 0;
  return true;
}

}  // namespace norq
