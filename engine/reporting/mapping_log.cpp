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

void StartMapPositions(RunState& state) {
  // Built in place: the line keeps its storage from segment to segment.
  state.mapping.MapPositionsLine.assign(1, '#');
  state.mapping.MapPositionsLine += IntToStr(state.source.RecordCount);
  AppendMapCell(state.mapping.MapPositionsLine, state.recognition.SegmentId,
                state.recognition.SegmentSeparator());
  state.mapping.MapValuesLine.clear();
}

void AddMapElement(RunState& state, std::string_view elementId, std::string_view separator,
                   std::string_view value) {
  if (!state.settings.mappingLog) return;
  AppendMapCell(state.mapping.MapPositionsLine, elementId, separator);
  state.mapping.MapValuesLine += '\t';
  state.mapping.MapValuesLine += value;
}

void CloseMapValues(RunState& state, std::string_view loopId) {
  if (!state.settings.mappingLog) return;
  std::string front = "\t(" + std::string(loopId) + ")";
  if (state.settings.stepDialogs) {
    front +=
        ' ' + IntToStr(state.recognition.loopCount) + '.' + IntToStr(state.recognition.segmentUses);
  }
  state.mapping.MapValuesLine.insert(0, front);
}

void WriteMapLines(RunState& state) {
  state.files.mapFile.WriteLine(state.mapping.MapPositionsLine);
  state.files.mapFile.WriteLine(state.mapping.MapValuesLine);
}

}  // namespace norq
