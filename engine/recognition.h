// Recognizing each source record as a segment of the source definition.
#pragma once

#include "engine/run_state.h"

namespace norq {

// Before the first record of an X12 or EDIFACT source: the HL anchor list.
void PrepareRecognition(RunState& state);
// Matches state.SourceRecord against Tarraysg2, counts uses, reports segment
// errors and fills state.recognition; true when a segment was recognized.
bool RecognizeSegment(RunState& state);
// After the last record of a source that is neither X12 nor EDIFACT: reports
// the mandatory segments that never occurred.
void ReportMissingSegments(RunState& state);

}  // namespace norq
