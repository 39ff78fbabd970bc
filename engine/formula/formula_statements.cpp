// The statement processor: the formula steps that store values (KEYWORD,
// SUM<n>, SCT<n>, KEEP<n>, KEEP<n>=<expression>, KEEP@ condition lists).
// Keyword steps are passed over here; EvalFormula runs them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/formula/expression_parser.h"
#include "engine/formula/formula.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"

namespace norq {

namespace {

constexpr int kUpxCount = 24;

using base::StartsWith;

// Expressions of a KEEP assignment that the keyword evaluator computes.
constexpr std::array<std::string_view, 48> kKeywordFunctionWords = {
    "PART",  "EVAL",   "CALC",    "COPY",     "CONCAT",   "IF",       "SQL",        "VAL",
    "TRIM",  "NMBR",   "@",       "TSGF",     "STP",      "SEGCOUNT", "COUNTREC",   "QSTR",
    "LOWER", "UPPER",  "PARSE",   "TODAY",    "POS",      "@SFNAME",  "DATE",       "REPLACE",
    "PCODE", "TNAME",  "SETID",   "GETID",    "EPARTNER", "DREPLACE", "RESET",      "FDATE",
    "GETLN", "INS",    "FLUSH",   "GETLEVEL", "REVERSE",  "DATEADD",  "ZTRM",       "STOP",
    "CRLF",  "NOCRLF", "NOEMTAG", "EXECSQL",  "SENTACK",  "RCVDACK",  "SENTMSGACK", "RCVDMSGACK"};

bool IsKeywordFunction(std::string_view expression) {
  for (const std::string_view word : kKeywordFunctionWords) {
    if (StartsWith(expression, word)) return true;
  }
  return false;
}

// KeywordValues is a list of entries each followed by "|"; a value joins it
// once. An empty SELF is never taken as present.
void AddKeywordValue(RunState& state) {
  const std::string& self = state.source.SelfValue;
  if (!self.empty()) {
    const std::string_view list = state.formula.KeywordValues;
    size_t start = 0;
    for (size_t bar = list.find('|'); bar != std::string_view::npos;
         start = bar + 1, bar = list.find('|', start)) {
      if (list.substr(start, bar - start) == self) return;
    }
  }
  state.formula.KeywordValues += self;
  state.formula.KeywordValues += '|';
}

// ISANO: the first use in a run raises IsaNum by one; every later use in the
// same run gives the raised number again.
std::string InterchangeNumber(RunState& state) {
  if (!state.formula.isaNumTaken) {
    int64_t number = 0;
    try {
      number = StrToInt(state.settings.IsaNum);
    } catch (const EngineError& e) {
      throw EngineError(std::string("ISANO: ") + e.what(), "IsaNum");
    }
    state.settings.IsaNum = IntToStr(number + 1);
    state.formula.isaNumTaken = true;
  }
  return state.settings.IsaNum;
}

// The value words of a KEEP assignment. They apply to the expression as
// written only: the result of a keyword function is data and stays so.
std::string LiteralValue(RunState& state, const std::string& expression) {
  if (StartsWith(expression, "UPX")) {
    // The UPX slots exist but nothing ever fills them.
    const std::string_view digits = std::string_view(expression).substr(3);
    bool valid = !digits.empty() && digits.size() <= 2;
    int number = 0;
    for (const char c : digits) {
      valid = valid && c >= '0' && c <= '9';
      if (!valid) break;  // a longer number must not overflow on the way
      number = number * 10 + (c - '0');
    }
    if (!valid || number < 1 || number > kUpxCount) {
      throw EngineError(expression + " names no variable of the formula language (UPX1 to UPX" +
                        IntToStr(kUpxCount) + ")");
    }
    return std::string();
  }
  if (expression == "JOBNO") return state.settings.JobNum;
  if (expression == "ISANO") return InterchangeNumber(state);
  return expression;
}

// KEEP<n>=<expression>
void KeepAssignment(RunState& state, const std::string& step, size_t equals) {
  std::string& keep = KeepVar(state, std::string_view(step).substr(4, equals - 4));
  const std::string expression = step.substr(equals + 1);
  if (expression == "@SEGMENT") {
    keep = state.recognition.SegmentId;
  } else if (IsKeywordFunction(expression)) {
    // The function's result stays in SELF as well.
    EvalFormula(state, expression, 0);
    keep = state.source.SelfValue;
  } else {
    keep = LiteralValue(state, expression);
  }
}

// The left side of a condition item. The first name it begins with gives
// its value; a value is never looked at again, so a SELF that reads
// "KEEPSAKE" stays that text.
std::string ConditionListSide(RunState& state, const std::string& side) {
  if (StartsWith(side, "EVAL")) {
    const std::string inner = side.size() >= 6 ? side.substr(5, side.size() - 6) : std::string();
    return EvalExpression(SubstituteVars(state, inner));
  }
  if (StartsWith(side, "LOOP")) return state.recognition.LastLoop();
  if (StartsWith(side, "SEGCOUNT")) return IntToStr(state.recognition.segmentUses);
  if (StartsWith(side, "SELF")) return state.source.SelfValue;
  if (StartsWith(side, "TRIM(SELF)"))
    return std::string(base::TrimBlanksAndControls(state.source.SelfValue));
  if (StartsWith(side, "LENGTH"))
    return IntToStr(static_cast<int64_t>(state.source.SelfValue.size()));
  if (StartsWith(side, "SEGMENT")) return state.recognition.SegmentId;
  if (StartsWith(side, "COUNTREC")) return IntToStr(state.target.COUNTREC);
  if (StartsWith(side, "KEEP")) return KeepNamed(state, side);
  if (StartsWith(side, "SCT")) {
    return base::FloatToText(
        state.formula.accumulators[static_cast<size_t>(AccumulatorNumber(side.substr(3), "SCT"))]);
  }
  return side;
}

// An item IF@<left>=<value>:<target> of a condition list (without "IF@"),
// cut once: what is found in its text, the run-time work (the left side's
// value, the comparison, the target's variable) left for each run.
struct ConditionItem {
  enum class Target : uint8_t { Self, KeepText, KeepSelf };
  bool malformed = false;  // no "=" with a ":" after it: raises when reached
  std::string body;        // the item after "IF@", for the message
  std::string left;
  std::string value;  // "NULL" read as empty
  Target target = Target::Self;
  std::string targetText;   // Self: the new SELF; KeepText: the text stored
  std::string keepDigits;   // KeepText, KeepSelf: the digits after "KEEP"
  size_t keep = 0;          // the variable they name; 0: none, raised when reached
  bool leftIsSelf = false;  // the left side is SELF's value as it stands
};

ConditionItem ReadConditionItem(const std::string& item) {
  ConditionItem read;
  read.body = item;
  const size_t equals = item.find('=');
  const size_t colon = equals == std::string::npos ? equals : item.find(':', equals + 1);
  if (colon == std::string::npos) {
    read.malformed = true;
    return read;
  }
  read.left = item.substr(0, equals);
  // ConditionListSide's first test that holds for such a side is SELF's.
  read.leftIsSelf = StartsWith(read.left, "SELF");
  read.value = item.substr(equals + 1, colon - equals - 1);
  std::string target = item.substr(colon + 1);
  if (read.value == "NULL") read.value.clear();
  if (target == "NULL") target.clear();
  if (!StartsWith(target, "KEEP")) {
    read.target = ConditionItem::Target::Self;
    read.targetText = target;
  } else if (!target.empty() && target.back() == ')') {
    const size_t open = target.find('(');
    const size_t digitsEnd = open == std::string::npos ? target.size() - 1 : open;
    read.target = ConditionItem::Target::KeepText;
    read.targetText = open == std::string::npos ? std::string()
                                                : target.substr(open + 1, target.size() - open - 2);
    read.keepDigits = target.substr(4, digitsEnd - 4);
  } else {
    read.target = ConditionItem::Target::KeepSelf;
    read.keepDigits = target.substr(4);
  }
  if (read.target != ConditionItem::Target::Self) {
    read.keep = VariableNumberOf(read.keepDigits, kKeepCount);
  }
  return read;
}

// The items of a condition list in order, those that run only.
std::vector<ConditionItem> ReadConditionList(const std::string& step) {
  std::vector<ConditionItem> read;
  const std::string items = step + ",";
  size_t start = 0;
  for (size_t comma = items.find(','); comma != std::string::npos;
       start = comma + 1, comma = items.find(',', start)) {
    std::string item = items.substr(start, comma - start);
    if (StartsWith(item, "KEEP@")) item.erase(0, 5);
    if (!StartsWith(item, "IF@")) continue;
    read.push_back(ReadConditionItem(item.substr(3)));
  }
  return read;
}

// One item of a condition list: SELF or a KEEP variable set when the left
// side has the value; KEEP<n>(text) stores the text, KEEP<n> stores SELF.
void RunReadConditionItem(RunState& state, const ConditionItem& item) {
  if (item.malformed) {
    throw EngineError("Condition \"IF@" + item.body + "\" needs the form IF@a=b:target");
  }
  if (item.leftIsSelf ? state.source.SelfValue != item.value
                      : ConditionListSide(state, item.left) != item.value) {
    return;
  }
  if (item.target == ConditionItem::Target::Self) {
    state.source.SelfValue = item.targetText;
    return;
  }
  std::string& keep =
      item.keep != 0 ? state.formula.KeepVars[item.keep] : KeepVar(state, item.keepDigits);
  keep = item.target == ConditionItem::Target::KeepText ? item.targetText : state.source.SelfValue;
}

// KEEP@IF@a=b:target,IF@a1=b1:target1,... read afresh (a text the formula
// cache does not keep).
void RunConditionList(RunState& state, const std::string& step) {
  for (const ConditionItem& item : ReadConditionList(step)) RunReadConditionItem(state, item);
}

void RunStatement(RunState& state, const std::string& step) {
  // KEYWORD, SUM and SCT are tested one after the other, each on its own.
  if (StartsWith(step, "KEYWORD")) AddKeywordValue(state);
  if (StartsWith(step, "SUM")) {
    const size_t n =
        static_cast<size_t>(AccumulatorNumber(std::string_view(step).substr(3), "SUM"));
    state.formula.accumulators[n] += ReadDecimal(state.source.SelfValue);
  }
  if (StartsWith(step, "SCT")) {
    state.formula.accumulators[static_cast<size_t>(
        AccumulatorNumber(std::string_view(step).substr(3), "SCT"))] += 1.0;
  }
  if (!StartsWith(step, "KEEP")) return;

  if (step.size() > 4 && step[4] == '@') {
    RunConditionList(state, step);
    return;
  }
  const size_t equals = step.find('=');
  if (equals == std::string::npos) {
    KeepVar(state, std::string_view(step).substr(4)) = state.source.SelfValue;
  } else {
    KeepAssignment(state, step, equals);
  }
}

}  // namespace

// The statement steps of a formula in order, each with what it does. A step
// whose variable number is read here stores or adds without reading its
// text again; any other statement runs from its text.
struct StatementProgram {
  enum class Kind : uint8_t { Keyword, Sum, Sct, Keep, Text, ConditionList };
  struct Step {
    Kind kind = Kind::Text;
    size_t number = 0;                 // SUM, SCT, KEEP
    std::string text;                  // Text
    std::vector<ConditionItem> items;  // ConditionList: KEEP@ and its items
  };
  std::vector<Step> steps;
};

std::shared_ptr<const StatementProgram> ReadStatements(std::string_view formula) {
  auto program = std::make_shared<StatementProgram>();
  std::string work(formula);
  if (work.empty() || work.back() != '|') work += '|';
  size_t start = 0;
  for (size_t bar = work.find('|'); bar != std::string::npos;
       start = bar + 1, bar = work.find('|', start)) {
    // Every statement begins with K (KEYWORD, KEEP) or S (SUM, SCT): other
    // steps are the keyword evaluator's.
    if (bar == start || (work[start] != 'K' && work[start] != 'S')) continue;
    const std::string_view step = std::string_view(work).substr(start, bar - start);
    // A step is at most one of KEYWORD, SUM, SCT and KEEP: the words begin
    // differently. Steps that are none of them do nothing.
    StatementProgram::Step read;
    const auto number = [&read](std::string_view digits, StatementProgram::Kind kind, int last) {
      if (const size_t value = VariableNumberOf(digits, last)) {
        read.kind = kind;
        read.number = value;
      }
    };
    if (StartsWith(step, "KEYWORD")) {
      read.kind = StatementProgram::Kind::Keyword;
    } else if (StartsWith(step, "SUM")) {
      number(step.substr(3), StatementProgram::Kind::Sum, 99);
    } else if (StartsWith(step, "SCT")) {
      number(step.substr(3), StatementProgram::Kind::Sct, 99);
    } else if (StartsWith(step, "KEEP")) {
      if (step.size() > 4 && step[4] == '@') {
        // A condition list, and nothing else, whatever follows.
        read.kind = StatementProgram::Kind::ConditionList;
        read.items = ReadConditionList(std::string(step));
      } else if (step.find('=') == std::string_view::npos) {
        number(step.substr(4), StatementProgram::Kind::Keep, 499);
      }
    } else {
      continue;
    }
    // Anything not read here (a number that names no variable, KEEP@ and
    // KEEP<n>=) runs from its text, which also raises what it raises.
    if (read.kind == StatementProgram::Kind::Text) read.text.assign(step);
    program->steps.push_back(std::move(read));
  }
  return program;
}

const StatementProgram& CachedStatements(RunState& state, std::string_view formula,
                                         std::shared_ptr<const StatementProgram>& spare) {
  FormulaCache& cache = FormulaCacheOf(state);
  if (cache.kept) {
    if (const StatementProgram* kept = KeptReading(cache.kept->statements, formula)) return *kept;
  }
  return CachedReading(cache.statements, formula, ReadStatements, spare);
}

namespace {

// The steps of a program that has some.
[[gnu::noinline]] void RunSteps(RunState& state, const std::vector<StatementProgram::Step>& steps) {
  for (const StatementProgram::Step& step : steps) {
    switch (step.kind) {
      case StatementProgram::Kind::Keyword:
        AddKeywordValue(state);
        break;
      case StatementProgram::Kind::Sum:
        state.formula.accumulators[step.number] += ReadDecimal(state.source.SelfValue);
        break;
      case StatementProgram::Kind::Sct:
        state.formula.accumulators[step.number] += 1.0;
        break;
      case StatementProgram::Kind::Keep:
        state.formula.KeepVars[step.number] = state.source.SelfValue;
        break;
      case StatementProgram::Kind::Text:
        RunStatement(state, step.text);
        // A keyword function of a KEEP assignment may end the list with
        // ^EXIT; no other step sets the flag.
        if (state.formula.exitFlag) return;
        break;
      case StatementProgram::Kind::ConditionList:
        for (const ConditionItem& item : step.items) RunReadConditionItem(state, item);
        break;
    }
  }
}

}  // namespace

void RunStatements(RunState& state, const StatementProgram& program) {
  state.formula.exitFlag = false;
  // Most formulas of a crosswalk hold no statement at all.
  if (!program.steps.empty()) RunSteps(state, program.steps);
}

StatementReach ReachOf(const StatementProgram& program) {
  if (program.steps.empty()) return StatementReach::ExitFlag;
  // A KEEP assignment runs keyword functions, which reach anything.
  const bool assigns =
      std::any_of(program.steps.begin(), program.steps.end(),
                  [](const auto& step) { return step.kind == StatementProgram::Kind::Text; });
  return assigns ? StatementReach::More : StatementReach::Variables;
}

void ProcessKeepList(RunState& state, const std::string& rowFormula) {
  std::shared_ptr<const StatementProgram> spare;
  RunStatements(state, CachedStatements(state, rowFormula, spare));
}

}  // namespace norq
