#include "engine/writing/target_actions.h"

#include "engine/writing/crosswalk.h"
#include "engine/writing/target_writing.h"

namespace norq {

void InstallTargetActions(RunState& state) {
  state.target.targetActions.applyCrosswalk = [](RunState& run, const TableRow& elementRow,
                                                 CrosswalkMemo* memo) {
    ApplyCrosswalk(run, elementRow, memo);
  };
  state.target.targetActions.flushOutputBuffer = FlushOutputBuffer;
  state.target.targetActions.openSplitFile = OpenSplitFile;
}

void BuildTargetCaches(RunState& state) {
  DropTargetCaches(state);
  TargetCaches& caches = state.target.caches;
  caches.targetIndex = ReadTargetIndex(state);
  caches.crosswalkIndex = ReadCrosswalkIndex(state.definitions.Tfiltergrid);
}

void DropTargetCaches(RunState& state) {
  // Values in slots go to the table while the plans that filled them live;
  // the slots go with the plans.
  if (state.target.collected.AnyFilled()) state.target.TempValues();
  state.target.collected.ForgetSlots();
  state.target.caches = TargetCaches();
}

}  // namespace norq
