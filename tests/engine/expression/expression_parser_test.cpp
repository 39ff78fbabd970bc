/*
 * Runs expression texts through EvalExpression twice, once with constant folding and once without,
 * and checks the exact result text or error message in both modes. The cases cover precedence,
 * operators, functions, hexadecimal and text constants, number formatting, assignment, nesting
 * limits and regional separators, and they also exercise the TExpressionParser object directly.
 * Every test built on ExpressionTest starts with '.' as the decimal separator and ',' as the list
 * separator, set up by RegionalSeparators and put back when it is destroyed. A test that needs
 * other separators makes a further RegionalSeparators inside its body, and that object unwinds
 * before the fixture's own one does.
 */
#include "engine/formula/expression_parser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>
#include <set>
#include <string>

#include "engine/core/engine_error.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

// Pins the regional separators for one test and puts the defaults back.
class RegionalSeparators {
 public:
  // The whole settings record is copied before the two fields change, so the destructor also
  // restores any field that this class does not set itself.
  RegionalSeparators(char decimalSeparator, char listSeparator) : saved_(base::Regional()) {
    base::Regional().decimalSeparator = decimalSeparator;
    base::Regional().listSeparator = listSeparator;
  }
  // Each instance restores exactly what it found. Nested instances, such as the fixture's and one
  // local to a test, therefore unwind in reverse order back to the defaults.
  ~RegionalSeparators() { base::Regional() = saved_; }
  // A copy would restore its saved settings a second time when it is destroyed, possibly undoing
  // what a later instance had pinned, so copying is not allowed.
  RegionalSeparators(const RegionalSeparators&) = delete;
  RegionalSeparators& operator=(const RegionalSeparators&) = delete;

 private:
  base::RegionalSettings saved_;
};

class ExpressionTest : public ::testing::Test {
 protected:
  // This member is built before each test body and destroyed after it, so no test depends on the
  // separators of the machine it runs on.
  RegionalSeparators separators_{'.', ','};
};

// The text is the expression as the user would write it. The result is the exact string
// EvalExpression returns, including "True" or "False" for boolean results, so formatting is part
// of every expectation.
struct ValueCase {
  const char* text;
  const char* result;
};

// Every case is run with constant folding and without: folding must give
// what evaluation gives.
void ExpectValues(const ValueCase* begin, const ValueCase* end) {
  for (const ValueCase* c = begin; c != end; ++c) {
    // Both modes run for every case, and the failure message names the mode, so a difference
    // between folding and plain evaluation shows up as a failure in one mode only.
    for (bool optimize : {true, false}) {
      try {
        EXPECT_EQ(EvalExpression(c->text, optimize), c->result)
            << c->text << (optimize ? " (folded)" : " (evaluated)");
      } catch (const EngineError& e) {
        // An error is recorded as a failure rather than ending the test, so the remaining cases
        // and the other mode still run.
        ADD_FAILURE() << c->text << (optimize ? " (folded)" : " (evaluated)") << ": " << e.what();
      }
    }
  }
}

// N is deduced from the array, so a test passes its case array directly instead of a pointer pair.
template <std::size_t N>
void ExpectValues(const ValueCase (&cases)[N]) {
  ExpectValues(cases, cases + N);
}

// Worked examples: "2^3^2" gives 64 because it is read as (2^3)^2 = 8^2, not 2^9 = 512. "-2^2"
// gives 4 because the sign applies to 2 before the power. "200%*3" is 2*3 = 6.
TEST_F(ExpressionTest, PrecedenceAndGrouping) {
  const ValueCase cases[] = {
      // A lower priority number binds tighter.
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"2*3+1", "7"},
      {"1+max(2,3)*2", "7"},
      {"max(2,3)+1", "4"},
      {"(1+2)*(3+4)", "21"},
      // Equal priorities group from the left.
      {"2^3^2", "64"},
      {"8-3-2", "3"},
      {"8/4/2", "1"},
      {"1 = 1 = 1", "True"},
      // A sign binds tighter than everything.
      {"-2^2", "4"},
      {"2*-3", "-6"},
      {"2--3", "5"},
      {"2---3", "-1"},
      {"+-+3", "-3"},
      {"-(2+3)", "-5"},
      // One-argument operators after their value.
      {"2+5!", "122"},
      {"5!+1", "121"},
      {"3!^2", "36"},
      {"2^3!", "64"},
      {"200%*3", "6"},
      // "not" takes the whole comparison after it.
      {"not 3>2", "False"},
      {"3>2 and 2>1", "True"},
      // Brackets and blanks.
      {"((((1))))", "1"},
      {"  1 +\t2  ", "3"},
  };
  ExpectValues(cases);
}

// Worked examples: in "-3!" the sign binds first, and a factorial of a value up to 1.1 gives 1.
// "2.5!" rounds 2.5 to 2 (halves go to even), giving 2. "-7 div 2" truncates to -3. "3.5 mod 10"
// rounds 3.5 to 4 first, giving 4, while 2.5 rounds to 2.
TEST_F(ExpressionTest, Operators) {
  const ValueCase cases[] = {
      // Factorial: rounded (halves to even), 1 up to 1.1.
      {"5!", "120"},
      {"!5", "120"},
      {"0!", "1"},
      {"-3!", "1"},
      {"1.1!", "1"},
      {"1.4!", "1"},
      {"2.5!", "2"},
      {"3.5!", "24"},
      {"170!", "7.257415615e+306"},
      {"50%", "0.5"},
      // Powers: a whole exponent written as such is a repeated product.
      {"2^10", "1024"},
      {"2^0.5", "1.414213562"},
      {"2^-1", "0.5"},
      {"(-8)^3", "-512"},
      {"(-2)^2.0", "4"},
      {"0^0", "1"},
      {"10/4", "2.5"},
      // div and mod round both sides first; mod has the sign of a.
      {"10 div 3", "3"},
      {"10 mod 3", "1"},
      {"-7 div 2", "-3"},
      {"-7 mod 2", "-1"},
      {"7 mod -2", "1"},
      {"7.6 div 2.5", "4"},
      {"3.5 mod 10", "4"},
      {"2.5 mod 10", "2"},
      // Comparisons.
      {"3>2", "True"},
      {"2>3", "False"},
      {"2<3", "True"},
      {"2>=2", "True"},
      {"1>=2", "False"},
      {"2<=2", "True"},
      {"2<=1", "False"},
      {"1=1", "True"},
      {"1<>1", "False"},
      {"1<>2", "True"},
      {"0.1+0.2=0.3", "False"},  // equality is exact to 1e-30
      {"2 in 2", "True"},
      {"2 in 3", "False"},
      // Logical operators are bitwise on whole numbers.
      {"not (3>2)", "False"},
      {"not 0", "True"},
      {"not 1", "False"},
      {"not 2", "3"},
      {"not (-1)", "254"},
      {"not not 1", "1"},
      {"not not not 0", "True"},
      {"(not not 0)", "0"},
      {"3>2 or 1>2", "True"},
      {"1 or 2", "3"},
      {"6 and 3", "2"},
      {"6 xor 3", "5"},
      {"1 and not 0", "True"},
      // A boolean result outside 0 and 1 is a number, and so is arithmetic on
      // booleans.
      {"(3>2)+(3>2)", "2"},
      {"(3>2)*1", "1"},
  };
  ExpectValues(cases);
}

// The if cases show that a condition of 1.4 picks the second argument while 2 picks the third.
// "intpower(2,3.4)" gives 8, which matches an exponent of 3. "randg(5,0)" can be a fixed case
// because a second argument of 0 gives 5 here every time.
TEST_F(ExpressionTest, Functions) {
  const ValueCase cases[] = {
      {"exp(0)", "1"},
      {"ln(exp(2))", "2"},
      {"log10(1000)", "3"},
      {"logN(2,8)", "3"},
      {"LOGN(2, 8)", "3"},
      {"if(1,2,3)", "2"},
      {"if(0,2,3)", "3"},
      {"if(1.4,2,3)", "2"},
      {"if(2,2,3)", "3"},
      {"if(3>2,10,20)", "10"},
      {"sqr(3)", "9"},
      {"sqrt(16)", "4"},
      {"abs(-2.5)", "2.5"},
      {"round(2.5)", "2"},
      {"round(3.5)", "4"},
      {"round(-2.5)", "-2"},
      {"round(2.6)", "3"},
      {"trunc(-2.7)", "-2"},
      {"trunc(2.7)", "2"},
      {"power(2,10)", "1024"},
      {"pow(9,0.5)", "3"},
      {"intpower(2,3.4)", "8"},
      {"max(2,5)", "5"},
      {"MAX(2,5)", "5"},
      {"min(2,5)", "2"},
      {"sin(0)", "0"},
      {"cos(0)", "1"},
      {"tan(0)", "0"},
      {"arcsin(1)", "1.570796327"},
      {"arccos(1)", "0"},
      {"arctan2(1,1)", "0.7853981634"},
      {"arctan2(1,0)", "1.570796327"},
      {"sinh(0)", "0"},
      {"cosh(0)", "1"},
      {"tanh(0)", "0"},
      {"arcsinh(0)", "0"},
      {"arccosh(1)", "0"},
      {"arctanh(0)", "0"},
      {"degtorad(180)", "3.141592654"},
      {"radtodeg(pi)", "180"},
      {"pi", "3.141592654"},
      {"PI*2", "6.283185307"},
      {"randg(5,0)", "5"},
      {"max(min(1,2),if(1,3,4))", "3"},
      {"sqrt(sqr(-3))", "3"},
  };
  ExpectValues(cases);
}

// "$ffffffff" reads as -1, a signed 32-bit value. Leading zeros are accepted, as in "$00000000ff",
// but nine significant digits such as "$123456789" are refused in the error test further down.
TEST_F(ExpressionTest, HexadecimalNumbers) {
  const ValueCase cases[] = {
      // "$" and hexadecimal digits, as a 32-bit whole number.
      {"$ff+1", "256"},
      {"$FF", "255"},
      {"$10*2", "32"},
      {"$00000000ff", "255"},
      {"$7fffffff", "2147483647"},
      {"$ffffffff", "-1"},
      {"2^$3", "8"},
  };
  ExpectValues(cases);
}

// Because the whole text is lower-cased first, 'ABC' = 'abc' holds here even though the word-level
// text comparison is case-sensitive. "'10' < '9'" holds because the comparison is byte by byte,
// not numeric. The byte above ASCII sorts after 'z'.
TEST_F(ExpressionTest, TextComparisons) {
  const ValueCase cases[] = {
      // The whole text is lower-cased before it is compiled.
      {"'ABC' = 'abc'", "True"},
      {"'b' in 'a,b,c'", "True"},
      {"'d' in 'a,b,c'", "False"},
      {"'a' < 'b'", "True"},
      {"'b' >= 'a'", "True"},
      {"'a' <> 'a'", "False"},
      {"'abc' > 'abd'", "False"},
      {"'10' < '9'", "True"},
      {"'a b' = 'a b'", "True"},
      {"'\xe9' > 'z'", "True"},
      // A comparison is a boolean value inside a larger expression.
      {"'a'='a' and 1=1", "True"},
      {"not ('a'='b')", "True"},
      {"('x' in 'x,y') + 1", "2"},
  };
  ExpectValues(cases);
}

// "-0" and "0*-1" both print as "0". "1e-400" is too small and reads as zero without an error,
// whereas "1e400" is too large and is an error in the later test.
TEST_F(ExpressionTest, NumberFormatting) {
  const ValueCase cases[] = {
      {"1/3", "0.3333333333"},
      {"2/3", "0.6666666667"},
      {"1e15", "1e+15"},
      {"123456789012", "1.23456789e+11"},
      {"1234567890", "1234567890"},
      {"1e-5", "1e-05"},
      {"0.1+0.2", "0.3"},
      {"-0", "0"},
      {"0*-1", "0"},
      {"1e-400", "0"},
      {".5", "0.5"},
      {"5.", "5"},
      {"1.5e3", "1500"},
      {"2E-1", "0.2"},
      {"2e+1", "20"},
  };
  ExpectValues(cases);
}

// Worked example: "(x:=2)*(y:=x+1)*y" is 2*3*3 = 18. In "x+(x:=1)" the bracketed assignment runs
// before + reads x, so the sum is 1+1 = 2.
TEST_F(ExpressionTest, Assignment) {
  const ValueCase cases[] = {
      // ":=" stores into a variable and yields the value stored.
      {"x:=5", "5"},
      {"(x:=2)*x", "4"},
      {"(x:=2)*(y:=x+1)*y", "18"},
      {"(a := 3>2) + a", "2"},
      // Arguments that are nodes run before their parent reads its values.
      {"x+(x:=1)", "2"},
  };
  ExpectValues(cases);
}

TEST_F(ExpressionTest, CommaDecimalSeparatorSeparatesArgumentsBySemicolon) {
  // With ',' as the decimal separator, the parser reports ';' as its list separator whether the
  // regional list separator is ';' or ','.
  for (char listSeparator : {';', ','}) {  // a clash with the decimal "," falls back to ";"
    RegionalSeparators regional(',', listSeparator);
    // The parser is created inside this loop body, so it is built while the comma-decimal settings
    // are in force.
    TExpressionParser parser;
    EXPECT_EQ(parser.ListSeparator(), ';');
    // Worked examples: "1,5*2" is 1.5*2 = 3. "max(1,5;2)" is max(1.5, 2) = 2. "round(2,5)" rounds
    // 2.5 to the even 2.
    const ValueCase cases[] = {
        // "," is the decimal separator now.
        {"if(1;2;3)", "2"},  {"1,5*2", "3"},      {"1/4", "0,25"},
        {"max(1,5;2)", "2"}, {"round(2,5)", "2"},
    };
    ExpectValues(cases);
  }
}

TEST_F(ExpressionTest, ListSeparatorComesFromTheRegionalSettings) {
  {
    RegionalSeparators regional('.', ';');
    EXPECT_EQ(EvalExpression("max(2;5)"), "5");
    // Once ';' is the list separator, a ',' between arguments is no longer accepted and compiling
    // fails.
    EXPECT_THROW(EvalExpression("max(2,5)"), EParserException);
  }
  // These checks run after the inner RegionalSeparators has been destroyed, so they show that ','
  // came back as the list separator.
  EXPECT_EQ(TExpressionParser().ListSeparator(), ',');
  EXPECT_EQ(TExpressionParser().HexChar(), '$');
  EXPECT_EQ(EvalExpression("max(2,5)"), "5");
}

// A numpunct facet that changes only the decimal point to ',', used to give the C++ global locale
// a comma decimal.
class CommaPunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
};

// The process locale plays no part: only the regional settings do.
TEST_F(ExpressionTest, ProcessLocaleIsIgnored) {
  // Two common spellings of the same C locale name are tried, because which one exists depends on
  // the system.
  const bool haveCLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr ||
                           std::setlocale(LC_ALL, "de_DE.utf8") != nullptr;
  // A facet created with new and a zero reference count is owned by the locale that holds it, so
  // it is not deleted here.
  std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const ValueCase cases[] = {{"1.5*2", "3"}, {"1/4", "0.25"}, {"max(1,2)", "2"}};
  // The expected results are the '.'-based ones, which shows that neither the C locale nor the C++
  // global locale changes how numbers are read or printed.
  ExpectValues(cases);
  // Both locales are put back before the possible skip, so a skipped run does not leave later
  // tests under a comma locale.
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  if (!haveCLocale) GTEST_SKIP() << "no comma-decimal C locale on this system";
}

// ---------------------------------------------------------------------------
// Errors

struct ErrorCase {
  // The exact text of what() expected from the exception.
  const char* text;
  const char* message;
};

// Compile errors: raised as EParserException with folding and without.
TEST_F(ExpressionTest, CompileErrors) {
  // Error messages give names lower-cased ("FOO" is reported as foo). In "not -1" the '-' follows
  // "not", which is not one of the places a sign is allowed, so it is read as subtraction missing
  // its left operand.
  const ErrorCase cases[] = {
      {"foo(1)", "foo is an unknown function"},
      {"FOO (1)", "foo is an unknown function"},
      {"2 3", "2 two space limited variables/constants"},
      {"pi 3", "pi two space limited variables/constants"},
      {"'a' 'b'", "'a' two space limited variables/constants"},
      {"1 && 2", "1 two space limited variables/constants"},
      {"2 != 3", "2 two space limited variables/constants"},
      {"(1+2", "Unequal brackets"},
      {"1+2)", "Unequal brackets"},
      {"()", "Empty brackets ()"},
      {"1+( not not )", "Empty brackets ()"},
      {"(1)(2)", "Missing operand between )("},
      {"(1)2", "Missing operand between ) and constant/variable"},
      {")1+2(", "Missing operand between ) and constant/variable"},
      {"2(1)", "Missing operand between constant/variable and ("},
      {"pi(1)", "Missing operand between constant/variable and ("},
      {"1+", "Syntax error: function or operand has too few arguments"},
      {"*3", "Syntax error: function or operand has too few arguments"},
      {"1+*2", "Syntax error: function or operand has too few arguments"},
      {"max(1)", "Syntax error: function or operand has too few arguments"},
      {"if(1,2)", "Syntax error: function or operand has too few arguments"},
      {"sqrt", "Syntax error: function or operand has too few arguments"},
      {"-", "Syntax error: function or operand has too few arguments"},
      // A sign only after "(", the list separator or a two-argument operator.
      {"not -1", "Syntax error: function or operand has too few arguments"},
      // "not" pairs cancel only at the start, after "(" or after an operator.
      {"max(1, not not 1)", "Syntax error in expression max(1, not not 1)"},
      {"1,2", "Syntax error in expression 1,2"},
      {"1)+(2", "Syntax error in expression 1)+(2"},
      {"5!3", "Syntax error in expression 5!3"},
      {"random 2", "Syntax error in expression random 2"},
      {"Max(1,)", "Syntax error in expression Max(1,)"},
      {"3 not 4", "Syntax error in expression 3 not 4"},
      {"5 max(1,2)", "Syntax error in expression 5 max(1,2)"},
      {"max(1,2) max(3,4)", "Syntax error in expression max(1,2) max(3,4)"},
      {"random()", "Empty brackets ()"},
      {"'a' + 'b'", "+ is not a valid string operand"},
      {"max('a', 'b')", ", is not a valid string operand"},
      {"'a' + 1", "'a' is a text, not a number; it can only be compared with another text"},
      {"'a'", "'a' is a text, not a number; it can only be compared with another text"},
      {"'a' = 'b' = 'c'", "'a' is a text, not a number; it can only be compared with another text"},
      {"max(1,2,3)", "Syntax error: function max has too many arguments"},
      {"sqrt 4", "Syntax error: function sqrt must be followed by its arguments in brackets"},
      {"3:=4", ":= can only store into a variable"},
      {"1+x:=2", ":= can only store into a variable"},
  };
  // If the text evaluates, that is a failure. An EParserException must carry exactly the expected
  // message. Any other EngineError is a failure, because these texts must be refused as parser
  // errors.
  for (const ErrorCase& c : cases) {
    for (bool optimize : {true, false}) {
      try {
        const std::string result = EvalExpression(c.text, optimize);
        ADD_FAILURE() << c.text << " gave " << result;
      } catch (const EParserException& e) {
        EXPECT_STREQ(e.what(), c.message) << c.text;
      } catch (const EngineError& e) {
        ADD_FAILURE() << c.text << ": not a parser error: " << e.what();
      }
    }
  }
}

// Numbers that cannot be read and arithmetic errors end the run too.
TEST_F(ExpressionTest, NumberAndArithmeticErrors) {
  // "1.5.5" reads "1.5" and then ".5" as a second constant, which gives the space-separated
  // message. In "5 mod 0.4", 0.4 rounds to 0, which gives "Division by zero".
  const ErrorCase cases[] = {
      {"1e400", "'1e400' is not a valid floating point value"},
      {"2e", "'2e' is not a valid floating point value"},
      {".", "'.' is not a valid floating point value"},
      {"1.5.5", "1.5 two space limited variables/constants"},
      {"$123456789", "'$123456789' is not a valid integer value"},
      {"1/0", "Floating point division by zero"},
      {"0/0", "Invalid floating point operation"},
      {"ln(0)", "Floating point division by zero"},
      {"ln(-1)", "Invalid floating point operation"},
      {"log10(0)", "Floating point division by zero"},
      {"logN(1,5)", "Floating point division by zero"},
      {"sqrt(-1)", "Invalid floating point operation"},
      {"arcsin(2)", "Invalid floating point operation"},
      {"arccosh(0.5)", "Invalid floating point operation"},
      {"arctanh(1)", "Floating point division by zero"},
      {"exp(1000)", "Floating point overflow"},
      {"1e308*10", "Floating point overflow"},
      {"sinh(1000)", "Floating point overflow"},
      {"171!", "Floating point overflow"},
      {"1e300!", "Floating point overflow"},
      {"0^-1", "Floating point division by zero"},
      {"0^-2", "Floating point division by zero"},
      {"(-8)^(1/3)", "Invalid floating point operation"},
      {"10^400", "Floating point overflow"},
      {"5 div 0", "Division by zero"},
      {"5 mod 0.4", "Division by zero"},
      {"round(1e300)", "Invalid floating point operation"},
      {"trunc(-1e19)", "Invalid floating point operation"},
      {"1e19 or 1", "Invalid floating point operation"},
      {"not 1e19", "Invalid floating point operation"},
      {"if(1e19,1,2)", "Invalid floating point operation"},
  };
  for (const ErrorCase& c : cases) {
    for (bool optimize : {true, false}) {
      try {
        // A text that evaluates has its result compared with the message, which fails unless the
        // two match. Any EngineError, from compiling or from evaluating, is compared by its text.
        EXPECT_EQ(EvalExpression(c.text, optimize), c.message) << c.text;
      } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), c.message) << c.text;
      }
    }
  }
}

// The cases show that div and mod at the bottom of the 64-bit range give values instead of errors,
// with the large quotients printed in exponent form.
TEST_F(ExpressionTest, DivAndModAtTheEdgesOfTheWholeNumbers) {
  const ValueCase cases[] = {
      {"-9223372036854775808 div -1", "9.223372037e+18"},
      {"-9223372036854775808 mod -1", "0"},
      {"9e18 div 2", "4.5e+18"},
  };
  ExpectValues(cases);
}

// A name that is no word has no value: the run ends instead of writing a
// meaningless value into the target.
TEST_F(ExpressionTest, UnknownNameEndsTheRun) {
  // The message lower-cases the name but quotes the expression as written, as with "X". In
  // "x:=x+1" the read of x on the right fails even though the same expression assigns x. "$g" is
  // not hexadecimal, so it is taken as a name.
  const ErrorCase cases[] = {
      {"x+1", "x is an unknown name in expression x+1"},
      {"X", "x is an unknown name in expression X"},
      {"KEEP1 * 2", "keep1 is an unknown name in expression KEEP1 * 2"},
      {"if(1, 2, abc)", "abc is an unknown name in expression if(1, 2, abc)"},
      {"x:=x+1", "x is an unknown name in expression x:=x+1"},
      {"$g", "$g is an unknown name in expression $g"},
      {"$", "$ is an unknown name in expression $"},
      {"1 + # ", "# is an unknown name in expression 1 + # "},
      {"random + y", "y is an unknown name in expression random + y"},
  };
  // Here any EngineError kind is acceptable as long as its text matches exactly, and a returned
  // value is a failure.
  for (const ErrorCase& c : cases) {
    for (bool optimize : {true, false}) {
      try {
        const std::string result = EvalExpression(c.text, optimize);
        ADD_FAILURE() << c.text << " gave " << result;
      } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), c.message) << c.text;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Nesting: no text can run the stack out.

std::string Repeat(const std::string& unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// n is far beyond the 512-level limit. Worked examples: 100001 signs, an odd count, leave -1.
// 100000 "not"s, an even count, cancel in pairs and leave 1. A chain of 499 "+1"s after "1" stays
// under the limit and sums to 500.
TEST_F(ExpressionTest, DeepNestingGivesAClearErrorOrAValue) {
  struct NestingCase {
    std::string text;
    std::string result;  // the value, or the message of the error
  };
  const std::string tooDeep = "Expression nested too deeply (more than 512 levels)";
  const int n = 100000;
  const NestingCase cases[] = {
      // Outer brackets and runs of signs or "not" cost nothing.
      {Repeat("(", n) + "1" + Repeat(")", n), "1"},
      {Repeat("-", n + 1) + "1", "-1"},
      {Repeat("not ", n) + "1", "1"},
      // Anything that nests nodes is bounded.
      {Repeat("(", n) + "1" + Repeat("+1)", n), tooDeep},
      {Repeat("-(", n) + "1" + Repeat(")", n), tooDeep},
      {Repeat("sqrt(", n) + "1" + Repeat(")", n), tooDeep},
      {"1" + Repeat("+1", n), tooDeep},
      {"3" + Repeat("!", n), tooDeep},
      {"1" + Repeat("+1", 499), "500"},
      // Unbalanced brackets are refused before anything is built.
      {Repeat("(", n), "Unequal brackets"},
      {Repeat("max(", n) + "1", "Unequal brackets"},
  };
  // Failures report the case number, because the texts are far too long to print.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (bool optimize : {true, false}) {
      try {
        EXPECT_EQ(EvalExpression(cases[i].text, optimize), cases[i].result) << "case " << i;
      } catch (const EngineError& e) {
        // e.what() is compared by content, because the other side is a std::string.
        EXPECT_EQ(e.what(), cases[i].result) << "case " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The parser object

TEST_F(ExpressionTest, EmptyTextIsNoExpression) {
  // An empty text compiles to no entry: index -1, and the current index stays -1. Evaluating -1 or
  // an unused index such as 7 gives NaN instead of throwing. A text of blanks alone, unlike an
  // empty one, is a compile error.
  TExpressionParser parser;
  EXPECT_EQ(parser.AddExpression(""), -1);
  EXPECT_EQ(parser.CurrentIndex(), -1);
  EXPECT_TRUE(std::isnan(parser.EvaluateIndex(-1)));
  EXPECT_EQ(parser.ExpressionAsText(-1), "");
  EXPECT_TRUE(std::isnan(parser.EvaluateIndex(7)));
  EXPECT_EQ(EvalExpression(""), "");
  EXPECT_THROW(EvalExpression("   "), EParserException);
}

TEST_F(ExpressionTest, CompiledTextIsTakenAgainWithoutCase) {
  // AddExpression gives back the index of an already compiled text that matches apart from case,
  // and makes it the current index. EvaluateIndex also sets the current index. CompileExpression
  // adds a new entry even for a duplicate text, here index 2.
  TExpressionParser parser;
  EXPECT_EQ(parser.AddExpression("1+1"), 0);
  EXPECT_EQ(parser.AddExpression("max(1,2)"), 1);
  EXPECT_EQ(parser.CurrentIndex(), 1);
  EXPECT_EQ(parser.AddExpression("1+1"), 0);
  EXPECT_EQ(parser.CurrentIndex(), 0);
  EXPECT_EQ(parser.AddExpression("MAX(1,2)"), 1);
  EXPECT_EQ(parser.ExpressionCount(), 2u);
  EXPECT_EQ(parser.EvaluateIndex(0), 2);
  EXPECT_EQ(parser.CurrentIndex(), 0);
  EXPECT_EQ(parser.CompileExpression("1+1"), 2);  // compiling always adds

  // Clearing empties the list and resets the current index, so indexes start again at 0 and the
  // old index 0 now evaluates to NaN.
  parser.ClearExpressions();
  EXPECT_EQ(parser.ExpressionCount(), 0u);
  EXPECT_EQ(parser.CurrentIndex(), -1);
  EXPECT_TRUE(std::isnan(parser.EvaluateIndex(0)));
  EXPECT_EQ(parser.AddExpression("2*2"), 0);
  // ExpressionAsText evaluates the entry and formats the result, so "2*2" comes back as "4".
  EXPECT_EQ(parser.ExpressionAsText(0), "4");
}

TEST_F(ExpressionTest, FailedCompileLeavesTheParserUsable) {
  // A compile that throws adds no entry, so the next successful one still gets index 0.
  TExpressionParser parser;
  EXPECT_THROW(parser.AddExpression("1+"), EParserException);
  EXPECT_EQ(parser.ExpressionCount(), 0u);
  EXPECT_EQ(parser.AddExpression("1+2"), 0);
  EXPECT_EQ(parser.ExpressionAsText(0), "3");
}

TEST_F(ExpressionTest, VariablesLiveAsLongAsTheParser) {
  // Compiling "x*2" registers x in the word list before x has a value, and evaluating it then
  // throws. Variables are shared by all expressions of one parser: after x:=3, the first
  // expression reads 6, and after x:=x+1 it reads 8.
  TExpressionParser parser;
  const int read = parser.AddExpression("x*2");
  EXPECT_NE(parser.WordList().Find("x"), nullptr);
  EXPECT_THROW(parser.EvaluateIndex(read), EngineError);  // x has no value yet
  const int set = parser.AddExpression("x:=3");
  EXPECT_EQ(parser.EvaluateIndex(set), 3);
  EXPECT_EQ(parser.ExpressionAsText(read), "6");
  EXPECT_EQ(parser.EvaluateIndex(parser.AddExpression("x:=x+1")), 4);
  EXPECT_EQ(parser.ExpressionAsText(read), "8");
}

// Constant parts are computed while compiling, so their arithmetic errors
// surface there; without folding they surface when the expression is run.
TEST_F(ExpressionTest, FoldingComputesConstantPartsWhileCompiling) {
  // Even with random in the text, the constant part 1/0 is folded and fails at compile time. For
  // the if case, the plain parser fails when evaluating whichever branch is picked, because
  // argument nodes run before their parent reads them.
  for (const char* text : {"1/0", "random + 1/0", "if(random < 2, 1, ln(0))"}) {
    TExpressionParser folding;
    EXPECT_THROW(folding.AddExpression(text), EngineError) << text;

    TExpressionParser plain;
    // Folding is switched off before AddExpression, so the compiled form keeps its constant parts
    // unevaluated.
    plain.SetOptimize(false);
    // If AddExpression does throw, index stays -1, and evaluating -1 returns NaN without throwing,
    // so the next check also fails.
    int index = -1;
    EXPECT_NO_THROW(index = plain.AddExpression(text)) << text;
    EXPECT_THROW(plain.EvaluateIndex(index), EngineError) << text;
  }
}

TEST_F(ExpressionTest, RandomVariesBetweenEvaluations) {
  for (bool optimize : {true, false}) {
    TExpressionParser parser;
    parser.SetOptimize(optimize);
    // The (1+1) part becomes a constant, but random stays a varying word, so each evaluation draws
    // again and the result lies in [0, 2).
    const int index = parser.AddExpression("random * (1+1)");  // the constant part folds
    std::set<double> seen;
    for (int i = 0; i < 50; ++i) {
      const double value = parser.EvaluateIndex(index);
      EXPECT_GE(value, 0);
      EXPECT_LT(value, 2);
      seen.insert(value);
    }
    // Fifty draws must give more than one distinct value, which shows that random was not folded
    // into a constant.
    EXPECT_GT(seen.size(), 1u);
  }
  // The value is random, so only its finiteness is checked, after reading back the formatted text.
  const double normal = std::stod(EvalExpression("randg(0, 1)"));
  EXPECT_TRUE(std::isfinite(normal));
}

}  // namespace
}  // namespace norq
