// Not written yet: no target record is built, so the target stays empty.
#include "engine/target_writing.h"

namespace norq {

void DecodeTargetOptions(RunState& state) {}

void OpenSplitFile(RunState& state) {}

void FinishTargetRecords(RunState& state) {}

void WriteTrailer(RunState& state) {}

void FlushOutputBuffer(RunState& state) {}

}  // namespace norq
