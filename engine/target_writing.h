// Building and writing target records: the parts the translation driver
// calls around its main loop.
#pragma once

#include "engine/run_state.h"

namespace norq {

// Record suffix and line-end options written after DestFormat's comma.
void DecodeTargetOptions(RunState& state);
// X12_SPLIT sources: the split file takes the target's place.
void OpenSplitFile(RunState& state);
// After the last record: the innermost closing tag and the trailing lines.
void FinishTargetRecords(RunState& state);
// The "@TRAILER@" record and the XML closing tags still open.
void WriteTrailer(RunState& state);

// Writes the kept records of the output buffer (those whose tag matches the
// GETID selection when one is set) and empties the buffer.
void FlushOutputBuffer(RunState& state);

}  // namespace norq
