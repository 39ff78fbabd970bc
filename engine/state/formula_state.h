// The formula language's variables; the formula subsystem owns them.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace norq {

struct FormulaCache;  // engine/formula/formula.h

// The formula language's variables and what its keywords leave for the run.
struct FormulaState {
  std::shared_ptr<FormulaCache> formulaCache;  // formulas read so far (engine/formula/formula.h)
  std::array<std::string, 500> KeepVars;       // KEEP1 .. KEEP499; entry 0 unused
  std::array<double, 100> accumulators{};      // SUM/SCT 1 .. 99; entry 0 unused
  std::string KeywordValues;
  bool isaNumTaken = false;
  bool exitFlag = false;
  bool STOP = false;
  // While a segment RULE is checked for the mandatory-segment test, ERROR50
  // only leaves its message in ConditionMessage instead of counting S8.
  bool ConditionFlag = false;
  std::string ConditionMessage;
};

}  // namespace norq
