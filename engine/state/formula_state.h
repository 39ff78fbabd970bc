// The formula language's variables; the formula subsystem owns them.
#pragma once

#include <array>
#include <memory>
#include <string>

namespace norq {

struct FormulaCache;  // engine/formula/formula.h

// The formula language's variables and what its keywords leave for the run.
struct FormulaState {
  // Formulas read so far, by their text (engine/formula/formula.h). A
  // reading depends on nothing but its text, so it never goes out of date;
  // kept for the whole run, so that a reading may be held by reference.
  std::shared_ptr<FormulaCache> formulaCache;
  std::array<std::string, 500> KeepVars;   // KEEP1 .. KEEP499; entry 0 unused
  std::array<double, 100> accumulators{};  // SUM/SCT 1 .. 99; entry 0 unused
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
