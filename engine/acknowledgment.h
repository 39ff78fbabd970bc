// Functional acknowledgment (997) lines written into the error file while a
// run goes on. The full set (AK1, AK2, AK5, AK9 and the statuses) comes with
// its own work; the error reporting needs the segment and element lines now.
#pragma once

#include "engine/run_state.h"

namespace norq {

// AK3 line of a segment error with its error code.
void WriteAk3Line(RunState& state, int errorCode);
// AK4 line of an element error with its detail code.
void WriteAk4Line(RunState& state, int detailCode);

}  // namespace norq
