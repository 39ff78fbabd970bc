/*
 * Tests the formula language's keyword functions one at a time. Each case calls a KeywordFunction
 * on the fixture's RunState with a step text and a starting SELF, then checks SELF afterwards, or
 * the exact EngineError message for cases that must fail. SetUp fills a few KEEP variables,
 * accumulators and a record so that cases can name them. It also resets the process-wide regional
 * settings, which TearDown restores, because several tests change separators or date order. The
 * last tests go through EvalFormula and ProcessKeepList to show how wrappers, early endings and
 * failures behave around these functions.
 */
#include "engine/formula/formula_functions.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <locale>
#include <string>

#include "engine/core/engine_error.h"
#include "engine/formula/formula.h"
#include "engine/writing/crosswalk.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

using KeywordFunction = void (*)(RunState&, std::string&);

// One successful call: the step text handed to the function, SELF before the call, and SELF
// expected after it.
struct StepCase {
  KeywordFunction function;
  const char* step;
  const char* self;
  const char* expected;
};

// One call that must throw EngineError; message is compared with what() as a whole string, not as
// a substring.
struct FailureCase {
  KeywordFunction function;
  const char* step;
  const char* self;
  const char* message;
};

// Whether text has the shape of pattern, where "9" stands for any digit.
bool MatchesPattern(const std::string& text, const std::string& pattern) {
  // Each pattern character stands for exactly one text character, so texts of different lengths
  // can never match.
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A '9' in the pattern accepts any digit and every other pattern character must match
    // literally, so "D12/03/24" matches "D99/99/99" but "D1x/03/24" does not.
    if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
  }
  return true;
}

// A RunState with known KEEP variables, accumulators, segment and record, plus helpers that run a
// KeywordFunction directly or check a list of cases against it.
class FormulaFunctionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The regional settings are global, so they are saved before being replaced with defaults;
    // without this a test that sets ',' as the decimal separator or another date order would
    // change the results of the tests that follow it.
    savedRegional_ = base::Regional();
    base::Regional() = base::RegionalSettings();
    // KEEP1 feeds PART, POS, REPLACE and REVERSE; KEEP3 and KEEP4 hold one date in the long form
    // and in the six-digit form; KEEP8 sits in year 9999 so that DATEADD can step past the last
    // allowed year; KEEP499 is the highest variable.
    state_.formula.KeepVars[1] = "ABCDEF";
    state_.formula.KeepVars[2] = "CD";
    state_.formula.KeepVars[3] = "31/01/2024";
    state_.formula.KeepVars[4] = "311224";
    state_.formula.KeepVars[5] = "X,Y";
    state_.formula.KeepVars[6] = "yyyy-mm-dd";
    state_.formula.KeepVars[7] = "10";
    state_.formula.KeepVars[8] = "01/01/9999";
    state_.formula.KeepVars[499] = "last";
    // 0.1 + 0.2 is not exactly 0.3 as a double, so it shows that reading an accumulator prints
    // "0.3" and not the binary tail. 1e20 shows the exponent form "1E20".
    state_.formula.accumulators[1] = 12.5;
    state_.formula.accumulators[2] = -7;
    state_.formula.accumulators[3] = 0.1 + 0.2;
    state_.formula.accumulators[99] = 1e20;
    // These feed @SEGMENT and @RECORD in LiteralValues and the record that ERROR-style lookups
    // would see.
    state_.recognition.SegmentId = "N1";
    state_.source.SetRecord("N1*ST*ACME");
  }
  void TearDown() override { base::Regional() = savedRegional_; }

  // The step is copied into a local string because the function takes a non-const reference, so
  // the case's own text is never passed in. The result is SELF after the call, not any return
  // value.
  std::string Run(KeywordFunction function, const std::string& step, const std::string& self) {
    state_.source.SelfValue = self;
    std::string text = step;
    function(state_, text);
    return state_.source.SelfValue;
  }

  // EXPECT rather than ASSERT, so every case in the list runs and each failing one reports its
  // step and starting SELF.
  void ExpectCases(const std::vector<StepCase>& cases) {
    for (const StepCase& c : cases) {
      EXPECT_EQ(Run(c.function, c.step, c.self), c.expected)
          << "step " << c.step << " on SELF \"" << c.self << "\"";
    }
  }

  // A case that returns normally is reported as a failure. Only EngineError is caught, so any
  // other exception type escapes and fails the test on its own.
  void ExpectFailures(const std::vector<FailureCase>& cases) {
    for (const FailureCase& c : cases) {
      try {
        Run(c.function, c.step, c.self);
        ADD_FAILURE() << "step " << c.step << " did not fail";
      } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), c.message) << "step " << c.step;
      }
    }
  }

  // Sets the COMMIT cell of the crosswalk row being applied.
  void SetCommitCell(const std::string& commit) {
    // Builds a two-row table of kCrosswalkColumns cells, sets only row 1's COMMIT cell, and makes
    // row 1 the current crosswalk row, which is what @SUM consults when deciding whether to start
    // the sum again.
    state_.definitions.Tfiltergrid = Table(2, TableRow(kCrosswalkColumns));
    state_.definitions.Tfiltergrid.Set(1, kCrosswalkCommit, commit);
    state_.target.currentFilterRow = 1;
  }

  // Declared before state_ so that it is already constructed when state_'s initializer reads it;
  // members are initialized in declaration order.
  RunSettings settings_;
  RunState state_{settings_, Separators()};
  base::RegionalSettings savedRegional_;
};

// PART takes source/field/separator. The separator word NULL cuts at '/' and COMMA at ','. Fields
// count from 1, and field 0, a negative field or one past the end all give "". A separator of more
// than one character does not cut: "A--B" field 1 is the whole text.
TEST_F(FormulaFunctionsTest, FieldsPositionsAndReplacements) {
  // POS gives the 1-based position of its first argument in its second, or 0 when it is absent;
  // "POS(F/SELF)" finds F at 2 in "EFEF". REPLACE is case-sensitive and replaces left to right
  // without overlap, so "aaaa" with aa→a gives "aa". An empty search text changes nothing, and
  // everything after the second '/' is the replacement.
  ExpectCases({
      {KeywordPart, "PART(SELF/2/NULL)", "A/B/C", "B"},
      {KeywordPart, "PART(SELF/3/NULL)", "A/B/", ""},
      {KeywordPart, "PART(SELF/1/COMMA)", "X,Y", "X"},
      {KeywordPart, "PART(SELF/4/NULL)", "A/B", ""},
      {KeywordPart, "PART(SELF/0/NULL)", "A/B", ""},
      {KeywordPart, "PART(SELF/-1/NULL)", "A/B", ""},
      {KeywordPart, "PART(KEEP5/2/COMMA)", "", "Y"},
      {KeywordPart, "PART(SELF/2/-)", "A-B-C", "B"},
      {KeywordPart, "PART(SELF/1/--)", "A--B", "A--B"},  // only one character cuts
      {KeywordPart, "PART(SELF/2/--)", "A--B", ""},
      {KeywordPart, "PART(SELF/1/-)", "", ""},
      {KeywordPart, "PART(A*B/2/*)", "", "B"},  // a text that names no variable is literal
      {KeywordPos, "POS(SELF/KEEP1)", "CD", "3"},
      {KeywordPos, "POS(SELF/KEEP1)", "ZZ", "0"},
      {KeywordPos, "POS(SELF/KEEP1)", "", "0"},
      {KeywordPos, "POS(KEEP2/KEEP1)", "", "3"},
      {KeywordPos, "POS(F/SELF)", "EFEF", "2"},
      {KeywordReplace, "REPLACE(SELF/a/b)", "banana", "bbnbnb"},
      {KeywordReplace, "REPLACE(SELF/a/b)", "Aa", "Ab"},
      {KeywordReplace, "REPLACE(KEEP1/CD/--)", "", "AB--EF"},
      {KeywordReplace, "REPLACE(SELF//x)", "abc", "abc"},
      {KeywordReplace, "REPLACE(SELF/A/)", "AXA", "X"},
      {KeywordReplace, "REPLACE(SELF/aa/a)", "aaaa", "aa"},
      {KeywordReplace, "REPLACE(SELF/x/a/b)", "x", "a/b"},
      {KeywordReverse, "REVERSE(KEEP1)", "", "FEDCBA"},
      {KeywordReverse, "REVERSE(KEEP9)", "old", ""},
      {KeywordGetln, "GETLN(@KEEP1)", "", "6"},
      {KeywordGetln, "GETLN(@KEEP9)", "", "0"},
      {KeywordKeepRef, "@KEEP1", "", "ABCDEF"},
      {KeywordKeepRef, "@KEEP499", "", "last"},
      {KeywordPrepend, "-ABC", "12", "ABC12"},
      {KeywordPrepend, "-", "12", "12"},
      {KeywordAppend, "+-X", "1", "1-X"},
      {KeywordAppend, "+SELF", "1", "1SELF"},  // literal: never a variable
  });
}

// Only the ASCII letters change case. The bytes above 127 in these cases come out exactly as they
// went in, under UPPER and under LOWER.
TEST_F(FormulaFunctionsTest, CaseChangesTouchOnlyAsciiLetters) {
  ExpectCases({
      {KeywordUpper, "UPPER(abc xyz 09)", "", "ABC XYZ 09"},
      {KeywordUpper,
       "UPPER(stra\xdf"
       "e \xe4\xf6)",
       "",
       "STRA\xdf"
       "E \xe4\xf6"},
      {KeywordLower, "LOWER(ABC \xc4\xd6)", "", "abc \xc4\xd6"},
      {KeywordLower, "LOWER()", "x", ""},
  });
}

TEST_F(FormulaFunctionsTest, LiteralValues) {
  // Built with an explicit length of one, because a char literal holding only NUL would read as an
  // empty C string.
  const std::string nul(1, '\0');
  ExpectCases({
      {KeywordVal, "VAL(hello)", "x", "hello"},
      {KeywordVal, "VAL()", "x", ""},
      {KeywordVal, "VAL(a/b~c)", "", "a/b~c"},
      {KeywordVal, "VAL(SELF)", "x", "SELF"},
      {KeywordVal, "VAL(@NULL)", "x", ""},
      {KeywordVal, "VAL(@SEGMENT)", "", "N1"},
      {KeywordVal, "VAL(@RECORD)", "", "N1*ST*ACME"},
      {KeywordVal, "VAL(CHR(65))", "", "A"},
      {KeywordVal, "VAL(CHR(233))", "", "\xe9"},
  });
  // Checked outside the case table because StepCase holds const char*, which cannot carry an
  // embedded NUL character.
  EXPECT_EQ(Run(KeywordVal, "VAL(CHR(0))", ""), nul);
  // CHR accepts codes 0 to 255. 256 gets its own message, while a code that is not a number fails
  // as an integer read.
  ExpectFailures({
      {KeywordVal, "VAL(CHR(256))", "", "'256' is not a character code"},
      {KeywordVal, "VAL(CHR(x))", "", "'x' is not a valid integer value"},
  });
}

TEST_F(FormulaFunctionsTest, ConcatJoinsItsItemsInOrder) {
  // CONCAT joins items split at '~'. A bare KEEPn item reads the variable without '@', S and SELF
  // both give SELF, and here SOMETHING also reads as SELF ("aaa" from SELF "a"). VAL and COPY
  // items are evaluated as their functions, and "COPY(SELF/4/9)" on "hello" takes from position 4
  // to the end, giving "lo".
  ExpectCases({
      {KeywordConcat, "CONCAT(KEEP1~S~VAL(-)~KEEP2)", "s", "ABCDEFs-CD"},
      {KeywordConcat, "CONCAT(COPY(KEEP1/2/3)~VAL(x))", "", "BCDx"},
      {KeywordConcat, "CONCAT(COPY(SELF/4/9))", "hello", "lo"},
      {KeywordConcat, "CONCAT(S~SELF~SOMETHING)", "a", "aaa"},
      {KeywordConcat, "CONCAT(VAL(a/b))", "", "a/b"},
      // Items of no known kind, empty ones too, add nothing.
      {KeywordConcat, "CONCAT(KEEP1~~Q~KEEP2)", "", "ABCDEFCD"},
      {KeywordConcat, "CONCAT()", "x", ""},
  });
  // An item beginning with K is taken as a KEEP name, so "K" and "KEEPx" end the run with the
  // range message instead of being skipped like "Q". An unreadable COPY start fails as an integer
  // read.
  ExpectFailures({
      {KeywordConcat, "CONCAT(K)", "",
       "KEEP names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordConcat, "CONCAT(KEEPx)", "",
       "KEEPx names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordConcat, "CONCAT(COPY(SELF/a/1))", "abc", "'a' is not a valid integer value"},
  });
}

// A reference is read once: a SELF that itself reads like a variable name is
// data, never a second lookup.
TEST_F(FormulaFunctionsTest, ResolvedArgumentsAreReadOnce) {
  // Each case's SELF looks like a variable name; the expected results show it is used as text. For
  // example, TSGF on "KEEP5" overpunches the final '5' to 'E' instead of reading KEEP5.
  ExpectCases({
      {KeywordReplace, "REPLACE(SELF/E/e)", "KEEPSAKE", "KeePSAKe"},
      {KeywordPart, "PART(SELF/1/NULL)", "KEEP12/x", "KEEP12"},
      {KeywordPos, "POS(SELF/KEEP1)", "KEEP2", "0"},
      {KeywordConcat, "CONCAT(S~S)", "KEEP1", "KEEP1KEEP1"},
      {KeywordTsgf, "TSGF(SELF)", "KEEP5", "KEEPE"},
  });
}

TEST_F(FormulaFunctionsTest, ReferencesBeyondTheVariablesEndTheRun) {
  // Names outside KEEP1–KEEP499, SUM1–SUM99 or SCT1–SCT99 raise with the range in the message,
  // including an empty number. REVERSE accepts only a KEEP variable, and PART without a field
  // number fails reading '' as an integer.
  ExpectFailures({
      {KeywordKeepRef, "@KEEP500", "",
       "KEEP500 names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordKeepRef, "@KEEP0", "",
       "KEEP0 names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordKeepRef, "@KEEPx", "",
       "KEEPx names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordKeepRef, "@KEEP", "",
       "KEEP names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordGetln, "GETLN(@KEEP500)", "",
       "KEEP500 names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordPos, "POS(SELF/KEEP1000)", "",
       "KEEP1000 names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordReverse, "REVERSE(SELF)", "", "'SELF' is not a KEEP variable"},
      {KeywordReverse, "REVERSE(KEEP)", "",
       "KEEP names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordSumRead, "@SUM100", "",
       "SUM100 names no variable of the formula language (SUM1 to SUM99)"},
      {KeywordSctRead, "@SCT0", "",
       "SCT0 names no variable of the formula language (SCT1 to SCT99)"},
      {KeywordSctRead, "@SCT", "", "SCT names no variable of the formula language (SCT1 to SCT99)"},
      {KeywordTsgf, "TSGF(SUM100)", "",
       "SUM100 names no variable of the formula language (SUM1 to SUM99)"},
      {KeywordPart, "PART(SELF/x/NULL)", "A", "'x' is not a valid integer value"},
      {KeywordPart, "PART(SELF)", "A", "'' is not a valid integer value"},
  });
}

TEST_F(FormulaFunctionsTest, AccumulatorsReadInGeneralNumberFormat) {
  // @SCT reads the accumulator as general number text: trailing zeros dropped, sign kept, an unset
  // slot gives "0", and 1e20 gives "1E20".
  ExpectCases({
      {KeywordSctRead, "@SCT1", "", "12.5"},
      {KeywordSctRead, "@SCT2", "", "-7"},
      {KeywordSctRead, "@SCT3", "", "0.3"},
      {KeywordSctRead, "@SCT4", "", "0"},
      {KeywordSctRead, "@SCT99", "", "1E20"},
  });
  // Reading with @SCT leaves the count alone.
  EXPECT_EQ(Run(KeywordSctRead, "@SCT1", ""), "12.5");
  // Only the regional decimal separator changes the text; the stored 12.5 is the same.
  base::Regional().decimalSeparator = ',';
  EXPECT_EQ(Run(KeywordSctRead, "@SCT1", ""), "12,5");
}

// After @SUM1 is read, the accumulator restarts at 0 when the current row's COMMIT cell is "Y" or
// empty. It keeps the running total when the cell is "T": 4 is read, then 4 + 1 = 5 is read.
TEST_F(FormulaFunctionsTest, SumReadStartsTheSumAgainUnlessTheRowKeepsARunningTotal) {
  SetCommitCell("Y");
  EXPECT_EQ(Run(KeywordSumRead, "@SUM1", ""), "12.5");
  EXPECT_EQ(Run(KeywordSumRead, "@SUM1", ""), "0");

  state_.formula.accumulators[1] = 4;
  SetCommitCell("T");
  EXPECT_EQ(Run(KeywordSumRead, "@SUM1", ""), "4");
  state_.formula.accumulators[1] += 1;
  EXPECT_EQ(Run(KeywordSumRead, "@SUM1", ""), "5");

  SetCommitCell("");
  EXPECT_EQ(Run(KeywordSumRead, "@SUM1", ""), "5");
  EXPECT_EQ(state_.formula.accumulators[1], 0);

  // Outside any crosswalk row (the workbench's evaluator) the sum starts again too.
  state_.formula.accumulators[2] = 3;
  // With the table emptied, currentFilterRow no longer names a row, and the read behaves as the
  // non-T case.
  state_.definitions.Tfiltergrid.Clear();
  EXPECT_EQ(Run(KeywordSumRead, "@SUM2", ""), "3");
  EXPECT_EQ(state_.formula.accumulators[2], 0);
}

// TSGF drops the decimal point and the sign and writes the last digit as a letter or brace that
// carries both. "42" becomes "4" plus 'B' for a positive 2, and "-12.5" becomes "12" plus 'N' for
// a negative 5. Zero uses '{' and negative zero '}', as the cases show.
TEST_F(FormulaFunctionsTest, SignOverpunch) {
  ExpectCases({
      {KeywordTsgf, "TSGF(42)", "", "4B"},
      {KeywordTsgf, "TSGF(-12.5)", "", "12N"},
      {KeywordTsgf, "TSGF(0)", "", "{"},
      {KeywordTsgf, "TSGF(-0)", "", "}"},
      {KeywordTsgf, "TSGF(-9)", "", "R"},
      {KeywordTsgf, "TSGF(19)", "", "1I"},
      {KeywordTsgf, "TSGF(1.2.3)", "", "12.C"},  // only the first point goes
      {KeywordTsgf, "TSGF(SELF)", "120", "12{"},
      {KeywordTsgf, "TSGF(SELF)", "-120", "12}"},
      {KeywordTsgf, "TSGF(SUM1)", "", "12E"},
      {KeywordTsgf, "TSGF(SUM2)", "", "P"},
      {KeywordTsgf, "TSGF(KEEP7)", "", "1{"},
  });
  // Any character other than digits, one sign and the point fails, and so does a text with no
  // digits at all ("" or "-").
  ExpectFailures({
      {KeywordTsgf, "TSGF(12A)", "", "'A' is not a valid integer value"},
      {KeywordTsgf, "TSGF(SELF)", "", "'' is not a valid integer value"},
      {KeywordTsgf, "TSGF(-)", "", "'-' is not a valid integer value"},
  });
}

// CALC@expression@decimals. Power is right-associative: 2^3^2 is 2^9 = 64. A leading sign binds
// before ^, so -2^2 is 4. Halves round away from zero: 7/2 gives 4 and 2.675 gives 2.68, although
// 2.675 is stored as a double slightly below it. -0.001 at 2 decimals prints "0.00" without a
// sign, and a negative decimal count prints no decimals.
TEST_F(FormulaFunctionsTest, CalcComputesAndRounds) {
  ExpectCases({
      {KeywordCalc, "CALC@10/4@2", "", "2.50"},
      {KeywordCalc, "CALC@2^3^2@0", "", "64"},
      {KeywordCalc, "CALC@1 + 2 * 3@0", "", "7"},
      {KeywordCalc, "CALC@(1+2)*3@0", "", "9"},
      {KeywordCalc, "CALC@((2))@1", "", "2.0"},
      {KeywordCalc, "CALC@10-4-3@0", "", "3"},
      {KeywordCalc, "CALC@2*3^2@0", "", "18"},
      {KeywordCalc, "CALC@2^0.5@4", "", "1.4142"},
      {KeywordCalc, "CALC@0^2@0", "", "0"},
      {KeywordCalc, "CALC@--3@0", "", "3"},
      {KeywordCalc, "CALC@+-3@0", "", "-3"},
      {KeywordCalc, "CALC@-2^2@0", "", "4"},  // the sign binds tighter than the power
      {KeywordCalc, "CALC@-(2^2)@0", "", "-4"},
      {KeywordCalc, "CALC@2.675@2", "", "2.68"},
      {KeywordCalc, "CALC@-0.001@2", "", "0.00"},
      {KeywordCalc, "CALC@7/2@0", "", "4"},
      {KeywordCalc, "CALC@1@-2", "", "1"},
  });
}

// Parse errors carry a position in the expression. A number must start with a digit (".5"), two
// numbers side by side fail as an unexpected end, and a missing second '@' leaves an empty decimal
// count that fails as an integer read. More than 1000 decimals is refused.
TEST_F(FormulaFunctionsTest, CalcFailuresEndTheRun) {
  ExpectFailures({
      {KeywordCalc, "CALC@2*(3+4@0", "", "Mismatched parentheses at position 7"},
      {KeywordCalc, "CALC@2+*3@0", "", "Syntax error in expression at position 4"},
      {KeywordCalc, "CALC@4 5@0", "", "Unexpected end of expression at position 4"},
      {KeywordCalc, "CALC@@0", "", "Syntax error in expression at position 1"},
      {KeywordCalc, "CALC@.5@0", "", "Syntax error in expression at position 2"},
      {KeywordCalc, "CALC", "", "Syntax error in expression at position 1"},
      {KeywordCalc, "CALC@1/0@2", "", "Floating point division by zero"},
      {KeywordCalc, "CALC@(0-8)^0.5@2", "", "Invalid floating point operation"},
      {KeywordCalc, "CALC@1@x", "", "'x' is not a valid integer value"},
      {KeywordCalc, "CALC@1", "", "'' is not a valid integer value"},
      {KeywordCalc, "CALC@1@5000", "", "CALC writes at most 1000 decimals, not 5000"},
  });
}

// The separator is written only when there are decimals; with 0 decimals "3" has none.
TEST_F(FormulaFunctionsTest, CalcWritesTheRegionalDecimalSeparator) {
  base::Regional().decimalSeparator = ',';
  EXPECT_EQ(Run(KeywordCalc, "CALC@10/4@2", ""), "2,50");
  EXPECT_EQ(Run(KeywordCalc, "CALC@3@0", ""), "3");
}

// SELF is read in the regional short date format (dd/mm/yyyy by default) and written with the mask
// inside DATE(...). A run of digits is read through a six-character mask: "0102030405" keeps
// "010203", read as 01/02/03, giving 20030201. After h, "m" means minutes, "nn" is minutes
// elsewhere, and quoted text is copied as written. "@KEEPn~" reads that variable instead of SELF.
TEST_F(FormulaFunctionsTest, DatesAreReadInTheShortDateFormatAndWrittenWithTheFormat) {
  ExpectCases({
      {KeywordDate, "DATE(yyyymmdd)", "31/12/2024", "20241231"},
      {KeywordDate, "DATE(yyyymmdd)", "311224", "20241231"},      // read as 31/12/24
      {KeywordDate, "DATE(yyyymmdd)", "0102030405", "20030201"},  // the mask holds six
      {KeywordDate, "DATE(yyyymmdd)", "1/2/2024", "20240201"},
      {KeywordDate, "DATE(yy-m-d)", "05/03/2024", "24-3-5"},
      {KeywordDate, "DATE(dd/mm/yyyy)", "29/02/2024", "29/02/2024"},
      {KeywordDate, "DATE(dddd d mmmm yyyy)", "05/03/2024", "Tuesday 5 March 2024"},
      {KeywordDate, "DATE(ddd, dd mmm yyyy)", "05/03/2024", "Tue, 05 Mar 2024"},
      {KeywordDate, "DATE(\"week of\" yyyy)", "05/03/2024", "week of 2024"},
      {KeywordDate, "DATE(yyyymmddhhnnss)", "05/03/2024", "20240305000000"},
      {KeywordDate, "DATE(hh:mm)", "05/03/2024", "00:00"},  // m after h is the minute
      {KeywordDate, "DATE()", "05/03/2024", ""},
      {KeywordDate, "DATE(@KEEP3~dd.mm.yyyy)", "x", "31.01.2024"},
      {KeywordDate, "DATE(@KEEP4~yyyy/mm/dd)", "", "2024/12/31"},
      {KeywordDate, "DATE(@KEEP3~d)", "", "31"},
      {KeywordFdate, "FDATE(311224~yyyy-mm-dd)", "x", "2024-12-31"},
      {KeywordFdate, "FDATE(1/2/2024~dd.mm.yy)", "", "01.02.24"},
  });
  // Impossible days and months, the 29th of February in a year that is not a leap year, trailing
  // time text and a blank all fail. The message shows the value as it was read, so "abc" appears
  // as "ab/c". Without '~', everything after "@" up to the end, ')' included, is taken as the
  // variable name.
  ExpectFailures({
      {KeywordDate, "DATE(yyyy)", "29/02/2023", "'29/02/2023' is not a valid date"},
      {KeywordDate, "DATE(yyyy)", "32/01/2024", "'32/01/2024' is not a valid date"},
      {KeywordDate, "DATE(yyyy)", "31/13/2024", "'31/13/2024' is not a valid date"},
      {KeywordDate, "DATE(yyyy)", "abc", "'ab/c' is not a valid date"},
      {KeywordDate, "DATE(yyyy)", "31/12/2024 10:00", "'31/12/2024 10:00' is not a valid date"},
      {KeywordDate, "DATE(yyyy)", " ", "' ' is not a valid date"},
      {KeywordDate, "DATE(@KEEPx~yyyy)", "",
       "KEEPx names no variable of the formula language (KEEP1 to KEEP499)"},
      {KeywordDate, "DATE(@KEEP3)", "",
       "KEEP3) names no variable of the formula language (KEEP1 to KEEP499)"},
  });
}

// An empty date is no error: it ends the evaluation of the formula, and SELF
// stays empty.
TEST_F(FormulaFunctionsTest, AnEmptyDateEndsTheEvaluation) {
  // The four ways of reaching an empty date: an empty SELF, an empty variable, an empty value
  // before '~', and FDATE with no '~' at all.
  const std::vector<StepCase> cases = {
      {KeywordDate, "DATE(yyyymmdd)", "", ""},
      {KeywordDate, "DATE(@KEEP9~yyyymmdd)", "x", ""},
      {KeywordFdate, "FDATE(~yyyymmdd)", "x", ""},
      {KeywordFdate, "FDATE(311224)", "x", ""},
  };
  for (const StepCase& c : cases) {
    // The ending is a FormulaEvaluationEnded, not an EngineError, and SELF is left empty even when
    // it held "x" before.
    EXPECT_THROW(Run(c.function, c.step, c.self), FormulaEvaluationEnded) << c.step;
    EXPECT_EQ(state_.source.SelfValue, "") << c.step;
  }
}

// DATEADD(KEEPn±count unit) adds days to the variable's date: D is 1, W is 7, M is 30 and Y is
// 365. 31/01/2024 + 30 days passes the 29 days of February 2024 and lands on 01/03/2024. +400D
// reaches 06/03/2025. An unknown unit adds nothing.
TEST_F(FormulaFunctionsTest, DateAddCountsMonthsAsThirtyDaysAndYearsAs365) {
  ExpectCases({
      {KeywordDateAdd, "DATEADD(KEEP3+1M)", "", "01/03/2024"},
      {KeywordDateAdd, "DATEADD(KEEP3-2W)", "", "17/01/2024"},
      {KeywordDateAdd, "DATEADD(KEEP3+1D)", "", "01/02/2024"},
      {KeywordDateAdd, "DATEADD(KEEP3+1Y)", "", "30/01/2025"},  // 2024 has 366 days
      {KeywordDateAdd, "DATEADD(KEEP3-1Y)", "", "31/01/2023"},
      {KeywordDateAdd, "DATEADD(KEEP3+0D)", "", "31/01/2024"},
      {KeywordDateAdd, "DATEADD(KEEP3+400D)", "", "06/03/2025"},
      {KeywordDateAdd, "DATEADD(KEEP3+3Q)", "", "31/01/2024"},  // no such unit: nothing added
  });
  // DATEADD writes its result to SELF only; the variable it reads is left as it was.
  EXPECT_EQ(state_.formula.KeepVars[3], "31/01/2024");
  // Only a KEEP variable is accepted. Its value must be a full date in the short format: the
  // six-digit "311224", which DATE reads through its mask, fails here. A result past year 9999
  // names the whole step in its message.
  ExpectFailures({
      {KeywordDateAdd, "DATEADD(KEEP3+xD)", "", "'x' is not a valid integer value"},
      {KeywordDateAdd, "DATEADD(SELF+1D)", "", "'SELF' is not a KEEP variable"},
      {KeywordDateAdd, "DATEADD(KEEP9+1D)", "", "'' is not a valid date"},
      {KeywordDateAdd, "DATEADD(KEEP4+1D)", "", "'311224' is not a valid date"},  // no mask here
      {KeywordDateAdd, "DATEADD(KEEP8+1Y)", "",
       "'DATEADD(KEEP8+1Y)' gives a date outside the years 1 to 9999"},
  });
}

// Month-day-year with '-' turns the same readings around: six digits are read as mmddyy,
// "02-01-2024" is the first of February, and 13 cannot be a month. DATEADD writes back in the
// regional short format.
TEST_F(FormulaFunctionsTest, DatesFollowTheRegionalSettings) {
  base::Regional().dateOrder = base::DateOrder::MonthDayYear;
  base::Regional().dateSeparator = '-';
  base::Regional().shortDateFormat = "mm-dd-yyyy";
  state_.formula.KeepVars[10] = "12-31-2024";
  ExpectCases({
      {KeywordDateAdd, "DATEADD(KEEP10+1D)", "", "01-01-2025"},
      {KeywordDate, "DATE(yyyymmdd)", "123124", "20241231"},
      {KeywordDate, "DATE(yyyymmdd)", "02-01-2024", "20240201"},
  });
  ExpectFailures({{KeywordDate, "DATE(yyyy)", "13-01-2024", "'13-01-2024' is not a valid date"}});

  // Year-month-day with '/': adding one day to the last day of 2024 rolls both year and month.
  base::Regional().dateOrder = base::DateOrder::YearMonthDay;
  base::Regional().dateSeparator = '/';
  base::Regional().shortDateFormat = "yyyy/mm/dd";
  state_.formula.KeepVars[10] = "2024/12/31";
  ExpectCases({{KeywordDateAdd, "DATEADD(KEEP10+1D)", "", "2025/01/01"}});
}

// The year is read before TODAY runs, so near midnight at the end of a year TODAY may already give
// the next year; the check accepts either.
TEST_F(FormulaFunctionsTest, TodayWritesTheCurrentDate) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX thread-safe form; it fills local with the local calendar time of now.
  localtime_r(&now, &local);
  const std::string year = std::to_string(local.tm_year + 1900);
  // Around midnight on New Year's Eve the two readings may differ by a year.
  const std::string today = Run(KeywordToday, "TODAY(yyyy)", "x");
  EXPECT_TRUE(today == year || today == std::to_string(local.tm_year + 1901)) << today;
  // Only the shape is checked, since the hour, minute and second change between runs; "TODAY()"
  // with an empty mask gives "".
  EXPECT_TRUE(MatchesPattern(Run(KeywordToday, "TODAY(yyyymmddhhnnss)", ""), "99999999999999"));
  EXPECT_TRUE(MatchesPattern(Run(KeywordToday, "TODAY('D'dd/mm/yy)", ""), "D99/99/99"));
  EXPECT_EQ(Run(KeywordToday, "TODAY()", "x"), "");
}

// Nothing of the process locale reaches numbers or dates: under a locale
// whose decimal separator is "," every result stays as the regional settings
// make it.
TEST_F(FormulaFunctionsTest, ResultsIgnoreTheProcessLocale) {
  // setlocale with nullptr returns the current locale's name. It is copied into a std::string
  // because a later setlocale call may overwrite the returned text.
  const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
  // The test needs a locale whose decimal separator is ','; without it installed there is nothing
  // to show, so the test is skipped instead of failed.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed";
  }
  // Both the C locale and the C++ global locale are switched, since number or date code could
  // consult either. The previous global locale is kept for restoring.
  const std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));
  ExpectCases({
      {KeywordCalc, "CALC@10/4@2", "", "2.50"},
      {KeywordCalc, "CALC@1.5*2@1", "", "3.0"},
      {KeywordSctRead, "@SCT1", "", "12.5"},
      {KeywordTsgf, "TSGF(SUM1)", "", "12E"},
      {KeywordDate, "DATE(dddd d mmmm yyyy)", "05/03/2024", "Tuesday 5 March 2024"},
      {KeywordDate, "DATE(yyyymmdd)", "311224", "20241231"},
      {KeywordDateAdd, "DATEADD(KEEP3+1M)", "", "01/03/2024"},
  });
  // The process locale does not make ',' a decimal separator for CALC: "1,5" is not read as one
  // number and parsing stops at position 3.
  ExpectFailures({{KeywordCalc, "CALC@1,5@1", "", "Unexpected end of expression at position 3"}});
  // Restored in reverse order of change, so the process leaves this test with its locale as it
  // found it.
  std::locale::global(savedGlobal);
  std::setlocale(LC_ALL, savedLocale.c_str());
}

// The functions below read their arguments through the variable
// substitution of the formula language.
TEST_F(FormulaFunctionsTest, SubstitutedArguments) {
  // PARSE returns its text with variable names replaced. COPY(source/start/count) clamps a start
  // below 1 to the first character, and a start past the end or a count of 0 gives "". Names can
  // stand for numbers: LENGTH of "abc" is 3, so KEEP1 from 3 for 1 is "C".
  ExpectCases({
      {KeywordParse, "PARSE(SELF-KEEP2)", "ab", "ab-CD"},
      {KeywordParse, "PARSE(SELF)", "KEEP1", "KEEP1"},  // an inserted value is not read again
      {KeywordParse, "PARSE(plain text)", "x", "plain text"},
      {KeywordCopy, "COPY(SELF/3/2)", "ABCDEF", "CD"},
      {KeywordCopy, "COPY(SELF/9/2)", "ABCDEF", ""},
      {KeywordCopy, "COPY(SELF/0/2)", "ABCDEF", "AB"},
      {KeywordCopy, "COPY(SELF/5/0)", "ABCDEF", ""},
      {KeywordCopy, "COPY(KEEP1/LENGTH/1)", "abc", "C"},
      {KeywordCopy, "COPY(KEEP1/KEEP7/1)", "", ""},
      {KeywordCopy, "COPY(SELF/1/2)", "a/b/c", "a/"},  // cut before the values are inserted
      {KeywordUpper, "UPPER(SELF)", "abc", "ABC"},
      {KeywordLower, "LOWER(KEEP1-SELF)", "XY", "abcdef-xy"},
      {KeywordCalc, "CALC@SELF*2@1", "21", "42.0"},
      {KeywordCalc, "CALC@SUM1*2@1", "", "25.0"},
      {KeywordCalc, "CALC@KEEP7/LENGTH@3", "abcd", "2.500"},
      {KeywordFdate, "FDATE(KEEP3~yyyymmdd)", "", "20240131"},
      {KeywordFdate, "FDATE(KEEP4~KEEP6)", "", "2024-12-31"},
      {KeywordFdate, "FDATE(SELF~dd.mm.yyyy)", "010224", "01.02.2024"},
      {KeywordDateAdd, "DATEADD(KEEP3+KEEP7D)", "", "10/02/2024"},
  });
  // Substituted values are still checked: a start that is not a number fails, a missing start
  // reads as '', and a SELF that is not a number makes CALC's expression invalid, or divides by
  // zero when SELF is "1/0".
  ExpectFailures({
      {KeywordCopy, "COPY(SELF/x/1)", "abc", "'x' is not a valid integer value"},
      {KeywordCopy, "COPY(SELF)", "abc", "'' is not a valid integer value"},
      {KeywordCalc, "CALC@SELF+1@0", "x", "Syntax error in expression at position 2"},
      {KeywordCalc, "CALC@SELF@0", "1/0", "Floating point division by zero"},
  });
}

// EVAL writes its result with no decimals, whether it reads only numbers or substitutes SELF
// first.
TEST_F(FormulaFunctionsTest, EvalComputesTheExpression) {
  ExpectCases({
      {KeywordEval, "EVAL(1+2*3)", "", "7"},
  });
  ExpectCases({
      {KeywordEval, "EVAL(SELF*2)", "21", "42"},
  });
}

// The evaluator strips a step's wrappers before the function sees it and
// applies them to its result.
TEST_F(FormulaFunctionsTest, WrappersAroundFunctions) {
  // padLength is what EvalFormula receives; the pad wrappers use it as the width to fill to or cut
  // at.
  struct FormulaCase {
    const char* formula;
    int padLength;
    const char* self;
    const char* expected;
  };
  // Wrappers go around the function: LZP, RZP, LSP and RSP pad or cut to padLength, QSTR quotes,
  // TRIM and ZTRM trim, NMBR keeps digits. "RSP|VAL(AB)|+C" shows a pad word as its own first step
  // padding the later results and cutting "ABC" to four. The DATE cases with an empty SELF end the
  // whole formula, so neither their wrappers nor later steps run.
  const FormulaCase cases[] = {
      {"QSTR(UPPER(abc))", 0, "", "'ABC'"},
      {"LZP(CALC@40+2@0)", 5, "", "00042"},
      {"LZP(SELF)", 3, "12345", "123"},
      {"RSP|VAL(AB)|+C", 4, "", "AB  "},
      {"LSP(@KEEP2)", 4, "", "  CD"},
      {"RZP(PART(SELF/2/NULL))", 3, "A/7/C", "700"},
      {"TRIM(PARSE(  x  ))", 0, "", "x"},
      {"ZTRM(COPY(SELF/1/4))", 0, "0012AB", "12"},
      {"NMBR(DATE(dd/mm/yyyy))", 0, "311224", "31122024"},
      {"QSTR(TSGF(SELF))", 0, "-42", "'4K'"},
      {"DATE(yyyymmdd)|VAL(X)", 0, "", ""},
      {"LZP(DATE(yyyymmdd))|VAL(X)", 8, "", ""},
      {"FDATE(~yyyymmdd)|+X", 0, "", ""},
      {"DATE(yyyymmdd)|+X", 0, "311224", "20241231X"},
  };
  for (const FormulaCase& c : cases) {
    state_.source.SelfValue = c.self;
    // EvalFormula is called instead of the function itself, because the wrappers are stripped and
    // applied there.
    EvalFormula(state_, c.formula, c.padLength);
    EXPECT_EQ(state_.source.SelfValue, c.expected) << "formula " << c.formula;
  }
}

// A failing function ends the run: nothing on the way up catches it.
TEST_F(FormulaFunctionsTest, FailuresEndTheEvaluationWithTheirMessage) {
  struct Case {
    const char* formula;
    const char* message;
  };
  // Errors raised inside a wrapper, or in a later step after earlier ones succeeded, still reach
  // the caller unchanged.
  const Case cases[] = {
      {"CALC@1/0@2", "Floating point division by zero"},
      {"LZP(CALC@2*(3+4@0)", "Mismatched parentheses at position 7"},
      {"VAL(x)|CALC@2+*3@0|+y", "Syntax error in expression at position 4"},
      {"DATE(yyyy)", "'32/01/2024' is not a valid date"},
      {"@KEEP500", "KEEP500 names no variable of the formula language (KEEP1 to KEEP499)"},
  };
  for (const Case& c : cases) {
    // "32/01/2024" is no valid date, which makes DATE(yyyy) fail; the other formulas do not read
    // SELF.
    state_.source.SelfValue = "32/01/2024";
    try {
      EvalFormula(state_, c.formula, 4);
      ADD_FAILURE() << "formula " << c.formula << " did not fail";
    } catch (const EngineError& e) {
      EXPECT_STREQ(e.what(), c.message) << "formula " << c.formula;
    }
  }
  state_.source.SelfValue = "x";
  // The statement processor does not catch a failing keyword function inside a KEEP assignment
  // either.
  EXPECT_THROW(ProcessKeepList(state_, "KEEP1=CALC@1/0@0"), EngineError);
}

}  // namespace
}  // namespace norq
