// The mapping file of a run: two lines a segment, telling where each
// element of the source stood and what it held.
#pragma once

#include <string_view>

#include "engine/state/run_state.h"

namespace norq {

// Mapping file lines, built only while the mapping log is on. A segment's
// lines start when it is recognized (the record number, the segment id and
// its separator), get one cell per element, and are written when the next
// segment is recognized and at the end of the run.
// Asked for every segment: inline, the lines themselves out of line.
void StartMapPositions(RunState& state);
inline void StartMapLines(RunState& state) {
  state.mapping.mapLinesPending = true;
  if (state.settings.mappingLog) StartMapPositions(state);
}
// separator: the element's SEPARATOR cell as the definition holds it.
void AddMapElement(RunState& state, std::string_view elementId, std::string_view separator,
                   std::string_view value);
// At the segment's last element: puts the loop id (with step dialogs on, the
// loop count and the segment's uses too) in front of the values line.
void CloseMapValues(RunState& state, std::string_view loopId);
void WriteMapLines(RunState& state);

}  // namespace norq
