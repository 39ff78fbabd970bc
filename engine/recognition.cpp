// Not written yet: no record is recognized and nothing is reported, so a run
// reads its whole source and logs no segment errors.
#include "engine/recognition.h"

namespace norq {

void PrepareRecognition(RunState& state) {}

bool RecognizeSegment(RunState& state) {
  state.recognition.SegmentId.clear();
  return false;
}

void ReportMissingSegments(RunState& state) {}

}  // namespace norq
