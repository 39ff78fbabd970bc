// Formula evaluation is not written yet: formulas leave SELF as it is.
#include "engine/formula.h"

namespace norq {

void ProcessKeepList(RunState& state, const std::string& rowFormula) {}

void EvalFormula(RunState& state, const std::string& currentFormula, int padLength) {}

std::string SubstituteVars(RunState& state, const std::string& text) { return text; }

void ShowKeepVars(RunState& state) {}

}  // namespace norq
