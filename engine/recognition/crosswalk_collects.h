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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <string>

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

// Whether current holds collect's DEST SEGMENT cell, asked for every value.
// A list of up to 16 bytes is compared with the collect's copy of its head
// in one step, without reading the cell: a string's buffer holds at least 16
// bytes (its place for short texts, or more), and the bytes past the list's
// end are masked off. A longer list is compared as any text is.
[[gnu::always_inline]] inline bool SameDestSegment(const std::string& current,
                                                   const PlannedCollect& collect) {
#if defined(__SSE2__)
  const size_t n = collect.destSize;
  if (n <= collect.destHead.size() && current.capacity() >= 15) {
    const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(current.data()));
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(collect.destHead.data()));
    const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(held, head)));
    const uint32_t wanted = (uint32_t{1} << n) - 1;
    return (current.size() == n) & ((same & wanted) == wanted);
  }
#endif
  return run_text::Same(current, *collect.destSegment);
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
    if (!SameDestSegment(target.currentDestSegment, collect)) {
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
