// The variables of the formula language by name: KEEP1 to KEEP499 and the
// 99 accumulators. The names are part of the language, so a number beyond
// them ends the run instead of growing the store.
#pragma once

#include <string>
#include <string_view>

#include "engine/state/run_state.h"

namespace norq {

constexpr int kKeepCount = 499;
constexpr int kAccumulatorCount = 99;

// Variable helpers shared by the formula functions. Each takes the text
// that follows the variable's letters ("12" of KEEP12) and raises
// EngineError when it is not a decimal number or names no variable.
int KeepNumber(std::string_view digits);                                        // 1 .. 499
int AccumulatorNumber(std::string_view digits, std::string_view word = "SUM");  // 1 .. 99
std::string& KeepVar(RunState& state, std::string_view digits);
// The value of an argument that begins with "KEEP" (number from the fifth
// character).
const std::string& KeepNamed(RunState& state, std::string_view name);

}  // namespace norq
