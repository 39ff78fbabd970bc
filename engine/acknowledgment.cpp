#include "engine/acknowledgment.h"

#include <string>
#include <string_view>

#include "engine/conversions.h"

namespace norq {

namespace {

constexpr int kElementErrorCode = 8;

// Records of the transaction set so far, the ST record counted as 1.
std::string RecordsSinceSt(const RunState& state) {
  return IntToStr(state.RecordCount - state.x12Set.stRecordCount + 1);
}

// A segment error's location reads " SEGMENT: loop/segment PO: position ..."
// (" POSITION: " for a sequence error); an unrecognized record's reads
// " SEGMENT: record ".
struct SegmentErrorPlace {
  std::string segment;
  std::string position;
};

SegmentErrorPlace PlaceOf(const RunState& state) {
  std::string_view location = state.ErrorLocation;
  const size_t mark = location.find("SEGMENT: ");
  if (mark != std::string_view::npos) location.remove_prefix(mark + 9);

  SegmentErrorPlace place;
  const size_t slash = location.find('/');
  if (slash == std::string_view::npos) {
    // Nothing was recognized: the segment id is what the record begins with.
    const std::string& record = state.SourceRecord;
    place.segment = record.substr(0, record.find(state.separators.x12ElementSeparator));
    return place;
  }
  location.remove_prefix(slash + 1);
  const size_t blank = location.find(' ');
  place.segment = std::string(location.substr(0, blank));
  if (blank == std::string_view::npos) return place;
  location.remove_prefix(blank + 1);
  for (const std::string_view label : {std::string_view("PO: "), std::string_view("POSITION: ")}) {
    if (location.substr(0, label.size()) == label) {
      location.remove_prefix(label.size());
      place.position = std::string(location.substr(0, location.find(' ')));
      break;
    }
  }
  return place;
}

}  // namespace

void WriteAk3Line(RunState& state, int errorCode) {
  std::string segment;
  std::string position;
  if (errorCode == kElementErrorCode) {
    segment = state.recognition.SegmentId;
    position = RecordsSinceSt(state);
  } else {
    SegmentErrorPlace place = PlaceOf(state);
    segment = std::move(place.segment);
    // Loop and repeat errors and sequence errors name the definition's
    // position; the others count records within the set.
    const bool definitionPosition = errorCode == 4 || errorCode == 5 || errorCode == 7;
    position = definitionPosition ? std::move(place.position) : RecordsSinceSt(state);
  }
  state.AckLine = "AK3*" + segment + "*" + position + "**" + IntToStr(errorCode);
  state.errorLog.WriteLine(state.AckLine);
}

void WriteAk4Line(RunState& state, int detailCode) {
  const std::string_view location = state.ElementLocation;
  const size_t mark = location.find(" PO: ");
  const std::string_view elementId =
      mark == std::string_view::npos ? location : location.substr(0, mark);
  const std::string_view position =
      mark == std::string_view::npos ? std::string_view() : location.substr(mark + 5);
  state.AckLine = "AK4*" + std::string(position) + "**" + std::string(elementId) + "*" +
                  (detailCode > 0 ? IntToStr(detailCode) : std::string()) + "*" + state.SelfValue +
                  "*";
  state.errorLog.WriteLine(state.AckLine);
}

}  // namespace norq
