// The variables of the formula language and what both processors share:
// reading variable names, replacing them inside a text, the RESET list, the
// KEEP box, and a formula state of its own for the workbench.
#include "engine/formula/formula.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/formula/calc.h"
#include "engine/formula/plain_field_formula.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "platform/base/ui_hook.h"

namespace norq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The variable names of the formula language that SubstituteVars replaces.
enum class VariableName : uint8_t {
  Length,
  CountRec,
  SegCount,
  Count,
  Loop,
  Segment,
  Self,
  Sum,
  Sct,
  Keep,
};

}  // namespace

// A text cut into the parts written by the caller and the variable names
// found so far; only the written parts are searched, so a value inserted for
// a name is never searched again. A written part is a stretch of the text; a
// name keeps its digits as a stretch of the text too, and the number they
// read.
struct VariableText {
  struct Part {
    bool variable = false;
    VariableName name = VariableName::Self;
    size_t begin = 0;  // written: the part [begin, end) of the text; a name: its digits
    size_t end = 0;
    int number = 0;  // SUM, SCT and KEEP
  };
  std::string text;
  std::vector<Part> parts;
  bool numbersValid = true;  // every SUM, SCT and KEEP number names a variable
  // A CALC expression's arithmetic with a slot for each variable; null for
  // any other text, and where the arithmetic cannot be read beforehand.
  std::shared_ptr<const CalcPlan> calcPlan;
  // Where the plan's values are gathered without writing them in (see
  // PlannedValues): its variable parts, one for each slot, in slot order.
  bool calcGathers = false;
  std::vector<Part> calcSlots;
};

namespace {

using Parts = std::vector<VariableText::Part>;

// Marks name everywhere in the written parts of text. digitsAfter > 0: the
// name counts only when followed by a digit, and up to that many digits
// belong to it.
void FindName(std::string_view text, Parts& parts, std::string_view name, size_t digitsAfter,
              VariableName which) {
  const auto partOf = [text](const VariableText::Part& part) {
    return text.substr(part.begin, part.end - part.begin);
  };
  // Most texts hold few of the names: those that do not occur cost a search.
  if (std::none_of(parts.begin(), parts.end(), [&](const VariableText::Part& part) {
        return !part.variable && partOf(part).find(name) != std::string_view::npos;
      })) {
    return;
  }
  Parts out;
  out.reserve(parts.size() + 4);
  const auto written = [&out](size_t begin, size_t end) {
    VariableText::Part part;
    part.begin = begin;
    part.end = end;
    out.push_back(part);
  };
  const auto variable = [&out, which](size_t digitsBegin, size_t digitsEnd) {
    VariableText::Part part;
    part.variable = true;
    part.name = which;
    part.begin = digitsBegin;
    part.end = digitsEnd;
    out.push_back(part);
  };
  for (const VariableText::Part& part : parts) {
    if (part.variable) {
      out.push_back(part);
      continue;
    }
    const std::string_view writtenText = partOf(part);
    size_t copied = 0;
    size_t from = 0;
    for (size_t at = writtenText.find(name, from); at != std::string_view::npos;
         at = writtenText.find(name, from)) {
      size_t end = at + name.size();
      if (digitsAfter > 0) {
        size_t digitsEnd = end;
        while (digitsEnd < writtenText.size() && digitsEnd - end < digitsAfter &&
               IsDigit(writtenText[digitsEnd])) {
          ++digitsEnd;
        }
        if (digitsEnd == end) {
          from = end;
          continue;
        }
        if (at > copied) written(part.begin + copied, part.begin + at);
        variable(part.begin + end, part.begin + digitsEnd);
        end = digitsEnd;
      } else {
        if (at > copied) written(part.begin + copied, part.begin + at);
        variable(part.begin, part.begin);
      }
      copied = end;
      from = end;
    }
    if (copied < writtenText.size()) written(part.begin + copied, part.end);
  }
  parts = std::move(out);
}

// The number of a name's digits (four at most, all decimal), or 0 when it
// names no variable below last.
int NumberWithin(std::string_view digits, int last) {
  int number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  return number >= 1 && number <= last ? number : 0;
}

}  // namespace

namespace {

// ReadDecimal's text, [begin, end) of it without the blanks around it, read
// by the conversion: sign, digits, the regional separator and digits, an
// exponent; rewritten with "." for the conversion, which knows no locale.
[[gnu::noinline]] double ConvertDecimal(std::string_view text, size_t begin, size_t end) {
  const auto fail = [&]() -> double {
    throw EngineError("'" + std::string(text) + "' is not a valid floating point value");
  };
  const char separator = base::Regional().decimalSeparator;
  std::string number;
  size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  size_t digits = 0;
  for (; i < end && IsDigit(text[i]); ++i, ++digits) number += text[i];
  if (i < end && text[i] == separator) {
    number += '.';
    for (++i; i < end && IsDigit(text[i]); ++i, ++digits) number += text[i];
  }
  if (digits == 0) return fail();
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    number += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) number += text[i++];
    size_t exponentDigits = 0;
    for (; i < end && IsDigit(text[i]); ++i, ++exponentDigits) number += text[i];
    if (exponentDigits == 0) return fail();
  }
  if (i != end) return fail();

  double value = 0;
  const auto [ptr, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || ptr != number.data() + number.size()) return fail();
  return value;
}

}  // namespace

double ReadDecimal(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && *begin == ' ') ++begin;
  while (end != begin && end[-1] == ' ') --end;

  // Without an exponent and with at most 15 digits, the digits make an
  // integer that a double holds exactly, and so does the power of ten of
  // the fraction: their quotient, rounded once by the division, is the
  // nearest double to the number, which is what the conversion gives.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr size_t kMaxExactDigits = 15;
  const char* at = begin;
  bool negative = false;
  if (at != end && (*at == '+' || *at == '-')) {
    negative = *at == '-';
    ++at;
  }
  uint64_t whole = 0;  // wraps on long texts, which are left to the conversion
  const auto readDigits = [&whole, &at, end] {
    const char* const first = at;
    for (; at != end; ++at) {
      const auto digit = static_cast<uint64_t>(static_cast<unsigned char>(*at)) - '0';
      if (digit >= 10) break;
      whole = whole * 10 + digit;
    }
    return static_cast<size_t>(at - first);
  };
  size_t count = readDigits();
  size_t fraction = 0;
  // The regional separator is looked up only where something follows the
  // digits.
  if (at != end && *at == base::Regional().decimalSeparator) {
    ++at;
    fraction = readDigits();
    count += fraction;
  }
  if (at == end && count >= 1 && count <= kMaxExactDigits) {
    const double value = static_cast<double>(static_cast<int64_t>(whole)) / kPowersOfTen[fraction];
    return negative ? -value : value;
  }
  return ConvertDecimal(text, static_cast<size_t>(begin - text.data()),
                        static_cast<size_t>(end - text.data()));
}

size_t VariableNumberOf(std::string_view digits, int last) {
  if (digits.empty() || digits.size() > 9) return 0;
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number >= 1 && number <= last ? static_cast<size_t>(number) : 0;
}

std::shared_ptr<const VariableText> ReadVariableText(std::string_view source) {
  auto reading = std::make_shared<VariableText>();
  reading->text.assign(source);
  const std::string_view text = reading->text;
  Parts& parts = reading->parts;
  VariableText::Part whole;
  whole.end = text.size();
  parts.push_back(whole);
  // Longer names first where one holds another: SEGCOUNT and COUNTREC
  // before COUNT.
  FindName(text, parts, "LENGTH", 0, VariableName::Length);
  FindName(text, parts, "COUNTREC", 0, VariableName::CountRec);
  FindName(text, parts, "SEGCOUNT", 0, VariableName::SegCount);
  FindName(text, parts, "COUNT", 0, VariableName::Count);
  FindName(text, parts, "LOOP", 0, VariableName::Loop);
  FindName(text, parts, "SEGMENT", 0, VariableName::Segment);
  FindName(text, parts, "SELF", 0, VariableName::Self);
  FindName(text, parts, "SUM", 3, VariableName::Sum);
  FindName(text, parts, "SCT", 4, VariableName::Sct);
  FindName(text, parts, "KEEP", 4, VariableName::Keep);
  for (VariableText::Part& part : parts) {
    if (!part.variable) continue;
    const std::string_view digits = text.substr(part.begin, part.end - part.begin);
    if (part.name == VariableName::Sum || part.name == VariableName::Sct) {
      part.number = NumberWithin(digits, kAccumulatorCount);
    } else if (part.name == VariableName::Keep) {
      part.number = NumberWithin(digits, kKeepCount);
    } else {
      continue;
    }
    if (part.number == 0) reading->numbersValid = false;
  }
  return reading;
}

std::string SubstituteVars(RunState& state, const VariableText& reading) {
  const std::string_view text = reading.text;
  const auto digitsOf = [text](const VariableText::Part& part) {
    return text.substr(part.begin, part.end - part.begin);
  };
  if (!reading.numbersValid) {
    // The names are taken in the order they are searched for, each in text
    // order: the first that names no variable is the one reported.
    for (const VariableName name : {VariableName::Sum, VariableName::Sct, VariableName::Keep}) {
      for (const VariableText::Part& part : reading.parts) {
        if (!part.variable || part.name != name) continue;
        if (name == VariableName::Keep) {
          KeepNumber(digitsOf(part));
        } else {
          AccumulatorNumber(digitsOf(part), name == VariableName::Sum ? "SUM" : "SCT");
        }
      }
    }
  }
  // The values are taken as the text is put together; nothing changes them
  // on the way.
  std::string out;
  for (const VariableText::Part& part : reading.parts) {
    if (!part.variable) {
      out.append(text.substr(part.begin, part.end - part.begin));
      continue;
    }
    switch (part.name) {
      case VariableName::Length:
        out += IntToStr(static_cast<int64_t>(state.source.SelfValue.size()));
        break;
      case VariableName::CountRec:
        out += IntToStr(state.target.COUNTREC);
        break;
      case VariableName::SegCount:
        out += IntToStr(state.recognition.segmentUses);
        break;
      case VariableName::Count:
        out += IntToStr(state.target.COUNT);
        break;
      case VariableName::Loop:
        out += state.recognition.LastLoop();
        break;
      case VariableName::Segment:
        out += state.recognition.SegmentId;
        break;
      case VariableName::Self:
        out += state.source.SelfValue;
        break;
      case VariableName::Sum:
      case VariableName::Sct:
        out += base::FloatToText(state.formula.accumulators[static_cast<size_t>(part.number)]);
        break;
      case VariableName::Keep:
        out += state.formula.KeepVars[static_cast<size_t>(part.number)];
        break;
    }
  }
  return out;
}

namespace {

// Most CALC expressions name a few variables; those that name more go the
// general way.
constexpr size_t kMostGatheredSlots = 8;

}  // namespace

std::shared_ptr<const VariableText> ReadCalcExpression(std::string_view text) {
  std::shared_ptr<const VariableText> read = ReadVariableText(text);
  if (!read->numbersValid) return read;
  auto reading = std::make_shared<VariableText>(*read);
  std::vector<CalcPiece> pieces;
  for (const VariableText::Part& part : reading->parts) {
    CalcPiece& piece = pieces.emplace_back();
    piece.slot = part.variable;
    if (!part.variable)
      piece.text = std::string_view(reading->text).substr(part.begin, part.end - part.begin);
  }
  reading->calcPlan = ReadCalcPlan(pieces);
  if (reading->calcPlan == nullptr) return reading;
  // An accumulator's text is made for the purpose: such an expression has
  // its values written in.
  bool accumulator = false;
  for (const VariableText::Part& part : reading->parts) {
    if (!part.variable) continue;
    reading->calcSlots.push_back(part);
    accumulator = accumulator || part.name == VariableName::Sum || part.name == VariableName::Sct;
  }
  reading->calcGathers = !accumulator && reading->calcSlots.size() <= kMostGatheredSlots &&
                         reading->calcSlots.size() == CalcPlanSlots(*reading->calcPlan);
  return reading;
}

namespace {

// The values a CALC plan reads, in slot order, with self standing for SELF;
// false where the expression goes the general way (calcGathers).
class PlannedValues {
 public:
  // The values are left unset: Gather sets those it gathers.
  PlannedValues() {}

  [[gnu::always_inline]] bool Gather(const RunState& state, const VariableText& expression,
                                     std::string_view self) {
    if (!expression.calcGathers) return false;
    plan_ = expression.calcPlan.get();
    size_t count = 0;
    for (const VariableText::Part& part : expression.calcSlots) {
      std::string_view& value = values_[count];
      switch (part.name) {
        case VariableName::Length:
          value = Number(count, static_cast<int64_t>(self.size()));
          break;
        case VariableName::CountRec:
          value = Number(count, state.target.COUNTREC);
          break;
        case VariableName::SegCount:
          value = Number(count, state.recognition.segmentUses);
          break;
        case VariableName::Count:
          value = Number(count, state.target.COUNT);
          break;
        case VariableName::Loop:
          value = state.recognition.LastLoop();
          break;
        case VariableName::Segment:
          value = state.recognition.SegmentId;
          break;
        case VariableName::Self:
          value = self;
          break;
        case VariableName::Sum:
        case VariableName::Sct:
          return false;  // not gathered (calcGathers)
        case VariableName::Keep:
          value = state.formula.KeepVars[static_cast<size_t>(part.number)];
          break;
      }
      ++count;
    }
    count_ = count;
    return true;
  }

  const CalcPlan& Plan() const { return *plan_; }
  std::span<const std::string_view> Values() const {
    return std::span<const std::string_view>(values_.data(), count_);
  }

 private:
  // A counter's digits, as IntToStr writes them, for the value in hand.
  std::string_view Number(size_t slot, int64_t count) {
    char* begin = digits_[slot].data();
    return std::string_view(begin, std::to_chars(begin, begin + 24, count).ptr - begin);
  }

  const CalcPlan* plan_ = nullptr;
  union {
    std::array<std::string_view, kMostGatheredSlots> values_;
  };
  std::array<std::array<char, 24>, kMostGatheredSlots> digits_;
  size_t count_ = 0;
};

}  // namespace

std::optional<long double> PlannedCalcOf(const RunState& state, const VariableText& expression,
                                         std::string_view self) {
  PlannedValues values;
  if (!values.Gather(state, expression, self)) return std::nullopt;
  return EvaluateCalcPlan(values.Plan(), values.Values());
}

bool PlannedCalcInto(const RunState& state, const VariableText& expression, std::string_view self,
                     int decimals, std::string& text) {
  PlannedValues values;
  if (!values.Gather(state, expression, self)) return false;
  return FormatCalcPlanInto(values.Plan(), values.Values(), decimals, text);
}

// Here rather than beside the other field formulas: the values are
// gathered, worked out and padded into the field in one go.
bool WriteCalcFieldFormula(RunState& state, const CalcFieldFormula& formula, std::string_view self,
                           int padLength, char* out, size_t room, std::string& scratch) {
  state.formula.exitFlag = false;
  PlannedValues values;
  if (!values.Gather(state, *formula.expression, self)) return false;
  // Mostly worked out on the digits, the text then padded into the field
  // from where it was written; else the long double way's text.
  char digits[kCalcTextRoom];
  std::string_view text;
  if (const size_t size =
          PutDecimalCalcPlan(values.Plan(), values.Values(), formula.decimals, digits)) {
    text = std::string_view(digits, size);
  } else if (FormatCalcPlanInto(values.Plan(), values.Values(), formula.decimals, scratch)) {
    text = scratch;
  } else {
    return false;
  }
  PutPlainFieldFormula(state, formula.pad, text, padLength, out, room);
  return true;
}

long double CalcOfExpression(RunState& state, const VariableText& expression) {
  if (const std::optional<long double> value =
          PlannedCalcOf(state, expression, state.source.SelfValue)) {
    return *value;
  }
  return CalcExpression(SubstituteVars(state, expression));
}

std::string SubstituteVars(RunState& state, const std::string& text) {
  // SELF alone, the commonest argument, is the value itself.
  if (text == "SELF") return state.source.SelfValue;
  std::shared_ptr<const VariableText> spare;
  const VariableText& reading =
      CachedReading(FormulaCacheOf(state).variables, text, ReadVariableText, spare);
  return SubstituteVars(state, reading);
}

FormulaCache& FormulaCacheOf(RunState& state) {
  if (!state.formula.formulaCache) state.formula.formulaCache = std::make_shared<FormulaCache>();
  return *state.formula.formulaCache;
}

std::vector<std::string> KeepVarLines(const RunState& state) {
  std::vector<std::string> lines;
  for (size_t n = 1; n <= static_cast<size_t>(kKeepCount); ++n) {
    if (!state.formula.KeepVars[n].empty()) {
      lines.push_back("KEEP" + IntToStr(static_cast<int64_t>(n)) + "=" + state.formula.KeepVars[n]);
    }
  }
  return lines;
}

void ShowKeepVars(RunState& state) {
  const std::vector<std::string> lines = KeepVarLines(state);
  if (lines.empty()) return;
  if (base::HasUiHook()) {
    base::BoxRequest box;
    box.kind = "keep variables";
    box.caption = "KEEP Variables";
    for (const std::string& line : lines) box.text += line + "\n";
    box.buttons = {base::BoxAnswer::Ok};
    base::AskUser(box);
    return;
  }
  // Nobody to show it to: the list goes to the error log, one line.
  if (!state.files.errorLog.IsOpen()) return;
  std::string logLine = "KEEP VARIABLES:";
  for (const std::string& line : lines) logLine += " " + line;
  state.files.errorLog.WriteLine(logLine);
}

void ResetVars(RunState& state, std::string_view list) {
  // Each item up to the next comma, the last one up to the end.
  for (size_t start = 0, comma = 0; comma != std::string_view::npos; start = comma + 1) {
    comma = list.find(',', start);
    const std::string_view item = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (item == "CLEANTEMP") {
      state.target.ClearTempValues();
    } else if (base::StartsWith(item, "CLEAN-")) {
      const std::string_view field = item.substr(6);
      GenerationTable& temp = state.target.TempValues();
      for (size_t row = 0; row < temp.size(); ++row) {
        const TableRow& cells = temp[row];
        if (cells.size() > 2 && cells[0] == state.target.currentDestSegment && cells[1] == field)
          temp.Set(row, 2, std::string_view());
      }
    } else if (item == "KVARS") {
      state.target.OutputBuffer.clear();
      state.target.OutputTags.clear();
      state.target.OutputLevels.clear();
      state.target.lastKeptEntry = 0;
      state.target.GetIdSelection.clear();
    } else if (base::StartsWith(item, "KEEP")) {
      // Digits that name no variable raise through KeepVar.
      const std::string_view digits = item.substr(4);
      const size_t keep = VariableNumberOf(digits, kKeepCount);
      (keep != 0 ? state.formula.KeepVars[keep] : KeepVar(state, digits)).clear();
    } else if (item == "COUNT") {
      state.target.COUNT = 1;
    } else if (base::StartsWith(item, "SUM")) {
      const std::string_view digits = item.substr(3);
      size_t sum = VariableNumberOf(digits, kAccumulatorCount);
      if (sum == 0) sum = static_cast<size_t>(AccumulatorNumber(digits));  // raises
      state.formula.accumulators[sum] = 0.0;
    }
  }
}

FormulaSession::FormulaSession(const RunSettings& settings, const std::string& errorFile)
    : state_(std::make_unique<RunState>(settings, Separators())) {
  state_->files.errorLog.Append(errorFile, "error file");
}

FormulaSession::~FormulaSession() = default;

std::string FormulaSession::Evaluate(const std::string& formula) {
  RunState& state = *state_;
  state.source.SelfValue.clear();
  if (formula.empty()) return std::string();
  ProcessKeepList(state, formula);
  if (state.source.SelfValue.empty()) EvalFormula(state, formula, 0);
  return state.source.SelfValue;
}

}  // namespace norq
