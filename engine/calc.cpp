#include "engine/calc.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include "engine/engine_error.h"
#include "platform/base/regional.h"

namespace norq {

namespace {

// Signs and parentheses recurse; a formula never needs more than a handful of
// levels, and a bound keeps a runaway text from exhausting the stack.
constexpr int kMaxNesting = 500;

// Stands for "no character": the text is exhausted. A NUL byte inside the
// text is an ordinary (and wrong) character, not an end.
constexpr int kEndOfText = -1;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

[[noreturn]] void FailNotFinite(long double value) {
  throw EngineError(std::isnan(value) ? "Invalid floating point operation"
                                      : "Floating point overflow");
}

long double Finite(long double value) {
  if (!std::isfinite(value)) FailNotFinite(value);
  return value;
}

// Reads a number the way the regional settings would: the separator of the
// fraction must be the regional one.
long double NumberFromText(std::string_view text) {
  const std::size_t point = text.find('.');
  const bool hasFraction = point != std::string_view::npos;
  auto fail = [&]() -> long double {
    throw EngineError("'" + std::string(text) + "' is not a valid floating point value");
  };
  if (hasFraction && base::Regional().decimalSeparator != '.') return fail();
  long double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is as good as zero; too large is a bad number.
    if (text.substr(0, point).find_first_not_of('0') == std::string_view::npos) return 0;
    return fail();
  }
  if (ec != std::errc() || end != text.data() + text.size()) return fail();
  return value;
}

class CalcReader {
 public:
  explicit CalcReader(std::string_view text) : calcText_(text) {}

  long double Evaluate() {
    calcPos_ = 0;
    calcChar_ = kEndOfText;
    const long double value = CalcSum();
    if (calcChar_ != kEndOfText) Fail("Unexpected end of expression");
    return value;
  }

 private:
  // Lives for one sign or parenthesis level.
  class NestingGuard {
   public:
    explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
    ~NestingGuard() { --depth_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

   private:
    int& depth_;
  };

  [[noreturn]] void Fail(const char* what) const {
    throw EngineError(std::string(what) + " at position " + std::to_string(calcPos_ + 1));
  }

  void NextCalcChar() {
    if (calcPos_ < calcText_.size()) {
      calcChar_ = static_cast<unsigned char>(calcText_[calcPos_]);
      ++calcPos_;
    } else {
      calcChar_ = kEndOfText;
    }
  }

  void SkipCalcBlanks() {
    while (calcChar_ == ' ' || calcChar_ == '\t') NextCalcChar();
  }

  void NextCalcToken() {
    NextCalcChar();
    SkipCalcBlanks();
  }

  long double CalcSum() {
    long double value = CalcTerm();
    while (calcChar_ == '+' || calcChar_ == '-') {
      const bool add = calcChar_ == '+';
      const long double term = CalcTerm();
      value = Finite(add ? value + term : value - term);
    }
    return value;
  }

  long double CalcTerm() {
    long double value = CalcPower();
    while (calcChar_ == '*' || calcChar_ == '/') {
      const bool multiply = calcChar_ == '*';
      const long double factor = CalcPower();
      if (!multiply && factor == 0) throw EngineError("Floating point division by zero");
      value = Finite(multiply ? value * factor : value / factor);
    }
    return value;
  }

  long double CalcPower() {
    long double value = CalcUnary();
    while (calcChar_ == '^') {
      const long double exponent = CalcUnary();
      value = Finite(std::pow(value, exponent));
    }
    return value;
  }

  long double CalcUnary() {
    const NestingGuard guard(depth_);
    NextCalcToken();
    if (depth_ > kMaxNesting) Fail("Expression nested too deeply");
    if (calcChar_ == '+') return CalcUnary();
    if (calcChar_ == '-') return -CalcUnary();
    return CalcPrimary();
  }

  long double CalcPrimary() {
    if (calcChar_ == '(') return CalcParen();
    if (IsDigit(calcChar_)) return CalcNumber();
    Fail("Syntax error in expression");
  }

  long double CalcParen() {
    const long double value = CalcSum();
    if (calcChar_ != ')') Fail("Mismatched parentheses");
    NextCalcToken();
    return value;
  }

  long double CalcNumber() {
    const std::size_t start = calcPos_ - 1;
    while (IsDigit(calcChar_)) NextCalcChar();
    if (calcChar_ == '.') {
      NextCalcChar();
      while (IsDigit(calcChar_)) NextCalcChar();
    }
    // At the end of the text the position stays on the last character read.
    const std::size_t end = calcChar_ == kEndOfText ? calcPos_ : calcPos_ - 1;
    const long double value = NumberFromText(calcText_.substr(start, end - start));
    SkipCalcBlanks();
    return value;
  }

  std::string_view calcText_;
  std::size_t calcPos_ = 0;
  int calcChar_ = kEndOfText;
  int depth_ = 0;
};

}  // namespace

long double CalcExpression(std::string_view calcText) { return CalcReader(calcText).Evaluate(); }

std::string FormatCalcResult(long double value, int decimals) {
  if (!std::isfinite(value)) FailNotFinite(value);
  if (decimals < 0) decimals = 0;

  // Round on the value's decimal digits at the precision the type really
  // carries, not on its binary expansion: 0.1 + 0.2 and 2.675 then round as
  // anyone reading the decimal text expects (0.30, 2.68), and 1.15 * 3 gives
  // 3.5 at one decimal rather than the 3.4 of 3.44999...
  constexpr int kSignificant = std::numeric_limits<long double>::digits10;
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, kSignificant - 1);
  // buffer holds d.ddd...e±x: the digits, then the power of ten of the first.
  std::string digits;
  const char* p = buffer;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  ++p;  // the 'e'
  if (p < written.ptr && *p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, written.ptr, exponent);

  // Digits before the decimal point; negative when zeros follow the point.
  long long pointPos = static_cast<long long>(exponent) + 1;
  const long long keep = pointPos + decimals;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<long long>(digits.size())) {
    const bool roundUp = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (roundUp) {
      std::size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) {
        ++digits[i - 1];
      } else {
        digits.insert(digits.begin(), '1');
        ++pointPos;
      }
    }
  }

  auto digitAt = [&](long long index) {
    return index >= 0 && index < static_cast<long long>(digits.size())
               ? digits[static_cast<std::size_t>(index)]
               : '0';
  };
  std::string text;
  if (value < 0 && digits.find_first_not_of('0') != std::string::npos) text += '-';
  if (pointPos <= 0) {
    text += '0';
  } else {
    for (long long i = 0; i < pointPos; ++i) text += digitAt(i);
  }
  if (decimals > 0) {
    text += base::Regional().decimalSeparator;
    for (long long i = 0; i < decimals; ++i) text += digitAt(pointPos + i);
  }
  return text;
}

}  // namespace norq
