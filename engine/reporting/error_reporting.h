// Counting and writing translation errors. Translation errors never stop a
// run: each is counted in ErrorCount, written to the error file as an error
// record and kept for field 6 of the TranslationResult.
//
// The texts in hand when an error is reported live in the RunState:
// ErrorText ("(Error Code=D1 : Mandatory Data Element Missing)"), ErrorLocation
// (" SEGMENT: loop/segment PO: position" for segment errors, "loop/segment PO:
// position" for element errors), ElementLocation ("<element id> PO: <position>")
// and SelfValue (the value in error).
#pragma once

#include <string>

#include "engine/state/run_state.h"

namespace norq {

// Copies the element location that processing a segment's elements left
// due (RecognitionState::elementLocationDue) into ElementLocation. Every
// reader of ElementLocation calls it first: most elements are cut and
// checked without anyone asking where they are.
inline void SettleElementLocation(RunState& state) {
  if (state.recognition.elementLocationDue == nullptr) return;
  state.ElementLocation = *state.recognition.elementLocationDue;
  state.recognition.elementLocationDue = nullptr;
}

// Writes one error record from ErrorText, ErrorLocation, ElementLocation and
// SelfValue: the error-file lines (an empty line, the text line, the
// "RECORD #" line, an empty line) and the record of the result.
void WriteElementError(RunState& state);

// A segment or keyword error: ErrorCount + 1, WriteElementError and, with
// acknowledgment lines on, the AK3 line with ak3Code (the segment's error
// code of the acknowledgment).
void CountError(RunState& state, int ak3Code);

// An element error found while cutting or checking an element: sets
// ErrorText, ErrorCount + 1, WriteElementError and, with acknowledgment lines
// on, the AK3 and AK4 lines with detailCode. ErrorLocation is built from the
// recognized segment (loop "/" segment " PO: " position).
void ReportElementError(RunState& state, const std::string& errorText, int detailCode);

// The error record of the result for the error in hand: record number, code,
// loop, segment, element id and value, each followed by "|".
std::string BuildErrorRecord(const RunState& state);

}  // namespace norq
