// Counting and writing translation errors. Translation errors never stop a
// run: each is counted in ErrorCount, written to the error file as an error
// record and kept for field 6 of the TranslationResult.
//
// Every report takes the error as data (TranslationError,
// engine/reporting/translation_errors.h): its kind, the variable part of its text and
// the place it names. The element in hand is ElementLocation ("<element id>
// PO: <position>") and SelfValue (the value in error).
#pragma once

#include <string>

#include "engine/reporting/translation_errors.h"
#include "engine/state/run_state.h"

namespace norq {

// Places the error at the recognized segment (loop "/" segment " PO: "
// position) and the element in hand (ElementLocation and SelfValue): the
// place of element errors, keyword errors and T4.
void PlaceAtElementInHand(RunState& state, TranslationError& error);

// Writes one error record of the error: the error-file lines (an empty
// line, the text line, the "RECORD #" line, an empty line) and the record
// of the result.
void WriteElementError(RunState& state, const TranslationError& error);

// A segment or keyword error: ErrorCount + 1, WriteElementError and, with
// acknowledgment lines on, the AK3 line with the error's code.
void CountError(RunState& state, const TranslationError& error);

// An element error found while cutting or checking an element: placed at
// the element in hand (PlaceAtElementInHand), ErrorCount + 1,
// WriteElementError and, with acknowledgment lines on, the AK3 and AK4
// lines.
void ReportElementError(RunState& state, TranslationError error);

// The error record of the result: record number, code, loop, segment,
// element id and value, each followed by "|".
std::string BuildErrorRecord(const RunState& state, const TranslationError& error);

}  // namespace norq
