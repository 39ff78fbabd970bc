// Hands the target writer's operations to the layers below it: the element
// loop applies the crosswalk through them and the formula keywords FLUSH and
// COPYSOURCEFILE reach the output through them.
#pragma once

#include "engine/state/run_state.h"

namespace norq {

void InstallTargetActions(RunState& state);

}  // namespace norq
