#include "engine/reporting/error_reporting.h"

#include <string_view>

#include "engine/core/conversions.h"
#include "engine/reporting/acknowledgment.h"
#include "engine/reporting/error_log.h"

namespace norq {

namespace {

constexpr std::string_view kCodePrefix = "(Error Code=";
constexpr std::string_view kPositionMark = " PO:";
constexpr std::string_view kSegmentMark = "SEGMENT: ";

// The text before the first occurrence of mark; empty when mark is absent, so
// a location that names no position yields nothing.
std::string_view Before(std::string_view text, std::string_view mark) {
  const size_t at = text.find(mark);
  return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

// "(Error Code=D1 : Mandatory Data Element Missing)" -> "D1 : Mandatory Data
// Element Missing".
std::string ErrorLineText(std::string_view errorText) {
  if (errorText.substr(0, kCodePrefix.size()) == kCodePrefix) {
    errorText.remove_prefix(kCodePrefix.size());
  }
  if (!errorText.empty()) errorText.remove_suffix(1);
  return std::string(errorText);
}

std::string ErrorCode(std::string_view errorText) {
  const size_t equals = errorText.find('=');
  if (equals == std::string_view::npos) return std::string();
  const std::string_view rest = errorText.substr(equals + 1);
  const size_t end = rest.find(" :");
  return std::string(end == std::string_view::npos ? rest : rest.substr(0, end));
}

}  // namespace

std::string BuildErrorRecord(const RunState& state) {
  std::string_view location = Before(state.ErrorLocation, kPositionMark);
  const size_t segmentMark = location.find(kSegmentMark);
  if (segmentMark != std::string_view::npos) {
    location.remove_prefix(segmentMark + kSegmentMark.size());
  }
  std::string_view loop;
  std::string_view segment = location;
  const size_t slash = location.find('/');
  if (slash != std::string_view::npos) {
    loop = location.substr(0, slash);
    segment = location.substr(slash + 1);
  }

  const std::string recordNumber = IntToStr(state.RecordCount);
  const std::string code = ErrorCode(state.ErrorText);
  std::string record;
  for (const std::string_view field :
       {std::string_view(recordNumber), std::string_view(code), loop, segment,
        Before(state.ElementLocation, kPositionMark), std::string_view(state.SelfValue)}) {
    record += field;
    record += '|';
  }
  return record;
}

void WriteElementError(RunState& state) {
  SettleElementLocation(state);
  state.PendingErrorRecord = BuildErrorRecord(state);
  state.errorLog.WriteLine("");
  state.LogLine = ErrorLineText(state.ErrorText) + " (D.E." + state.ElementLocation + " " +
                  state.ErrorLocation + " )";
  WriteErrorLog(state);
  state.errorLog.WriteLine("RECORD #" + IntToStr(state.RecordCount) + " : " + state.SourceRecord);
  state.errorLog.WriteLine("");
}

void CountError(RunState& state, int ak3Code) {
  ++state.ErrorCount;
  WriteElementError(state);
  if (state.settings.ackSwitch == 1) {
    state.x12Set.setStatus = 'R';
    WriteAk3Line(state, ak3Code);
  }
}

void ReportElementError(RunState& state, const std::string& errorText, int detailCode) {
  state.ErrorText = errorText;
  state.ErrorLocation = state.recognition.segmentParent + "/" + state.recognition.SegmentId +
                        " PO: " + state.recognition.segmentPosition;
  ++state.ErrorCount;
  WriteElementError(state);
  if (state.settings.ackSwitch == 1) {
    state.x12Set.setStatus = 'R';
    WriteAk3Line(state, 8);
    WriteAk4Line(state, detailCode);
  }
}

}  // namespace norq
