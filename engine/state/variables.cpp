#include "engine/state/variables.h"

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"

namespace norq {

namespace {

// The number that follows a variable's letters, within 1 .. last. A text
// that is no plain decimal number names no variable either.
int VariableNumber(std::string_view word, std::string_view digits, int last) {
  int number = 0;
  bool valid = !digits.empty() && digits.size() <= 9;
  // Nine digits at most are read: a longer number can name no variable and
  // must not overflow on the way.
  for (const char c : digits) {
    if (!valid || c < '0' || c > '9') {
      valid = false;
      break;
    }
    number = number * 10 + (c - '0');
  }
  if (!valid || number < 1 || number > last) {
    throw EngineError(std::string(word) + std::string(digits) +
                      " names no variable of the formula language (" + std::string(word) + "1 to " +
                      std::string(word) + IntToStr(last) + ")");
  }
  return number;
}

}  // namespace

int KeepNumber(std::string_view digits) { return VariableNumber("KEEP", digits, kKeepCount); }

int AccumulatorNumber(std::string_view digits, std::string_view word) {
  return VariableNumber(word, digits, kAccumulatorCount);
}

std::string& KeepVar(RunState& state, std::string_view digits) {
  return state.formula.KeepVars[static_cast<size_t>(KeepNumber(digits))];
}

const std::string& KeepNamed(RunState& state, std::string_view name) {
  return KeepVar(state, name.size() > 4 ? name.substr(4) : std::string_view());
}

}  // namespace norq
