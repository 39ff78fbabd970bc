// The text, number and date functions of the formula language. Each is one
// keyword step of a formula: the keyword evaluator finds it by its prefix (in
// its fixed order), strips the step's wrappers first and applies them to the
// result afterwards. Each function reads the step and SELF (state.source.SelfValue)
// and leaves its result in SELF. None of them changes the step: the
// evaluator tells from a step's text alone which of its tests hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/formula/formula.h"
#include "engine/state/run_state.h"

namespace norq {

// Raised by DATE and FDATE when the date is empty. It is no error: the
// evaluation of the whole formula ends there, SELF stays empty and the step's
// wrappers are not applied. EvalFormula catches it and returns.
struct FormulaEvaluationEnded {};

void KeywordParse(RunState& state, std::string& step);    // PARSE
void KeywordReverse(RunState& state, std::string& step);  // REVERSE
void KeywordCalc(RunState& state, std::string& step);     // CALC
void KeywordCopy(RunState& state, std::string& step);     // COPY
void KeywordPos(RunState& state, std::string& step);      // POS
void KeywordPart(RunState& state, std::string& step);     // PART
void KeywordPrepend(RunState& state, std::string& step);  // "-" text
void KeywordAppend(RunState& state, std::string& step);   // "+" text
void KeywordLower(RunState& state, std::string& step);    // LOWER
void KeywordUpper(RunState& state, std::string& step);    // UPPER
void KeywordToday(RunState& state, std::string& step);    // TODAY
void KeywordFdate(RunState& state, std::string& step);    // FDATE
void KeywordDateAdd(RunState& state, std::string& step);  // DATEADD
void KeywordDate(RunState& state, std::string& step);     // DATE
void KeywordGetln(RunState& state, std::string& step);    // GETLN
void KeywordKeepRef(RunState& state, std::string& step);  // @KEEP
void KeywordConcat(RunState& state, std::string& step);   // CONCAT
void KeywordVal(RunState& state, std::string& step);      // VAL
void KeywordSctRead(RunState& state, std::string& step);  // @SCT
void KeywordSumRead(RunState& state, std::string& step);  // @SUM
void KeywordEval(RunState& state, std::string& step);     // EVAL
void KeywordReplace(RunState& state, std::string& step);  // REPLACE
void KeywordTsgf(RunState& state, std::string& step);     // TSGF

// Forms of some functions whose arguments were read from the step before:
// what the step-reading forms do once they have read the same arguments.
struct CalcArguments {
  std::string expression;  // between the first and the second "@"
  int32_t decimals = 0;
};
// The arguments of a CALC step, or nothing when its decimals would raise.
std::optional<CalcArguments> ReadCalcArguments(const std::string& step);
void KeywordCalc(RunState& state, const VariableText& expression, int32_t decimals);
void KeywordSctRead(RunState& state, size_t number);  // @SCT<number>
void KeywordSumRead(RunState& state, size_t number);  // @SUM<number>
// What reading @SUM<number> does to the sum once its text is taken: the
// sum starts again unless the crosswalk row in hand keeps a running total.
void SumRead(RunState& state, size_t number);
// Whether @SCT and @SUM write an accumulator's value as a whole number.
bool IsWholeAccumulator(double value);
// The text they write for a whole number, to out (kWholeAccumulatorRoom
// bytes); 0, with nothing written, for any other value.
constexpr size_t kWholeAccumulatorRoom = 24;
size_t WholeAccumulatorText(double value, char* out);

}  // namespace norq
