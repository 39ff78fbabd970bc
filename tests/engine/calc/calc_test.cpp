#include "engine/formula/calc.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_error.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

struct ValueCase {
  const char* text;
  long double value;
};

// Precedence, signs, parentheses, powers and blanks.
const ValueCase kValueCases[] = {
    // Precedence and left-to-right order.
    {"1 + 2 * 3", 7},
    {"(1+2)*3", 9},
    {"10/4", 2.5},
    {"100/8", 12.5},
    {"1-2-3", -4},
    {"8/4/2", 1},
    {"2*3^2", 18},
    // Powers, also of zero, taken from left to right.
    {"2^3^2", 64},
    {"2^-2^2", 0.0625},
    {"2^-1", 0.5},
    {"0^2", 0},
    {"0^0.5", 0},
    {"0^0", 1},
    // A sign binds tighter than a power.
    {"-2^2", 4},
    {"-2^3", -8},
    {"(-2)^3", -8},
    {"--3", 3},
    {"+-+3", -3},
    {"-(2+3)", -5},
    {"2*-3", -6},
    {"3-(-1)", 4},
    // Parentheses, blanks and number shapes.
    {"(((4)))", 4},
    {"( 1 + 2 ) * 3", 9},
    {" \t1 +\t2 \t", 3},
    {"1.", 1},
    {"0.5", 0.5},
    {"1.5*4", 6},
    {"007", 7},
};

struct FormatCase {
  const char* text;
  int decimals;
  const char* formatted;
};

// Halves round away from zero on the decimal digits, not on the binary
// expansion; a value that rounds to zero loses its sign.
const FormatCase kFormatCases[] = {
    {"10/4", 2, "2.50"},
    {"2^3^2", 0, "64"},
    {"7", 3, "7.000"},
    {"0", 0, "0"},
    {"0", 2, "0.00"},
    {"0.5", 0, "1"},
    {"2.5", 0, "3"},
    {"3.5", 0, "4"},
    {"0.4", 0, "0"},
    {"-2.5", 0, "-3"},
    {"2.675", 2, "2.68"},
    {"1.005", 2, "1.01"},
    {"1.15*3", 1, "3.5"},
    {"0.1+0.2", 2, "0.30"},
    {"0.1+0.2", 20, "0.30000000000000000000"},
    {"1234.5678", 2, "1234.57"},
    {"1/3", 5, "0.33333"},
    {"2/3", 5, "0.66667"},
    {"9.995", 2, "10.00"},
    {"99.96", 1, "100.0"},
    {"0.05", 0, "0"},
    {"0.05", 1, "0.1"},
    {"0.0005", 3, "0.001"},
    {"0.000001", 3, "0.000"},
    {"10^-30", 2, "0.00"},
    {"-0.001", 2, "0.00"},
    {"0-0.001", 2, "0.00"},
    {"-0.005", 2, "-0.01"},
    {"123456789012", 0, "123456789012"},
    {"10^20", 0, "100000000000000000000"},
    {"12.345", -1, "12"},
};

struct ErrorCase {
  std::string text;
  std::string message;
};

std::string ErrorOf(const std::string& text) {
  try {
    const long double value = CalcExpression(text);
    return "no error, value " + std::to_string(static_cast<double>(value));
  } catch (const EngineError& e) {
    return e.what();
  }
}

void ExpectValues() {
  for (const ValueCase& c : kValueCases) {
    SCOPED_TRACE(c.text);
    try {
      EXPECT_EQ(CalcExpression(c.text), c.value);
    } catch (const EngineError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_NEAR(static_cast<double>(CalcExpression("2^0.5")), std::sqrt(2.0), 1e-15);
}

void ExpectFormatted() {
  for (const FormatCase& c : kFormatCases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.decimals));
    try {
      EXPECT_EQ(FormatCalcResult(CalcExpression(c.text), c.decimals), c.formatted);
    } catch (const EngineError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// Pins the regional settings for each test and puts them back afterwards.
class CalcTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = base::Regional();
    base::Regional() = base::RegionalSettings();
  }
  void TearDown() override { base::Regional() = saved_; }

 private:
  base::RegionalSettings saved_;
};

TEST_F(CalcTest, ComputesPrecedenceSignsParenthesesAndPowers) { ExpectValues(); }

TEST_F(CalcTest, RefusesMalformedTextWithThePositionAfterTheLastCharacterRead) {
  const ErrorCase cases[] = {
      {"2*(3+4", "Mismatched parentheses at position 7"},
      {"(1+2", "Mismatched parentheses at position 5"},
      {"((1)", "Mismatched parentheses at position 5"},
      {"2+*3", "Syntax error in expression at position 4"},
      {"", "Syntax error in expression at position 1"},
      {"  \t", "Syntax error in expression at position 4"},
      {".5", "Syntax error in expression at position 2"},
      {"1+", "Syntax error in expression at position 3"},
      {"-", "Syntax error in expression at position 2"},
      {"2 ^ ", "Syntax error in expression at position 5"},
      {"()", "Syntax error in expression at position 3"},
      {"\x80", "Syntax error in expression at position 2"},
      {"4 5", "Unexpected end of expression at position 4"},
      {"1+2)", "Unexpected end of expression at position 5"},
      {"1)", "Unexpected end of expression at position 3"},
      {"(1)(2)", "Unexpected end of expression at position 5"},
      {"1..2", "Unexpected end of expression at position 4"},
      {"2x", "Unexpected end of expression at position 3"},
      {"1e5", "Unexpected end of expression at position 3"},
      {"1,5", "Unexpected end of expression at position 3"},
      // A NUL byte is a character like any other, not the end of the text.
      {std::string("1\0+2", 4), "Unexpected end of expression at position 3"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << "expression: " << c.text;
  }
}

TEST_F(CalcTest, FailsWhenAStepHasNoFiniteResult) {
  const ErrorCase cases[] = {
      {"1/0", "Floating point division by zero"},
      {"0/0", "Floating point division by zero"},
      {"1/(2-2)", "Floating point division by zero"},
      {"5/-0", "Floating point division by zero"},
      {"0^-1", "Floating point overflow"},
      {"10^5000", "Floating point overflow"},
      {"10^4000*10^4000", "Floating point overflow"},
      {"(-8)^0.5", "Invalid floating point operation"},
      {"-8^(1/3)", "Invalid floating point operation"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.text), c.message) << "expression: " << c.text;
  }
}

TEST_F(CalcTest, NumberOutOfRangeIsRefusedAndOneTooSmallIsZero) {
  const std::string huge = "1" + std::string(6000, '0');
  // Compared whole but reported short: the text is thousands of digits.
  EXPECT_TRUE(ErrorOf(huge) == "'" + huge + "' is not a valid floating point value")
      << ErrorOf(huge).substr(0, 80);
  EXPECT_EQ(CalcExpression("0." + std::string(6000, '0') + "1"), 0);
}

TEST_F(CalcTest, BoundsNestingInsteadOfExhaustingTheStack) {
  const std::string prefix = "Expression nested too deeply at position ";
  const std::string cases[] = {
      std::string(100000, '('),
      std::string(100000, '(') + "1" + std::string(100000, ')'),
      std::string(100000, '-') + "1",
      std::string(50000, '-') + std::string(50000, '(') + "1",
  };
  for (const std::string& text : cases) {
    EXPECT_EQ(ErrorOf(text).substr(0, prefix.size()), prefix)
        << "expression of " << text.size() << " characters";
  }
  // Nesting that a formula could plausibly hold still works.
  EXPECT_EQ(CalcExpression(std::string(100, '(') + "2" + std::string(100, ')') + "*3"), 6);
  EXPECT_EQ(CalcExpression(std::string(100, '-') + "2"), 2);
}

TEST_F(CalcTest, FormatsWithTheRequestedDecimals) { ExpectFormatted(); }

// Written over a text that held something else, longer or shorter, the
// result is the same as a new text's; a failure leaves the text alone.
TEST_F(CalcTest, FormattingInPlaceGivesTheSameText) {
  const char* const previous[] = {"", "x", "a much longer text than any result here"};
  for (const FormatCase& c : kFormatCases) {
    for (const char* before : previous) {
      SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.decimals) + " over " + before);
      try {
        const long double value = CalcExpression(c.text);
        std::string text = before;
        FormatCalcResultInto(value, c.decimals, text);
        EXPECT_EQ(text, FormatCalcResult(value, c.decimals));
      } catch (const EngineError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
  std::string text = "kept";
  EXPECT_THROW(FormatCalcResultInto(std::numeric_limits<long double>::infinity(), 2, text),
               EngineError);
  EXPECT_EQ(text, "kept");
}

// A value close to a whole number of units of its last decimal is written
// straight from that number: it must give the text the rounding on the
// significant digits gives, beside ties, at the limits of the short way and
// for every price times quantity of a sweep, with either separator.
TEST_F(CalcTest, ValuesNearWholeUnitsFormatAsTheirDigitsRound) {
  const char* const texts[] = {
      "0",
      "-0",
      "0.004",
      "0.005",
      "0.0049999",
      "0.125",
      "-0.125",
      "2.675",
      "1.15*3",
      "181*279.62",
      "0.1+0.2",
      "1/3",
      "2/3",
      "-2/3",
      "0.45",
      "0.55",
      "-0.95",
      "999.995",
      "-12.345",
      "123456789.123456789",
      "1/7*7",
      "99999999999999.995",
      "9999999999999999.4",
      "999999999999999.6",
      "10000000000000000",
      "100000000000000000000",
      "0.000000001",
      "-0.0000000004",
      "5*0.1",
      "3*1.1",
      "-(0.7*3)",
      "1000000*0.29",
      "29/100*1000000",
      "7",
      "0.07",
      "-0.004",
      "12345678.9",
      "1234567.000000001",
  };
  const int decimals[] = {-1, 0, 1, 2, 3, 6, 9, 10, 17};
  const char separators[] = {'.', ','};
  std::string fast;
  std::string general;
  for (const char separator : separators) {
    for (const char* text : texts) {
      const long double value = CalcExpression(text);
      base::Regional().decimalSeparator = separator;
      for (const int d : decimals) {
        SCOPED_TRACE(std::string(text) + " @" + std::to_string(d) + " with " + separator);
        FormatCalcResultInto(value, d, fast);
        FormatCalcResultFromDigits(value, d, general);
        EXPECT_EQ(fast, general);
      }
      base::Regional().decimalSeparator = '.';
    }
  }
  for (int quantity = 0; quantity <= 1200; quantity += 7) {
    for (int cents = 1; cents <= 99999; cents += 997) {
      const std::string price = std::to_string(cents / 100) + "." +
                                std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
      const std::string text = std::to_string(quantity) + "*" + price;
      const long double value = CalcExpression(text);
      for (const int d : {0, 1, 2, 4}) {
        SCOPED_TRACE(text + " @" + std::to_string(d));
        FormatCalcResultInto(value, d, fast);
        FormatCalcResultFromDigits(value, d, general);
        EXPECT_EQ(fast, general);
      }
    }
  }
}

TEST_F(CalcTest, FormattingANonFiniteValueFails) {
  const auto message = [](long double value) {
    try {
      return FormatCalcResult(value, 2);
    } catch (const EngineError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(message(std::numeric_limits<long double>::infinity()), "Floating point overflow");
  EXPECT_EQ(message(-std::numeric_limits<long double>::infinity()), "Floating point overflow");
  EXPECT_EQ(message(std::numeric_limits<long double>::quiet_NaN()),
            "Invalid floating point operation");
}

TEST_F(CalcTest, RegionalCommaSeparatorIsWrittenAndAPointNoLongerReads) {
  base::Regional().decimalSeparator = ',';
  EXPECT_EQ(FormatCalcResult(CalcExpression("10/4"), 2), "2,50");
  EXPECT_EQ(FormatCalcResult(CalcExpression("7"), 1), "7,0");
  EXPECT_EQ(FormatCalcResult(CalcExpression("7/2"), 0), "4");
  EXPECT_EQ(ErrorOf("1.5"), "'1.5' is not a valid floating point value");
  EXPECT_EQ(ErrorOf("2*2.675"), "'2.675' is not a valid floating point value");
  EXPECT_EQ(ErrorOf("1,5"), "Unexpected end of expression at position 3");
}

// A plan read from a text with "{}" for each slot, and the same text with
// the values written in: the plan gives what the text gives (value or
// error), or declines and leaves the text to CalcExpression.
struct PlanCase {
  const char* name;
  std::string text;
  std::vector<std::string> values;
  bool planned;  // the plan answers (else it declines)
};

std::vector<CalcPiece> PiecesOf(std::string_view text) {
  std::vector<CalcPiece> pieces;
  for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}")) {
    if (at > 0) pieces.push_back({text.substr(0, at), false});
    pieces.push_back({std::string_view(), true});
    text.remove_prefix(at + 2);
  }
  if (!text.empty()) pieces.push_back({text, false});
  return pieces;
}

std::string WrittenIn(std::string_view text, const std::vector<std::string>& values) {
  std::string out;
  size_t slot = 0;
  for (size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}")) {
    out += text.substr(0, at);
    out += values[slot++];
    text.remove_prefix(at + 2);
  }
  return out + std::string(text);
}

// The outcome of a calculation as text: its value or its error.
template <class Calculate>
std::string OutcomeOf(Calculate calculate) {
  try {
    return FormatCalcResult(calculate(), 6);
  } catch (const EngineError& e) {
    return e.what();
  }
}

// FormatCalcPlanInto against the text with its values written in, read and
// formatted the general way, at decimals from none to more than a long
// double carries: the same text or the same error, or, where the plan
// declines, nothing written.
void ExpectPlanWritesAsTheText(const CalcPlan& plan, std::string_view text,
                               const std::vector<std::string>& values) {
  const std::string written = WrittenIn(text, values);
  const std::vector<std::string_view> views(values.begin(), values.end());
  for (const int decimals : {-1, 0, 1, 2, 3, 4, 6, 9, 10, 12, 17, 18, 19, 25}) {
    SCOPED_TRACE(written + " @" + std::to_string(decimals));
    std::string general;
    try {
      general = FormatCalcResult(CalcExpression(written), decimals);
    } catch (const EngineError& e) {
      general = e.what();
    }
    // Written to a buffer where the digits give it: the same text, within
    // the buffer.
    char buffer[kCalcTextRoom + 1];
    std::memset(buffer, '#', sizeof buffer);
    if (const size_t size = PutDecimalCalcPlan(plan, views, decimals, buffer)) {
      EXPECT_EQ(std::string(buffer, size), general);
      EXPECT_EQ(buffer[kCalcTextRoom], '#');
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
    std::string planned = "left alone";
    try {
      if (!FormatCalcPlanInto(plan, views, decimals, planned)) {
        EXPECT_EQ(planned, "left alone");
        EXPECT_FALSE(EvaluateCalcPlan(plan, views).has_value());
        continue;
      }
    } catch (const EngineError& e) {
      planned = e.what();
    }
    EXPECT_EQ(planned, general);
  }
}

void ExpectPlanCases(const std::vector<PlanCase>& cases) {
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = WrittenIn(c.text, c.values);
    const std::string general = OutcomeOf([&] { return CalcExpression(text); });
    const std::shared_ptr<const CalcPlan> plan = ReadCalcPlan(PiecesOf(c.text));
    std::optional<std::string> planned;
    if (plan != nullptr) {
      ASSERT_EQ(CalcPlanSlots(*plan), c.values.size());
      const std::vector<std::string_view> values(c.values.begin(), c.values.end());
      try {
        if (const std::optional<long double> value = EvaluateCalcPlan(*plan, values)) {
          planned = FormatCalcResult(*value, 6);
        }
      } catch (const EngineError& e) {
        planned = e.what();
      }
    }
    EXPECT_EQ(planned.has_value(), c.planned) << general;
    if (planned) {
      EXPECT_EQ(*planned, general);
    }
    if (plan != nullptr) ExpectPlanWritesAsTheText(*plan, c.text, c.values);
  }
}

// A slot's plain number is read from its digits and a table of powers: it
// must be the very value the text reader gives, or raise as it raises.
TEST_F(CalcTest, PlainSlotValuesReadAsTheTextReaderReadsThem) {
  const char* const texts[] = {
      "0",
      "000",
      "5.",
      "0.05",
      "279.62",
      "181",
      "2.675",
      "0.1",
      "1.15",
      "0000000000000000000000001.5",
      "12345678901234567890",
      "1234567890123456789",
      "9999999999999999999.9",
      "0.000000000000000000000000001",
      "0.0000000000000000000000000001",
      "18446744073709551615",
      "3.14159265358979323846",
  };
  const std::shared_ptr<const CalcPlan> plan = ReadCalcPlan(PiecesOf("{}*1"));
  ASSERT_NE(plan, nullptr);
  for (const char separator : {'.', ','}) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(text) + " with " + separator);
      base::Regional().decimalSeparator = separator;
      const std::string general =
          OutcomeOf([&] { return CalcExpression(std::string(text) + "*1"); });
      const std::vector<std::string_view> values{text};
      const std::string planned = OutcomeOf([&] { return *EvaluateCalcPlan(*plan, values); });
      EXPECT_EQ(planned, general);
      if (separator == '.') {
        const std::optional<long double> value = EvaluateCalcPlan(*plan, values);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, CalcExpression(std::string(text) + "*1"));
      }
      base::Regional().decimalSeparator = '.';
    }
  }
}

TEST_F(CalcTest, APlanGivesWhatTheTextWithItsValuesGives) {
  ExpectPlanCases({
      {"a product of two values", "{}*{}", {"12", "3.50"}, true},
      {"precedence around values", "{} + {}*({}-1)^2", {"1", "2", "4"}, true},
      {"signs before values", "-{}^2 - -{}", {"3", "2"}, true},
      {"a number with a point beside values", "{}*1.25+{}", {"4", "0.5"}, true},
      {"a value ending in a point", "{}+1", {"5."}, true},
      {"leading zeros", "{}/{}", {"007", "0.5"}, true},
      {"division by a value of zero", "{}/{}", {"1", "0"}, true},
      {"overflow", "{}^{}", {"10", "99999"}, true},
      {"a value out of range", "{}*0", {std::string(5000, '9')}, true},
      {"more digits than 64 bits hold", "{}-{}", {"123456789012345678901", "0.25"}, true},
      {"more fraction digits than the table has", "{}+{}",
       {"1." + std::string(30, '3'), "2"}, true},
      {"a value with two points", "{}*2", {"1.2.3"}, false},
      {"one of many values is no number", "{}+{}+{}+{}+{}+{}+{}+{}+{}+{}",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "x"}, false},
      {"many values", "{}+{}+{}+{}+{}+{}+{}+{}+{}*{}",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9.5", "0.1"}, true},
      {"a signed value", "2-{}", {"-3"}, false},
      {"a value holding an operator", "{}*2", {"1+1"}, false},
      {"an empty value", "{}*2", {""}, false},
      {"a value with a blank", "{}*2", {" 1"}, false},
      {"a value with a comma", "{}*2", {"1,5"}, false},
      {"a value beside a digit", "1{}", {"2"}, false},
      {"a value before a point", "{}.5", {"2"}, false},
      {"a value after a point", "1.{}", {"2"}, false},
      {"two values side by side", "{}{}", {"1", "2"}, false},
      {"a text that never reads", "{}*(2", {"1"}, false},
      {"a text that never reads for its number", "{}*1" + std::string(5000, '0'), {"1"}, false},
  });
}

TEST_F(CalcTest, APlanReadsPointsByTheRegionalSeparatorAsTheTextDoes) {
  base::Regional().decimalSeparator = ',';
  ExpectPlanCases({
      {"a value with a point", "{}*2", {"2.5"}, true},
      {"a number with a point", "{}*1.5", {"2"}, true},
      {"whole numbers", "{}*3", {"2"}, true},
      // Whatever is met first raises first, as when the text is read.
      {"a division by zero before a value with a point", "{}/{}+{}", {"1", "0", "1.5"}, true},
      {"a value with a point before a division by zero", "{}+{}/{}", {"1.5", "1", "0"}, true},
      {"a long value before a division by zero", "{}+{}/{}",
       {"1234567890123456789012.5", "1", "0"}, true},
      {"a division by zero before a long value", "{}/{}-{}",
       {"1", "0", "1234567890123456789012.5"}, true},
      {"an overflow before a value with a point", "{}^{}*{}", {"10", "99999", "0.5"}, true},
  });
}

// Sums, differences, products and signs over decimals of a few digits are
// worked out on their digits; the text must be the long double way's to the
// last digit: halves, values that round to zero, signs, cancelling
// differences, the bounds of the digits taken, and what stays on the long
// double way.
TEST_F(CalcTest, DecimalStepsWriteWhatTheLongDoubleStepsWrite) {
  const std::vector<PlanCase> cases = {
      {"a price times a quantity", "{}*{}", {"181", "279.62"}, true},
      {"halves", "{}*{}", {"0.125", "1"}, true},
      {"a half below its binary value", "{}*1", {"2.675"}, true},
      {"a half above its binary value", "{}*{}", {"1.005", "1"}, true},
      {"a product of halves", "{}*{}", {"1.15", "3"}, true},
      {"a sum of tenths", "{}+{}", {"0.1", "0.2"}, true},
      {"leading and trailing zeros", "{}*{}", {"007.50", "0002"}, true},
      {"a value ending in a point", "{}*{}", {"5.", "0.5"}, true},
      {"a negated product", "-{}*{}", {"2.5", "3.35"}, true},
      {"a negative factor", "{}*-{}", {"2.5", "0.005"}, true},
      {"a negative sum", "-{}-{}", {"1.25", "2.125"}, true},
      {"a negative value that rounds to zero", "-{}*{}", {"0.001", "1"}, true},
      {"minus zero", "-{}", {"0"}, true},
      {"whole numbers that cancel", "{}-{}", {"5", "5"}, true},
      {"a whole difference below zero", "{}-{}*{}", {"5", "4", "3"}, true},
      {"fractions that cancel", "{}-{}", {"1000000000.125", "1000000000"}, true},
      {"fractions that cancel after a sign", "-{}+{}", {"1000000000.005", "1000000000.0"}, true},
      {"a difference of tenths", "{}-{}", {"0.3", "0.1"}, true},
      {"a product just below 10^18", "{}*{}", {"99999999", "9999999999"}, true},
      {"a product beyond 10^18", "{}*{}", {"999999999", "9999999999"}, true},
      {"18 digits", "{}*{}", {"123456789012345678", "1"}, true},
      {"19 digits", "{}*{}", {"1234567890123456789", "1"}, true},
      {"a sum reaching 10^18", "{}+{}", {"999999999999999999", "1"}, true},
      {"fractions of 19 digits", "{}*{}", {"0.000000001", "0.0000000001"}, true},
      {"fractions of 20 digits", "{}*{}", {"0.0000000001", "0.0000000001"}, true},
      {"a fraction of 18 digits", "{}+{}", {"0.123456789012345678", "0.5"}, true},
      {"numbers written in", "{}*1.25+{}-0.5", {"4", "0.5"}, true},
      {"many roundings", "{}*0.1*0.1*0.1*0.1*0.1*0.1*0.1*0.1*0.1", {"3.3"}, true},
      {"nested sums and products", "({}+{})*({}-{})", {"1.5", "2.25", "10", "3"}, true},
      {"a sum of products", "{}*{}+{}*{}+{}", {"2.5", "1.1", "3.3", "0.7", "0.005"}, true},
      {"a division", "{}/{}", {"10", "4"}, true},
      {"a power", "{}^2", {"1.5"}, true},
      {"a division by zero", "{}*{}/{}", {"1.5", "2", "0"}, true},
      {"a value that is no number", "{}*{}", {"1.5", "x"}, false},
      {"a long value before one that is no number", "{}*{}",
       {"1234567890123456789012.5", "x"}, false},
  };
  ExpectPlanCases(cases);
  base::Regional().decimalSeparator = ',';
  ExpectPlanCases(cases);
}

// Amounts of up to eight digits are written a word at a time, longer ones
// digit by digit: around every power of ten, of either sign, at counts of
// decimals on both sides of eight, against the text rounded on the
// significant digits.
TEST_F(CalcTest, AmountsOfEveryDigitCountWriteAsTheirDigits) {
  const char* const texts[] = {"{}*{}", "-{}*{}", "{}*{}*0.001"};
  for (size_t zeros = 0; zeros <= 10; ++zeros) {
    for (const std::string& amount : {"1" + std::string(zeros, '0'), std::string(zeros + 1, '9'),
                                      "0." + std::string(zeros, '0') + "5"}) {
      for (const char* text : texts) {
        const std::vector<std::string> values = {amount, "3"};
        const std::vector<std::string_view> views(values.begin(), values.end());
        const std::string written = WrittenIn(text, values);
        const std::shared_ptr<const CalcPlan> plan = ReadCalcPlan(PiecesOf(text));
        ASSERT_NE(plan, nullptr) << text;
        for (const int decimals : {0, 1, 2, 3, 7, 8, 9}) {
          SCOPED_TRACE(written + " @" + std::to_string(decimals));
          std::string expected;
          FormatCalcResultFromDigits(CalcExpression(written), decimals, expected);
          // Units of 18 digits and more are left to the long double way.
          char buffer[kCalcTextRoom];
          const size_t size = PutDecimalCalcPlan(*plan, views, decimals, buffer);
          if (size == 0) {
            EXPECT_GT(expected.size(), 18U);
            continue;
          }
          EXPECT_EQ(std::string(buffer, size), expected);
        }
      }
    }
  }
}

// Products, sums and differences of prices and quantities of a few digits,
// as a fixed-length target holds them, against the long double way.
TEST_F(CalcTest, DecimalStepsAgreeOverManyPricesAndQuantities) {
  std::mt19937 random(20260607);
  const auto decimal = [&random](int digits, int fraction) {
    std::string text;
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
    if (fraction > 0) {
      text += '.';
      for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + random() % 10);
    }
    return text;
  };
  const char* const texts[] = {"{}*{}", "{}+{}", "{}-{}", "-{}*{}+{}", "({}-{})*{}"};
  std::vector<std::shared_ptr<const CalcPlan>> plans;
  for (const char* text : texts) plans.push_back(ReadCalcPlan(PiecesOf(text)));
  std::string planned;
  for (int n = 0; n < 4000; ++n) {
    const size_t which = random() % std::size(texts);
    const std::vector<std::string> values = {
        decimal(1 + random() % 9, random() % 5), decimal(1 + random() % 6, random() % 4),
        decimal(1 + random() % 4, random() % 3)};
    const std::vector<std::string_view> views(values.begin(), values.end());
    const std::string written =
        WrittenIn(texts[which], values);
    const long double value = CalcExpression(written);
    for (const int decimals : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(written + " @" + std::to_string(decimals));
      const std::span<const std::string_view> slots(views.data(),
                                                    CalcPlanSlots(*plans[which]));
      ASSERT_TRUE(FormatCalcPlanInto(*plans[which], slots, decimals, planned));
      ASSERT_EQ(planned, FormatCalcResult(value, decimals));
    }
  }
}

// A comma-decimal process locale for the length of a test: the C locale when
// the system has one, and always the C++ global locale.
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        cLocale_ = name;
        break;
      }
    }
    std::locale::global(std::locale(std::locale(), new CommaPunct));
  }
  ~CommaDecimalLocale() {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;

  const std::string& cLocale() const { return cLocale_; }

 private:
  class CommaPunct : public std::numpunct<char> {
   protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };

  std::string cLocale_;
};

TEST_F(CalcTest, CommaDecimalProcessLocaleChangesNothing) {
  const CommaDecimalLocale locale;
  if (!locale.cLocale().empty()) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << locale.cLocale();
  }
  std::ostringstream stream;
  stream << 2.5;
  EXPECT_EQ(stream.str(), "2,5");

  ExpectValues();
  ExpectFormatted();
}

}  // namespace
}  // namespace norq
