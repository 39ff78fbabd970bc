// Functional acknowledgment (997) lines and transaction-set frame lines,
// written into the error file while an X12 source is read.
//
// With the acknowledgment switch on, every functional group gets an AK1
// line (GS01, GS06), every transaction set an AK2 line (ST01, ST02), its
// error lines (AK3 for a segment or keyword error, AK3 and AK4 for an
// element error) and an AK5 line with its status, and the group closes with
// an AK9 line (status, sets included, received, accepted). "*" in these
// lines is always a literal asterisk, whatever separators the source uses.
// Whatever the switch, every transaction set is framed by a START line at
// its ST and an END line at its SE.
#pragma once

#include <cstdint>

#include "engine/reporting/translation_errors.h"
#include "engine/state/run_state.h"

namespace norq {

// AK3 line of an error with code: a segment error's own code (1, 3, 4, 5,
// 6, 7; Ak3Code), 8 for an element or keyword error, or the repeat code
// that goes before a loop error's own line. The segment is the one the
// error's place names (for a record no row took, the record's first
// field).
void WriteAk3Line(RunState& state, const TranslationError& error, int code);
// AK4 line of an element error: its element position and id, its AK4 code
// (left empty when it has none) and its value.
void WriteAk4Line(RunState& state, const TranslationError& error);

// After each element of an X12 envelope segment (GS, ST, SE, GE), once the
// element's own checks have run: the acknowledgment lines and statuses that
// the element at this position closes, and the frame lines of the set.
// Reads SegmentId, SelfValue, the record in hand and RecordCount.
void WriteEnvelopeLines(RunState& state, int32_t position);

}  // namespace norq
