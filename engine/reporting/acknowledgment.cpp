#include "engine/reporting/acknowledgment.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/conversions.h"
#include "engine/state/run_text.h"

namespace norq {

namespace {

// Records of the transaction set so far, the ST record counted as 1.
std::string RecordsSinceSt(const RunState& state) {
  return IntToStr(state.source.RecordCount - state.x12Set.stRecordCount + 1);
}

void WriteAckLine(RunState& state) { state.files.errorLog.WriteLine(state.reporting.AckLine); }

// An empty line, the frame text with the record that opens or closes the
// set, an empty line. Written for every set: the three lines (each ended
// by CR LF, as WriteLine ends them) go out in one write, put together in
// place where they are short, as they mostly are. The opening ("\r\n", the
// frame text, "RECORD #") is one literal, so it and the fixed pieces after
// it are copied in moves of a size known when compiled.
template <size_t N>
void WriteFrameLines(RunState& state, const char (&opening)[N]) {
  constexpr size_t kOpening = N - 1;
  constexpr std::string_view kAfterNumber = " : ";
  constexpr std::string_view kEnd = "\r\n\r\n";
  constexpr size_t kMaxDigits = 20;
  const std::string_view record = state.source.RecordView();
  const size_t most = kOpening + kMaxDigits + kAfterNumber.size() + record.size() + kEnd.size();
  char shortLines[256];
  char* to = shortLines;
  if (most > sizeof shortLines) {
    std::string& lines = state.x12Set.frameLines;
    lines.resize(most);
    to = lines.data();
  }
  const char* const from = to;
  std::memcpy(to, opening, kOpening);
  to += kOpening;
  to = std::to_chars(to, to + kMaxDigits, state.source.RecordCount).ptr;
  std::memcpy(to, kAfterNumber.data(), kAfterNumber.size());
  to += kAfterNumber.size();
  run_text::Copy(to, record.data(), record.size());
  to += record.size();
  std::memcpy(to, kEnd.data(), kEnd.size());
  to += kEnd.size();
  state.files.errorLog.Write(std::string_view(from, to - from));
}

// Put into the line's own storage, which is kept from set to set: in one
// assignment where the codes are short, as they mostly are (empty).
void PutAk5Line(std::string& line, const X12SetState& set) {
  char shortLine[64] = {'A', 'K', '5', '*', set.setStatus, '*'};
  size_t size = 6;
  for (const std::string& code : set.ak5Codes) {
    if (code.size() > 8) {
      size = 0;  // too long to put together here
      break;
    }
    run_text::Copy(shortLine + size, code.data(), code.size());
    size += code.size();
    shortLine[size++] = '*';
  }
  if (size != 0) {
    line.assign(shortLine, size);
    return;
  }
  line.assign("AK5*");
  line += set.setStatus;
  line += '*';
  for (const std::string& code : set.ak5Codes) {
    line += code;
    line += '*';
  }
}

// GS01 opens the AK1 line, GS06 completes it and starts the group.
void GroupHeader(RunState& state, int32_t position) {
  X12SetState& set = state.x12Set;
  if (position == 1) {
    set.openEnvelopeLine = "AK1*" + state.source.SelfValue + "*";
  } else if (position == 6) {
    set.groupStatus = 'A';
    set.setsIncluded = 0;
    set.setsReceived = 0;
    set.setsAccepted = 0;
    state.reporting.AckLine = set.openEnvelopeLine + state.source.SelfValue;
    WriteAckLine(state);
  }
}

// ST01 opens the AK2 line; ST02 completes it and starts the set's statuses.
void SetHeader(RunState& state, int32_t position) {
  X12SetState& set = state.x12Set;
  if (position == 1) {
    set.openEnvelopeLine = "AK2*" + state.source.SelfValue + "*";
  } else if (position == 2) {
    state.reporting.AckLine = set.openEnvelopeLine + state.source.SelfValue;
    WriteAckLine(state);
    set.setStatus = 'A';
    set.ak5Codes.fill(std::string());
    ++set.setsIncluded;
  }
}

// SE01 closes the set (its segment count and missing segments are checked
// by then): AK5 and the group's counters.
void SetTrailer(RunState& state, int32_t position) {
  if (position != 1) return;
  X12SetState& set = state.x12Set;
  PutAk5Line(state.reporting.AckLine, set);
  // One rejected set rejects the group; the sets accepted are those whose
  // own status stayed A.
  if (set.setStatus == 'R') set.groupStatus = 'R';
  ++set.setsReceived;
  if (set.setStatus == 'A') ++set.setsAccepted;
  WriteAckLine(state);
}

void GroupTrailer(RunState& state, int32_t position) {
  if (position != 2) return;
  const X12SetState& set = state.x12Set;
  state.reporting.AckLine = "AK9*";
  state.reporting.AckLine += set.groupStatus;
  state.reporting.AckLine += "*" + IntToStr(set.setsIncluded) + "*" + IntToStr(set.setsReceived) +
                             "*" + IntToStr(set.setsAccepted) + "*";
  WriteAckLine(state);
}

// The acknowledgment's statuses and lines, kept apart from the frame lines
// (out of line: most runs do not acknowledge).
[[gnu::noinline]] void WriteAcknowledgmentLines(RunState& state, std::string_view segment,
                                                int32_t position) {
  if (segment == "ST") {
    SetHeader(state, position);
  } else if (segment == "SE") {
    SetTrailer(state, position);
  } else if (segment == "GS") {
    GroupHeader(state, position);
  } else if (segment == "GE") {
    GroupTrailer(state, position);
  }
}

}  // namespace

void WriteAk3Line(RunState& state, const TranslationError& error, int code) {
  const ErrorPlace& place = error.place;
  std::string_view segment = place.segment;
  if (place.form == ErrorPlace::Form::Record) {
    // Nothing was recognized: the segment id is what the record begins with.
    segment = segment.substr(0, segment.find(state.source.separators.x12ElementSeparator));
  }
  // Loop and repeat errors and sequence errors name the definition's
  // position; the others count records within the set.
  const bool definitionPosition = code == 4 || code == 5 || code == 7;
  state.reporting.AckLine = "AK3*";
  state.reporting.AckLine += segment;
  state.reporting.AckLine += '*';
  state.reporting.AckLine += definitionPosition ? place.position : RecordsSinceSt(state);
  state.reporting.AckLine += "**";
  state.reporting.AckLine += IntToStr(code);
  WriteAckLine(state);
}

void WriteAk4Line(RunState& state, const TranslationError& error) {
  const std::string_view location = error.element;
  const size_t mark = location.find(" PO: ");
  const std::string_view elementId =
      mark == std::string_view::npos ? location : location.substr(0, mark);
  const std::string_view position =
      mark == std::string_view::npos ? std::string_view() : location.substr(mark + 5);
  const int code = ErrorInfo(error.kind).ackCode;
  state.reporting.AckLine = "AK4*";
  state.reporting.AckLine += position;
  state.reporting.AckLine += "**";
  state.reporting.AckLine += elementId;
  state.reporting.AckLine += '*';
  if (code > 0) state.reporting.AckLine += IntToStr(code);
  state.reporting.AckLine += '*';
  state.reporting.AckLine += error.value;
  state.reporting.AckLine += '*';
  WriteAckLine(state);
}

void WriteEnvelopeLines(RunState& state, int32_t position) {
  // Asked after every X12 element: the two-character ids are told apart in
  // place.
  const std::string& segment = state.recognition.SegmentId;
  if (segment.size() != 2) return;
  // Every set is framed, whatever the switch: ST01 opens the frame, SE02
  // ends it.
  if (segment[0] == 'S') {
    if (segment[1] == 'T' && position == 1) {
      WriteFrameLines(state, "\r\n** START OF TRANSACTION SET RECORD #");
    } else if (segment[1] == 'E' && position == 2) {
      WriteFrameLines(state, "\r\n** END OF TRANSACTION SET RECORD #");
    }
  }
  if (state.settings.ackSwitch == 1) WriteAcknowledgmentLines(state, segment, position);
}

}  // namespace norq
