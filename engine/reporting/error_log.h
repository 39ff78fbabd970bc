// The error file of a run: the lines of each translation error and the
// record it adds to the result.
#pragma once

#include "engine/state/run_state.h"

namespace norq {

// Writes LogLine to the error file and moves PendingErrorRecord to the end of
// ErrorRecords.
void WriteErrorLog(RunState& state);

}  // namespace norq
