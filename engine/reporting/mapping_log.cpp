#include "engine/reporting/mapping_log.h"

#include <string>

#include "engine/core/conversions.h"

namespace norq {

namespace {

// A cell of the positions line: TAB, the id, TAB, the separator. A TAB
// separator closes its own cell, so the TAB before it is left out.
void AppendMapCell(std::string& line, std::string_view id, std::string_view separator) {
  line += '\t';
  line += id;
  if (separator != "\t") line += '\t';
  line += separator;
}

}  // namespace

void StartMapLines(RunState& state) {
  state.mapLinesPending = true;
  if (!state.settings.mappingLog) return;
  // Built in place: the line keeps its storage from segment to segment.
  state.MapPositionsLine.assign(1, '#');
  state.MapPositionsLine += IntToStr(state.RecordCount);
  AppendMapCell(state.MapPositionsLine, state.recognition.SegmentId,
                state.recognition.segmentSeparator);
  state.MapValuesLine.clear();
}

void AddMapElement(RunState& state, std::string_view elementId, std::string_view separator,
                   std::string_view value) {
  if (!state.settings.mappingLog) return;
  AppendMapCell(state.MapPositionsLine, elementId, separator);
  state.MapValuesLine += '\t';
  state.MapValuesLine += value;
}

void CloseMapValues(RunState& state, std::string_view loopId) {
  if (!state.settings.mappingLog) return;
  std::string front = "\t(" + std::string(loopId) + ")";
  if (state.settings.stepDialogs) {
    front +=
        ' ' + IntToStr(state.recognition.loopCount) + '.' + IntToStr(state.recognition.segmentUses);
  }
  state.MapValuesLine.insert(0, front);
}

void WriteMapLines(RunState& state) {
  state.mapFile.WriteLine(state.MapPositionsLine);
  state.mapFile.WriteLine(state.MapValuesLine);
}

}  // namespace norq
