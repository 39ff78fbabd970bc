#include "engine/formula/calc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/engine_error.h"
#include "platform/base/regional.h"

namespace norq {

namespace {

// Signs and parentheses recurse; a formula never needs more than a handful of
// levels, and a bound keeps a runaway text from exhausting the stack.
constexpr int kMaxNesting = 500;

// The decimal digits a result is rounded from: as many as long double
// carries.
constexpr int kSignificantDigits = std::numeric_limits<long double>::digits10;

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

// Digits with at most one ".", holding no more than 19 digits once the
// leading zeros are gone and no more than 27 after the point: the digits
// make an integer that long double holds exactly, and so does the power of
// ten below it. Their quotient, rounded once by the division, is the
// nearest long double to the number, as the general reader finds it.
std::optional<long double> ExactDecimal(std::string_view text) {
  constexpr int kMaxDigits = 19;
  constexpr int kMaxFraction = 27;
  if (text.empty() || !IsDigit(static_cast<unsigned char>(text.front()))) return std::nullopt;
  uint64_t digits = 0;
  int significant = 0;
  int fraction = 0;
  bool point = false;
  for (const char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!IsDigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (point && ++fraction > kMaxFraction) return std::nullopt;
    if (digits == 0 && c == '0') continue;
    if (++significant > kMaxDigits) return std::nullopt;
    digits = digits * 10 + static_cast<uint64_t>(c - '0');
  }
  long double scale = 1;
  for (int i = 0; i < fraction; ++i) scale *= 10;
  return static_cast<long double>(digits) / scale;
}

// A number token read with "." as the separator of its fraction; nothing
// when it cannot be read.
std::optional<long double> NumberWithPoint(std::string_view text) {
  if (const std::optional<long double> exact = ExactDecimal(text)) return *exact;
  long double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold is as good as zero; too large is a bad number.
    const std::size_t point = text.find('.');
    if (text.substr(0, point).find_first_not_of('0') == std::string_view::npos) return 0;
    return std::nullopt;
  }
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads a number the way the regional settings would: the separator of the
// fraction must be the regional one.
long double NumberFromText(std::string_view text) {
  const bool hasFraction = text.find('.') != std::string_view::npos;
  auto fail = [&]() -> long double {
    throw EngineError("'" + std::string(text) + "' is not a valid floating point value");
  };
  if (hasFraction && base::Regional().decimalSeparator != '.') return fail();
  if (const std::optional<long double> value = NumberWithPoint(text)) return *value;
  return fail();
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

// The byte that stands for a slot in the text a plan is read from.
constexpr char kSlotByte = '\x01';

// The powers of ten a plain number's digits are divided by, one for each
// length of its fraction, taken from a table instead of multiplied up.
constexpr std::array<long double, 28> kPlainScale = [] {
  std::array<long double, 28> scale{};
  scale[0] = 1;
  for (size_t i = 1; i < scale.size(); ++i) scale[i] = scale[i - 1] * 10;
  return scale;
}();

// CALC on decimal integers. A number of 18 significant digits at most is
// digits over a power of ten, and the long double reading of it lies within
// one rounding (a relative 2^-64) of it. A few steps that each add one
// rounding at most (products, sums of values of one sign, signs) leave the
// long double result closer to the exact decimal than half a unit of its
// 18th significant digit; FormatCalcResultInto rounds on those digits (or,
// near a whole number of units, straight to it), so it writes the exact
// decimal rounded half away from zero. That is worked out here on the
// integers, without the long double steps. A difference of values of
// unlike signs may cancel the digits the roundings left: it is taken only
// from values held exactly, and every other step goes the long double way.
constexpr size_t kMostDecimalDigits = 18;
constexpr size_t kMostDecimalFraction = 19;
constexpr uint32_t kMostRoundings = 8;
constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
  std::array<uint64_t, 20> powers{};
  powers[0] = 1;
  for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();
constexpr uint64_t kDecimalLimit = kPowersOfTen[kMostDecimalDigits];
// The magnitudes that stay below kDecimalLimit times each power of ten:
// below kDecimalLimits[n] for 10^n.
constexpr std::array<uint64_t, kMostDecimalDigits + 1> kDecimalLimits = [] {
  std::array<uint64_t, kMostDecimalDigits + 1> limits{};
  for (size_t n = 0; n < limits.size(); ++n) limits[n] = kDecimalLimit / kPowersOfTen[n];
  return limits;
}();

// The two digits of each number below 100, written out.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int n = 0; n < 100; ++n) {
    pairs[static_cast<size_t>(2 * n)] = static_cast<char>('0' + n / 10);
    pairs[static_cast<size_t>(2 * n + 1)] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// A value of a plan worked out on decimal integers: magnitude / 10^fraction,
// the magnitude below kDecimalLimit; roundings bounds those the long double
// evaluation makes on the way to it, 0 when that is the value exactly (a
// whole number then). Left without initial values: the arrays of them are
// filled as they are used.
struct DecimalValue {
  uint64_t magnitude;
  uint32_t fraction;
  uint32_t roundings;
  bool negative;
};

// The last count digits of number (zeros where it has fewer) written to
// out, from the last, two at a time; gives what is left of number.
template <typename Number>
[[gnu::always_inline]] inline Number PutLastDigits(Number number, size_t count, char* out) {
  char* at = out + count;
  for (; count >= 2; count -= 2) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[2 * (number % 100)], 2);
    number /= 100;
  }
  if (count != 0) {
    at[-1] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return number;
}

// The units' digits, whole of them before the separator at `at` and
// `places` after it.
template <typename Number>
[[gnu::always_inline]] inline void PutUnitDigits(Number units, size_t whole, size_t places,
                                                 char* at) {
  // The decimals first: what is left of the units is the whole part.
  if (places > 0) units = PutLastDigits(units, places, at + whole + 1);
  PutLastDigits(units, whole, at);
}

// How many digits number has, at least one: the power of two gives the
// power of ten to within one (1233 / 4096 is log10(2) to four places), and
// one comparison settles it.
[[gnu::always_inline]] inline size_t DigitCount(uint64_t number) {
  const auto estimate = static_cast<size_t>((std::bit_width(number | 1) * 1233) >> 12);
  return estimate + ((number | 1) >= kPowersOfTen[estimate] ? 1 : 0);
}

// Eight digits at once, for the amounts of a few digits most results are:
// a word of eight bytes written with its first byte where the first digit
// goes, its lowest byte where the byte order is little-endian.
constexpr bool kDigitWords = std::endian::native == std::endian::little;
constexpr uint64_t kZeroBytes = '0' * uint64_t{0x0101010101010101};

// The eight digits of number (below 10^8), zeros in front, as text: halved
// into four digits, two and one, each step for all parts at once.
[[gnu::always_inline]] inline uint64_t EightDigitText(uint64_t number) {
  uint64_t parts = (number / 10000) | ((number % 10000) << 32);
  // Below 10^4: times 10486 / 2^20 is the hundreds.
  const uint64_t hundreds = ((parts * 10486) >> 20) & 0x0000007F0000007F;
  parts = hundreds | ((parts - hundreds * 100) << 16);
  // Below 100: times 103 / 2^10 is the tens.
  const uint64_t tens = ((parts * 103) >> 10) & 0x000F000F000F000F;
  parts = tens | ((parts - tens * 10) << 8);
  return parts + kZeroBytes;
}

// A number of units of the last of `decimals` decimals (below 20) written
// to out (kCalcTextRoom bytes): the sign where there are units, the digits
// with zeros in front of them up to one before the separator, the
// separator. Gives the bytes written.
[[gnu::always_inline]] inline size_t PutUnits(bool negative, uint64_t units, int decimals,
                                              char separator, char* out) {
  const auto places = static_cast<size_t>(decimals);
  const size_t whole = std::max(DigitCount(units), places + 1) - places;
  char* at = out;
  if (negative && units != 0) *at++ = '-';
  if constexpr (kDigitWords) {
    // Up to eight digits: the last of them that are written, as one word,
    // then the separator and the decimals again behind it, as another (the
    // bytes behind the text are out's room).
    if (units < kPowersOfTen[8] && places < 8) {
      const uint64_t text = EightDigitText(units);
      const uint64_t shown = text >> (8 * (8 - whole - places));
      std::memcpy(at, &shown, sizeof shown);
      if (places > 0) {
        const uint64_t decimalsShown = text >> (8 * (8 - places));
        at[whole] = separator;
        std::memcpy(at + whole + 1, &decimalsShown, sizeof decimalsShown);
      }
      return static_cast<size_t>(at - out) + whole + (places > 0 ? 1 + places : 0);
    }
  }
  if (places > 0) at[whole] = separator;
  // Most amounts are below 2^32, whose digits take fewer steps.
  if (units <= UINT32_MAX) {
    PutUnitDigits(static_cast<uint32_t>(units), whole, places, at);
  } else {
    PutUnitDigits(units, whole, places, at);
  }
  return static_cast<size_t>(at - out) + whole + (places > 0 ? 1 + places : 0);
}

// The same written over text.
void WriteUnits(bool negative, uint64_t units, int decimals, char separator, std::string& text) {
  char out[kCalcTextRoom];
  text.assign(out, PutUnits(negative, units, decimals, separator, out));
}

// Reads a plain number (digits, then perhaps a point and more digits) of
// 18 digits at most as a decimal, its point being the regional separator;
// false for any other text.
[[gnu::always_inline]] inline bool ReadDecimal(std::string_view text, char separator,
                                               DecimalValue& value) {
  const char* at = text.data();
  const char* const end = at + text.size();
  // The digits before the point, then those after it, each run read in a
  // loop of its own.
  uint64_t digits = 0;
  const auto readDigits = [&digits, &at, end] {
    for (; at != end; ++at) {
      const auto digit = static_cast<uint64_t>(static_cast<unsigned char>(*at)) - '0';
      if (digit >= 10) break;
      digits = digits * 10 + digit;  // wraps beyond 19 digits, and is then not taken
    }
  };
  readDigits();
  if (at == text.data()) return false;
  uint32_t fraction = 0;
  size_t count = text.size();
  if (at != end) {
    if (*at != '.' || separator != '.') return false;
    const char* const point = at++;
    readDigits();
    if (at != end) return false;
    fraction = static_cast<uint32_t>(end - point - 1);
    --count;
  }
  if (count > kMostDecimalDigits) return false;
  value.magnitude = digits;
  value.fraction = fraction;
  // Reading digits / 10^fraction as long double rounds once, unless it is
  // a whole number.
  value.roundings = fraction == 0 || digits == 0 ? 0 : 1;
  value.negative = false;
  return true;
}

}  // namespace

// A slot's value as a plan reads it: the number, read before the plan is
// worked out where reading it cannot raise; else the text, read as
// NumberFromText reads it when the slot's turn comes, so that errors come
// in the order the written-in text gives them.
// Left without initial values: ReadSlotValue sets what the plan reads.
struct CalcSlotValue {
  long double number;
  std::string_view text;
  bool read;
};

namespace {

// Takes a value that reads as one number token of its own (digits, then
// perhaps a point and more digits) as NumberFromText would read it, in
// one pass: false for any other value. Digits over a power of ten: more
// significant digits than an integer of 64 bits holds, a long fraction and
// a fraction where the regional separator is no point are left to
// NumberFromText.
bool ReadSlotValue(std::string_view text, CalcSlotValue& slot) {
  slot.text = text;
  slot.read = false;
  const char* at = text.data();
  const char* const end = at + text.size();
  if (at == end || !IsDigit(static_cast<unsigned char>(*at))) return false;
  // Leading zeros, before the point and (with none but zeros before it)
  // after it, are no significant digits. Beyond 19 of them the digits wrap,
  // and the value is read when its turn comes.
  uint64_t digits = 0;
  while (at < end && *at == '0') ++at;
  const char* first = at;
  for (; at < end && IsDigit(static_cast<unsigned char>(*at)); ++at) {
    digits = digits * 10 + static_cast<uint64_t>(*at - '0');
  }
  size_t significant = static_cast<size_t>(at - first);
  size_t fraction = 0;
  const bool point = at < end && *at == '.';
  if (point) {
    const char* const fractionBegins = ++at;
    if (significant == 0) {
      while (at < end && *at == '0') ++at;
    }
    first = at;
    for (; at < end && IsDigit(static_cast<unsigned char>(*at)); ++at) {
      digits = digits * 10 + static_cast<uint64_t>(*at - '0');
    }
    significant += static_cast<size_t>(at - first);
    fraction = static_cast<size_t>(at - fractionBegins);
  }
  if (at != end) return false;
  if (significant > 19 || fraction >= kPlainScale.size()) return true;
  if (point && base::Regional().decimalSeparator != '.') return true;
  slot.number = static_cast<long double>(digits) / kPlainScale[fraction];
  slot.read = true;
  return true;
}

// EvaluateCalcPlan for plans with more slots than it reads in place.
[[gnu::noinline]] std::optional<long double> EvaluateWithManySlots(
    const CalcPlan& plan, std::span<const std::string_view> values);

}  // namespace

// The expression tree of a plan: nodes in the order CalcReader meets them,
// operands before the node that combines them.
class CalcPlan {
 public:
  enum class Kind : uint8_t { Number, Slot, Negate, Add, Subtract, Multiply, Divide, Power };
  struct Node {
    Kind kind = Kind::Number;
    uint32_t left = 0;  // operand nodes
    uint32_t right = 0;
    uint32_t slot = 0;
    long double value = 0;  // a number read with "."
    std::string token;      // a number with a fraction, read again by the regional rule
    // A number as a decimal, where it is one.
    bool decimal = false;
    DecimalValue decimalValue{};
  };
  std::vector<Node> nodes;
  uint32_t root = 0;
  size_t slots = 0;
  // Every node is a decimal number, a slot, a sign, a sum, a difference or a
  // product, no more than kMostDecimalNodes of them: the plan may be worked
  // out on decimal integers.
  static constexpr size_t kMostDecimalNodes = 16;
  bool decimalSteps = false;
  bool fractionTokens = false;  // some number has a fraction, read by the regional rule

  // The value on decimal integers (see DecimalValue), the nodes taken in
  // their order, each operand before the node that takes it, the values
  // read as their slots come; false where a value or a step is out of reach
  // of them.
  [[gnu::always_inline]] bool EvaluateDecimal(std::span<const std::string_view> values,
                                              char separator, DecimalValue& result) const {
    if (twoSlotsStep) {
      // The commonest plan, a price times a quantity and the like, without
      // the stack.
      DecimalValue operand;
      return ReadDecimal(values[0], separator, result) &&
             ReadDecimal(values[1], separator, operand) &&
             Combine(nodes[2].kind, result, operand);
    }
    return EvaluateDecimalSteps(values, separator, result);
  }
  // The same for any plan, step by step over a stack.
  [[gnu::noinline]] bool EvaluateDecimalSteps(std::span<const std::string_view> values,
                                              char separator, DecimalValue& result) const {
    std::array<DecimalValue, kMostDecimalNodes> stack;
    size_t top = 0;
    for (const Node& node : nodes) {
      switch (node.kind) {
        case Kind::Number:
          stack[top++] = node.decimalValue;
          break;
        case Kind::Slot:
          if (!ReadDecimal(values[node.slot], separator, stack[top++])) return false;
          break;
        case Kind::Negate:
          stack[top - 1].negative = !stack[top - 1].negative;
          break;
        case Kind::Add:
        case Kind::Subtract:
        case Kind::Multiply:
          --top;
          if (!Combine(node.kind, stack[top - 1], stack[top])) return false;
          break;
        case Kind::Divide:
        case Kind::Power:
          return false;
      }
    }
    result = stack[0];
    return true;
  }
  // The plan is two slots and a sum, difference or product of them.
  bool twoSlotsStep = false;

 private:
  // Wide enough for a product of two magnitudes.
  __extension__ typedef unsigned __int128 Wide;

  // value := value (kind) operand, kind a sum, difference or product.
  static bool Combine(Kind kind, DecimalValue& value, DecimalValue operand) {
    if (kind != Kind::Multiply) {
      if (kind == Kind::Subtract) operand.negative = !operand.negative;
      return AddDecimal(value, operand);
    }
    const Wide product = static_cast<Wide>(value.magnitude) * operand.magnitude;
    const uint32_t fraction = value.fraction + operand.fraction;
    if (product >= kDecimalLimit || fraction > kMostDecimalFraction) return false;
    value.magnitude = static_cast<uint64_t>(product);
    value.fraction = fraction;
    value.roundings =
        value.roundings == 0 && operand.roundings == 0 ? 0 : value.roundings + operand.roundings + 1;
    value.negative = value.negative != operand.negative;
    return true;
  }

  // value + term, the fractions made alike first.
  static bool AddDecimal(DecimalValue& value, DecimalValue term) {
    if (value.fraction < term.fraction) std::swap(value, term);
    const uint32_t fraction = value.fraction;
    const Wide scaled = static_cast<Wide>(term.magnitude) * kPowersOfTen[fraction - term.fraction];
    if (scaled >= kDecimalLimit) return false;
    const auto other = static_cast<uint64_t>(scaled);
    const bool exact = value.roundings == 0 && term.roundings == 0;
    if (value.negative == term.negative) {
      value.magnitude += other;
      if (value.magnitude >= kDecimalLimit) return false;
      value.roundings = exact ? 0 : std::max(value.roundings, term.roundings) + 1;
      return true;
    }
    // Unlike signs may cancel the leading digits, and what the roundings
    // left would show: only whole numbers held exactly, whose difference
    // the long double way gives exactly too.
    if (!exact) return false;
    if (value.magnitude >= other) {
      value.magnitude -= other;
    } else {
      value.magnitude = other - value.magnitude;
      value.negative = term.negative;
    }
    return true;
  }

 public:
  long double Evaluate(uint32_t at, std::span<const CalcSlotValue> values) const {
    const Node& node = nodes[at];
    switch (node.kind) {
      case Kind::Number:
        return node.token.empty() ? node.value : NumberFromText(node.token);
      case Kind::Slot: {
        const CalcSlotValue& value = values[node.slot];
        return value.read ? value.number : NumberFromText(value.text);
      }
      case Kind::Negate:
        return -Evaluate(node.left, values);
      case Kind::Add:
      case Kind::Subtract: {
        const long double value = Evaluate(node.left, values);
        const long double term = Evaluate(node.right, values);
        return Finite(node.kind == Kind::Add ? value + term : value - term);
      }
      case Kind::Multiply:
      case Kind::Divide: {
        const long double value = Evaluate(node.left, values);
        const long double factor = Evaluate(node.right, values);
        if (node.kind == Kind::Divide && factor == 0) {
          throw EngineError("Floating point division by zero");
        }
        return Finite(node.kind == Kind::Multiply ? value * factor : value / factor);
      }
      case Kind::Power: {
        const long double value = Evaluate(node.left, values);
        const long double exponent = Evaluate(node.right, values);
        return Finite(std::pow(value, exponent));
      }
    }
    return 0;
  }
};

namespace {

// CalcReader's reading, building the tree instead of computing; a slot
// byte reads where a number does. Any fault gives up the plan.
class CalcPlanReader {
 public:
  explicit CalcPlanReader(std::string_view text, CalcPlan& plan) : text_(text), plan_(plan) {}

  bool Read() {
    pos_ = 0;
    char_ = kEndOfText;
    if (!Sum(plan_.root)) return false;
    return char_ == kEndOfText;
  }

 private:
  using Kind = CalcPlan::Kind;

  void NextChar() {
    if (pos_ < text_.size()) {
      char_ = static_cast<unsigned char>(text_[pos_]);
      ++pos_;
    } else {
      char_ = kEndOfText;
    }
  }
  void SkipBlanks() {
    while (char_ == ' ' || char_ == '\t') NextChar();
  }
  void NextToken() {
    NextChar();
    SkipBlanks();
  }

  uint32_t Add(CalcPlan::Node node) {
    plan_.nodes.push_back(std::move(node));
    return static_cast<uint32_t>(plan_.nodes.size() - 1);
  }
  uint32_t Combine(Kind kind, uint32_t left, uint32_t right) {
    CalcPlan::Node node;
    node.kind = kind;
    node.left = left;
    node.right = right;
    return Add(std::move(node));
  }

  bool Sum(uint32_t& at) {
    if (!Term(at)) return false;
    while (char_ == '+' || char_ == '-') {
      const Kind kind = char_ == '+' ? Kind::Add : Kind::Subtract;
      uint32_t term = 0;
      if (!Term(term)) return false;
      at = Combine(kind, at, term);
    }
    return true;
  }

  bool Term(uint32_t& at) {
    if (!Power(at)) return false;
    while (char_ == '*' || char_ == '/') {
      const Kind kind = char_ == '*' ? Kind::Multiply : Kind::Divide;
      uint32_t factor = 0;
      if (!Power(factor)) return false;
      at = Combine(kind, at, factor);
    }
    return true;
  }

  bool Power(uint32_t& at) {
    if (!Unary(at)) return false;
    while (char_ == '^') {
      uint32_t exponent = 0;
      if (!Unary(exponent)) return false;
      at = Combine(Kind::Power, at, exponent);
    }
    return true;
  }

  bool Unary(uint32_t& at) {
    ++depth_;
    const bool read = UnaryAtDepth(at);
    --depth_;
    return read;
  }
  bool UnaryAtDepth(uint32_t& at) {
    NextToken();
    if (depth_ > kMaxNesting) return false;
    if (char_ == '+') return Unary(at);
    if (char_ == '-') {
      uint32_t operand = 0;
      if (!Unary(operand)) return false;
      at = Combine(Kind::Negate, operand, 0);
      return true;
    }
    return Primary(at);
  }

  bool Primary(uint32_t& at) {
    if (char_ == '(') {
      if (!Sum(at) || char_ != ')') return false;
      NextToken();
      return true;
    }
    if (char_ == kSlotByte) {
      CalcPlan::Node node;
      node.kind = Kind::Slot;
      node.slot = static_cast<uint32_t>(plan_.slots++);
      at = Add(std::move(node));
      NextChar();
      SkipBlanks();
      return true;
    }
    if (!IsDigit(char_)) return false;
    const std::size_t start = pos_ - 1;
    while (IsDigit(char_)) NextChar();
    if (char_ == '.') {
      NextChar();
      while (IsDigit(char_)) NextChar();
    }
    const std::size_t end = char_ == kEndOfText ? pos_ : pos_ - 1;
    const std::string_view token = text_.substr(start, end - start);
    const std::optional<long double> value = NumberWithPoint(token);
    if (!value) return false;
    CalcPlan::Node node;
    node.kind = Kind::Number;
    node.value = *value;
    if (token.find('.') != std::string_view::npos) node.token.assign(token);
    node.decimal = ReadDecimal(token, '.', node.decimalValue);
    at = Add(std::move(node));
    SkipBlanks();
    return true;
  }

  std::string_view text_;
  CalcPlan& plan_;
  std::size_t pos_ = 0;
  int char_ = kEndOfText;
  int depth_ = 0;
};

// Wide enough for a 64-bit mantissa times 10^19.
__extension__ typedef unsigned __int128 Wide;

// The digits of a positive value from 0.01 up to 10^18, worked out exactly
// in integers: the value is m / 2^shift, and m * 10^p / 2^shift, rounded to
// the nearest integer (an exact half to the even one, as printf rounds),
// gives the digits. False for any other value.
bool ExactSignificantDigits(long double value, std::string& digits, int& exponent) {
  constexpr int kDigits = kSignificantDigits;
  if (!(value >= 0.01L && value < 1e18L)) return false;
  int binaryExponent = 0;
  const long double fraction = std::frexp(value, &binaryExponent);  // value = fraction * 2^e
  const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
  const int shift = 64 - binaryExponent;  // value = mantissa / 2^shift
  if (shift <= 0 || shift >= 127) return false;

  static constexpr std::array<uint64_t, 20> power = [] {
    std::array<uint64_t, 20> powers{};
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
    return powers;
  }();
  const uint64_t lowest = power[kDigits - 1];  // 10^17: the smallest 18-digit number
  const uint64_t highest = lowest * 10;

  // The power of ten of the first digit: estimated from the power of two
  // (log10(value) lies within log10(2) of (binaryExponent - 1) * log10(2),
  // and 1233 / 4096 is log10(2) to four places), then corrected on the
  // exact value, so that the truncated digits make an 18-digit number.
  int first = ((binaryExponent - 1) * 1233) >> 12;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int p = kDigits - 1 - first;
    if (p < 0 || p > 19) return false;
    const Wide scaled = static_cast<Wide>(mantissa) * power[p];
    const Wide whole = scaled >> shift;
    if (whole < lowest) {
      --first;
      continue;
    }
    if (whole >= highest) {
      ++first;
      continue;
    }
    const Wide rest = scaled - (whole << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    auto rounded = static_cast<uint64_t>(whole);
    if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
    if (rounded == highest) {
      // 9.99...95 and up: one digit more, a power of ten.
      rounded = lowest;
      ++first;
    }
    // Two digits per division, from the last pair (kDigits is even).
    static_assert(kDigits % 2 == 0);
    digits.resize(kDigits);
    char* out = digits.data();
    for (int i = kDigits - 2; i >= 0; i -= 2) {
      const auto pair = static_cast<std::size_t>(rounded % 100);
      rounded /= 100;
      out[i] = kDigitPairs[2 * pair];
      out[i + 1] = kDigitPairs[2 * pair + 1];
    }
    exponent = first;
    return true;
  }
  return false;
}

}  // namespace

void SignificantDigits(long double value, std::string& digits, int& exponent) {
  if (ExactSignificantDigits(value, digits, exponent)) return;
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::scientific, kSignificantDigits - 1);
  // buffer holds d.ddd...e±x: the digits, then the power of ten of the first.
  digits.clear();
  const char* p = buffer;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (IsDigit(*p)) digits += *p;
  }
  ++p;  // the 'e'
  if (p < written.ptr && *p == '+') ++p;
  exponent = 0;
  std::from_chars(p, written.ptr, exponent);
}

long double CalcExpression(std::string_view calcText) { return CalcReader(calcText).Evaluate(); }

std::shared_ptr<const CalcPlan> ReadCalcPlan(std::span<const CalcPiece> pieces) {
  std::string text;
  for (const CalcPiece& piece : pieces) {
    if (piece.slot) {
      text += kSlotByte;
      continue;
    }
    for (const char c : piece.text) {
      if (static_cast<unsigned char>(c) < ' ' && c != '\t') return nullptr;
    }
    text += piece.text;
  }
  // A value written in must not run into what stands beside it.
  const auto joins = [](char c) {
    return IsDigit(static_cast<unsigned char>(c)) || c == '.' || c == kSlotByte;
  };
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != kSlotByte) continue;
    if ((at > 0 && joins(text[at - 1])) || (at + 1 < text.size() && joins(text[at + 1]))) {
      return nullptr;
    }
  }
  auto plan = std::make_shared<CalcPlan>();
  if (!CalcPlanReader(text, *plan).Read()) return nullptr;
  // The nodes are taken in their order, the root last.
  plan->decimalSteps = plan->nodes.size() <= CalcPlan::kMostDecimalNodes &&
                       plan->root + 1 == plan->nodes.size();
  for (const CalcPlan::Node& node : plan->nodes) {
    using Kind = CalcPlan::Kind;
    if (node.kind == Kind::Number && !node.token.empty()) plan->fractionTokens = true;
    if ((node.kind == Kind::Number && !node.decimal) || node.kind == Kind::Divide ||
        node.kind == Kind::Power) {
      plan->decimalSteps = false;
    }
  }
  using Kind = CalcPlan::Kind;
  const std::vector<CalcPlan::Node>& nodes = plan->nodes;
  plan->twoSlotsStep = plan->decimalSteps && nodes.size() == 3 && nodes[0].kind == Kind::Slot &&
                       nodes[1].kind == Kind::Slot &&
                       (nodes[2].kind == Kind::Add || nodes[2].kind == Kind::Subtract ||
                        nodes[2].kind == Kind::Multiply);
  return plan;
}

size_t CalcPlanSlots(const CalcPlan& plan) { return plan.slots; }

std::optional<long double> EvaluateCalcPlan(const CalcPlan& plan,
                                            std::span<const std::string_view> values) {
  if (values.size() != plan.slots) return std::nullopt;
  // Read in place for the few values most plans have.
  constexpr size_t kInPlace = 8;
  if (values.size() > kInPlace) return EvaluateWithManySlots(plan, values);
  std::array<CalcSlotValue, kInPlace> slots;
  for (size_t at = 0; at < values.size(); ++at) {
    if (!ReadSlotValue(values[at], slots[at])) return std::nullopt;
  }
  return plan.Evaluate(plan.root, std::span<const CalcSlotValue>(slots.data(), values.size()));
}

namespace {

// The plan's value on decimal integers as a number of units of its last
// decimal, with its sign and the separator to write it with, as
// FormatCalcResultInto writes its long double value; false where the
// decimal way does not reach (or a value is no plain number).
struct DecimalUnits {
  uint64_t units;
  int decimals;
  char separator;
  bool negative;
};
[[gnu::always_inline]] inline bool DecimalResult(const CalcPlan& plan,
                                                 std::span<const std::string_view> values,
                                                 int decimals, DecimalUnits& result) {
  const char separator = base::Regional().decimalSeparator;
  if (plan.fractionTokens && separator != '.') return false;
  if (decimals < 0) decimals = 0;
  if (decimals > static_cast<int>(kMostDecimalDigits)) return false;
  DecimalValue value;
  if (!plan.EvaluateDecimal(values, separator, value) || value.roundings > kMostRoundings) {
    return false;
  }
  const auto places = static_cast<uint32_t>(decimals);
  uint64_t units = 0;
  if (value.fraction <= places) {
    const uint32_t shift = places - value.fraction;
    if (value.magnitude >= kDecimalLimits[shift]) return false;
    units = value.magnitude * kPowersOfTen[shift];
  } else {
    // Rounded half away from zero, as on the digits.
    const uint64_t unit = kPowersOfTen[value.fraction - places];
    units = value.magnitude / unit;
    const uint64_t rest = value.magnitude - units * unit;
    if (rest >= unit - rest) ++units;
  }
  result = {units, decimals, separator, value.negative};
  return true;
}

// The same value written out; false, with nothing written, where the
// decimal way does not reach.
bool WriteDecimalResult(const CalcPlan& plan, std::span<const std::string_view> values,
                        int decimals, std::string& text) {
  DecimalUnits result;
  if (!DecimalResult(plan, values, decimals, result)) return false;
  WriteUnits(result.negative, result.units, result.decimals, result.separator, text);
  return true;
}

}  // namespace

size_t PutDecimalCalcPlan(const CalcPlan& plan, std::span<const std::string_view> values,
                          int decimals, char* out) {
  if (values.size() != plan.slots || !plan.decimalSteps) return 0;
  DecimalUnits result;
  if (!DecimalResult(plan, values, decimals, result)) return 0;
  return PutUnits(result.negative, result.units, result.decimals, result.separator, out);
}

bool FormatCalcPlanInto(const CalcPlan& plan, std::span<const std::string_view> values,
                        int decimals, std::string& text) {
  if (values.size() != plan.slots) return false;
  // Any value or step the decimal way does not take goes the long double
  // way, which also finds the values that are no plain numbers.
  if (plan.decimalSteps && WriteDecimalResult(plan, values, decimals, text)) return true;
  const std::optional<long double> value = EvaluateCalcPlan(plan, values);
  if (!value) return false;
  FormatCalcResultInto(*value, decimals, text);
  return true;
}

namespace {

std::optional<long double> EvaluateWithManySlots(const CalcPlan& plan,
                                                 std::span<const std::string_view> values) {
  std::vector<CalcSlotValue> slots(values.size());
  for (size_t at = 0; at < values.size(); ++at) {
    if (!ReadSlotValue(values[at], slots[at])) return std::nullopt;
  }
  return plan.Evaluate(plan.root, slots);
}

}  // namespace

namespace {

// A value within 0.4 of a whole number of units of its last decimal, below
// 10^16 such units: its significant digits lie within 0.005 units of it and
// the product with the power of ten within 0.001, so rounding them on the
// digits gives that number of units, which is written out straight. The
// products and sums of prices and quantities mostly are such values. False,
// with text untouched, for any other value.
bool FormatNearWholeUnits(long double value, int decimals, std::string& text) {
  static constexpr long double kScale[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L,
                                           1e5L, 1e6L, 1e7L, 1e8L, 1e9L};
  if (decimals < 0 || decimals >= static_cast<int>(std::size(kScale))) return false;
  const long double scaled = std::fabs(value) * kScale[decimals];
  if (!(scaled < 1e16L)) return false;
  auto units = static_cast<uint64_t>(scaled);
  const long double rest = scaled - static_cast<long double>(units);  // exact
  if (rest >= 0.6L) {
    ++units;
  } else if (rest > 0.4L) {
    return false;
  }
  WriteUnits(value < 0, units, decimals, base::Regional().decimalSeparator, text);
  return true;
}

}  // namespace

void FormatCalcResultInto(long double value, int decimals, std::string& text) {
  if (!std::isfinite(value)) FailNotFinite(value);
  if (decimals < 0) decimals = 0;
  if (FormatNearWholeUnits(value, decimals, text)) return;
  FormatCalcResultFromDigits(value, decimals, text);
}

void FormatCalcResultFromDigits(long double value, int decimals, std::string& text) {
  if (!std::isfinite(value)) FailNotFinite(value);
  if (decimals < 0) decimals = 0;

  // Round on the value's decimal digits at the precision the type really
  // carries, not on its binary expansion: 0.1 + 0.2 and 2.675 then round as
  // anyone reading the decimal text expects (0.30, 2.68), and 1.15 * 3 gives
  // 3.5 at one decimal rather than the 3.4 of 3.44999...
  // The digits keep their storage from call to call.
  thread_local std::string digits;
  int exponent = 0;
  SignificantDigits(std::fabs(value), digits, exponent);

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
  const bool negative = value < 0 && digits.find_first_not_of('0') != std::string::npos;
  const char separator = decimals > 0 ? base::Regional().decimalSeparator : '\0';
  // The whole text is sized first and then written in place: the caller's
  // storage is reused, and nothing is appended a character at a time.
  const std::size_t whole = pointPos <= 0 ? 1 : static_cast<std::size_t>(pointPos);
  const std::size_t size =
      (negative ? 1 : 0) + whole + (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  text.resize(size);
  char* out = text.data();
  if (negative) *out++ = '-';
  if (pointPos <= 0) {
    *out++ = '0';
  } else {
    for (long long i = 0; i < pointPos; ++i) *out++ = digitAt(i);
  }
  if (decimals > 0) {
    *out++ = separator;
    for (long long i = 0; i < decimals; ++i) *out++ = digitAt(pointPos + i);
  }
}

std::string FormatCalcResult(long double value, int decimals) {
  std::string text;
  FormatCalcResultInto(value, decimals, text);
  return text;
}

}  // namespace norq
