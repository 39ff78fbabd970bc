// The elements of a recognized segment: cutting, validation and the
// crosswalk rows that name them.
#pragma once

#include "engine/run_state.h"

namespace norq {

// For each element row of state.recognition.SegmentId: cut the element out
// of the record, validate it, add it to the mapping lines and apply every
// crosswalk row that names it.
void ProcessSegmentElements(RunState& state);

}  // namespace norq
