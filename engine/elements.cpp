// Not written yet: a recognized segment's elements are left alone.
#include "engine/elements.h"

namespace norq {

void ProcessSegmentElements(RunState& state) {}

}  // namespace norq
