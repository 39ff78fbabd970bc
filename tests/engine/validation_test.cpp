/*
 * Tests element value validation and the code-table loaders. The Validation fixture starts a fresh
 * RunState for each check, with X12 separators '*', ':' and '~' and an error log in the test's own
 * directory. It runs CheckElementValue on one value and turns the new log lines back into full
 * error texts, so table-driven cases can compare whole messages in reporting order. Regional
 * settings are one global object, so they are reset around every test. The Dates subclass reruns
 * date cases under two process locales, and the CodeTables tests call the loaders directly without
 * the fixture.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/code_tables.h"
#include "engine/recognition/element_validation.h"
#include "engine_test_files.h"
#include "platform/base/errors.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

using engine_test::DataFile;
using engine_test::OwnDirectory;
using engine_test::ReadFile;

using Errors = std::vector<std::string>;

// Checks one value of one element row the way the element loop does, and
// returns the error texts in the order they were reported, rebuilt from the
// error file's lines (which drop "(Error Code=" and the closing ")").
class Validation : public ::testing::Test {
 protected:
  // Starts each test from default regional settings with extended characters off, so high bytes
  // fail. The source format defaults to X12, the only format with time checks and year-first
  // dates.
  void SetUp() override {
    // Start deletes this file before each run, so a run's errors never mix with an earlier run's.
    path_ = (OwnDirectory() / "error.log").string();
    base::Regional() = base::RegionalSettings();
    settings_.extendedCharacters = false;
    format_ = "X12";
  }
  // Tests change the date order and date separator on the global Regional() object; resetting it
  // here stops those changes from reaching later tests.
  void TearDown() override { base::Regional() = base::RegionalSettings(); }

  // Reads segment_ and id_ when called, so a test must set them first. Position 1 matches the "
  // PO: 1" in the location text, and an empty code list means no code lookup.
  ElementRow Element(const std::string& pattern, const std::string& codes = "") const {
    ElementRow element;
    element.segment = segment_;
    element.position = 1;
    element.id = id_;
    element.pattern = pattern;
    element.codeList = codes;
    return element;
  }

  // A fresh run with an empty error file.
  void Start() {
    // A missing file is not an error here; remove only reports whether something was deleted.
    std::filesystem::remove(path_);
    // Copies settings_ at this moment, so a switch must be set before Start (or Check) to take
    // effect for that run.
    state_ = std::make_unique<RunState>(settings_, Separators());
    state_->definitions.sourceFormat = format_;
    // These three are the characters the check reports as "Unexpected Separator" in the
    // PatternChecks cases.
    state_->source.separators.x12ElementSeparator = '*';
    state_->source.separators.componentSeparator = ':';
    state_->source.separators.segmentTerminator = '~';
    state_->recognition.SegmentId = segment_;
    // Parent loop and position "20" end up in every error line's suffix as "loop/segment PO: 20".
    state_->recognition.SetSegmentParent(loop_);
    state_->recognition.SetSegmentPosition("20");
    // RecordCount 4 appears as the leading "4|" of each entry in ErrorRecords (see the
    // missing-code-file test).
    state_->source.SetRecord(segment_ + "*record");
    state_->source.RecordCount = 4;
    state_->files.errorLog.Append(path_, "error file");
  }

  // Checks further values in the same run (code lists stay loaded).
  Errors CheckMore(const std::string& value, const ElementRow& element) {
    // Counting the lines already written lets several values be checked in one run while each call
    // returns only its own errors.
    const size_t before = ReadErrorLines().size();
    state_->source.SelfValue = value;
    // This location text becomes the "D.E.E1 PO: 1" part of the suffix that ReadErrorLines strips.
    state_->reporting.SetElementLocation(element.id + " PO: 1");
    CheckElementValue(*state_, element);
    const Errors all = ReadErrorLines();
    // The iterator offset needs a signed difference type, hence the cast from size_t.
    return Errors(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  Errors Check(const std::string& value, const ElementRow& element) {
    Start();
    Errors errors = CheckMore(value, element);
    // Each reported error must add exactly one line, so the run's error count equals the number of
    // texts returned.
    EXPECT_EQ(state_->reporting.ErrorCount, static_cast<int64_t>(errors.size()));
    return errors;
  }

  Errors Check(const std::string& value, const std::string& pattern) {
    return Check(value, Element(pattern));
  }

  Errors ReadErrorLines() {
    // Flushes all open C output streams, so buffered log writes are on disk before the file is
    // read.
    std::fflush(nullptr);
    // With the defaults (id "E1", loop "", segment "SEG") the suffix is " (D.E.E1 PO: 1 /SEG PO:
    // 20 )".
    const std::string suffix = " (D.E." + id_ + " PO: 1 " + loop_ + "/" + segment_ + " PO: 20 )";
    Errors texts;
    const std::string file = ReadFile(path_);
    size_t start = 0;
    while (start < file.size()) {
      // Log lines end in "\r\n"; each pass takes the text up to the next pair and moves past it.
      const size_t end = file.find("\r\n", start);
      const std::string line = file.substr(start, end - start);
      start = end + 2;
      // Blank lines and the "RECORD #" header lines are not errors; rfind from position 0 is a
      // starts-with test.
      if (line.empty() || line.rfind("RECORD #", 0) == 0) continue;
      // The min keeps substr in range on a line shorter than the suffix, so a bad line fails the
      // expectation instead of throwing.
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), suffix.size())), suffix);
      // For example, "D5 : Data Element too long (N1..5)" plus the suffix becomes "(Error Code=D5
      // : Data Element too long (N1..5))".
      texts.push_back("(Error Code=" + line.substr(0, line.size() - suffix.size()) + ")");
    }
    return texts;
  }

  std::string path_;
  RunSettings settings_;
  std::string format_;
  // "SEG" is no envelope segment, so leading-zero and trailing-blank checks apply unless a test
  // changes it.
  std::string segment_ = "SEG";
  // Empty by default, which gives "/SEG" in the suffix.
  std::string loop_;
  std::string id_ = "E1";
  // Replaced by every Start; a lambda or CheckMore reuses the current run.
  std::unique_ptr<RunState> state_;
};

// One pattern check: format sets the run's source format, and errors lists the expected texts in
// the order they are reported.
struct PatternCase {
  const char* format;
  const char* pattern;
  const char* value;
  Errors errors;
};

// Used through PrintToString to label each SCOPED_TRACE, so a failing row shows its format,
// pattern and quoted value.
void PrintTo(const PatternCase& c, std::ostream* out) {
  *out << c.format << " " << c.pattern << " \"" << c.value << "\"";
}

TEST_F(Validation, PatternChecks) {
  // Where one value breaks two rules, the order of the rows' errors is the order of the checks.
  // "A1..2" with "AB " gives too long before trailing blanks, and "T4" with "12" gives invalid
  // time before too short.
  const PatternCase cases[] = {
      // Numbers with a sign, leading zeros.
      {"X12", "N1..5", "-12", {}},
      {"X12", "N1..5", "+12", {}},
      {"X12", "N1..5", "0", {}},
      {"X12",
       "N1..5",
       "012",
       {"(Error Code=D64 : Invalid character - Data Element Type Error (N1..5))"}},
      {"X12",
       "N1..5",
       "0012",
       {"(Error Code=D62 : Invalid character - Too many leading zeros (N1..5))"}},
      {"X12",
       "N1..5",
       "1-2",
       {"(Error Code=D64 : Invalid character - Data Element Type Error (N1..5))"}},
      {"X12", "N1..5", "123456", {"(Error Code=D5 : Data Element too long (N1..5))"}},
      {"X12", "N3", "12", {"(Error Code=D4 : Data Element too short (N3))"}},
      // Decimals.
      {"X12", "R1..10", "0.5", {}},
      {"X12", "R1..10", "-1.25", {}},
      {"X12",
       "R1..10",
       "05",
       {"(Error Code=D64 : Invalid character - Data Element Type Error (R1..10))"}},
      {"X12",
       "R1..10",
       "00.5",
       {"(Error Code=D62 : Invalid character - Too many leading zeros (R1..10))"}},
      {"X12",
       "R1..10",
       "1,5",
       {"(Error Code=D64 : Invalid character - Data Element Type Error (R1..10))"}},
      // Digits only.
      {"X12", "J2", "12", {}},
      {"X12", "J2", "-1", {"(Error Code=D64 : Invalid character - Data Element Type Error (J2))"}},
      {"X12",
       "J1..3",
       "007",
       {"(Error Code=D62 : Invalid character - Too many leading zeros (J1..3))"}},
      {"X12", "J1..3", "07", {}},
      // Text lengths; a maximum of 9999 is exactly the minimum.
      {"X12", "A1..3", "AB", {}},
      {"X12", "A1..3", "ABCD", {"(Error Code=D5 : Data Element too long (A1..3))"}},
      {"X12", "A2..9999", "ABC", {"(Error Code=D5 : Data Element too long (A2..9999))"}},
      {"X12", "A2..9999", "AB", {}},
      {"X12", "I2", "A", {"(Error Code=D4 : Data Element too short (I2))"}},
      {"X12", "I2", "A ", {}},
      {"X12",
       "A1..3",
       "AB ",
       {"(Error Code=D63 : Invalid character - Trailing Blanks found (A1..3))"}},
      {"X12",
       "A1..2",
       "AB ",
       {"(Error Code=D5 : Data Element too long (A1..2))",
        "(Error Code=D63 : Invalid character - Trailing Blanks found (A1..2))"}},
      // A length that is no number gives no length check.
      {"X12", "AN..35", "ABC", {}},
      // Other first letters give no check.
      {"X12", "Z3", "ABCDEF", {}},
      // Word lists and shapes.
      {"X12", "VA,BB,C", "BB", {}},
      {"X12", "VA,BB,C", "B", {"(Error Code=D64 : Data element type error (VA,BB,C))"}},
      {"X12", "P\?\?-\?\?", "AB-CD", {}},
      {"X12", "P\?\?-\?\?", "AB-CDE", {}},
      {"X12", "P\?\?-\?\?", "ABCDE", {"(Error Code=D64 : Data element type error (P\?\?-\?\?))"}},
      {"X12", "P\?\?-\?\?!\?\?\?\??", "ABCDE", {}},
      {"X12", "PA?", "B1", {"(Error Code=D64 : Data element type error (PA?))"}},
      // Exclusion.
      {"X12", "X", "A", {"(Error Code=D101 : Exclusion condition violated (X))"}},
      // Times, X12 only.
      {"X12", "T4", "1230", {}},
      {"X12", "T4", "2400", {}},
      {"X12", "T4", "2500", {"(Error Code=D9 : Invalid Time (T4))"}},
      {"X12", "T4", "1260", {"(Error Code=D9 : Invalid Time (T4))"}},
      {"X12", "T4", "12AB", {"(Error Code=D9 : Invalid Time (T4))"}},
      {"X12", "T4..8", "123059", {}},
      {"X12", "T4..8", "123060", {"(Error Code=D9 : Invalid Time (T4..8))"}},
      {"X12", "T4..8", "12305", {"(Error Code=D9 : Invalid Time (T4..8))"}},
      {"X12", "T4..8", "12305959", {}},
      {"X12", "T4..8", "12305960", {"(Error Code=D9 : Invalid Time (T4..8))"}},
      {"X12", "T6", "1230", {"(Error Code=D4 : Data Element too short (T6))"}},
      {"X12",
       "T4",
       "12",
       {"(Error Code=D9 : Invalid Time (T4))", "(Error Code=D4 : Data Element too short (T4))"}},
      {"TAB", "T4", "2599", {}},
      // Characters.
      {"X12",
       "",
       "A*B",
       {"(Error Code=D61 : Invalid character in data element - Unexpected Separator)"}},
      {"X12",
       "",
       "A:B",
       {"(Error Code=D61 : Invalid character in data element - Unexpected Separator)"}},
      {"X12",
       "",
       "A~",
       {"(Error Code=D61 : Invalid character in data element - Unexpected Separator)"}},
      {"X12",
       "N1..5",
       "1^2",
       {"(Error Code=D61 : Invalid character in data element - Unexpected Separator)"}},
      {"TAB", "", "A*B:C~^", {}},
      {"X12",
       "N1..5",
       "1\t2",
       {"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)"}},
      {"X12",
       "",
       "caf\xe9",
       {"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)"}},
      {"X12", "", "\x80", {}},
      {"X12", "", " ", {}},
      // A bad character wherever it stands: alone, last of an odd or an
      // even count, and out of range after a separator.
      {"X12",
       "",
       "\x01",
       {"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)"}},
      {"X12",
       "",
       "AB~",
       {"(Error Code=D61 : Invalid character in data element - Unexpected Separator)"}},
      {"X12",
       "A1..9",
       "ABC\x1f",
       {"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)"}},
      {"X12",
       "",
       "A*\x01B",
       {"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)"}},
  };
  // Each row runs in a fresh run through Check, so errors and the error count never carry over
  // between rows.
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    // Set before Check because Start copies format_ into the run's source format.
    format_ = c.format;
    EXPECT_EQ(Check(c.value, c.pattern), c.errors);
  }
}

// An empty value skips every check. That includes "X", which reports D101 for any non-empty value,
// and "KEEP9", whose keep variable is never set here.
TEST_F(Validation, AnEmptyValueIsNeverChecked) {
  for (const char* pattern : {"N3", "X", "VA,B", "D8", "KEEP9"}) {
    SCOPED_TRACE(pattern);
    EXPECT_EQ(Check("", pattern), Errors());
  }
}

// Each switch is turned on before the checks it covers and off again after, so later checks in
// this test are strict.
TEST_F(Validation, SwitchesAndEnvelopeSegmentsRelaxTheChecks) {
  settings_.ignoreLeadingZeros = true;
  // One switch clears both cases: "012" (type error D64) and "0012" (too many leading zeros D62),
  // for numbers and decimals alike.
  EXPECT_EQ(Check("012", "N1..5"), Errors());
  EXPECT_EQ(Check("0012", "N1..5"), Errors());
  EXPECT_EQ(Check("05", "R1..10"), Errors());
  settings_.ignoreLeadingZeros = false;

  settings_.ignoreTrailingBlanks = true;
  EXPECT_EQ(Check("AB ", "A1..3"), Errors());
  settings_.ignoreTrailingBlanks = false;

  settings_.extendedCharacters = true;
  // With extended characters on, high bytes that give D61 in PatternChecks pass.
  EXPECT_EQ(Check("caf\xe9\xff", ""), Errors());
  // Control characters fail whatever the switch says.
  EXPECT_EQ(Check("A\x1f", ""),
            Errors{"(Error Code=D61 : Invalid character in data element - Non AlphaNumeric "
                   "Character)"});
  settings_.extendedCharacters = false;

  // The envelope segments drop the leading-zero and trailing-blank checks. "000000001" as N9 would
  // otherwise report too many leading zeros.
  for (const char* segment : {"ISA", "GS", "ST", "SE", "GE", "IEA"}) {
    SCOPED_TRACE(segment);
    segment_ = segment;
    EXPECT_EQ(Check("000000001", "N9"), Errors());
    EXPECT_EQ(Check("AB ", "A1..3"), Errors());
  }
  // The interchange header carries the separators as data.
  segment_ = "ISA";
  // ':' is the component separator set in Start, yet in ISA it is accepted as data; "^" passes
  // here too.
  EXPECT_EQ(Check(":", "A1"), Errors());
  EXPECT_EQ(Check("^", "A1"), Errors());
}

// Dates are read in the date order of the regional settings (month first
// with American dates on), whatever locale the process runs in.
struct DateCase {
  const char* format;
  const char* pattern;
  const char* value;
  bool validDayFirst;    // day-month-year
  bool validMonthFirst;  // month-day-year, or American dates on
};

// Parameterised by a locale name, which is set for the whole process so date reading can be
// checked against it.
class Dates : public Validation, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Validation::SetUp();
    // setlocale returns null when the locale is not installed; the test is skipped rather than
    // failed.
    if (std::setlocale(LC_ALL, GetParam()) == nullptr) GTEST_SKIP() << GetParam();
  }
  void TearDown() override {
    // Puts the process back in the "C" locale so later tests do not read dates under the
    // parameter's locale.
    std::setlocale(LC_ALL, "C");
    Validation::TearDown();
  }
};

TEST_P(Dates, AreRealCalendarDatesInTheRegionalOrder) {
  // Each row is checked four times below; only the regional order and the American switch pick
  // which expected flag applies.
  const DateCase cases[] = {
      {"TAB", "D1..10", "31/01/2024", true, false},
      {"TAB", "D1..10", "01/31/2024", false, true},
      {"TAB", "D1..10", "12/01/2024", true, true},
      {"TAB", "D1..10", "29/02/2024", true, false},
      {"TAB", "D1..10", "29/02/2023", false, false},
      {"TAB", "D1..10", "02/29/2023", false, false},
      {"TAB", "D1..10", "29/02/2000", true, false},
      {"TAB", "D1..10", "29/02/1900", false, false},
      {"TAB", "D1..10", "31/04/2024", false, false},
      {"TAB", "D1..10", "1/2/24", true, true},
      {"TAB", "D1..10", "31.01.2024", false, false},
      // Day and month alone fall in the current year.
      {"TAB", "D1..10", "31/01", true, false},
      {"TAB", "D1..10", "1/1/24/1", false, false},
      // Shaped as dd/mm/yy, dd/mm/yyyy and dd/mm/yyyy hh:mm first.
      {"TAB", "D6", "290224", true, false},
      {"TAB", "D6", "290223", false, false},
      {"TAB", "D8", "31012024", true, false},
      {"TAB", "D8", "01312024", false, true},
      {"TAB", "D12", "310120241230", true, false},
      {"TAB", "D12", "310120242430", false, false},
      {"TAB", "D1..12", "310120241230", false, false},
      // A range of two dates.
      {"TAB", "D1..21", "01/01/2024-31/01/2024", true, false},
      // X12 dates are year first whatever the order; years 1900 to 2099.
      {"X12", "D8", "20240229", true, true},
      {"X12", "D8", "20230229", false, false},
      {"X12", "D8", "19000229", false, false},
      {"X12", "D8", "20000229", true, true},
      {"X12", "D8", "18991231", false, false},
      {"X12", "D8", "21000101", false, false},
      {"X12", "D8", "2024AB01", false, false},
      {"X12", "D6", "240229", true, true},
      {"X12", "D6", "230229", false, false},
      {"X12", "D12", "202402291230", true, true},
      {"X12", "D12", "202402292400", false, false},
      {"X12", "D12", "202402291260", false, false},
      {"X12", "D1..35", "202402291230", false, false},
      {"X12", "D1..35", "20240101-20240131", true, true},
      {"X12", "D1..35", "20240101-20240230", false, false},
      {"X12", "D1..35", "31/01/2024", true, false},
  };
  for (const DateCase& c : cases) {
    // Every combination of the American switch and the two regional orders runs against the same
    // row.
    for (const bool american : {false, true}) {
      for (const base::DateOrder order :
           {base::DateOrder::DayMonthYear, base::DateOrder::MonthDayYear}) {
        SCOPED_TRACE(std::string(c.format) + " " + c.pattern + " " + c.value +
                     (american ? " american" : "") +
                     (order == base::DateOrder::MonthDayYear ? " mdy" : " dmy"));
        settings_.americanDates = american;
        base::Regional().dateOrder = order;
        format_ = c.format;
        // For example, "01/31/2024" with American off and day-month-year is day-first, so
        // validDayFirst false expects "Invalid Date - 01/31/2024 (D1..10)".
        const bool monthFirst = american || order == base::DateOrder::MonthDayYear;
        const bool valid = monthFirst ? c.validMonthFirst : c.validDayFirst;
        // A failing date gives one D8 error that quotes the value and the pattern.
        const Errors expected = valid ? Errors()
                                      : Errors{"(Error Code=D8 : Invalid Date - " +
                                               std::string(c.value) + " (" + c.pattern + "))"};
        EXPECT_EQ(Check(c.value, c.pattern), expected);
      }
    }
  }
}

// The second locale is skipped where it is not installed.
INSTANTIATE_TEST_SUITE_P(Locales, Dates, ::testing::Values("C", "de_DE.UTF-8"));

TEST_F(Validation, X12DatesDoNotDependOnADayFirstOrYearFirstSetting) {
  // Even with year-month-day set, an X12 D8 value is still checked as a calendar date, as the
  // leap-year pair shows. A TAB value written year first is then accepted.
  base::Regional().dateOrder = base::DateOrder::YearMonthDay;
  EXPECT_EQ(Check("20240229", "D8"), Errors());
  EXPECT_EQ(Check("20230229", "D8"), Errors{"(Error Code=D8 : Invalid Date - 20230229 (D8))"});
  format_ = "TAB";
  EXPECT_EQ(Check("2024/02/29", "D1..10"), Errors());
}

TEST_F(Validation, RegionalSeparatorsShapeAndReadDates) {
  // With '.' as the separator, both the separated text and the eight-digit D8 shape are read,
  // while '/' is no longer accepted.
  base::Regional().dateSeparator = '.';
  format_ = "TAB";
  EXPECT_EQ(Check("31.01.2024", "D1..10"), Errors());
  EXPECT_EQ(Check("31012024", "D8"), Errors());
  EXPECT_EQ(Check("31/01/2024", "D1..10"),
            Errors{"(Error Code=D8 : Invalid Date - 31/01/2024 (D1..10))"});
}

// Eight-digit X12 dates are checked against the calendar directly only
// while the regional date separator is no digit; with a digit the date
// text they are read as runs together and reads as no date.
TEST_F(Validation, X12DatesWithADigitForTheDateSeparator) {
  struct Case {
    char separator;
    const char* value;
    bool valid;
  };
  const Case cases[] = {
      {'-', "20240229", true},  {'-', "20230229", false}, {' ', "20240229", true},
      {'0', "20240229", false}, {'0', "20230229", false}, {'5', "19991231", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.separator) + " " + c.value);
    // The separator is set per case on the global object; TearDown resets it after the test.
    base::Regional().dateSeparator = c.separator;
    const Errors expected =
        c.valid ? Errors()
                : Errors{"(Error Code=D8 : Invalid Date - " + std::string(c.value) + " (D8))"};
    EXPECT_EQ(Check(c.value, "D8"), expected);
  }
}

TEST_F(Validation, KeepPatternsAndTheirX12Conversions) {
  // Builds its own run instead of calling Check, so the error count is not compared here. The
  // pattern comes from keep variable 7 through "KEEP7".
  const auto withKeep = [this](const std::string& kept, const std::string& value) {
    Start();
    state_->formula.KeepVars[7] = kept;
    state_->source.SelfValue = value;
    state_->reporting.SetElementLocation(id_ + " PO: 1");
    CheckElementValue(*state_, Element("KEEP7"));
    std::fflush(nullptr);
    return ReadErrorLines();
  };
  EXPECT_EQ(withKeep("N1..3", "12"), Errors());
  EXPECT_EQ(withKeep("N1..3", "1234"), Errors{"(Error Code=D5 : Data Element too long (N1..3))"});
  // In X12, "TM" is checked as T4, "DT" as D12, and "RD8" needs a "-" range. A range is then
  // checked as D1..35, and a single date reports "Invalid Date Range".
  EXPECT_EQ(withKeep("TM", "2561"), Errors{"(Error Code=D9 : Invalid Time (T4))"});
  EXPECT_EQ(withKeep("DT", "202402291230"), Errors());
  EXPECT_EQ(withKeep("DT", "20240229"), Errors{"(Error Code=D4 : Data Element too short (D12))"});
  EXPECT_EQ(withKeep("RD8", "20240101-20240131"), Errors());
  EXPECT_EQ(withKeep("RD8", "20240101"),
            Errors{"(Error Code=D8 : Invalid Date Range - 20240101 (RD8))"});
  EXPECT_EQ(withKeep("RD8", "20240101-20240132"),
            Errors{"(Error Code=D8 : Invalid Date - 20240101-20240132 (D1..35))"});
  // An empty kept pattern gives no check, even for a value no other pattern would pass.
  EXPECT_EQ(withKeep("", "anything"), Errors());
  // Outside X12 the kept text is the pattern as it stands.
  format_ = "TAB";
  // "TM" stays a T pattern here, and time checks are X12-only (see the TAB row in PatternChecks),
  // so "2561" passes.
  EXPECT_EQ(withKeep("TM", "2561"), Errors());
}

TEST_F(Validation, KeepBeyondTheVariablesEndsTheRun) {
  // A zero index, an index past the keep variables and a non-numeric index each throw EngineError
  // from ValidateElement.
  for (const char* pattern : {"KEEP0", "KEEP500", "KEEPX"}) {
    SCOPED_TRACE(pattern);
    Start();
    state_->source.SelfValue = "1";
    EXPECT_THROW(ValidateElement(*state_, Element(pattern)), EngineError);
  }
}

// Code lists: the element id of a code sits between the first two points;
// X12 and EDIFACT ids lose what follows "_".
TEST_F(Validation, CodeLists) {
  // Code file names without a directory are looked up here; the rows are those listed in
  // ValidationCodeRows.
  settings_.StdTabDir = DataFile("elements");
  struct Case {
    const char* format;
    const char* loop;
    const char* segment;
    const char* id;
    const char* value;
    Errors errors;
  };
  const Errors invalid{"(Error Code=D7 : Invalid code value)"};
  const Errors notUsed{"(Error Code=D101 : Exclusion Condition Violated - Code not used)"};
  // Matching is case-sensitive ("ea" fails). The fourth column of a code row limits it: ST's
  // "N1/N1" gives "not used" only in loop N1, segment N1, and ZZ's "OBSOLETE" gives it in that
  // loop too. X12 and EDIFACT look up "98_1" as "98", while TAB does not.
  const Case cases[] = {
      {"X12", "", "IT1", "355", "EA", {}},
      {"X12", "", "IT1", "355", "EB", invalid},
      {"X12", "", "IT1", "355", "ea", invalid},
      {"X12", "", "IT1", "356", "EA", invalid},
      {"X12", "N1", "N1", "98", "ST", notUsed},
      {"X12", "N2", "N1", "98", "ST", {}},
      {"X12", "N1", "N3", "98", "ST", {}},
      {"X12", "N1", "N1", "98", "BT", {}},
      {"X12", "N1", "N1", "98", "ZZ", notUsed},
      {"X12", "N1", "N1", "98_1", "BT", {}},
      {"EDIFACT", "", "NAD", "98_1", "BT", {}},
      {"TAB", "", "NAD", "98_1", "BT", invalid},
      {"TAB", "", "NAD", "98", "BT", {}},
      // A listed code padded with zeros to a value that begins with "0".
      {"X12", "", "IT1", "100", "5", {}},
      {"X12", "", "IT1", "100", "05", {}},
      {"X12", "", "IT1", "100", "005", {}},
      {"X12", "", "IT1", "100", "50", invalid},
      {"X12", "", "IT1", "101", "A", {}},
      {"X12", "", "IT1", "102", "B", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.loop + "/" + c.segment + " " + c.id + " " +
                 c.value);
    format_ = c.format;
    loop_ = c.loop;
    segment_ = c.segment;
    id_ = c.id;
    // Built after segment_ and id_ are set, so the row carries this case's segment and element id.
    ElementRow element = Element("", "codes.csv");
    EXPECT_EQ(Check(c.value, element), c.errors);
  }
}

TEST_F(Validation, AMissingCodeFileIsReportedOnceThenFindsNoCodes) {
  settings_.StdTabDir = DataFile("elements");
  id_ = "355";
  Start();
  const std::string missing = DataFile("elements") + "/missing.csv";
  // The first lookup reports error 35 with the full path and records the name in stdCodesFileName.
  EXPECT_EQ(CheckMore("EA", Element("", "missing.csv")),
            Errors{"(Error Code=35 : Standard Codes File Not Found (" + missing + "))"});
  EXPECT_EQ(state_->definitions.stdCodesFileName, missing);
  // The same name is not read again; with no codes loaded, the value reports D7 instead of a
  // second 35.
  EXPECT_EQ(CheckMore("EA", Element("", "missing.csv")),
            Errors{"(Error Code=D7 : Invalid code value)"});
  // Another file is read again, and then the first one too.
  EXPECT_EQ(CheckMore("EA", Element("", "codes.csv")), Errors());
  EXPECT_EQ(CheckMore("EA", Element("", "other_codes.csv")),
            Errors{"(Error Code=D7 : Invalid code value)"});
  EXPECT_EQ(CheckMore("EA", Element("", "codes.csv")), Errors());
  // One error 35 and two D7 errors.
  EXPECT_EQ(state_->reporting.ErrorCount, 2 + 1);
  // Each error adds "record|code|loop|segment|element|value|". The loop is empty here, for example
  // "4|35||SEG|355|EA|".
  EXPECT_EQ(state_->reporting.ErrorRecords, "4|35||SEG|355|EA|4|D7||SEG|355|EA|4|D7||SEG|355|EA|");
}

TEST_F(Validation, ACodeFileWithoutDirectoryIsTakenAsNamed) {
  id_ = "355";
  // A name that already has a directory is used as it stands, without StdTabDir, which this test
  // leaves at its default.
  EXPECT_EQ(Check("EA", Element("", DataFile("elements/codes.csv"))), Errors());
}

// On success LoadStdCodes returns true and fills the grid after a blank first row. The columns are
// code id, value, description and usage. A failed load returns false and keeps only the blank row,
// yet still records the file name, which is how a missing file is reported once.
TEST(CodeTables, ValidationCodeRows) {
  RunState state{RunSettings(), Separators()};
  ASSERT_TRUE(LoadStdCodes(state, DataFile("elements/codes.csv")));
  const Table expected = {
      {"", "", "", ""},
      {"CD.355.1", "EA", "Each", ""},
      {"CD.98.2", "ST", "Ship To", "N1/N1"},
      {"CD.98.3", "BT", "Bill To", ""},
      {"CD.98.4", "ZZ", "Retired", "OBSOLETE"},
      {"CD.100.1", "5", "Five", ""},
      {"CD.101.1", "A", "", ""},
      {"CD.102.1", "B", "Bee", ""},
  };
  EXPECT_EQ(state.definitions.Tstdcdgrid, expected);
  EXPECT_EQ(state.definitions.stdCodesFileName, DataFile("elements/codes.csv"));

  EXPECT_FALSE(LoadStdCodes(state, DataFile("elements/none.csv")));
  EXPECT_EQ(state.definitions.Tstdcdgrid.size(), 1u);
  EXPECT_EQ(state.definitions.stdCodesFileName, DataFile("elements/none.csv"));
}

// CodeElementId returns the text between the first and second point, or to the end when there is
// no second point. Text without a point gives "".
TEST(CodeTables, ElementIdOfACode) {
  EXPECT_EQ(CodeElementId("CD.355.1"), "355");
  EXPECT_EQ(CodeElementId("CD.355"), "355");
  EXPECT_EQ(CodeElementId("CD..1"), "");
  EXPECT_EQ(CodeElementId("CD355"), "");
}

// units.tra yields four-column rows and a title; old.tra yields rows of two filled columns. A
// missing file throws base::FileError, unlike LoadStdCodes, which returns false.
TEST(CodeTables, TranslationTableRowsFollowTheVersionMarker) {
  RunState state{RunSettings(), Separators()};
  LoadTrCode(state, DataFile("elements/units.tra"));
  const Table wide = {
      {"", "", "", ""},
      {"EA", "EACH", "ACME", "Each"},
      {"BX", "BOX", "ACME", "Box"},
  };
  EXPECT_EQ(state.definitions.Trcodegrid, wide);
  EXPECT_EQ(state.definitions.translationTableTitle, "/tables/units.tra");
  EXPECT_EQ(state.definitions.translationTableName, DataFile("elements/units.tra"));

  LoadTrCode(state, DataFile("elements/old.tra"));
  const Table narrow = {
      {"", "", "", ""},      {"EA", "EACH", "", ""},  {"ACME", "Each", "", ""},
      {"BX", "BOX", "", ""}, {"ACME", "Box", "", ""},
  };
  EXPECT_EQ(state.definitions.Trcodegrid, narrow);
  EXPECT_THROW(LoadTrCode(state, DataFile("elements/none.tra")), base::FileError);
}

// A row read from a definition has the length of its pattern read once, and
// its values may be passed by a shorter check; what it reports must be what
// a row whose pattern is read at every check reports, value for value.
TEST_F(Validation, RowsWithTheirPatternLengthReadReportTheSame) {
  struct Case {
    const char* pattern;
    const char* value;
  };
  const Case cases[] = {
      {"A2..5", "AB"},
      {"A2..5", "A"},
      {"A2..5", "ABCDEF"},
      {"A2..5", "AB "},
      {"A2..5", " AB"},
      {"A3", "ABC"},
      {"A3", "AB"},
      {"A1..9999", "A"},
      {"A1..9999", "AB"},
      {"N1..6", "123"},
      {"N1..6", "0"},
      {"N1..6", "012"},
      {"N1..6", "00"},
      {"N1..6", "-12"},
      {"N1..6", "+1"},
      {"N1..6", "1-2"},
      {"N1..6", "1.5"},
      {"N1..6", "1234567"},
      {"N1..6", "-0"},
      {"N2", "7"},
      {"R1..15", "12.50"},
      {"R1..15", "0.5"},
      {"R1..15", "05"},
      {"R1..15", "-0.5"},
      {"R1..15", ".5"},
      {"R1..15", "1..2"},
      {"R1..15", "1A"},
      {"R1..15", "+"},
      {"R2", "1"},
      {"Rx", "12"},
      {"A", "AB "},
      {"N", "01"},
      // Digits alone, and separators where they are no error of their own
      // (in ISA): the type check still looks at every character.
      {"N1..6", "987654"},
      {"R1..15", "9.9.9"},
      {"N1..6", "1^2"},
      {"N1..6", "12*"},
      {"R1..15", "1:5"},
      {"R1..15", "~1.5"},
      {"N1..6", "1.5"},
      {"R1..15", "12"},
  };
  // Every case runs with both switches off and on, in a plain segment and in ISA, so relaxed and
  // envelope paths are compared too.
  for (const bool ignoreBlanks : {false, true}) {
    for (const char* segment : {"SEG", "ISA"}) {
      settings_.ignoreTrailingBlanks = ignoreBlanks;
      settings_.ignoreLeadingZeros = ignoreBlanks;
      segment_ = segment;
      for (const Case& c : cases) {
        const ElementRow byHand = Element(c.pattern);
        ElementRow read = byHand;
        // ReadPatternLength gets the pattern without its first letter. For example, "A2..5" passes
        // "2..5", which should set minimum 2 and maximum 5. Its result tells whether the pattern
        // has a length at all.
        read.patternRead = true;
        read.patternHasLength = ReadPatternLength(std::string_view(c.pattern).substr(1),
                                                  read.patternMinimum, read.patternMaximum);
        // Both sides start a fresh run, so their error lists are compared value for value.
        EXPECT_EQ(Check(c.value, read), Check(c.value, byHand))
            << c.pattern << " \"" << c.value << "\" " << segment << " " << ignoreBlanks;
      }
    }
  }
}

}  // namespace
}  // namespace norq
