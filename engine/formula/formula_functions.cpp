#include "engine/formula/formula_functions.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/definitions/crosswalk_file.h"
#include "engine/formula/calc.h"
#include "engine/formula/expression_parser.h"
#include "engine/formula/formula.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"

namespace norq {

namespace {

// More decimals than any number carries; the bound keeps a typing slip such
// as CALC@1@99999999 from asking for gigabytes of zeros.
constexpr int32_t kMaxCalcDecimals = 1000;

using base::StartsWith;

// text from its (n+1)-th character on; empty when it is shorter.
std::string_view From(std::string_view text, std::size_t n) {
  return n < text.size() ? text.substr(n) : std::string_view();
}

// The argument text of a step: what follows the keyword and its opening
// parenthesis (prefixLength characters together), less the step's last
// character, whatever that is.
std::string Inner(const std::string& step, std::size_t prefixLength) {
  if (step.size() <= prefixLength) return {};
  return step.substr(prefixLength, step.size() - prefixLength - 1);
}

// The text before a separator and the text after it; with no separator the
// whole text is the head and the tail is empty.
struct Cut {
  std::string head;
  std::string tail;
};

Cut CutAt(const std::string& text, char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

// Three arguments separated by the first and the second "/"; the third runs
// to the end, so it may hold further "/" characters.
struct ThreeArguments {
  std::string first;
  std::string second;
  std::string third;
};

ThreeArguments CutThree(const std::string& text) {
  const Cut one = CutAt(text, '/');
  const Cut two = CutAt(one.tail, '/');
  return {one.head, two.head, two.tail};
}

// A KEEP variable named in full ("KEEP12").
const std::string& KeepVariableNamed(RunState& state, const std::string& name) {
  if (!StartsWith(name, "KEEP")) throw EngineError("'" + name + "' is not a KEEP variable");
  return KeepNamed(state, name);
}

double& Accumulator(RunState& state, std::string_view word, std::string_view digits) {
  return state.formula.accumulators[static_cast<std::size_t>(AccumulatorNumber(digits, word))];
}

// An argument read as a reference: SELF, or a KEEP variable, or else the
// text itself. The reference is resolved once: a SELF that reads "KEEP7"
// stays that text.
std::string Resolve(RunState& state, const std::string& argument) {
  if (StartsWith(argument, "SELF")) return state.source.SelfValue;
  if (StartsWith(argument, "KEEP")) return KeepVar(state, From(argument, 4));
  return argument;
}

// count characters of text from the 1-based position start; fewer at the
// end of the text, none when start lies behind it.
std::string CopyText(const std::string& text, int32_t start, int32_t count) {
  if (start < 1) start = 1;
  const std::size_t from = static_cast<std::size_t>(start) - 1;
  if (count <= 0 || from >= text.size()) return {};
  return text.substr(from, static_cast<std::size_t>(count));
}

std::string ReplaceAll(const std::string& text, const std::string& oldText,
                       const std::string& newText) {
  if (oldText.empty()) return text;
  std::string result;
  std::size_t from = 0;
  for (std::size_t at = text.find(oldText); at != std::string::npos;
       at = text.find(oldText, from)) {
    result.append(text, from, at - from);
    result += newText;
    from = at + oldText.size();
  }
  result.append(text, from, std::string::npos);
  return result;
}

// Case changes touch the letters A to Z and a to z only: the data are bytes
// of whatever character set the partner uses.
using base::ToLowerAscii;
using base::ToUpperAscii;

std::tm ReadDate(const std::string& text) {
  const std::optional<std::tm> date = base::ParseDate(text, base::Regional());
  if (!date) throw EngineError("'" + text + "' is not a valid date");
  return *date;
}

// A date written without separators is read as two-character groups, the
// way the edit mask "aa/aa/aa" lays out what is typed into it: 311224
// becomes 31/12/24. The mask holds six characters.
std::string MaskDate(const std::string& text, char separator) {
  std::string masked;
  for (std::size_t i = 0; i < text.size() && i < 6; ++i) {
    if (i == 2 || i == 4) masked += separator;
    masked += text[i];
  }
  return masked;
}

// DATE and FDATE: SELF is the date, written anew with format.
void RewriteDate(RunState& state, const std::string& format) {
  if (state.source.SelfValue.empty()) throw FormulaEvaluationEnded{};
  const char separator = base::Regional().dateSeparator;
  std::string text = state.source.SelfValue;
  if (text.find(separator) == std::string::npos) text = MaskDate(text, separator);
  state.source.SelfValue = base::FormatDateTime(format, ReadDate(text));
}

// DATEADD's units: a month is 30 days here, not a calendar month, and a year
// 365 days, leap or not. An unknown unit adds nothing.
int64_t DaysPerUnit(char unit) {
  if (unit == 'D') return 1;
  if (unit == 'W') return 7;
  if (unit == 'M') return 30;
  if (unit == 'Y') return 365;
  return 0;
}

// Whole sums, the commonest (quantities, counts), are written from their
// digits: below 10^15 they are what fifteen significant digits give.
std::string AccumulatorText(double value) {
  if (IsWholeAccumulator(value)) return IntToStr(static_cast<int64_t>(value));
  return base::FloatToText(value);
}

}  // namespace

bool IsWholeAccumulator(double value) {
  return value > -1e15 && value < 1e15 && value == std::trunc(value);
}

size_t WholeAccumulatorText(double value, char* out) {
  if (!IsWholeAccumulator(value)) return 0;
  return static_cast<size_t>(
      std::to_chars(out, out + kWholeAccumulatorRoom, static_cast<int64_t>(value)).ptr - out);
}

void KeywordParse(RunState& state, std::string& step) {
  state.source.SelfValue = SubstituteVars(state, Inner(step, 6));
}

void KeywordReverse(RunState& state, std::string& step) {
  constexpr std::size_t kPrefix = 8;  // REVERSE(
  const std::size_t close = step.find(')', kPrefix);
  const std::string name =
      step.size() <= kPrefix
          ? std::string()
          : step.substr(kPrefix, close == std::string::npos ? std::string::npos : close - kPrefix);
  const std::string& value = KeepVariableNamed(state, name);
  state.source.SelfValue.assign(value.rbegin(), value.rend());
}

namespace {

// The expression and the decimals text of a CALC step: between the first
// and the second "@", and after the second.
void CutCalcStep(const std::string& step, std::string& expression, std::string& decimalsText) {
  const std::size_t first = step.find('@');
  if (first != std::string::npos) {
    const std::size_t second = step.find('@', first + 1);
    if (second == std::string::npos) {
      expression = step.substr(first + 1);
    } else {
      expression = step.substr(first + 1, second - first - 1);
      decimalsText = step.substr(second + 1);
    }
  }
}

}  // namespace

void KeywordCalc(RunState& state, std::string& step) {
  std::string expression;
  std::string decimalsText;
  CutCalcStep(step, expression, decimalsText);
  const long double value = CalcExpression(SubstituteVars(state, expression));
  const int32_t decimals = StrToInt(decimalsText);
  if (decimals > kMaxCalcDecimals) {
    throw EngineError("CALC writes at most " + std::to_string(kMaxCalcDecimals) +
                      " decimals, not " + decimalsText);
  }
  FormatCalcResultInto(value, decimals, state.source.SelfValue);
}

std::optional<CalcArguments> ReadCalcArguments(const std::string& step) {
  CalcArguments arguments;
  std::string decimalsText;
  CutCalcStep(step, arguments.expression, decimalsText);
  const std::optional<int32_t> decimals = TryStrToInt(decimalsText);
  if (!decimals || *decimals > kMaxCalcDecimals) return std::nullopt;
  arguments.decimals = *decimals;
  return arguments;
}

void KeywordCalc(RunState& state, const VariableText& expression, int32_t decimals) {
  const long double value = CalcOfExpression(state, expression);
  FormatCalcResultInto(value, decimals, state.source.SelfValue);
}

void KeywordCopy(RunState& state, std::string& step) {
  const ThreeArguments arguments = CutThree(Inner(step, 5));
  const std::string text = SubstituteVars(state, arguments.first);
  const int32_t start = StrToInt(SubstituteVars(state, arguments.second));
  const int32_t count = StrToInt(SubstituteVars(state, arguments.third));
  state.source.SelfValue = CopyText(text, start, count);
}

void KeywordPos(RunState& state, std::string& step) {
  const Cut arguments = CutAt(Inner(step, 4), '/');
  const std::string needle = Resolve(state, arguments.head);
  const std::string haystack = Resolve(state, arguments.tail);
  const std::size_t at = needle.empty() ? std::string::npos : haystack.find(needle);
  state.source.SelfValue = at == std::string::npos ? "0" : std::to_string(at + 1);
}

void KeywordPart(RunState& state, std::string& step) {
  const ThreeArguments arguments = CutThree(Inner(step, 5));
  const std::string text = Resolve(state, arguments.first);
  const int32_t field = StrToInt(arguments.second);
  std::string separator = arguments.third;
  if (separator == "NULL") {
    separator = "/";
  } else if (separator == "COMMA") {
    separator = ",";
  }

  std::string result;
  if (separator.size() != 1) {
    // Only a single character cuts: the whole text is the first field.
    if (field == 1) result = text;
  } else if (field >= 1) {
    std::size_t begin = 0;
    int32_t current = 1;
    while (current < field) {
      const std::size_t at = text.find(separator[0], begin);
      if (at == std::string::npos) break;
      begin = at + 1;
      ++current;
    }
    if (current == field) {
      const std::size_t end = text.find(separator[0], begin);
      result = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    }
  }
  state.source.SelfValue = result;
}

void KeywordPrepend(RunState& state, std::string& step) {
  state.source.SelfValue = std::string(From(step, 1)) + state.source.SelfValue;
}

void KeywordAppend(RunState& state, std::string& step) { state.source.SelfValue += From(step, 1); }

void KeywordLower(RunState& state, std::string& step) {
  state.source.SelfValue = ToLowerAscii(SubstituteVars(state, Inner(step, 6)));
}

void KeywordUpper(RunState& state, std::string& step) {
  state.source.SelfValue = ToUpperAscii(SubstituteVars(state, Inner(step, 6)));
}

void KeywordToday(RunState& state, std::string& step) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  state.source.SelfValue = base::FormatDateTime(Inner(step, 6), local);
}

void KeywordFdate(RunState& state, std::string& step) {
  constexpr std::size_t kPrefix = 6;  // FDATE(
  const std::string rest = step.size() > kPrefix ? step.substr(kPrefix) : std::string();
  // Date and format are cut apart before their variables are replaced, so a
  // value that holds "~" moves nothing.
  const std::size_t tilde = rest.find('~');
  if (tilde == std::string::npos) {
    state.source.SelfValue.clear();
    RewriteDate(state, {});
    return;
  }
  const std::string formatText = Inner(rest, tilde + 1);
  state.source.SelfValue = SubstituteVars(state, rest.substr(0, tilde));
  RewriteDate(state, SubstituteVars(state, formatText));
}

void KeywordDateAdd(RunState& state, std::string& step) {
  constexpr std::size_t kPrefix = 8;  // DATEADD(
  const char sign = step.find('-') != std::string::npos ? '-' : '+';
  const std::size_t at = step.find(sign);
  std::string name;
  std::string amount;
  if (at == std::string::npos) {
    name = Inner(step, kPrefix);
  } else {
    name = at > kPrefix ? step.substr(kPrefix, at - kPrefix) : std::string();
    amount = SubstituteVars(state, Inner(step, at + 1));
  }
  const std::string dateText = KeepVariableNamed(state, name);

  int64_t days = 0;
  if (!amount.empty()) {
    const int64_t unitDays = DaysPerUnit(amount.back());
    if (unitDays != 0) {
      days = static_cast<int64_t>(StrToInt(std::string_view(amount).substr(0, amount.size() - 1))) *
             unitDays;
    }
  }
  if (sign == '-') days = -days;

  const std::optional<std::tm> result = base::AddDays(ReadDate(dateText), days);
  if (!result) throw EngineError("'" + step + "' gives a date outside the years 1 to 9999");
  state.source.SelfValue = base::FormatDateTime(base::Regional().shortDateFormat, *result);
}

void KeywordDate(RunState& state, std::string& step) {
  if (step.size() > 5 && step[5] == '@') {
    constexpr std::size_t kPrefix = 10;  // DATE(@KEEP
    const std::size_t tilde = step.find('~');
    std::string numberText;
    std::string format;
    if (tilde == std::string::npos) {
      numberText = step.size() > kPrefix ? step.substr(kPrefix) : std::string();
    } else {
      numberText = tilde > kPrefix ? step.substr(kPrefix, tilde - kPrefix) : std::string();
      format = Inner(step, tilde + 1);
    }
    state.source.SelfValue = KeepVar(state, numberText);
    RewriteDate(state, format);
  } else {
    RewriteDate(state, Inner(step, 5));
  }
}

void KeywordGetln(RunState& state, std::string& step) {
  state.source.SelfValue = std::to_string(KeepVar(state, Inner(step, 11)).size());
}

void KeywordKeepRef(RunState& state, std::string& step) {
  state.source.SelfValue = KeepVar(state, From(step, 5));
}

void KeywordConcat(RunState& state, std::string& step) {
  const std::string items = Inner(step, 7);
  std::string result;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = items.find('~', begin);
    const std::string item =
        items.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    switch (item.empty() ? '\0' : item[0]) {
      case 'K':
        result += KeepVar(state, From(item, 4));
        break;
      case 'S':
        result += state.source.SelfValue;
        break;
      case 'V':
        result += Inner(item, 4);
        break;
      case 'C': {
        const ThreeArguments arguments = CutThree(Inner(item, 5));
        result += CopyText(Resolve(state, arguments.first), StrToInt(arguments.second),
                           StrToInt(arguments.third));
        break;
      }
      default:
        break;  // an item of no known kind adds nothing
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  state.source.SelfValue = result;
}

void KeywordVal(RunState& state, std::string& step) {
  const std::string value = Inner(step, 4);
  if (value == "@NULL") {
    state.source.SelfValue.clear();
  } else if (value == "@SEGMENT") {
    state.source.SelfValue = state.recognition.SegmentId;
  } else if (value == "@RECORD") {
    state.source.SelfValue = state.source.Record();
  } else if (StartsWith(value, "CHR(")) {
    const std::string codeText = Inner(value, 4);
    const int32_t code = StrToInt(codeText);
    if (code < 0 || code > 255) throw EngineError("'" + codeText + "' is not a character code");
    state.source.SelfValue.assign(1, static_cast<char>(static_cast<unsigned char>(code)));
  } else {
    state.source.SelfValue = value;
  }
}

void KeywordSctRead(RunState& state, std::string& step) {
  KeywordSctRead(state, static_cast<std::size_t>(AccumulatorNumber(From(step, 4), "SCT")));
}

void KeywordSctRead(RunState& state, std::size_t number) {
  state.source.SelfValue = AccumulatorText(state.formula.accumulators[number]);
}

void KeywordSumRead(RunState& state, std::string& step) {
  KeywordSumRead(state, static_cast<std::size_t>(AccumulatorNumber(From(step, 4), "SUM")));
}

void KeywordSumRead(RunState& state, std::size_t number) {
  state.source.SelfValue = AccumulatorText(state.formula.accumulators[number]);
  SumRead(state, number);
}

void SumRead(RunState& state, size_t number) {
  // A row committed with T keeps a running total; any other row reads the
  // sum and starts it again.
  bool runningTotal = false;
  if (state.target.currentFilterRow < state.definitions.Tfiltergrid.size()) {
    const TableRow& row = state.definitions.Tfiltergrid[state.target.currentFilterRow];
    runningTotal = row.size() > kCrosswalkCommit && StartsWith(row[kCrosswalkCommit], "T");
  }
  if (!runningTotal) state.formula.accumulators[number] = 0;
}

void KeywordEval(RunState& state, std::string& step) {
  state.source.SelfValue = EvalExpression(SubstituteVars(state, Inner(step, 5)));
}

void KeywordReplace(RunState& state, std::string& step) {
  const ThreeArguments arguments = CutThree(Inner(step, 8));
  state.source.SelfValue =
      ReplaceAll(Resolve(state, arguments.first), arguments.second, arguments.third);
}

void KeywordTsgf(RunState& state, std::string& step) {
  std::string x = Inner(step, 5);
  if (StartsWith(x, "SUM")) {
    x = AccumulatorText(Accumulator(state, "SUM", From(x, 3)));
  } else if (StartsWith(x, "SELF")) {
    x = state.source.SelfValue;
  } else if (StartsWith(x, "KEEP")) {
    x = KeepVar(state, From(x, 4));
  }
  if (x.empty() || x.back() < '0' || x.back() > '9') {
    throw EngineError("'" + (x.empty() ? std::string() : x.substr(x.size() - 1)) +
                      "' is not a valid integer value");
  }
  const int digit = x.back() - '0';
  std::string_view table = "{ABCDEFGHI";
  if (x[0] == '-') {
    table = "}JKLMNOPQR";
    x.erase(0, 1);
  }
  x.back() = table[static_cast<std::size_t>(digit)];
  const std::size_t point = x.find('.');
  if (point != std::string::npos) x.erase(point, 1);
  state.source.SelfValue = x;
}

}  // namespace norq
