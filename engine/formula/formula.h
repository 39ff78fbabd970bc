// The crosswalk's formula language as the rest of the engine calls it. A
// formula is a "|"-separated list of steps; one list may mix statement steps
// (KEEP, SUM, SCT, KEYWORD, ...) and keyword steps (UPPER, CALC, TODAY, ...):
// each processor runs its own kind and passes over the other.
//
// Variables are names of the language, not storage: KEEP1 to KEEP499, the
// accumulators SUM1/SCT1 to SUM99/SCT99 and UPX1 to UPX24 exist; any other
// number (KEEP500, SUM0, UPX25) or a name without a number ends the run with
// an EngineError that names it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/state/run_state.h"
#include "engine/state/variables.h"

namespace norq {

// Runs the statement steps of a formula on SelfValue (KEEP variables,
// accumulators, keyword values, IsaNum). The formula text itself is not
// changed, so the same text can go to EvalFormula next.
void ProcessKeepList(RunState& state, const std::string& rowFormula);

// Runs the keyword steps of a formula on SelfValue and leaves the result in
// SelfValue. padLength is the LENGTH of the element the value came from (the
// length the pad wrappers pad to; 0 or less: no padding).
void EvalFormula(RunState& state, std::string_view currentFormula, int padLength);

// Replaces every variable name in text by its value (SELF, KEEP n, ...).
// Inserted values are never searched again.
std::string SubstituteVars(RunState& state, const std::string& text);

// The information box listing the KEEP variables that hold a value (through
// the UI hook; without one the lines go to the error log when it is open).
void ShowKeepVars(RunState& state);

// The lines of that box: "KEEP" n "=" value for every non-empty KEEP
// variable, in the order of n.
std::vector<std::string> KeepVarLines(const RunState& state);

// A RESET list: the items between "RESET(" and ")" of a keyword step or of a
// crosswalk COMMIT cell, separated by ",": CLEANTEMP, CLEAN-<field id>,
// KVARS, KEEP<n>, COUNT, SUM<n>. Other items are passed over.
void ResetVars(RunState& state, std::string_view list);

// SELF read as a decimal number with the regional decimal separator (blanks
// around it allowed); raises EngineError "'<text>' is not a valid floating
// point value".
double ReadDecimal(std::string_view text);

// The variable that digits name (the number of KEEP<n>, SUM<n>, SCT<n>: 1
// to last), without raising: 0 where they name none, and the caller then
// goes the way that raises (KeepNumber, AccumulatorNumber, the step's text).
size_t VariableNumberOf(std::string_view digits, int last);

// Formulas read once. A formula text is cut into its steps, and each step
// classified, the first time a run meets the text; what was read is kept in
// the run state under the text and used whenever the same text comes again.
// What a step does still depends only on its text and the state at the time,
// so a formula read once acts exactly as one read afresh.
struct VariableText;      // a text with its variable names found (SubstituteVars)
struct StatementProgram;  // the statement steps of a formula (ProcessKeepList)
struct KeywordProgram;    // the keyword steps of a formula (EvalFormula)

struct FormulaCache {
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <class T>
  using Shelf =
      std::unordered_map<std::string, std::shared_ptr<const T>, TextHash, std::equal_to<>>;
  // A run that meets more texts than this (formulas built from data) reads
  // the others afresh each time.
  static constexpr size_t kMaxTexts = 4096;
  Shelf<VariableText> variables;
  Shelf<StatementProgram> statements;
  Shelf<KeywordProgram> keywordSteps;

  // Readings made once from stored rows (the formulas of a crosswalk as
  // stored), shared by every run that reads those rows and never changed
  // after: looked in before the run's own shelves. A reading depends on its
  // text alone, so whatever the run changes cannot make one stale.
  struct Kept {
    Shelf<StatementProgram> statements;
    Shelf<KeywordProgram> keywordSteps;
  };
  std::shared_ptr<const Kept> kept;
};

// The kept reading of text on shelf (of FormulaCache::Kept); null when
// there is none.
template <class T>
const T* KeptReading(const FormulaCache::Shelf<T>& shelf, std::string_view text) {
  if (shelf.empty()) return nullptr;
  const auto found = shelf.find(text);
  return found == shelf.end() ? nullptr : found->second.get();
}

// The reading of text kept on shelf, read by read(text) when it is not there
// yet. Entries stay for the whole run, so the reference stays valid; when the
// shelf is full the reading is left in spare instead, which the caller keeps
// while it uses it.
template <class T, class Read>
const T& CachedReading(FormulaCache::Shelf<T>& shelf, std::string_view text, Read read,
                       std::shared_ptr<const T>& spare) {
  if (const auto found = shelf.find(text); found != shelf.end()) return *found->second;
  std::shared_ptr<const T> reading = read(text);
  if (shelf.size() >= FormulaCache::kMaxTexts) {
    spare = std::move(reading);
    return *spare;
  }
  return *shelf.emplace(std::string(text), std::move(reading)).first->second;
}

FormulaCache& FormulaCacheOf(RunState& state);

// The readings themselves (formula.cpp, formula_statements.cpp,
// keyword_evaluator.cpp), and how they run.
std::shared_ptr<const VariableText> ReadVariableText(std::string_view text);
std::shared_ptr<const StatementProgram> ReadStatements(std::string_view formula);
std::shared_ptr<const KeywordProgram> ReadKeywordSteps(std::string_view formula);
const StatementProgram& CachedStatements(RunState& state, std::string_view formula,
                                         std::shared_ptr<const StatementProgram>& spare);
const KeywordProgram& CachedKeywordSteps(RunState& state, std::string_view formula,
                                         std::shared_ptr<const KeywordProgram>& spare);
// EvalFormula on a formula already read.
void EvalFormula(RunState& state, const KeywordProgram& program, int padLength);
// Field formulas that only take SELF or a KEEP variable, change the case of
// its ASCII letters, trim (TRIM, ZTRM) and pad, the commonest of a
// fixed-length target, are worked out from the value where it is held,
// without going through SELF. PlainFieldFormulaOf gives the plain reading of
// a program, null for any other formula (which goes through EvalFormula).
struct PlainFieldFormula;
const PlainFieldFormula* PlainFieldFormulaOf(const KeywordProgram& program);
// What EvalFormula would leave in SELF for self, SELF itself untouched: a
// view of self or of the KEEP variable, or of scratch where the value is
// changed. Like EvalFormula it clears the exit flag.
std::string_view EvalPlainFieldFormula(RunState& state, const PlainFieldFormula& formula,
                                       std::string_view self, int padLength, std::string& scratch);
// The same value written to out, cut after room bytes (as a fixed-length
// field takes it); gives the bytes written.
size_t WritePlainFieldFormula(RunState& state, const PlainFieldFormula& formula,
                              std::string_view self, int padLength, char* out, size_t room);
// Field formulas that are one CALC, padded or not (the amounts of a
// fixed-length target), likewise: CalcFieldFormulaOf gives that reading of a
// program, null for any other formula. EvalCalcFieldFormula writes to value
// what EvalFormula would leave in SELF for self, SELF itself untouched, and
// clears the exit flag; false, with nothing else done, where a value of the
// CALC is no plain number: the formula then goes through EvalFormula. It
// raises what EvalFormula raises.
struct CalcFieldFormula;
const CalcFieldFormula* CalcFieldFormulaOf(const KeywordProgram& program);
bool EvalCalcFieldFormula(RunState& state, const CalcFieldFormula& formula, std::string_view self,
                          int padLength, std::string& value);
// The same value written to out, cut after room bytes (as a fixed-length
// field takes it); scratch holds the result where it is not worked out on
// its digits.
bool WriteCalcFieldFormula(RunState& state, const CalcFieldFormula& formula, std::string_view self,
                           int padLength, char* out, size_t room, std::string& scratch);
// Field formulas that read one counter, padded or not (COUNTREC, @SCT<n>,
// @SUM<n>: the totals of a trailer record), likewise: CounterFieldFormulaOf
// gives that reading of a program, null for any other formula.
// EvalCounterFieldFormula writes to value what EvalFormula would leave in
// SELF, SELF itself untouched, does to the counter what EvalFormula does (a
// sum read starts again unless the row keeps a running total) and clears
// the exit flag; false, with nothing done, where the count or sum is no
// whole number: the formula then goes through EvalFormula.
struct CounterFieldFormula;
const CounterFieldFormula* CounterFieldFormulaOf(const KeywordProgram& program);
bool EvalCounterFieldFormula(RunState& state, const CounterFieldFormula& formula, int padLength,
                             std::string& value);
// The same value written to out, cut after room bytes.
bool WriteCounterFieldFormula(RunState& state, const CounterFieldFormula& formula, int padLength,
                              char* out, size_t room);
// ProcessKeepList on a formula already read.
void RunStatements(RunState& state, const StatementProgram& program);
// What running program may change: nothing but the exit flag (no steps);
// SELF and the variables (KEEP, accumulators, keyword values) and no table,
// record or file, though it may raise; or more (a KEEP assignment).
enum class StatementReach { ExitFlag, Variables, More };
StatementReach ReachOf(const StatementProgram& program);
// SubstituteVars on a text already read.
std::string SubstituteVars(RunState& state, const VariableText& text);
// A CALC expression read once: its variable names found, and its arithmetic
// read too where that can be done before the values are known (calc.h).
std::shared_ptr<const VariableText> ReadCalcExpression(std::string_view text);
// The value of CALC over an expression read so: by its arithmetic where
// every variable holds a plain number, else of the text with the values
// written in.
long double CalcOfExpression(RunState& state, const VariableText& expression);
// The same by the arithmetic alone, with self standing for SELF; nothing,
// with nothing raised, where CalcOfExpression would write the values in.
std::optional<long double> PlannedCalcOf(const RunState& state, const VariableText& expression,
                                         std::string_view self);
// The same value written as FormatCalcResultInto writes it with that many
// decimals; false, with nothing written or raised, where there is none.
bool PlannedCalcInto(const RunState& state, const VariableText& expression, std::string_view self,
                     int decimals, std::string& text);

// The formula language outside a translation, for the workbench's formula
// evaluator: a run state of its own that only formulas fill. KEEP values
// persist from one evaluation to the next for the life of the session;
// everything a translation would provide (record, counters, partner, file
// names) keeps its initial value unless the caller sets it through state().
// Errors the formulas count (a code missing from a translation table,
// ERROR50) go to errorFile, the null device unless another file is named.
class FormulaSession {
 public:
  explicit FormulaSession(const RunSettings& settings = RunSettings(),
                          const std::string& errorFile = "/dev/null");
  ~FormulaSession();
  FormulaSession(const FormulaSession&) = delete;
  FormulaSession& operator=(const FormulaSession&) = delete;

  // The evaluator's Evaluate button: SELF := empty; an empty formula does
  // nothing; otherwise the statements run, and when they leave SELF empty
  // the keyword steps of the same text run too. Returns SELF. Whatever the
  // formula raises passes to the caller.
  std::string Evaluate(const std::string& formula);

  RunState& state() { return *state_; }
  const RunState& state() const { return *state_; }

 private:
  std::unique_ptr<RunState> state_;
};

}  // namespace norq
