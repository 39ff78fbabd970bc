// Checking an element value against its element row. Every finding is a
// translation error: counted, written to the error file and kept for the
// result; the value goes on to the crosswalk as it is.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/recognition/elements.h"
#include "engine/state/run_state.h"

namespace norq {

// Checks SelfValue for element: the row's formula runs on a copy (it acts
// only through KEEP variables and the like), then an empty value passes; the
// characters (codes 32 to 128, or any code from 32 with extended characters
// on), the separators of an X12 source, the PATTERN cell (ValidateElement)
// and the STD CODES list are checked.
void CheckElementValue(RunState& state, const ElementRow& element);

// What each byte is to the character checks, for the run's separators and
// extended-characters setting (built again when they change); neither
// changes while a segment's elements are checked, so the table may be asked
// for once per segment and handed to the checks of each element.
const RecognitionCaches::CharacterClasses& ElementCharacterClasses(RunState& state);
void CheckElementValue(RunState& state, const ElementRow& element,
                       const RecognitionCaches::CharacterClasses& classes);

// The PATTERN checks of a non-empty SelfValue: a "KEEP" n pattern is taken
// from that variable (raises EngineError for n outside 1..499); "X"
// exclusion, "V" word list, "P" shapes, "T" time (X12), "D" date, and the
// length and character type of A, I, N, R, J, D and T.
void ValidateElement(RunState& state, const ElementRow& element);

// The length part of a pattern (what follows its type letter): "n", or
// "min..max" where a maximum of 9999 means exactly the minimum. False when
// the text gives no length check.
bool ReadPatternLength(std::string_view argument, int32_t& minimum, int32_t& maximum);

}  // namespace norq
