// Recognizing each source record as a segment of the source definition.
//
// For X12 and EDIFACT sources a record is matched against the segment rows
// in the order of the message: loops and their passes, use counts, the "@"
// and "-@" markers and the HL choice decide which row takes it, and the
// segment errors S1, S4, S5, S6 and S7 are counted and logged. Every other
// format is recognized by its segment id alone.
//
// The use counters of the segment rows are kept as integers in
// state.recognition (loopUses, totalUses, one entry per row of Tarraysg2);
// cells 11 and 12 of the table are not updated while a run goes on.
#pragma once

#include <string>
#include <string_view>

#include "engine/run_state.h"

namespace norq {

// Before the first record of an X12 or EDIFACT source: the HL anchor list
// and the run's index of the segment rows. RecognizeSegment builds the same
// by itself when it finds none, so a reset of the recognition state between
// this call and the first record loses nothing.
void PrepareRecognition(RunState& state);

// Matches state.SourceRecord against Tarraysg2, counts uses, reports segment
// errors and fills state.recognition: SegmentId, the cells of the chosen row
// and elementData, the record after the segment id and the row's separator
// (for EDIFACT with its release pairs protected). True when a segment was
// recognized; an unrecognized record is reported as S1 (and taken off
// RecordCount) or passed over. Raises EngineError when a REPEAT cell that a
// check needs is not a number.
bool RecognizeSegment(RunState& state);

// After the last record of a source that is neither X12 nor EDIFACT: reports
// the mandatory segments that never occurred (S3), when the last recognized
// record began a loop whose loop row has a requirement.
void ReportMissingSegments(RunState& state);

// At the end of an X12 transaction set, when SE01 has been taken: reports
// the mandatory segments of the set that never occurred (S3), then sets
// every use counter to 0 and the current row back to 1, so the next set
// starts its sequence anew. SelfValue and ElementLocation are kept as they
// were, so the SE element goes on as before.
void ReportMissingMandatorySegmentsAtSe(RunState& state);

// EDIFACT release pairs. ProtectReleasePairs replaces, from left to right,
// each pair "?+", "??", "?'" and "?:" of element data by one placeholder
// byte, chosen among the bytes that do not occur in the data, so cutting at
// "+", ":" and "'" passes over released characters and real text such as
// "^^" is left alone. The chosen bytes are stored in placeholders (standing
// for "+", "?", "'" and ":" in this order). RestoreReleasePairs turns them
// back into those characters in one cut value; four 0 bytes (what a
// record without release pairs gets) restore nothing.
std::string ProtectReleasePairs(std::string_view data,
                                RecognitionState::ReleasePlaceholders& placeholders);
void RestoreReleasePairs(std::string& value,
                         const RecognitionState::ReleasePlaceholders& placeholders);
// The same with the placeholders of the segment in hand.
void RestoreReleasePairs(const RunState& state, std::string& value);

}  // namespace norq
