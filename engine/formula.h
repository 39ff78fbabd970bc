// The crosswalk's formula language as the rest of the engine calls it. A
// formula is a "|"-separated list of steps; one list may mix statement steps
// (KEEP, SUM, SCT, KEYWORD, ...) and keyword steps (UPPER, CALC, TODAY, ...):
// each processor runs its own kind and passes over the other.
#pragma once

#include <string>

#include "engine/run_state.h"

namespace norq {

// Runs the statement steps of a formula on SelfValue (KEEP variables,
// accumulators, keyword values, IsaNum). The formula text itself is not
// changed, so the same text can go to EvalFormula next.
void ProcessKeepList(RunState& state, const std::string& rowFormula);

// Runs the keyword steps of a formula on SelfValue and leaves the result in
// SelfValue. padLength is the LENGTH of the element the value came from (the
// length the pad wrappers pad to).
void EvalFormula(RunState& state, const std::string& currentFormula, int padLength);

// Replaces every variable name in text by its value (SELF, KEEP n, ...).
std::string SubstituteVars(RunState& state, const std::string& text);

// The information box listing the KEEP variables that hold a value (through
// the UI hook; without one it only goes to the error log).
void ShowKeepVars(RunState& state);

}  // namespace norq
