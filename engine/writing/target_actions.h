// Hands the target writer's operations to the layers below it: the element
// loop applies the crosswalk through them and the formula keywords FLUSH and
// COPYSOURCEFILE reach the output through them. And the target's caches,
// which the translator builds once the definitions are loaded.
#pragma once

#include "engine/state/run_state.h"

namespace norq {

void InstallTargetActions(RunState& state);

// The target caches (state.target.caches): the index of the target
// segments and the index of the crosswalk rows, read from the tables as
// they now stand; the plans of the crosswalk rows, the shapes of the
// collected rows and the plans of the records are made from them as the run
// goes. Without them, or once a table they were read from has changed,
// every record and every crosswalk row is read the general way. Dropping
// them changes nothing but the speed.
void BuildTargetCaches(RunState& state);
void DropTargetCaches(RunState& state);

}  // namespace norq
