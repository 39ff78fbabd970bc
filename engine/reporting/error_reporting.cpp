/*
 * Turns a TranslationError into its counted, logged and acknowledged forms. CountError and
 * ReportElementError are the entry points: each adds one to ErrorCount and goes through
 * WriteElementError, which builds the result record with BuildErrorRecord, leaves it in
 * PendingErrorRecord and lets WriteErrorLog write LogLine and move the record into ErrorRecords.
 * With ackSwitch at 1 they then mark the set rejected and write AK3 lines, and an AK4 line for
 * element errors. ReportElementError first fills the error's place, element and value from the
 * element in hand.
 */
#include "engine/reporting/error_reporting.h"

#include <string_view>

#include "engine/core/conversions.h"
#include "engine/reporting/acknowledgment.h"
#include "engine/reporting/error_log.h"

namespace norq {

namespace {

constexpr std::string_view kPositionMark = " PO:";

}  // namespace

void PlaceAtElementInHand(RunState& state, TranslationError& error) {
  const RecognitionState& recognition = state.recognition;
  error.place = ErrorPlace(ErrorPlace::Form::InSegment, recognition.SegmentParent(),
                           recognition.SegmentId, recognition.SegmentPosition());
  error.element = state.reporting.ElementLocation();
  error.value = state.source.SelfValue;
}

std::string BuildErrorRecord(const RunState& state, const TranslationError& error) {
  const RecordedSegment named = RecordedSegmentOf(error);
  // An element location without a position names no element.
  const std::string_view element = error.element;
  // An element location such as "N101 PO: 01" gives the id "N101"; a location without the mark
  // gives an empty id, so field 5 stays empty.
  const size_t mark = element.find(kPositionMark);
  const std::string_view elementId =
      mark == std::string_view::npos ? std::string_view() : element.substr(0, mark);

  // Six fields, each closed by '|', e.g. record 12, code D7, loop L1, segment N1, element N101,
  // value XX gives "12|D7|L1|N1|N101|XX|".
  const std::string recordNumber = IntToStr(state.source.RecordCount);
  std::string record;
  for (const std::string_view field :
       {std::string_view(recordNumber), ErrorInfo(error.kind).code, std::string_view(named.loop),
        std::string_view(named.segment), elementId, std::string_view(error.value)}) {
    record += field;
    record += '|';
  }
  return record;
}

void WriteElementError(RunState& state, const TranslationError& error) {
  // Must be set before WriteErrorLog, which appends it to ErrorRecords and clears it.
  state.reporting.PendingErrorRecord = BuildErrorRecord(state, error);
  state.files.errorLog.WriteLine("");
  state.reporting.LogLine = ErrorFileLine(error);
  WriteErrorLog(state);
  // Uses the same RecordCount as field 1 of the result record, so the file line and the record
  // name the same source record.
  state.files.errorLog.WriteLine("RECORD #" + IntToStr(state.source.RecordCount) + " : " +
                                 state.source.Record());
  state.files.errorLog.WriteLine("");
}

void CountError(RunState& state, const TranslationError& error) {
  ++state.reporting.ErrorCount;
  const bool acknowledge = state.settings.ackSwitch == 1;
  // A loop over its maximum is a repeat error of the acknowledgment first.
  if (acknowledge && error.kind == ErrorKind::LoopOverMaximum) {
    WriteAk3Line(state, error, Ak3Code(ErrorKind::SegmentOverMaximum));
  }
  WriteElementError(state, error);
  if (acknowledge) {
    // Any error turns the set's status to R, which SetTrailer later reads for the AK5 line and the
    // group's status.
    state.x12Set.setStatus = 'R';
    WriteAk3Line(state, error, Ak3Code(error.kind));
  }
}

void ReportElementError(RunState& state, TranslationError error) {
  PlaceAtElementInHand(state, error);
  // PlaceAtElementInHand comes first so that the result record, the file line and the AK lines all
  // see the element's place, location and SelfValue.
  ++state.reporting.ErrorCount;
  WriteElementError(state, error);
  if (state.settings.ackSwitch == 1) {
    state.x12Set.setStatus = 'R';
    WriteAk3Line(state, error, Ak3Code(error.kind));
    // The AK4 line follows its AK3 line and splits error.element at " PO: " into position and
    // element id.
    WriteAk4Line(state, error);
  }
}

}  // namespace norq
