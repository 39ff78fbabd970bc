/*
 * Tests the formula language's two processors on a RunState left in the middle of a record.
 * ProcessKeepList runs statement steps: KEEP, SUM, SCT, KEYWORD and KEEP@ condition lists.
 * EvalFormula runs keyword steps with their wrappers, conditions, engine values, control words,
 * ERROR50, translation tables and COPYSOURCEFILE. Separate tests cover SubstituteVars, ReadDecimal
 * and the KEEP box. The plain, calc and counter field-formula shortcuts are checked by running one
 * program read by ReadKeywordSteps both through EvalFormula and through the shortcut, which must
 * give the same text, side effects and field bytes. FormulaSession is checked last as an evaluator
 * that needs no translation.
 */
#include "engine/formula/formula.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/crosswalk_file.h"
#include "engine/writing/target_actions.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"
#include "platform/base/ui_hook.h"

namespace norq {
namespace {

namespace fs = std::filesystem;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// A run state as a translation leaves it in the middle of a record: an
// element of N1 in loop 2000, an open error file, a few counters set.
class FormulaTest : public ::testing::Test {
 protected:
  // Fixed values that cases read back: ProjectCode gives PCODE "AB", JobNum gives JOBNO "J77", and
  // IsaNum "41" is what ISANO raises to 42. segmentUses 3 is SEGCOUNT, while RecordCount, loop,
  // segment and element location make up ERROR50 and translation error lines.
  void SetUp() override {
    savedRegional_ = base::Regional();
    base::Regional() = base::RegionalSettings();
    dir_ = OwnDirectory();
    errorFile_ = (dir_ / "errors.txt").string();
    state_.files.errorLog.Append(errorFile_, "error file");
    state_.settings.ProjectCode = "AB";
    state_.settings.JobNum = "J77";
    state_.settings.IsaNum = "41";
    state_.recognition.SegmentId = "N1";
    state_.recognition.SetLastLoop("2000");
    state_.recognition.segmentUses = 3;
    state_.recognition.SetSegmentParent("2000");
    state_.recognition.SetSegmentPosition("7");
    state_.source.SetRecord("N1*ST*ACME");
    state_.source.RecordCount = 12;
    state_.x12Set.stRecordCount = 10;
    state_.reporting.SetElementLocation("98 PO: 1");
    state_.target.COUNTREC = 5;
    state_.target.COUNT = 9;
  }
  void TearDown() override {
    base::Regional() = savedRegional_;
    // The UI hook is process-wide; clearing it keeps a hook set by a KEEP box test from reaching
    // later tests, which then take the error log path.
    base::SetUiHook(nullptr);
  }

  // Runs only the statement processor, so keyword steps in the formula are passed over, and
  // returns SELF afterwards.
  std::string Statements(const std::string& formula, const std::string& self) {
    state_.source.SelfValue = self;
    ProcessKeepList(state_, formula);
    return state_.source.SelfValue;
  }
  // Runs only the keyword processor. A padLength of 0 means no padding, which is what most cases
  // want.
  std::string Keywords(const std::string& formula, const std::string& self, int padLength = 0) {
    state_.source.SelfValue = self;
    EvalFormula(state_, formula, padLength);
    return state_.source.SelfValue;
  }
  // The log is closed first so that what was written is in the file when it is read, then opened
  // again for appending so later writes in the same test still land in it.
  std::string ErrorFileText() {
    state_.files.errorLog.Close();
    std::string text = ReadFile(errorFile_);
    state_.files.errorLog.Append(errorFile_, "error file");
    return text;
  }

  base::RegionalSettings savedRegional_;
  fs::path dir_;
  std::string errorFile_;
  RunState state_{RunSettings(), Separators()};
};

// ---------------------------------------------------------------------------
// Statement steps

struct StatementCase {
  // One statement-list case: the formula for ProcessKeepList, SELF before and after, and
  // optionally one KEEP variable with its expected value.
  const char* name;
  const char* formula;
  const char* self;
  const char* expectedSelf;
  // KEEP0 is no variable, so 0 can safely mean that no variable is checked.
  size_t keep;  // the KEEP variable to check (0: none)
  const char* expectedKeep;
};

// A bare KEEPn stores SELF, and KEEPn=text stores text with value words such as JOBNO, UPX or
// @SEGMENT replaced, splitting only at the first '='. A KEEP function such as PCODE or IF also
// changes SELF, while lower-case words and LZP are stored as literal text. KEEP@ lists condition
// items split at ','; each IF@a=b:target that holds stores into a KEEP target, empties SELF for
// NULL, or makes any other target SELF.
TEST_F(FormulaTest, StatementForms) {
  const StatementCase cases[] = {
      {"empty formula", "", "v", "v", 1, ""},
      {"bare KEEP stores SELF", "KEEP12", "v", "v", 12, "v"},
      {"KEEP499 exists", "KEEP499", "v", "v", 499, "v"},
      {"assignment of the word SELF is literal", "KEEP5=SELF", "v", "v", 5, "SELF"},
      {"literal text", "KEEP5=hello world", "v", "v", 5, "hello world"},
      {"empty expression", "KEEP5=", "v", "v", 5, ""},
      {"only the first = splits", "KEEP5=a=b", "v", "v", 5, "a=b"},
      {"JOBNO", "KEEP3=JOBNO", "v", "v", 3, "J77"},
      {"UPX slots read empty", "KEEP4=UPX24", "v", "v", 4, ""},
      {"@SEGMENT", "KEEP6=@SEGMENT", "v", "v", 6, "N1"},
      {"keyword function also changes SELF", "KEEP7=PCODE", "v", "AB", 7, "AB"},
      {"keyword function IF", "KEEP7=IF@SELF=v:yes", "v", "yes", 7, "yes"},
      {"FLUSH is passed to the evaluator", "KEEP7=FLUSH", "v", "v", 7, "v"},
      {"a lower-case word is literal", "KEEP7=pcode", "v", "v", 7, "pcode"},
      {"LZP is not a KEEP function", "KEEP7=LZP(1)", "v", "v", 7, "LZP(1)"},
      {"keyword steps are passed over", "PCODE|UPPER(x)|KEEP2", "v", "v", 2, "v"},
      {"later steps see earlier ones", "KEEP1=PCODE|KEEP2", "v", "AB", 2, "AB"},
      {"condition list, first item", "KEEP@IF@SELF=US:KEEP7(domestic),IF@SELF=CA:KEEP7(foreign)",
       "US", "US", 7, "domestic"},
      {"condition list, second item", "KEEP@IF@SELF=US:KEEP7(domestic),IF@SELF=CA:KEEP7(foreign)",
       "CA", "CA", 7, "foreign"},
      {"condition list, no item holds", "KEEP@IF@SELF=US:KEEP7(domestic),IF@SELF=CA:KEEP7(foreign)",
       "MX", "MX", 7, ""},
      {"empty SELF and NULL target", "KEEP@IF@LENGTH=0:NULL", "", "", 0, ""},
      {"NULL target empties SELF", "KEEP@IF@SELF=x:NULL", "x", "", 0, ""},
      {"KEEP target with text", "KEEP@IF@LENGTH=0:KEEP9(none)", "", "", 9, "none"},
      {"KEEP target with empty text", "KEEP@IF@LENGTH=1:KEEP9()", "x", "x", 9, ""},
      {"KEEP target without text stores SELF", "KEEP@IF@SELF=x:KEEP8", "x", "x", 8, "x"},
      {"other target becomes SELF", "KEEP@IF@SELF=x:other", "x", "other", 0, ""},
      {"NULL value stands for empty", "KEEP@IF@SELF=NULL:KEEP9(empty)", "", "", 9, "empty"},
      {"items not beginning IF@ are passed over", "KEEP@IF@SELF=a:KEEP9(1),junk,IF@SELF=a:KEEP8(2)",
       "a", "a", 8, "2"},
      {"LOOP", "KEEP@IF@LOOP=2000:KEEP9(loop)", "", "", 9, "loop"},
      {"SEGCOUNT", "KEEP@IF@SEGCOUNT=3:KEEP9(third)", "", "", 9, "third"},
      {"TRIM(SELF)", "KEEP@IF@TRIM(SELF)=a b:KEEP9(t)", " a b\t", " a b\t", 9, "t"},
      {"SEGMENT", "KEEP@IF@SEGMENT=N1:KEEP9(s)", "", "", 9, "s"},
      {"COUNTREC", "KEEP@IF@COUNTREC=5:KEEP9(c)", "", "", 9, "c"},
      {"KEEP", "KEEP1=abc|KEEP@IF@KEEP1=abc:KEEP9(k)", "", "", 9, "k"},
      {"SCT", "SCT4|SCT4|KEEP@IF@SCT4=2:KEEP9(two)", "", "", 9, "two"},
      {"a SELF that reads like a name stays data", "KEEP@IF@SELF=KEEPSAKE:KEEP9(data)", "KEEPSAKE",
       "KEEPSAKE", 9, "data"},
      {"^EXIT in a KEEP function ends the list", "KEEP1=IF@SELF=v:w^EXIT^|KEEP2", "v", "w", 2, ""},
      {"a left side that begins SELF reads SELF", "KEEP@IF@SELFISH=v:KEEP9(s)", "v", "v", 9, "s"},
      {"a target naming no variable raises only when reached",
       "KEEP@IF@SELF=w:KEEP500(x),IF@SELF=v:KEEP0012", "v", "v", 12, "v"},
  };
  for (const StatementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every variable and accumulator is cleared before each case, so expected values never depend
    // on earlier cases; "SCT4|SCT4" counting to exactly 2 relies on this.
    state_.formula.KeepVars.fill(std::string());
    state_.formula.accumulators.fill(0.0);
    EXPECT_EQ(Statements(c.formula, c.self), c.expectedSelf);
    if (c.keep > 0) {
      EXPECT_EQ(state_.formula.KeepVars[c.keep], c.expectedKeep);
    }
  }
}

TEST_F(FormulaTest, StatementsLeaveOtherVariablesAlone) {
  Statements("KEEP5", "v");
  // Counting starts at 1 because index 0 names no variable: KEEP0 is refused.
  for (size_t n = 1; n < state_.formula.KeepVars.size(); ++n) {
    if (n != 5) {
      EXPECT_EQ(state_.formula.KeepVars[n], "") << n;
    }
  }
}

TEST_F(FormulaTest, KeywordStoresWholeEntriesOnce) {
  // The list keeps each SELF as an entry followed by '|'. The second "123" and the last "12" add
  // nothing, and "12" is stored even though "123" begins with it, because entries are compared
  // whole.
  for (const char* self : {"123", "123", "12", "", "", "3", "12"}) Statements("KEYWORD", self);
  EXPECT_EQ(state_.formula.KeywordValues, "123|12|||3|");
}

TEST_F(FormulaTest, SumAndSctShareTheAccumulator) {
  // SUM adds SELF read as a number and SCT adds one to the same slot: 2.5 + 1 + (-0.25) = 3.25.
  // SCT counts even when SELF is empty.
  Statements("SUM3|SCT3", "2.5");
  Statements("SUM3", "-0.25");
  EXPECT_DOUBLE_EQ(state_.formula.accumulators[3], 3.25);
  Statements("SCT99", "");
  EXPECT_DOUBLE_EQ(state_.formula.accumulators[99], 1.0);
}

// Whole sums are written from their digits: every accumulator reads as
// the general number text gives it, whole or not, with either separator.
TEST_F(FormulaTest, AccumulatorsReadAsTheirNumberText) {
  // Negative zero, whole numbers on both sides of fifteen and sixteen digits, integers too large
  // for a double to hold exactly, fractions whose binary form is inexact, and values that print
  // with exponents.
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           42.0,
                           1234567.0,
                           -98765.0,
                           999999999999999.0,
                           -999999999999999.0,
                           1e15,
                           -1e15,
                           1e16,
                           9007199254740993.0,
                           2.5,
                           -0.25,
                           0.1 + 0.2,
                           123456.75,
                           1e-7,
                           3e20};
  for (const char separator : {'.', ','}) {
    base::Regional().decimalSeparator = separator;
    for (const double value : values) {
      SCOPED_TRACE(std::to_string(value) + " with " + separator);
      // The expected text comes from FloatToText under the same separator, so @SCT and @SUM must
      // agree with the general conversion and not with fixed strings.
      const std::string general = base::FloatToText(value);
      state_.formula.accumulators[4] = value;
      EXPECT_EQ(Keywords("@SCT4", "x"), general);
      // Written again before @SUM4 because reading @SUM outside a row committing with T restarts
      // the accumulator at 0.
      state_.formula.accumulators[4] = value;
      EXPECT_EQ(Keywords("@SUM4", "x"), general);
    }
  }
  base::Regional().decimalSeparator = '.';
}

TEST_F(FormulaTest, SumReadsTheRegionalDecimalSeparator) {
  base::Regional().decimalSeparator = ',';
  // SELF is read with the regional separator: under ',' "1,5" adds 1.5 and "1.5" is refused
  // instead of being misread.
  Statements("SUM1", "1,5");
  EXPECT_DOUBLE_EQ(state_.formula.accumulators[1], 1.5);
  EXPECT_THROW(Statements("SUM1", "1.5"), EngineError);
}

TEST_F(FormulaTest, IsanoRaisesTheInterchangeNumberOncePerRun) {
  // ISANO raises IsaNum from 41 to 42 only on its first use in a run. Both later reads give 42
  // again, and isaNumTaken records that the raise has happened.
  Statements("KEEP2=ISANO", "");
  EXPECT_EQ(state_.formula.KeepVars[2], "42");
  Statements("KEEP2=ISANO|KEEP3=ISANO", "");
  EXPECT_EQ(state_.formula.KeepVars[2], "42");
  EXPECT_EQ(state_.formula.KeepVars[3], "42");
  EXPECT_EQ(state_.settings.IsaNum, "42");
  EXPECT_TRUE(state_.formula.isaNumTaken);
}

TEST_F(FormulaTest, ValueWordsApplyOnlyToTheWrittenExpression) {
  // A keyword function's result is data: a project code that reads JOBNO
  // stays JOBNO.
  state_.settings.ProjectCode = "JOBNO";
  Statements("KEEP1=PCODE", "");
  EXPECT_EQ(state_.formula.KeepVars[1], "JOBNO");
}

TEST_F(FormulaTest, BothProcessorsOnOneFormula) {
  // As the crosswalk runs a FORMULA cell: statements, then keywords.
  const std::string formula = "KEEP1|IF@SELF=abc:ABC";
  state_.source.SelfValue = "abc";
  ProcessKeepList(state_, formula);
  EvalFormula(state_, formula, 0);
  EXPECT_EQ(state_.formula.KeepVars[1], "abc");
  EXPECT_EQ(state_.source.SelfValue, "ABC");
}

// Each message part is matched as a substring, so the table needs only the part that tells the
// cases apart.
struct FailureCase {
  const char* formula;
  const char* self;
  const char* messagePart;
};

TEST_F(FormulaTest, StatementFailuresEndTheRun) {
  // Variable names must be exact: a space, trailing letters or a missing number all fail, and
  // SUMMARY is read as a SUM name. SUM needs SELF to be a number, UPX runs from 1 to 24, and a
  // condition missing '=' or ':' fails with the form it needs.
  const FailureCase cases[] = {
      {"KEEP500", "v", "KEEP500 names no variable of the formula language (KEEP1 to KEEP499)"},
      {"KEEP500=x", "v", "KEEP500 names no variable"},
      {"KEEP0", "v", "KEEP0 names no variable"},
      {"KEEP", "v", "KEEP names no variable"},
      {"KEEP=x", "v", "KEEP names no variable"},
      {"KEEP1x", "v", "KEEP1x names no variable"},
      {"KEEP 1", "v", "KEEP 1 names no variable"},
      {"SUM100", "1", "SUM100 names no variable of the formula language (SUM1 to SUM99)"},
      {"SCT0", "", "SCT0 names no variable"},
      {"SUMMARY", "1", "SUMMARY names no variable"},
      {"SUM1", "", "'' is not a valid floating point value"},
      {"SUM1", "12a", "'12a' is not a valid floating point value"},
      {"KEEP1=UPX25", "", "UPX25 names no variable of the formula language (UPX1 to UPX24)"},
      {"KEEP1=UPX", "", "UPX names no variable"},
      {"KEEP@IF@SELF=v:KEEP500(x)", "v", "KEEP500 names no variable"},
      {"KEEP@IF@KEEP500=v:x", "v", "KEEP500 names no variable"},
      {"KEEP@IF@SCT100=0:x", "", "SCT100 names no variable"},
      {"KEEP@IF@SELF=v", "v", "needs the form IF@a=b:target"},
      {"KEEP@IF@SELF:v", "v", "needs the form IF@a=b:target"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.formula);
    try {
      Statements(c.formula, c.self);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

TEST_F(FormulaTest, IsanoWithAnUnreadableNumberFails) {
  // An IsaNum that is not a whole number makes ISANO fail instead of guessing a value.
  state_.settings.IsaNum = "4x";
  EXPECT_THROW(Statements("KEEP1=ISANO", ""), EngineError);
}

TEST_F(FormulaTest, NumbersAreReadWithoutTheProcessLocale) {
  // ReadDecimal trims spaces and accepts a sign, a missing leading digit and an exponent. It
  // refuses an exponent without digits, "inf" and hexadecimal text, all of which the general C
  // conversions would accept.
  EXPECT_DOUBLE_EQ(ReadDecimal(" -12.5e1 "), -125.0);
  EXPECT_DOUBLE_EQ(ReadDecimal("+.5"), 0.5);
  EXPECT_THROW(ReadDecimal("1e"), EngineError);
  EXPECT_THROW(ReadDecimal("inf"), EngineError);
  EXPECT_THROW(ReadDecimal("0x10"), EngineError);
}

// Short plain numbers are worked out from their digits; every one must be
// the very double the general conversion gives, sign of zero included, on
// both sides of the fifteen digits where the short way stops.
TEST_F(FormulaTest, ShortNumbersReadAsTheGeneralConversionReadsThem) {
  const char* const texts[] = {"0",
                               "-0",
                               "+0.000",
                               "5.",
                               "-.5",
                               " 12.50 ",
                               "0.1",
                               "0.3",
                               "2.675",
                               "1.15",
                               "9.99999999999999",
                               "123456789012345",
                               "-123456789012345",
                               "1234567890123456",
                               "12345678.9012345",
                               "1234567890.123456",
                               "0.000000000000001",
                               "0.0000000000000001",
                               "000000000000001.5",
                               "99999999999999.9",
                               "4503599627370497",
                               "1.7976931348623157",
                               "-33.3333333333333"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::string plain(text);
    // std::from_chars skips no spaces and refuses a leading '+', so the text is trimmed and
    // stripped of '+' before it produces the expected double.
    plain.erase(0, plain.find_first_not_of(' '));
    plain.erase(plain.find_last_not_of(' ') + 1);
    if (plain[0] == '+') plain.erase(0, 1);
    double expected = 0;
    // from_chars ignores the locale and rounds correctly, so its result is the reference double
    // for each text.
    std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    const double read = ReadDecimal(text);
    EXPECT_EQ(read, expected);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero is compared on its own.
    EXPECT_EQ(std::signbit(read), std::signbit(expected));
  }
  // With another regional separator a point is no separator at all.
  base::Regional().decimalSeparator = ',';
  // Under ',' a point is not accepted anywhere in the number, so "2.5" fails instead of reading as
  // 2 or 25.
  EXPECT_EQ(ReadDecimal("2,5"), 2.5);
  EXPECT_THROW(ReadDecimal("2.5"), EngineError);
  base::Regional().decimalSeparator = '.';
}

// ---------------------------------------------------------------------------
// SubstituteVars

struct SubstituteCase {
  const char* text;
  const char* self;
  const char* expected;
};

// Names are replaced wherever they stand, inside words too: SELFISH keeps "ISH" after SELF, and
// ACCOUNT holds COUNT, giving "AC9". A KEEP name can have leading zeros (KEEP0012 is KEEP12),
// SUM01 is SUM1, and a bare KEEP or KEEPX stays as text. Accumulators print as general number
// text, 1e20 as "1E20".
TEST_F(FormulaTest, SubstituteVarsReplacesNamesOnce) {
  state_.formula.KeepVars[1] = "one";
  state_.formula.KeepVars[12] = "twelve";
  state_.formula.KeepVars[499] = "last";
  state_.formula.accumulators[1] = 12.5;
  state_.formula.accumulators[2] = 1e20;
  state_.formula.accumulators[3] = 0.1 + 0.2;
  const SubstituteCase cases[] = {
      {"", "v", ""},
      {"no names here", "v", "no names here"},
      {"SELF", "abc", "abc"},
      {"SELFISH", "abc", "abcISH"},
      {"LENGTH", "abcd", "4"},
      {"SEGCOUNT", "", "3"},
      {"COUNTREC/COUNT", "", "5/9"},
      {"ACCOUNT", "", "AC9"},
      {"LOOP:SEGMENT", "", "2000:N1"},
      {"KEEP1+KEEP12", "", "one+twelve"},
      {"KEEP0012", "", "twelve"},
      {"KEEP00012", "", "one2"},  // four digits at most
      {"KEEP499", "", "last"},
      {"KEEP", "", "KEEP"},
      {"KEEPX", "", "KEEPX"},
      {"SUM1", "", "12.5"},
      {"SCT1x", "", "12.5x"},
      {"SUM2", "", "1E20"},
      {"SCT3", "", "0.3"},
      {"SUM01", "", "12.5"},
      // Inserted values are not searched again.
      {"SELF", "KEEP1", "KEEP1"},
      {"SELF", "LENGTH10", "LENGTH10"},
      {"SELF-KEEP1", "SEGMENT", "SEGMENT-one"},
  };
  for (const SubstituteCase& c : cases) {
    SCOPED_TRACE(c.text);
    state_.source.SelfValue = c.self;
    EXPECT_EQ(SubstituteVars(state_, c.text), c.expected);
  }
}

TEST_F(FormulaTest, SubstituteVarsInsertedLoopIsNotReplaced) {
  // The loop value is itself the word LOOP; it is inserted and not searched again.
  state_.recognition.SetLastLoop("LOOP");
  EXPECT_EQ(SubstituteVars(state_, "LOOP"), "LOOP");
}

TEST_F(FormulaTest, SubstituteVarsRefusesNamesBeyondTheVariables) {
  // Unlike a bare KEEP, a number outside the allowed range makes SubstituteVars throw instead of
  // leaving the text.
  for (const char* text : {"KEEP500", "KEEP0", "SUM100", "SUM1234", "SCT0", "SCT1000"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(SubstituteVars(state_, text), EngineError);
  }
}

// Of several names that name no variable, the one reported is the first
// searched for: SUM before SCT before KEEP, each in text order.
TEST_F(FormulaTest, SubstituteVarsReportsTheFirstBadNameInSearchOrder) {
  struct Case {
    const char* text;
    const char* named;
  };
  // "KEEP0+SUM0" names SUM0 although KEEP0 comes first in the text, because SUM names are searched
  // first; "KEEP1+KEEP0" reports KEEP0 once the valid KEEP1 is passed.
  const Case cases[] = {
      {"KEEP0+SUM0", "SUM0"},       {"KEEP0+SCT0", "SCT0"},   {"SCT0+SUM100", "SUM100"},
      {"KEEP500+KEEP0", "KEEP500"}, {"KEEP1+KEEP0", "KEEP0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      SubstituteVars(state_, c.text);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      // rfind with position 0 returns 0 only when the message begins with the name, so a message
      // that merely contains it elsewhere fails.
      EXPECT_EQ(std::string(e.what()).rfind(c.named, 0), 0u) << e.what();
    }
  }
}

// Formulas are read once per run and kept by their text: the same text
// again acts on the values of its time, and a run that meets more texts
// than are kept reads the others afresh.
TEST_F(FormulaTest, AFormulaReadBeforeActsOnTheValuesOfItsTime) {
  struct Case {
    const char* formula;
    const char* self;
    const char* keep1;
    const char* result;
  };
  // Each pair runs the same text twice with a different KEEP1 or SELF, so a kept reading must look
  // values up at each run and not hold the first result.
  const Case cases[] = {
      {"CALC@KEEP1*2@1", "", "3", "6.0"}, {"CALC@KEEP1*2@1", "", "4", "8.0"},
      {"UPPER(SELF)", "ab", "", "AB"},    {"UPPER(SELF)", "cd", "", "CD"},
      {"@KEEP1", "x", "k", "k"},          {"@KEEP1", "x", "m", "m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + c.keep1);
    state_.formula.KeepVars[1] = c.keep1;
    EXPECT_EQ(Keywords(c.formula, c.self), c.result);
  }
  // Every pass evaluates a new keyword text "+i". Passes also run one statement text with a new
  // SELF that SUM1 must read as a number. ASSERT stops at the first wrong result instead of
  // reporting up to thousands of them.
  for (int i = 0; i < 5000; ++i) {
    const std::string tail = std::to_string(i);
    ASSERT_EQ(Keywords("+" + tail, "v"), "v" + tail);
    ASSERT_EQ(Statements("KEEP2|SUM1", tail), tail);
    ASSERT_EQ(state_.formula.KeepVars[2], tail);
  }
}

// CALC reads its arithmetic once and takes plain numbers into it; any other
// value is written into the text, which is read with it.
TEST_F(FormulaTest, CalcReadsValuesThatAreNoPlainNumberWithinTheText) {
  struct Case {
    const char* formula;
    const char* keep1;
    const char* result;  // or the error
  };
  // KEEP1 "3" goes in as a number. "1+1" is written into the text, giving 1+1*2 = 3, and "-3"
  // gives 2--3 = 5. "2)*(3" makes (2)*(3)*2 = 12. An empty value leaves "*2", which fails at
  // position 2, and "1/0" divides by zero.
  const Case cases[] = {
      {"CALC@KEEP1*2@1", "3", "6.0"},
      {"CALC@KEEP1*2@1", "1+1", "3.0"},
      {"CALC@2-KEEP1@0", "-3", "5"},
      {"CALC@(KEEP1)*2@0", "2)*(3", "12"},
      {"CALC@KEEP1*2@0", "", "Syntax error in expression at position 2"},
      {"CALC@KEEP1*2@0", "1/0", "Floating point division by zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " " + c.keep1);
    state_.formula.KeepVars[1] = c.keep1;
    // Errors become the result text, so one column of the table holds either a value or the
    // message expected.
    std::string result;
    try {
      result = Keywords(c.formula, "");
    } catch (const EngineError& e) {
      result = e.what();
    }
    EXPECT_EQ(result, c.result);
  }
}

// ---------------------------------------------------------------------------
// Keyword steps: wrappers

struct KeywordCase {
  // A std::string, not const char*, so cases can build long expected values such as thirty zeros
  // followed by "1".
  const char* name;
  const char* formula;
  const char* self;
  int padLength;
  std::string expected;
};

// Runs each case through the given callable under a trace of its name, so the keyword tables below
// can share one loop.
void RunKeywordCases(FormulaTest& test, const std::vector<KeywordCase>& cases,
                     const std::function<std::string(const KeywordCase&)>& run) {
  for (const KeywordCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c), c.expected);
  }
}

TEST_F(FormulaTest, Wrappers) {
  // Seven characters, so that cutting to a pad length of 4 visibly gives "ABCD".
  state_.settings.ePartner = "ABCDEFG";
  // LZP fills with at most 30 zeros and RSP with at most 150 blanks, whatever the pad length. A
  // pad word as a first step of its own applies to every later step, and a later pad word replaces
  // it. QSTR stays in force too, so "QSTR|SELF" quotes twice, and "QSTRX" is read as QSTR. NMBR
  // keeps only digits, and nested wrappers apply outermost first: " 7 " is trimmed to "7", padded
  // to "0007", then quoted.
  const std::vector<KeywordCase> cases = {
      {"LZP pads with zeros", "LZP(SELF)", "42", 5, "00042"},
      {"LZP cuts a longer value", "LZP(SELF)", "12345", 3, "123"},
      {"RZP", "RZP(SELF)", "42", 4, "4200"},
      {"LSP", "LSP(SELF)", "42", 4, "  42"},
      {"RSP", "RSP(SELF)", "42", 4, "42  "},
      {"no pad length, no padding", "LZP(SELF)", "42", 0, "42"},
      {"negative pad length, no cut", "RSP(SELF)", "12345", -1, "12345"},
      {"zeros come from 30", "LZP(SELF)", "1", 40, std::string(30, '0') + "1"},
      {"blanks come from 150", "RSP(SELF)", "x", 200, "x" + std::string(150, ' ')},
      {"the pad wrapper stays for later steps", "RSP|PCODE", "", 4, "AB  "},
      {"later steps are cut again", "RSP|PCODE|EPARTNER", "", 4, "ABCD"},
      {"a later pad word replaces the earlier", "LZP(SELF)|RSP(PCODE)", "7", 4, "AB  "},
      {"QSTR of a keyword", "QSTR(PCODE)", "v", 0, "'AB'"},
      {"QSTR alone quotes SELF", "QSTR", "x", 0, "'x'"},
      {"QSTR stays for later steps", "QSTR|SELF", "x", 0, "''x''"},
      {"QSTR shorter than its brackets", "QSTRX", "x", 0, "'x'"},
      {"TRIM", "TRIM(SELF)", " \t a b\r\n", 0, "a b"},
      {"TRIM of bytes above 127 keeps them", "TRIM(SELF)", " \xE9 ", 0, "\xE9"},
      {"ZTRM", "ZTRM(SELF)", "000120", 0, "120"},
      {"ZTRM of zeros only", "ZTRM", "000", 0, ""},
      {"NMBR", "NMBR(SELF)", "A1-2.3", 0, "123"},
      {"the trim wrapper stays for later steps", "NMBR|IF@SELF=SELF:a1b2", "x", 0, "12"},
      {"wrappers nest outermost first", "QSTR(LZP(TRIM(SELF)))", " 7 ", 4, "'0007'"},
      {"trim before pad", "RSP(ZTRM(SELF))", "0012", 4, "12  "},
      {"empty steps are skipped", "||PCODE||", "v", 0, "AB"},
      {"an unknown word leaves SELF", "SELF|plain words", "v", 0, "v"},
  };
  RunKeywordCases(*this, cases,
                  [&](const KeywordCase& c) { return Keywords(c.formula, c.self, c.padLength); });
}

// Plain field formulas are worked out from the value without SELF: on every
// form and every value each must give what EvalFormula leaves in SELF, and
// leave SELF alone.
TEST_F(FormulaTest, PlainFieldFormulasGiveWhatTheEvaluatorGives) {
  // Every form here must be recognised by PlainFieldFormulaOf: pad and case wrappers around SELF,
  // @KEEPn, and steps that leave SELF as it is.
  const char* const plainForms[] = {
      "LZP",
      "RZP",
      "LSP",
      "RSP",
      "UPPER(SELF)",
      "LOWER(SELF)",
      "TRIM(UPPER(SELF))",
      "TRIM",
      "ZTRM",
      "ZTRM(SELF)",
      "RSP(ZTRM(SELF))",
      "LSP(TRIM(LOWER(SELF)))",
      "@KEEP3",
      "@KEEP1",
      "LZP(@KEEP3)",
      "TRIM(@KEEP3)",
      "KEEP7|LSP",
      "||RZP||",
      "SELF",
      "plain words",
  };
  // Forms that must not be recognised: a wrapper after another step, QSTR, NMBR, counters, CALC,
  // an out-of-range KEEP, and value words.
  const char* const otherForms[] = {
      "UPPER(SELF)|LZP", "LZP|UPPER(SELF)", "QSTR(SELF)",         "NMBR",   "@SUM1",
      "LZP(@SCT2)",      "UPPER(KEEP3)",    "@KEEP500",           "@TABLE", "COUNTREC",
      "LZP(COUNTREC)",   "PCODE",           "CALC@KEEP6*KEEP7@2",
  };
  // Empty text, whitespace of several kinds, signs, leading zeros, bytes above 127, text longer
  // than the 30-zero fill and text ending in many blanks.
  const std::string values[] = {
      "",
      "abc",
      " \t Ab c\r\n",
      "0012.50",
      "-12.5",
      "+3",
      "000",
      // As long as a pad length: no fill there, and a cut at every shorter one.
      "12345678",
      "\xE9t\xE9 caf\xE9",              // Latin-1
      "\xC3\xA9t\xC3\xA9 caf\xC3\xA9",  // UTF-8
      std::string(45, 'q'),
      "1" + std::string(199, ' '),
  };
  const int padLengths[] = {0, -1, 1, 3, 8, 40, 200};
  // KEEP3 has surrounding blanks, mixed case and a byte above 127, so TRIM, LZP and the bare
  // @KEEP3 each give a visibly different result; KEEP1 is empty.
  state_.formula.KeepVars[3] = " 0 Mixed K\xE4se ";
  state_.formula.KeepVars[1].clear();
  // Working buffer that EvalPlainFieldFormula can reuse across calls; its contents between calls
  // are not checked.
  std::string scratch;
  for (const char* form : plainForms) {
    // The form is read once and both paths get the same program, so any difference comes from the
    // shortcut and not from parsing.
    const std::shared_ptr<const KeywordProgram> program = ReadKeywordSteps(form);
    const PlainFieldFormula* plain = PlainFieldFormulaOf(*program);
    ASSERT_NE(plain, nullptr) << form;
    for (const std::string& value : values) {
      for (const int padLength : padLengths) {
        SCOPED_TRACE(std::string(form) + " on \"" + value + "\" padded to " +
                     std::to_string(padLength));
        state_.source.SelfValue = value;
        // exitFlag starts true on both paths; the shortcut must leave it false, as an evaluation
        // does.
        state_.formula.exitFlag = true;
        EvalFormula(state_, *program, padLength);
        const std::string general = state_.source.SelfValue;
        state_.source.SelfValue = "untouched";
        state_.formula.exitFlag = true;
        EXPECT_EQ(EvalPlainFieldFormula(state_, *plain, value, padLength, scratch), general);
        EXPECT_EQ(state_.source.SelfValue, "untouched");
        EXPECT_FALSE(state_.formula.exitFlag);
        // Written into a field, it is cut at the field's end and leaves the
        // bytes behind it alone.
        for (const size_t room : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{300}}) {
          // The field has four '#' bytes past room, so any write beyond the field's end shows as a
          // changed '#'.
          std::string field(room + 4, '#');
          const size_t written =
              WritePlainFieldFormula(state_, *plain, value, padLength, field.data(), room);
          // The text written must equal the evaluator's result cut to room, and nothing past the
          // returned count may change.
          EXPECT_EQ(field.substr(0, written), general.substr(0, room)) << "room " << room;
          EXPECT_EQ(field.substr(written), std::string(room + 4 - written, '#'));
        }
      }
    }
  }
  for (const char* form : otherForms) {
    EXPECT_EQ(PlainFieldFormulaOf(*ReadKeywordSteps(form)), nullptr) << form;
  }
}

// A field formula that is one CALC is worked out without SELF where its
// values are numbers: it must give what EvalFormula leaves in SELF, or raise
// what it raises, and leave SELF alone; any other value goes back to the
// evaluator.
TEST_F(FormulaTest, CalcFieldFormulasGiveWhatTheEvaluatorGives) {
  // Forms CalcFieldFormulaOf must accept: one CALC, alone or in one pad wrapper, reading SELF,
  // KEEP variables, LENGTH or counters, with a negative decimal count among them.
  const char* const calcForms[] = {
      "CALC@KEEP6*KEEP7@2",
      "LZP(CALC@KEEP6*KEEP7@2)",
      "RZP(CALC@SELF+1@0)",
      "LSP(CALC@SELF/3@4)",
      "RSP(CALC@(SELF-KEEP6)*2@1)",
      "CALC@LENGTH*2@0",
      "||LZP(CALC@KEEP7-SELF@3)",
      "CALC@SELF@-1",
      "CALC@COUNTREC+SELF*SEGCOUNT@0",
      "LZP(CALC@KEEP6/SELF@2)",
      "CALC@SELF^KEEP6@9",
      "LZP(CALC@-SELF*KEEP7+KEEP6@2)",
      "CALC@KEEP6-SELF-KEEP7@1",
  };
  // Rejected forms: QSTR or TRIM around CALC, CALC followed or preceded by other steps, a pad word
  // that is no wrapper, and an unreadable decimal count.
  const char* const otherForms[] = {
      "QSTR(CALC@SELF@2)", "TRIM(CALC@SELF@2)",  "CALC@SELF@2|LZP", "UPPER(SELF)|CALC@SELF@2",
      "CALC@SELF@x",       "LZP(CALC@SELF@2)|PCODE", "LZP",             "CALC@SELF@2|+X",
  };
  // Numbers in several spellings, text that is no number, a leading blank, a trailing point,
  // values longer than a double holds exactly, and exponent text; the shortcut may decline some of
  // them.
  const std::string values[] = {
      "",      "abc", "12",     "-12.5", "0012.50", "2.675", "1.005", "0", "0.125", "3.14159",
      " 7",    "5.",  "999999999999999999999999", "12345678901234567890.5", "1e3",
  };
  // KEEP7 values: a halfway-rounding case, empty, text, an inexact fraction and a value of
  // twenty-one digits.
  const std::string keepValues[] = {"2.675", "", "x", "0.1", "100000000000000000000"};
  const int padLengths[] = {0, -1, 1, 4, 8, 40};
  // What a way gives: the value, or the message it raises.
  const auto outcome = [](const std::function<std::string()>& run) {
    try {
      return run();
    } catch (const EngineError& e) {
      return std::string("raised: ") + e.what();
    }
  };
  std::string value;
  for (const char separator : {'.', ','}) {
    base::Regional().decimalSeparator = separator;
    for (const char* form : calcForms) {
      const std::shared_ptr<const KeywordProgram> program = ReadKeywordSteps(form);
      const CalcFieldFormula* calc = CalcFieldFormulaOf(*program);
      ASSERT_NE(calc, nullptr) << form;
      bool worked = false;
      for (const std::string& keep : keepValues) {
        // KEEP6 is set to "3" again for every KEEP7 value, giving the forms that read KEEP6 a
        // fixed number.
        state_.formula.KeepVars[6] = "3";
        state_.formula.KeepVars[7] = keep;
        for (const std::string& self : values) {
          for (const int padLength : padLengths) {
            SCOPED_TRACE(std::string(form) + " on \"" + self + "\", KEEP7 \"" + keep +
                         "\", padded to " + std::to_string(padLength) + ", separator " +
                         separator);
            const std::string general = outcome([&] {
              state_.source.SelfValue = self;
              state_.formula.exitFlag = true;
              EvalFormula(state_, *program, padLength);
              return state_.source.SelfValue;
            });
            bool declined = false;
            const std::string own = outcome([&] {
              state_.source.SelfValue = "untouched";
              state_.formula.exitFlag = true;
              value = "left over";
              // A false return means the shortcut declined the input; the evaluator is then the
              // only way to the result, and no comparison is made.
              declined = !EvalCalcFieldFormula(state_, *calc, self, padLength, value);
              EXPECT_FALSE(state_.formula.exitFlag);
              return value;
            });
            EXPECT_EQ(state_.source.SelfValue, "untouched");
            // SELF is checked before this skip, so even a declined input must leave SELF alone.
            if (declined) continue;
            worked = true;
            EXPECT_EQ(own, general);
            // Written into a field, it is cut at the field's end and leaves
            // the bytes behind it alone.
            for (const size_t room : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{300}}) {
              std::string field(room + 4, '#');
              const std::string written = outcome([&] {
                state_.formula.exitFlag = true;
                EXPECT_TRUE(WriteCalcFieldFormula(state_, *calc, self, padLength, field.data(),
                                                  room, value));
                EXPECT_FALSE(state_.formula.exitFlag);
                const size_t end = field.find('#');
                EXPECT_EQ(field.substr(end), std::string(room + 4 - end, '#'));
                return field.substr(0, end);
              });
              // When the evaluator raised, the writer must raise the same message whatever the
              // room; otherwise the field gets the evaluator's text cut to room.
              if (general.rfind("raised: ", 0) == 0) {
                EXPECT_EQ(written, general) << "room " << room;
              } else {
                EXPECT_EQ(written, general.substr(0, room)) << "room " << room;
              }
            }
          }
        }
      }
      // At least one input must be taken, so a shortcut that declines everything cannot pass this
      // test.
      EXPECT_TRUE(worked) << form;
    }
  }
  for (const char* form : otherForms) {
    EXPECT_EQ(CalcFieldFormulaOf(*ReadKeywordSteps(form)), nullptr) << form;
  }
}

// A field formula that reads one counter is written from the counter
// without SELF where it is a whole number: it must give what EvalFormula
// leaves in SELF, do to the sum what it does (started again unless the
// crosswalk row in hand commits with T), and leave SELF alone; a count or
// sum of any other value goes back to the evaluator, untouched.
TEST_F(FormulaTest, CounterFieldFormulasGiveWhatTheEvaluatorGives) {
  // Forms CounterFieldFormulaOf must accept: COUNTREC or one @SUM or @SCT read, bare or in one pad
  // wrapper, after empty steps or words that change nothing.
  const char* const counterForms[] = {
      "COUNTREC",   "LZP(COUNTREC)", "@SUM1",      "LZP(@SUM1)",
      "RSP(@SCT2)", "||LSP(@SUM99)", "RZP(@SCT1)", "words|LZP(@SCT2)",
  };
  // Rejected forms: COUNT, which also clears its counter; names without a valid number; a wrapper
  // after the read; QSTR or TRIM; other steps first; @KEEP; CALC; two reads in one step.
  const char* const otherForms[] = {
      "COUNT",     "@SUM",        "@SUM100",     "@SCT0",
      "@SUM1|LZP", "QSTR(@SUM1)", "TRIM(@SCT2)", "UPPER(SELF)|@SUM1",
      "LZP",       "LZP(@KEEP1)", "CALC@SELF@2", "@SUM1@SCT2",
  };
  // Whole and fractional values, negative zero, values around fifteen digits and 1e20; the
  // non-whole ones must be declined.
  const double accumulatorValues[] = {0,    12,    -7,   2.5,   -0.0, 999999999999999.0,
                                      1e15, -1e15, 1e20, 0.125, 3e-7};
  const int64_t recordCounts[] = {1, 42, 1234567};
  const int padLengths[] = {0, -1, 1, 3, 8, 40};
  // The crosswalk row in hand: row 0 commits with T (a running total), row
  // 1 without.
  state_.definitions.Tfiltergrid.Append(TableRow(kCrosswalkColumns));
  state_.definitions.Tfiltergrid.Append(TableRow(kCrosswalkColumns));
  state_.definitions.Tfiltergrid.Set(0, kCrosswalkCommit, "T");
  state_.definitions.Tfiltergrid.Set(1, kCrosswalkCommit, "Y");
  std::string value;
  for (const char* form : counterForms) {
    const std::shared_ptr<const KeywordProgram> program = ReadKeywordSteps(form);
    const CounterFieldFormula* counter = CounterFieldFormulaOf(*program);
    ASSERT_NE(counter, nullptr) << form;
    bool worked = false;
    for (const double accumulator : accumulatorValues) {
      for (const int64_t records : recordCounts) {
        for (const size_t row : {size_t{0}, size_t{1}, size_t{7}}) {
          for (const int padLength : padLengths) {
            SCOPED_TRACE(std::string(form) + " of " + std::to_string(accumulator) + ", " +
                         std::to_string(records) + " records, row " + std::to_string(row) +
                         ", padded to " + std::to_string(padLength));
            // Both paths may restart an accumulator after reading it, so the counters and the
            // current row are set again before each path.
            const auto setCounters = [&] {
              state_.formula.accumulators.fill(accumulator);
              state_.target.COUNTREC = records;
              state_.target.currentFilterRow = row;
            };
            setCounters();
            state_.source.SelfValue = "self";
            state_.formula.exitFlag = true;
            EvalFormula(state_, *program, padLength);
            const std::string general = state_.source.SelfValue;
            // The accumulators after the evaluator are kept to show the shortcut restarts the same
            // slots or keeps them, as the evaluator did.
            const auto generalAccumulators = state_.formula.accumulators;

            setCounters();
            state_.source.SelfValue = "untouched";
            state_.formula.exitFlag = true;
            value = "left over";
            const bool taken = EvalCounterFieldFormula(state_, *counter, padLength, value);
            EXPECT_EQ(state_.source.SelfValue, "untouched");
            // A declined input must leave no trace: the output value, exitFlag and every
            // accumulator stay as they were before the call.
            if (!taken) {
              EXPECT_EQ(value, "left over");
              EXPECT_TRUE(state_.formula.exitFlag);
              for (const double left : state_.formula.accumulators) EXPECT_EQ(left, accumulator);
              continue;
            }
            worked = true;
            EXPECT_EQ(value, general);
            EXPECT_FALSE(state_.formula.exitFlag);
            EXPECT_EQ(state_.formula.accumulators, generalAccumulators);
            // Written into a field, it is cut at the field's end and leaves
            // the bytes behind it alone.
            for (const size_t room : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{300}}) {
              setCounters();
              std::string field(room + 4, '#');
              state_.formula.exitFlag = true;
              ASSERT_TRUE(
                  WriteCounterFieldFormula(state_, *counter, padLength, field.data(), room));
              EXPECT_FALSE(state_.formula.exitFlag);
              EXPECT_EQ(state_.formula.accumulators, generalAccumulators);
              const size_t end = field.find('#');
              EXPECT_EQ(field.substr(0, end), general.substr(0, room)) << "room " << room;
              EXPECT_EQ(field.substr(end), std::string(room + 4 - end, '#'));
            }
          }
        }
      }
    }
    EXPECT_TRUE(worked) << form;
  }
  for (const char* form : otherForms) {
    EXPECT_EQ(CounterFieldFormulaOf(*ReadKeywordSteps(form)), nullptr) << form;
  }
}

TEST_F(FormulaTest, WrappersAroundTheTextFunctions) {
  // An empty date ends the formula before its own wrappers and any later step run, so the
  // QSTR(LZP(...)) case stays empty even with a pad length of 6; a valid date goes on to "+!".
  const std::vector<KeywordCase> cases = {
      {"pad of the first step pads the later ones and cuts again", "RSP|VAL(AB)|+C", "", 4, "AB  "},
      {"quote around a function", "QSTR(UPPER(abc))", "", 0, "'ABC'"},
      {"an empty date ends the formula", "DATE(yyyymmdd)|PCODE", "", 0, ""},
      {"an empty date skips its own wrappers", "QSTR(LZP(DATE(yyyymmdd)))", "", 6, ""},
      {"a date is rewritten", "DATE(yyyymmdd)|+!", "311224", 0, "20241231!"},
  };
  RunKeywordCases(*this, cases,
                  [&](const KeywordCase& c) { return Keywords(c.formula, c.self, c.padLength); });
}

TEST_F(FormulaTest, KeepAssignmentWithAFunctionChangesSelfToo) {
  // A KEEP assignment with a function both stores the result and leaves it in SELF.
  EXPECT_EQ(Statements("KEEP2=UPPER(SELF)", "abc"), "ABC");
  EXPECT_EQ(state_.formula.KeepVars[2], "ABC");

  // The statements store SELF in KEEP1 before EvalFormula runs UPPER, so KEEP1 keeps the value
  // from before the change.
  const std::string formula = "KEEP1|UPPER(SELF)";
  state_.source.SelfValue = "abc";
  ProcessKeepList(state_, formula);
  EvalFormula(state_, formula, 0);
  EXPECT_EQ(state_.formula.KeepVars[1], "abc");
  EXPECT_EQ(state_.source.SelfValue, "ABC");
}

// ---------------------------------------------------------------------------
// Keyword steps: engine values and control words

TEST_F(FormulaTest, EngineValues) {
  state_.settings.ePartner = "ACME";
  state_.source.sourceFileName = "C:\\in\\orders.x12";
  state_.definitions.translationTableTitle = "Countries";
  // Whole-step words such as PCODE, COUNTREC and TNAME act only when they make up the whole step,
  // so "PCODEX" and "TNAME(x)" leave SELF. @SFNAME gives the part of the source path after the
  // last backslash.
  const std::vector<KeywordCase> cases = {
      {"COUNTREC", "COUNTREC", "v", 0, "5"},
      {"PCODE", "PCODE", "v", 0, "AB"},
      {"EPARTNER", "EPARTNER", "v", 0, "ACME"},
      {"TNAME", "TNAME", "v", 0, "Countries"},
      {"SEGCOUNT", "SEGCOUNT", "v", 0, "3"},
      {"whole-step words need the whole step", "PCODEX|COUNTRECS|TNAME(x)", "v", 0, "v"},
      {"@SFNAME", "@SFNAME", "v", 0, "orders.x12"},
      {"GETLEVEL of an ordinary record", "GETLEVEL", "v", 0, "N1*ST*ACM"},
  };
  RunKeywordCases(*this, cases, [&](const KeywordCase& c) { return Keywords(c.formula, c.self); });
}

TEST_F(FormulaTest, GetlevelFindsTheFlattenedXmlLevel) {
  // The level is the part of the record from the last ':' before "==" onward; an empty record
  // gives an empty result even when SELF was "v".
  state_.source.SetRecord("<order>>7>42>:HL:==2>");
  EXPECT_EQ(Keywords("GETLEVEL", ""), ":HL:==2>");
  state_.source.SetRecord("");
  EXPECT_EQ(Keywords("GETLEVEL", "v"), "");
}

TEST_F(FormulaTest, CountGivesTheCounterAndClearsIt) {
  // COUNT reads the counter and sets it to 0, so a second read gives "0".
  EXPECT_EQ(Keywords("COUNT", ""), "9");
  EXPECT_EQ(state_.target.COUNT, 0);
  EXPECT_EQ(Keywords("COUNT", ""), "0");
}

TEST_F(FormulaTest, ControlWords) {
  // Control words only set flags on the target or formula state and leave SELF as it was.
  Keywords("NOCRLF", "v");
  EXPECT_TRUE(state_.target.noLineEnd);
  Keywords("CRLF", "v");
  EXPECT_FALSE(state_.target.noLineEnd);
  EXPECT_EQ(Keywords("NOEMTAG|STOP", "v"), "v");
  EXPECT_TRUE(state_.target.noEmptyTags);
  EXPECT_TRUE(state_.formula.STOP);
}

TEST_F(FormulaTest, AcknowledgmentMarkers) {
  // Each marker is the word, '_' and the variable's value; every call replaces AckMarkers rather
  // than adding to it, since the loop expects exactly one marker each time.
  state_.formula.KeepVars[3] = "000123";
  state_.formula.KeepVars[4] = "77";
  EXPECT_EQ(Keywords("SENTACK@KEEP3", "v"), "v");
  EXPECT_EQ(state_.reporting.AckMarkers, "SENTACK_000123");
  const std::pair<const char*, const char*> markers[] = {
      {"RCVDACK@KEEP4", "RCVDACK_77"},
      {"SENTMSGACK@KEEP4", "SENTMSGACK_77"},
      {"RCVDMSGACK@KEEP3", "RCVDMSGACK_000123"},
  };
  for (const auto& [step, expected] : markers) {
    Keywords(step, "v");
    EXPECT_EQ(state_.reporting.AckMarkers, expected);
  }
  EXPECT_THROW(Keywords("SENTACK@KEEP500", "v"), EngineError);
}

TEST_F(FormulaTest, SetidTagsTheLastKeptRecordAndGetidSelects) {
  // With two records buffered, the tag goes on the last one, and the tags vector is grown to the
  // buffer's size. The tag is everything after "SETID(", closing bracket included, and GETID
  // stores its selection the same way.
  state_.target.OutputBuffer = {"R1", "R2"};
  Keywords("SETID(A)", "v");
  ASSERT_EQ(state_.target.OutputTags.size(), 2u);
  EXPECT_EQ(state_.target.OutputTags[0], "");
  EXPECT_EQ(state_.target.OutputTags[1], "A)");
  Keywords("GETID(A)", "v");
  EXPECT_EQ(state_.target.GetIdSelection, "A)");
}

TEST_F(FormulaTest, SetidOnAnXmlTargetTagsTheRecordAndItsClosingTag) {
  // In an XML target the tag also goes on the record's closing tag. With lastKeptEntry 2, the tags
  // land on "<b>" and "</b>" at indices 1 and 2, and the outer record stays untagged.
  state_.definitions.destFormat = "XML";
  // Record 2 nested inside record 1: its pair stands before record 1's
  // closing tag.
  state_.target.OutputBuffer = {"<a>", "<b>", "</b>", "</a>"};
  state_.target.OutputTags.assign(4, "");
  state_.target.lastKeptEntry = 2;
  Keywords("SETID(B)", "v");
  EXPECT_EQ(state_.target.OutputTags, (std::vector<std::string>{"", "B)", "B)", ""}));
}

TEST_F(FormulaTest, SetidWithoutKeptRecordsDoesNothing) {
  // An empty output buffer has no last record, so SETID adds no tag.
  Keywords("SETID(A)", "v");
  EXPECT_TRUE(state_.target.OutputTags.empty());
}

TEST_F(FormulaTest, Dreplace) {
  state_.formula.KeepVars[1] = "yy";
  // DREPLACE(field/find/replace) changes the destination record and leaves SELF. The first field
  // is not used, the search is case-sensitive, the replacement may name a KEEP variable, and
  // replacing "A" with "AA" does not loop. An empty search text changes nothing.
  const struct {
    const char* step;
    const char* record;
    const char* expected;
  } cases[] = {
      {"DREPLACE(x/B/C)", "ABAB", "ACAC"},   {"DREPLACE(x/B/KEEP1)", "ABAB", "AyyAyy"},
      {"DREPLACE(x/B/)", "ABAB", "AA"},      {"DREPLACE(x/A/AA)", "ABA", "AABAA"},
      {"DREPLACE(x/b/C)", "ABAB", "ABAB"},   {"DREPLACE(x//C)", "ABAB", "ABAB"},
      {"DREPLACE(x/NULL/NULL)", "ABAB", ""}, {"DREPLACE(x/NULL/C)", "A NULL", "A C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    state_.target.DestRecord = c.record;
    EXPECT_EQ(Keywords(c.step, "v"), "v");
    EXPECT_EQ(state_.target.DestRecord, c.expected);
  }
  // A DREPLACE with only two fields is refused.
  EXPECT_THROW(Keywords("DREPLACE(x/B)", "v"), EngineError);
}

TEST_F(FormulaTest, ResetListsInStepsAndCells) {
  state_.formula.KeepVars[1] = "a";
  state_.formula.KeepVars[2] = "b";
  state_.formula.accumulators[2] = 5;
  state_.formula.accumulators[3] = 6;
  state_.target.OutputBuffer = {"R1"};
  state_.target.OutputTags = {"T"};
  state_.target.OutputLevels = {"2"};
  state_.target.GetIdSelection = "T";
  state_.target.lastKeptEntry = 1;
  // The list is split at ','. KEEP1 and SUM2 are cleared while KEEP2 and SUM3 keep their values,
  // COUNT is set to 1, and the output buffer, tags, levels, GetId selection and lastKeptEntry are
  // emptied. The unknown item is ignored.
  Keywords("RESET(KEEP1,SUM2,COUNT,KVARS,unknown)", "v");
  EXPECT_EQ(state_.formula.KeepVars[1], "");
  EXPECT_EQ(state_.formula.KeepVars[2], "b");
  EXPECT_EQ(state_.formula.accumulators[2], 0.0);
  EXPECT_EQ(state_.formula.accumulators[3], 6.0);
  EXPECT_EQ(state_.target.COUNT, 1);
  EXPECT_TRUE(state_.target.OutputBuffer.empty());
  EXPECT_TRUE(state_.target.OutputTags.empty());
  EXPECT_TRUE(state_.target.OutputLevels.empty());
  EXPECT_EQ(state_.target.GetIdSelection, "");
  EXPECT_EQ(state_.target.lastKeptEntry, 0u);
  // Empty items are passed over; a list of one item has no comma.
  ResetVars(state_, ",KEEP2,");
  EXPECT_EQ(state_.formula.KeepVars[2], "");
  ResetVars(state_, "SUM3");
  EXPECT_EQ(state_.formula.accumulators[3], 0.0);

  EXPECT_THROW(ResetVars(state_, "KEEP500"), EngineError);
  EXPECT_THROW(ResetVars(state_, "SUM100"), EngineError);
}

TEST_F(FormulaTest, ResetCleansTemporaryValues) {
  state_.target.currentDestSegment = "N1";
  // Rows of six cells. Only a row whose first two cells match the current destination segment N1
  // and the element N102 has its third cell cleared; rows of another element or segment stay.
  state_.target.TempValues() = {{"N1", "N102", "ACME", "", "", ""},
                                {"N1", "N101", "ST", "", "", ""},
                                {"N3", "N102", "X", "", "", ""},
                                TableRow(6)};
  ResetVars(state_, "CLEAN-N102");
  EXPECT_EQ(state_.target.TempValues()[0][2], "");
  EXPECT_EQ(state_.target.TempValues()[1][2], "ST");
  EXPECT_EQ(state_.target.TempValues()[2][2], "X");
  ResetVars(state_, "CLEANTEMP");
  // CLEANTEMP leaves the table as one empty row of six cells, not as an empty table.
  EXPECT_EQ(state_.target.TempValues(), Table(1, TableRow(6)));
}

// ---------------------------------------------------------------------------
// IF@

struct ConditionCase {
  const char* name;
  const char* formula;
  const char* self;
  const char* expected;
  bool exits;
};

TEST_F(FormulaTest, ConditionBranches) {
  state_.formula.KeepVars[1] = "abc";
  state_.formula.KeepVars[2] = "KEEPSAKE";
  state_.formula.KeepVars[3] = "kept";
  // In a condition, NULL on the right means the empty value, but as a result it is the word
  // "NULL". SELF as a then-result is the word, while ELSESELF keeps SELF. KEEPn, LENGTH and the
  // engine values are read on either side, and only the first '=' and ':' split. A result ending
  // "^EXIT^" ends the formula, and a result without the closing '^' is plain text.
  const ConditionCase cases[] = {
      {"NULL right side, equal", "IF@SELF=NULL:0@ELSE1", "", "0", false},
      {"NULL right side, not equal", "IF@SELF=NULL:0@ELSE1", "x", "1", false},
      {"NULL then empties SELF", "IF@SELF=x:NULL", "x", "", false},
      {"NULL else is the word", "IF@SELF=y:a@ELSENULL", "x", "NULL", false},
      {"no else leaves SELF", "IF@SELF=y:a", "x", "x", false},
      {"then SELF is the word", "IF@SELF=x:SELF", "x", "SELF", false},
      {"else SELF keeps SELF", "IF@SELF=y:a@ELSESELF", "x", "x", false},
      {"then KEEP", "IF@SELF=x:KEEP3", "x", "kept", false},
      {"else KEEP", "IF@SELF=y:a@ELSEKEEP3", "x", "kept", false},
      {"right side KEEP", "IF@SELF=KEEP1:same", "abc", "same", false},
      {"LENGTH", "IF@LENGTH=3:three", "abc", "three", false},
      {"LENGTH on the right", "IF@SELF=LENGTH:len", "1", "len", false},
      {"SEGMENT", "IF@SEGMENT=N1:n1", "", "n1", false},
      {"LOOP", "IF@LOOP=2000:in 2000", "", "in 2000", false},
      {"COUNTREC", "IF@COUNTREC=5:five", "", "five", false},
      {"SEGCOUNT", "IF@SEGCOUNT=3:third", "", "third", false},
      {"TRIM(SELF)", "IF@TRIM(SELF)=a:trimmed", " a ", "trimmed", false},
      {"literal left side", "IF@abc=KEEP1:lit", "", "lit", false},
      {"then may hold = and :", "IF@SELF=x:a=b:c", "x", "a=b:c", false},
      {"a SELF that reads like a name stays data", "IF@SELF=KEEP2:yes", "KEEPSAKE", "yes", false},
      {"a SELF that reads like LENGTH stays data", "IF@SELF=8:yes@ELSEno", "LENGTH10", "no", false},
      {"without else a SELF holding ^EXIT^ is data", "IF@SELF=y:a|PCODE", "^EXIT^", "AB", false},
      {"SKIP becomes SELF", "IF@SELF=x:SKIP", "x", "SKIP", false},
      {"^EXIT ends the formula", "IF@LOOP=2000:ABC^EXIT^|PCODE", "v", "ABC", true},
      {"^EXIT not taken", "IF@LOOP=1000:ABC^EXIT^|PCODE", "v", "AB", false},
      {"^EXIT alone empties SELF", "IF@LOOP=2000:^EXIT^", "v", "", true},
      {"^EXIT in else", "IF@LOOP=1000:a@ELSEb^EXIT^|PCODE", "v", "b", true},
      {"^EXIT without the second ^ is text", "IF@SELF=v:a^EXIT|PCODE", "v", "AB", false},
      {"EVAL left side", "IF@EVAL(2*3)=6:six", "", "six", false},
      {"EVAL left side with variables", "IF@EVAL(LENGTH+1)=4:four", "abc", "four", false},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Keywords(c.formula, c.self), c.expected);
    // Each formula starts with the flag clear, so after every case it shows only whether that case
    // took an ^EXIT^ branch.
    EXPECT_EQ(state_.formula.exitFlag, c.exits);
  }
}

TEST_F(FormulaTest, ExitInAnEvaluationStopsTheCallingStatementList) {
  // The ^EXIT^ taken in KEEP1's IF stops the statement list, so the assignment to KEEP2 after it
  // never runs.
  Statements("KEEP1=IF@LOOP=2000:ABC^EXIT^|KEEP2=later", "v");
  EXPECT_EQ(state_.formula.KeepVars[1], "ABC");
  EXPECT_EQ(state_.formula.KeepVars[2], "");
  // The next evaluation starts with the flag clear.
  EXPECT_EQ(Keywords("PCODE", "v"), "AB");
  EXPECT_FALSE(state_.formula.exitFlag);
}

TEST_F(FormulaTest, MalformedConditionsFail) {
  // Missing '=' or ':' and KEEP names outside the range raise, whether they appear on the left, on
  // the right or as the result.
  for (const char* step : {"IF@SELF", "IF@SELF=x", "IF@SELF:x", "IF@KEEP500=x:y", "IF@SELF=KEEP0:y",
                           "IF@SELF=x:KEEP500"}) {
    SCOPED_TRACE(step);
    EXPECT_THROW(Keywords(step, "x"), EngineError);
  }
}

TEST_F(FormulaTest, SkipMarksTheCrosswalkRowsCommitCell) {
  // SKIP writes 'X' over the first character of cell 5 in the current row: "YN" becomes "XN" and
  // an empty cell becomes "X". SELF becomes the word "SKIP".
  state_.definitions.Tfiltergrid = {TableRow(9), TableRow(9), TableRow(9)};
  state_.definitions.Tfiltergrid.Set(1, 5, "YN");
  state_.target.currentFilterRow = 1;
  Keywords("IF@SELF=x:SKIP", "x");
  EXPECT_EQ(state_.definitions.Tfiltergrid[1][5], "XN");
  state_.target.currentFilterRow = 2;
  Keywords("IF@SELF=y:a@ELSESKIP", "x");
  EXPECT_EQ(state_.definitions.Tfiltergrid[2][5], "X");
  EXPECT_EQ(state_.source.SelfValue, "SKIP");
  // Outside a crosswalk row there is nothing to mark.
  state_.target.currentFilterRow = 0;
  Keywords("IF@SELF=x:SKIP", "x");
  EXPECT_EQ(state_.definitions.Tfiltergrid[0][5], "");
}

// ---------------------------------------------------------------------------
// ERROR50

TEST_F(FormulaTest, Error50IsCountedAsS8) {
  // ERROR50 leaves SELF, counts one error and keeps the rest of the result as ConditionMessage.
  // ErrorRecords gets the record count, S8, loop, segment, element number 98 and SELF. The log
  // line also carries the element location and segment position, plus the record, and with
  // acknowledgments off no AK3 line is written.
  EXPECT_EQ(Keywords("IF@SELF=ST:ERROR50Ship-to not allowed", "ST"), "ST");
  EXPECT_EQ(state_.reporting.ErrorCount, 1);
  EXPECT_EQ(state_.formula.ConditionMessage, "Ship-to not allowed");
  EXPECT_EQ(state_.reporting.ErrorRecords, "12|S8|2000|N1|98|ST|");
  const std::string log = ErrorFileText();
  EXPECT_NE(
      log.find("S8 : Business Rule Error(50) Ship-to not allowed (D.E.98 PO: 1 2000/N1 PO: 7 )"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("RECORD #12 : N1*ST*ACME"), std::string::npos) << log;
  EXPECT_EQ(log.find("AK3*"), std::string::npos) << log;
}

TEST_F(FormulaTest, Error50InTheElseBranch) {
  // The error is raised only from the branch that is taken; when the condition holds, the count
  // stays at 1.
  EXPECT_EQ(Keywords("IF@SELF=BT:ok@ELSEERROR50not BT", "ST"), "ST");
  EXPECT_EQ(state_.reporting.ErrorCount, 1);
  EXPECT_EQ(state_.formula.ConditionMessage, "not BT");
  EXPECT_EQ(Keywords("IF@SELF=BT:ok@ELSEERROR50not BT", "BT"), "ok");
  EXPECT_EQ(state_.reporting.ErrorCount, 1);
}

TEST_F(FormulaTest, Error50WritesTheAk3LineWithAcknowledgmentsOn) {
  // With acknowledgments on, the AK3 line carries the segment id and its use count 3, is kept in
  // AckLine and written to the log, and the set is marked 'R'.
  state_.settings.ackSwitch = 1;
  Keywords("IF@SELF=ST:ERROR50bad", "ST");
  EXPECT_EQ(state_.reporting.AckLine, "AK3*N1*3**8");
  EXPECT_NE(ErrorFileText().find("AK3*N1*3**8\r\n"), std::string::npos);
  EXPECT_EQ(state_.x12Set.setStatus, 'R');
}

TEST_F(FormulaTest, Error50UnderTheConditionFlagOnlyLeavesItsMessage) {
  // Under ConditionFlag only the message is kept: nothing is counted and no error record is added.
  state_.formula.ConditionFlag = true;
  EXPECT_EQ(Keywords("IF@SEGMENT=N1:ERROR50N1 needs N3", "v"), "v");
  EXPECT_EQ(state_.formula.ConditionMessage, "N1 needs N3");
  EXPECT_EQ(state_.reporting.ErrorCount, 0);
  EXPECT_EQ(state_.reporting.ErrorRecords, "");
}

// ---------------------------------------------------------------------------
// Translation tables

TEST_F(FormulaTest, TranslationTableLookups) {
  // Tables are read from the test data directory named in TrnTabDir. The partner is compared where
  // the table has a partner column, an argument such as (KEEP3) replaces SELF as the looked-up
  // value, and wrappers apply to the translated value.
  state_.settings.TrnTabDir = engine_test::DataFile("formula");
  state_.formula.KeepVars[3] = "US";
  struct LookupCase {
    const char* name;
    const char* partner;
    const char* formula;
    const char* self;
    const char* expected;
  };
  const LookupCase cases[] = {
      {"the later matching row wins", "ACME", "@countries.tra", "US", "UNITED STATES"},
      {"rows for no partner", "", "@countries.tra", "US", "U.S."},
      {"partner column compared", "ACME", "@countries.tra", "CA", "CAN"},
      {"lookup value from KEEP", "ACME", "@countries.tra(KEEP3)", "CA", "UNITED STATES"},
      {"two-column table without partner", "", "@ctry.tra", "FR", "FRA"},
      {"wrappers around a lookup", "", "QSTR(@ctry.tra)", "DE", "'GER'"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    state_.settings.ePartner = c.partner;
    EXPECT_EQ(Keywords(c.formula, c.self), c.expected);
  }
  EXPECT_EQ(state_.reporting.ErrorCount, 0);
}

TEST_F(FormulaTest, TranslationMissIsCountedAsD7AndTheFormulaGoesOn) {
  state_.settings.TrnTabDir = engine_test::DataFile("formula");
  state_.settings.ePartner = "ACME";
  // The two-column table's rows name no partner.
  EXPECT_EQ(Keywords("@ctry.tra|+X|PCODE", "FR"), "AB");
  EXPECT_EQ(state_.reporting.ErrorCount, 1);
  EXPECT_EQ(state_.reporting.ErrorRecords, "12|D7|2000|N1|98|FR|");
  const std::string log = ErrorFileText();
  EXPECT_NE(
      log.find("D7 : Invalid Code Value - Translation Error (FR)) (D.E.98 PO: 1 2000/N1 PO: 7 )"),
      std::string::npos)
      << log;
  EXPECT_EQ(log.find("AK4*"), std::string::npos);
}

TEST_F(FormulaTest, TranslationMissWritesAk3AndAk4WithAcknowledgmentsOn) {
  state_.settings.TrnTabDir = engine_test::DataFile("formula");
  state_.settings.ackSwitch = 1;
  EXPECT_EQ(Keywords("@countries.tra", "CA"), "CA");
  const std::string log = ErrorFileText();
  // With acknowledgments on, a miss writes both an AK3 line for the segment and an AK4 line naming
  // the element and value.
  EXPECT_NE(log.find("AK3*N1*3**8\r\nAK4*1**98*7*CA*\r\n"), std::string::npos) << log;
}

TEST_F(FormulaTest, TranslationTableStaysLoadedAndTnameKeepsItsValue) {
  // The tables are copied into the test's own directory so that one can be removed without
  // touching the shared test data.
  const std::string tables = (dir_ / "tables").string();
  fs::create_directories(tables);
  fs::copy_file(engine_test::DataFile("formula/countries.tra"), tables + "/countries.tra");
  fs::copy_file(engine_test::DataFile("formula/ctry.tra"), tables + "/ctry.tra");
  // Stored directories may use "\".
  state_.settings.TrnTabDir = tables + "\\";
  state_.definitions.translationTableTitle = "from an earlier run";

  // TNAME after the lookup gives the title held in the table file, not the title set before;
  // translationTableName records the path with a '/' separator.
  EXPECT_EQ(Keywords("@countries.tra|TNAME", "US"), "C:\\tables\\Countries.tra");
  EXPECT_EQ(state_.definitions.translationTableName, tables + "/countries.tra");
  // The table in memory serves the next lookup of the same file.
  fs::remove(tables + "/countries.tra");
  EXPECT_EQ(Keywords("@countries.tra", "US"), "U.S.");
  // A table without a TRCODE+ line leaves the name.
  EXPECT_EQ(Keywords("@ctry.tra|TNAME", "DE"), "C:\\tables\\Countries.tra");
  // Loading another table replaced the one in memory, so the next lookup in the removed table must
  // read the file again and fails.
  EXPECT_THROW(Keywords("@countries.tra", "US"), std::exception);
}

TEST_F(FormulaTest, TranslationTableWithoutDirectoryIsTheNameItself) {
  const fs::path cwd = fs::current_path();
  // The working directory is changed so that the bare name resolves, and set back before the name
  // is checked, so a failing lookup cannot leave later tests in the data directory.
  fs::current_path(engine_test::DataFile("formula"));
  EXPECT_EQ(Keywords("@ctry.tra", "DE"), "GER");
  fs::current_path(cwd);
  EXPECT_EQ(state_.definitions.translationTableName, "ctry.tra");
}

// ---------------------------------------------------------------------------
// COPYSOURCEFILE

class CopySourceFileTest : public FormulaTest {
 protected:
  // InstallTargetActions is needed for COPYSOURCEFILE to act. The source file is given a small
  // known content, and the output directory exists before any copy.
  void SetUp() override {
    FormulaTest::SetUp();
    InstallTargetActions(state_);
    source_ = (dir_ / "orders.x12").string();
    WriteFile(source_, "ISA*00~");
    state_.source.sourceFileName = source_;
    state_.settings.SourceFile = source_;
    out_ = dir_ / "copies";
    fs::create_directories(out_);
  }
  // The condition SELF=SELF always holds, so each call runs COPYSOURCEFILE as the then-result;
  // SELF afterwards is that result text.
  std::string Copy() { return Keywords("IF@SELF=SELF:COPYSOURCEFILE(" + out_.string() + ")", "v"); }

  std::string source_;
  fs::path out_;
};

TEST_F(CopySourceFileTest, CopiesTheSourceWithoutOverwriting) {
  // The first copy keeps the file name. Later copies of a changed source do not overwrite it but
  // take "1_" and "2_" prefixes, counting up until a name is free.
  EXPECT_EQ(Copy(), "COPYSOURCEFILE(" + out_.string() + ")");
  EXPECT_EQ(ReadFile(out_ / "orders.x12"), "ISA*00~");
  WriteFile(source_, "second");
  Copy();
  Copy();
  EXPECT_EQ(ReadFile(out_ / "orders.x12"), "ISA*00~");
  EXPECT_EQ(ReadFile(out_ / "1_orders.x12"), "second");
  EXPECT_EQ(ReadFile(out_ / "2_orders.x12"), "second");
  EXPECT_EQ(state_.reporting.ErrorCount, 0);
}

TEST_F(CopySourceFileTest, AFailedCopyIsLoggedAndCounted) {
  // A missing target directory is no exception: the failure is written to the error log and
  // counted once.
  out_ = dir_ / "missing";
  Copy();
  EXPECT_EQ(state_.reporting.ErrorCount, 1);
  EXPECT_NE(ErrorFileText().find("COPYSOURCEFILE ERROR cannot create \"" +
                                 (out_ / "orders.x12").string()),
            std::string::npos);
}

TEST_F(CopySourceFileTest, XmlSourcesCopyTheXmlFile) {
  const std::string xml = (dir_ / "order.xml").string();
  WriteFile(xml, "<order/>");
  state_.source.sourceFileName = xml;
  // With an XMLDTD source, the copy is of the file named in sourceFileName, which here is the XML
  // file.
  state_.definitions.sourceFormat = "XMLDTD";
  Copy();
  EXPECT_EQ(ReadFile(out_ / "order.xml"), "<order/>");
}

TEST_F(CopySourceFileTest, SplitSourcesCopyEachSplitFileUnderItsNumber) {
  // With X12 splitting, each call copies the split file's content under a number from splitCount.
  // When the next name is taken, both the copy's number and splitCount move past it, from 1 to 3
  // here.
  state_.definitions.sourceFormatInfo.x12Split = true;
  const fs::path split = dir_ / "x12_temp_split.txt";
  state_.files.splitFile.Create(split.string(), "split file");
  state_.files.splitFile.Write("ISA*first~");
  WriteFile(out_ / "2_orders.x12", "taken");

  Copy();
  EXPECT_EQ(state_.target.splitCount, 1);
  EXPECT_EQ(ReadFile(out_ / "1_orders.x12"), "ISA*first~");

  state_.files.splitFile.Create(split.string(), "split file");
  state_.files.splitFile.Write("ISA*second~");
  Copy();
  // 2_ is taken: the copy moves on to 3_, and so does the count.
  EXPECT_EQ(state_.target.splitCount, 3);
  EXPECT_EQ(ReadFile(out_ / "2_orders.x12"), "taken");
  EXPECT_EQ(ReadFile(out_ / "3_orders.x12"), "ISA*second~");
  EXPECT_EQ(state_.reporting.ErrorCount, 0);
}

// ---------------------------------------------------------------------------
// KEEP box

TEST_F(FormulaTest, ShowKeepVarsGoesThroughTheUiHook) {
  // The hook records each box and answers Ok. With every variable empty, nothing is shown;
  // otherwise one box lists the non-empty variables in index order, one "KEEPn=value" per line.
  std::vector<base::BoxRequest> shown;
  base::SetUiHook([&](const base::BoxRequest& box) {
    shown.push_back(box);
    return base::BoxAnswer::Ok;
  });
  ShowKeepVars(state_);
  EXPECT_TRUE(shown.empty());

  state_.formula.KeepVars[7] = "b";
  state_.formula.KeepVars[1] = "a";
  ShowKeepVars(state_);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "KEEP1=a\nKEEP7=b\n");
  EXPECT_EQ(shown[0].kind, "keep variables");
}

TEST_F(FormulaTest, ShowKeepVarsWithoutAHookWritesTheErrorLog) {
  // Without a hook, the same variables go to the error log as one line, separated by spaces and
  // ended with CR LF.
  state_.formula.KeepVars[2] = "x";
  state_.formula.KeepVars[499] = "y";
  ShowKeepVars(state_);
  EXPECT_EQ(ErrorFileText(), "KEEP VARIABLES: KEEP2=x KEEP499=y\r\n");
}

// ---------------------------------------------------------------------------
// The workbench's formula evaluator

TEST(FormulaSessionTest, EvaluatesWithoutATranslation) {
  // A session keeps one state across evaluations, so a variable kept by one call is read by the
  // next. An assignment returns "" and a bare KEEP4 of an empty SELF keeps nothing visible.
  FormulaSession session;
  EXPECT_EQ(session.Evaluate(""), "");
  EXPECT_EQ(session.Evaluate("KEEP3=abc"), "");
  EXPECT_EQ(KeepVarLines(session.state()), std::vector<std::string>{"KEEP3=abc"});
  // A later evaluation reads what an earlier one kept.
  EXPECT_EQ(session.Evaluate("IF@KEEP3=abc:yes@ELSEno"), "yes");
  EXPECT_EQ(session.Evaluate("IF@SELF=NULL:empty"), "empty");
  EXPECT_EQ(session.Evaluate("QSTR(IF@SELF=NULL:x)"), "'x'");
  // The statements' own result is kept when it is not empty.
  EXPECT_EQ(session.Evaluate("KEEP@IF@SELF=NULL:first|IF@SELF=first:second"), "first");
  EXPECT_EQ(session.Evaluate("KEEP4"), "");
  EXPECT_EQ(KeepVarLines(session.state()), std::vector<std::string>{"KEEP3=abc"});
}

TEST(FormulaSessionTest, CountsErrorsWithoutAnErrorFileOfItsOwn) {
  // A session built from settings reads tables from TrnTabDir. A miss is counted in its state and
  // returns "", while a name outside the variables still throws.
  RunSettings settings;
  settings.TrnTabDir = engine_test::DataFile("formula");
  settings.ePartner = "ACME";
  FormulaSession session(settings);
  EXPECT_EQ(session.Evaluate("@ctry.tra"), "");
  EXPECT_EQ(session.state().reporting.ErrorCount, 1);
  EXPECT_THROW(session.Evaluate("KEEP500"), EngineError);
}

}  // namespace
}  // namespace norq
