// The variables of the formula language and what both processors share:
// reading variable names, replacing them inside a text, the RESET list, the
// KEEP box, and a formula state of its own for the workbench.
#include "engine/formula.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <utility>

#include "engine/conversions.h"
#include "engine/engine_error.h"
#include "platform/base/regional.h"
#include "platform/base/ui_hook.h"

namespace norq {

namespace {

constexpr int kKeepCount = 499;
constexpr int kAccumulatorCount = 99;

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A text cut into the parts written by the caller and the values inserted
// so far; only the written parts are searched, so an inserted value that
// itself holds a name stays as it is. A written part is a stretch of the
// caller's text, kept as its bounds.
struct Span {
  bool inserted = false;
  size_t begin = 0;  // written: the part [begin, end) of the text
  size_t end = 0;
  std::string value;  // inserted
};
using Spans = std::vector<Span>;

// Replaces name everywhere in the written parts of text. digitsAfter > 0:
// the name counts only when followed by a digit, and up to that many digits
// belong to it; value receives them.
template <class Value>
void ReplaceName(std::string_view text, Spans& spans, std::string_view name, size_t digitsAfter,
                 const Value& value) {
  const auto partOf = [text](const Span& span) {
    return text.substr(span.begin, span.end - span.begin);
  };
  // Most texts hold few of the names: those that do not occur cost a search.
  if (std::none_of(spans.begin(), spans.end(), [&](const Span& span) {
        return !span.inserted && partOf(span).find(name) != std::string_view::npos;
      })) {
    return;
  }
  Spans out;
  out.reserve(spans.size() + 4);
  const auto written = [&out](size_t begin, size_t end) {
    Span span;
    span.begin = begin;
    span.end = end;
    out.push_back(std::move(span));
  };
  const auto inserted = [&out](std::string insertedValue) {
    Span span;
    span.inserted = true;
    span.value = std::move(insertedValue);
    out.push_back(std::move(span));
  };
  for (Span& span : spans) {
    if (span.inserted) {
      out.push_back(std::move(span));
      continue;
    }
    const std::string_view part = partOf(span);
    size_t copied = 0;
    size_t from = 0;
    for (size_t at = part.find(name, from); at != std::string_view::npos;
         at = part.find(name, from)) {
      size_t end = at + name.size();
      if (digitsAfter > 0) {
        size_t digitsEnd = end;
        while (digitsEnd < part.size() && digitsEnd - end < digitsAfter &&
               IsDigit(part[digitsEnd])) {
          ++digitsEnd;
        }
        if (digitsEnd == end) {
          from = end;
          continue;
        }
        const std::string_view digits = part.substr(end, digitsEnd - end);
        if (at > copied) written(span.begin + copied, span.begin + at);
        inserted(value(digits));
        end = digitsEnd;
      } else {
        if (at > copied) written(span.begin + copied, span.begin + at);
        inserted(value(std::string_view()));
      }
      copied = end;
      from = end;
    }
    if (copied < part.size()) written(span.begin + copied, span.end);
  }
  spans = std::move(out);
}

}  // namespace

int KeepNumber(std::string_view digits) { return VariableNumber("KEEP", digits, kKeepCount); }

int AccumulatorNumber(std::string_view digits, std::string_view word) {
  return VariableNumber(word, digits, kAccumulatorCount);
}

std::string& KeepVar(RunState& state, std::string_view digits) {
  return state.KeepVars[static_cast<size_t>(KeepNumber(digits))];
}

const std::string& KeepNamed(RunState& state, std::string_view name) {
  return KeepVar(state, name.size() > 4 ? name.substr(4) : std::string_view());
}

double ReadDecimal(std::string_view text) {
  const auto fail = [&]() -> double {
    throw EngineError("'" + std::string(text) + "' is not a valid floating point value");
  };
  const char separator = base::Regional().decimalSeparator;
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;

  // Sign, digits, the regional separator and digits, an exponent; rewritten
  // with "." for the conversion, which knows no locale.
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

std::string SubstituteVars(RunState& state, const std::string& text) {
  // SELF alone, the commonest argument, is the value itself.
  if (text == "SELF") return state.SelfValue;
  Span whole;
  whole.end = text.size();
  Spans spans{std::move(whole)};
  const auto replace = [&](std::string_view name, size_t digitsAfter, const auto& value) {
    ReplaceName(text, spans, name, digitsAfter, value);
  };
  // The values are taken when a name is found; nothing changes them while
  // the text is worked on.
  const auto fixed = [&](std::string_view name, const auto& value) {
    replace(name, 0, [&](std::string_view) { return value(); });
  };
  // Longer names first where one holds another: SEGCOUNT and COUNTREC
  // before COUNT.
  fixed("LENGTH", [&] { return IntToStr(static_cast<int64_t>(state.SelfValue.size())); });
  fixed("COUNTREC", [&] { return IntToStr(state.COUNTREC); });
  fixed("SEGCOUNT", [&] { return IntToStr(state.recognition.segmentUses); });
  fixed("COUNT", [&] { return IntToStr(state.COUNT); });
  fixed("LOOP", [&] { return state.recognition.lastLoop; });
  fixed("SEGMENT", [&] { return state.recognition.SegmentId; });
  fixed("SELF", [&] { return state.SelfValue; });
  const auto accumulator = [&](std::string_view word) {
    return [&state, word](std::string_view digits) {
      return base::FloatToText(
          state.accumulators[static_cast<size_t>(AccumulatorNumber(digits, word))]);
    };
  };
  replace("SUM", 3, accumulator("SUM"));
  replace("SCT", 4, accumulator("SCT"));
  replace("KEEP", 4, [&](std::string_view digits) { return KeepVar(state, digits); });

  std::string out;
  for (const Span& span : spans) {
    if (span.inserted) {
      out += span.value;
    } else {
      out.append(text, span.begin, span.end - span.begin);
    }
  }
  return out;
}

std::vector<std::string> KeepVarLines(const RunState& state) {
  std::vector<std::string> lines;
  for (size_t n = 1; n <= static_cast<size_t>(kKeepCount); ++n) {
    if (!state.KeepVars[n].empty()) {
      lines.push_back("KEEP" + IntToStr(static_cast<int64_t>(n)) + "=" + state.KeepVars[n]);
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
  if (!state.errorLog.IsOpen()) return;
  std::string logLine = "KEEP VARIABLES:";
  for (const std::string& line : lines) logLine += " " + line;
  state.errorLog.WriteLine(logLine);
}

void ResetVars(RunState& state, const std::string& list) {
  const std::string items = list + ",";
  size_t start = 0;
  for (size_t comma = items.find(','); comma != std::string::npos;
       start = comma + 1, comma = items.find(',', start)) {
    const std::string_view item(items.data() + start, comma - start);
    if (item == "CLEANTEMP") {
      state.TempValues = Table(1, TableRow(6));
      state.tempRowsByRecord.clear();
      state.tempRowsIndexed = 1;
    } else if (item.substr(0, 6) == "CLEAN-") {
      const std::string_view field = item.substr(6);
      for (TableRow& row : state.TempValues) {
        if (row.size() > 2 && row[0] == state.target.currentDestSegment && row[1] == field)
          row[2].clear();
      }
    } else if (item == "KVARS") {
      state.OutputBuffer.clear();
      state.OutputTags.clear();
      state.OutputLevels.clear();
      state.target.lastKeptEntry = 0;
      state.GetIdSelection.clear();
    } else if (item.substr(0, 4) == "KEEP") {
      KeepVar(state, item.substr(4)).clear();
    } else if (item == "COUNT") {
      state.COUNT = 1;
    } else if (item.substr(0, 3) == "SUM") {
      state.accumulators[static_cast<size_t>(AccumulatorNumber(item.substr(3)))] = 0.0;
    }
  }
}

FormulaSession::FormulaSession(const RunSettings& settings, const std::string& errorFile)
    : state_(std::make_unique<RunState>(settings, Separators())) {
  state_->errorLog.Append(errorFile, "error file");
}

FormulaSession::~FormulaSession() = default;

std::string FormulaSession::Evaluate(const std::string& formula) {
  RunState& state = *state_;
  state.SelfValue.clear();
  if (formula.empty()) return std::string();
  ProcessKeepList(state, formula);
  if (state.SelfValue.empty()) EvalFormula(state, formula, 0);
  return state.SelfValue;
}

}  // namespace norq
