#include "engine/state/run_state.h"

#include "engine/core/engine_error.h"

namespace norq {

namespace {

[[noreturn]] void NoTargetWriter() { throw EngineError("The run has no target writer installed"); }

}  // namespace

void RunTargetAction(RunState& state, void (*action)(RunState&)) {
  // The workbench's formula evaluator runs formulas without a target: there
  // is nothing to flush or to split into.
  if (action != nullptr) action(state);
}

void ApplyTargetCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo) {
  if (state.target.targetActions.applyCrosswalk == nullptr) NoTargetWriter();
  state.target.targetActions.applyCrosswalk(state, elementRow, memo);
}

}  // namespace norq
