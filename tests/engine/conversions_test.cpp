/*
 * Checks StrToInt, which reads a 32-bit signed integer: an optional sign, then either decimal
 * digits or '$' and hexadecimal digits of either case, with any number of leading zeros.
 * Hexadecimal fills all 32 bits, so "$FFFFFFFF" is -1, while nine hex digits overflow. Anything
 * else, including blanks around the digits, throws EngineError quoting the text. StrToIntDef
 * returns the fallback instead of throwing.
 */
#include "engine/core/conversions.h"

#include <gtest/gtest.h>

#include "engine/core/engine_error.h"

namespace norq {
namespace {

struct GoodNumber {
  const char* text;
  int32_t value;
};

TEST(StrToInt, ReadsSignedDecimalAndDollarHexadecimal) {
  const GoodNumber cases[] = {
      {"0", 0},
      {"1", 1},
      {"007", 7},
      {"+7", 7},
      {"-12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"00000000000000000000042", 42},
  };
  for (const GoodNumber& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  }
}

TEST(StrToInt, RefusesAnythingElseWithTheValueInTheMessage) {
  // Each case lies just outside the accepted form. "2147483648" and "-2147483649" are one past
  // either end of the range, "$100000000" is one past 32 bits, and "0x10" uses a C-style prefix
  // that is not read.
  const char* cases[] = {"",
                         " 1",
                         "1 ",
                         "abc",
                         "1.0",
                         "1e3",
                         "-",
                         "+",
                         "$",
                         "$G",
                         "2147483648",
                         "-2147483649",
                         "99999999999999999999",
                         "0x10",
                         "1,0",
                         "--1",
                         "$100000000",
                         "\t1"};
  for (const char* text : cases) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid integer value");
    }
  }
}

TEST(StrToInt, DefaultTakesTheFallbackForWhatIsNotANumber) {
  EXPECT_EQ(StrToIntDef("12", 0), 12);
  EXPECT_EQ(StrToIntDef("x", 0), 0);
  EXPECT_EQ(StrToIntDef("", -1), -1);
}

}  // namespace
}  // namespace norq
