// The shortcuts the engine takes on its hot paths give what the general
// paths give: a bare pad word padded in code, the keyword tests chosen by a
// step's first character, numbers read and written exactly without the
// library conversions, the elements most segments are made of cut and
// checked without the general questions, and the definition tables read
// once per run into lookups that notice a table changed since.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/calc.h"
#include "engine/formula/formula.h"
#include "engine/recognition/element_validation.h"
#include "engine/recognition/elements.h"
#include "engine/recognition/recognition.h"
#include "engine/reporting/mapping_log.h"
#include "engine/writing/crosswalk.h"
#include "engine/writing/target_actions.h"
#include "engine/writing/target_writing.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    RunSettings settings;
    settings.mapSwitch = 1;
    state_ = std::make_unique<RunState>(settings, Separators());
    InstallTargetActions(*state_);
    state_->files.errorLog.Create((dir_ / "error.log").string(), "error file");
  }

  std::string Eval(const std::string& formula, const std::string& self, int padLength) {
    state_->source.SelfValue = self;
    state_->formula.exitFlag = true;
    EvalFormula(*state_, formula, padLength);
    EXPECT_FALSE(state_->formula.exitFlag) << formula;
    return state_->source.SelfValue;
  }

  std::filesystem::path dir_;
  std::unique_ptr<RunState> state_;
};

// ---------------------------------------------------------------------------
// Pad words

TEST_F(Shortcuts, BarePadWordPadsAsTheEvaluatorDoes) {
  struct Case {
    const char* formula;
    std::string self;
    int length;
    std::string padded;
  };
  const Case cases[] = {
      {"LZP", "7", 3, "007"},
      {"RZP", "7", 3, "700"},
      {"LSP", "7", 3, "  7"},
      {"RSP", "7", 3, "7  "},
      {"LZP", "12345", 3, "123"},  // too long: cut at the right
      {"LSP", "", 2, "  "},
      {"RZP", "A|B", 5, "A|B00"},  // a value is data, never steps
      {"LSP", "(x)", 4, " (x)"},
      {"RSP", ")", 1, ")"},
      {"LZP", "LZP", 4, "0LZP"},
      {"LZP", "9", 0, "9"},  // no length: nothing to pad to
      {"RSP", "9", -4, "9"},
      // The pad words add at most 30 zeros or 150 blanks; the field is
      // filled up to its length where the value is placed.
      {"LZP", "1", 40, std::string(30, '0') + "1"},
      {"RSP", "1", 200, "1" + std::string(150, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " '" + c.self + "' " + std::to_string(c.length));
    EXPECT_EQ(Eval(c.formula, c.self, c.length), c.padded);
  }
}

TEST_F(Shortcuts, BarePadWordEqualsThePadWordAsAStepList) {
  const std::string values[] = {"",
                                "0",
                                "42",
                                "A|B",
                                "(",
                                ")",
                                "QSTR(x)",
                                "  lead",
                                "t ",
                                "KEEP1",
                                "LZP",
                                "SELFISH",
                                std::string(40, 'x'),
                                std::string(200, 'y')};
  for (const char* pad : {"LZP", "RZP", "LSP", "RSP"}) {
    for (const std::string& value : values) {
      for (const int length : {-1, 0, 1, 3, 10, 35, 160, 200}) {
        SCOPED_TRACE(std::string(pad) + " '" + value + "' " + std::to_string(length));
        const std::string alone = Eval(pad, value, length);
        EXPECT_EQ(alone, Eval(std::string(pad) + "|", value, length));
        EXPECT_EQ(alone, Eval(std::string("|") + pad, value, length));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Keyword tests chosen by the first character

TEST_F(Shortcuts, StepsThatBeginLikeOtherKeywordsRunTheirOwnTestsOnly) {
  struct Case {
    const char* step;
    const char* self;  // SELF afterwards
    int64_t count;     // COUNT afterwards
    const char* ackMarkers;
  };
  state_->formula.KeepVars[1] = "k1";
  state_->formula.accumulators[1] = 5;
  const Case cases[] = {
      {"COUNTREC", "1", 7, ""},  // not COUNT: the counter stays
      {"COUNT", "7", 0, ""},
      {"@SUM1", "5", 7, ""},  // an accumulator, not a translation table
      {"@KEEP1", "k1", 7, ""},
      {"SENTMSGACK@KEEP1", "in", 7, "SENTMSGACK_k1"},
      {"SENTACK@KEEP1", "in", 7, "SENTACK_k1"},
      {"RCVDMSGACK@KEEP1", "in", 7, "RCVDMSGACK_k1"},
      {"REPLACE(SELF/i/o)", "on", 7, ""},
      {"VAL(x)", "x", 7, ""},
      {"-a", "ain", 7, ""},
      {"+a", "ina", 7, ""},
      {"STOPPED", "in", 7, ""},
      {"zzz", "in", 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    state_->target.COUNT = 7;
    state_->target.COUNTREC = 1;
    state_->reporting.AckMarkers.clear();
    state_->formula.accumulators[1] = 5;
    EXPECT_EQ(Eval(c.step, "in", 0), c.self);
    EXPECT_EQ(state_->target.COUNT, c.count);
    EXPECT_EQ(state_->reporting.AckMarkers, c.ackMarkers);
  }
}

TEST_F(Shortcuts, DateAddIsNoDateAndDreplaceNoReplace) {
  state_->formula.KeepVars[2] = "01/02/2024";
  EXPECT_EQ(Eval("DATEADD(KEEP2+1D)", "", 0), "02/02/2024");
  state_->target.DestRecord = "AxA";
  EXPECT_EQ(Eval("DREPLACE(x/A/B)", "self", 0), "self");
  EXPECT_EQ(state_->target.DestRecord, "BxB");
  state_->target.noLineEnd = false;
  Eval("NOCRLF", "", 0);
  EXPECT_TRUE(state_->target.noLineEnd);
  Eval("CRLF", "", 0);
  EXPECT_FALSE(state_->target.noLineEnd);
}

// ---------------------------------------------------------------------------
// Numbers

// Writes value as std::to_chars does with 17 decimals in scientific form.
void LibraryDigits(long double value, std::string& digits, int& exponent) {
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 17);
  digits.clear();
  const char* p = buffer;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits += *p;
  }
  ++p;
  if (p < written.ptr && *p == '+') ++p;
  exponent = 0;
  std::from_chars(p, written.ptr, exponent);
}

void ExpectLibraryDigits(long double value) {
  std::string digits;
  int exponent = 0;
  SignificantDigits(value, digits, exponent);
  std::string expected;
  int expectedExponent = 0;
  LibraryDigits(value, expected, expectedExponent);
  EXPECT_EQ(digits, expected) << static_cast<double>(value);
  EXPECT_EQ(exponent, expectedExponent) << static_cast<double>(value);
}

// A small generator of its own, so that every run checks the same values.
struct Sequence {
  uint64_t state;
  uint64_t Next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 11;
  }
};

TEST(ShortcutNumbers, DigitsAreThoseOfTheLibrary) {
  // Powers of ten and their neighbours, halves at the last digit (ties go
  // to the even digit), carries into a new digit, the ends of the range.
  std::vector<long double> values = {0,
                                     0.01L,
                                     0.0099999L,
                                     1,
                                     9.5L,
                                     0.125L,
                                     1e17L,
                                     1e18L,
                                     99999999999999999.5L,
                                     12345678901234567.5L,
                                     12345678901234566.5L,
                                     999999999999999999.0L,
                                     2.675L,
                                     0.1L + 0.2L,
                                     1.15L * 3,
                                     1e-7L,
                                     5e300L};
  for (int e = -3; e <= 19; ++e) {
    const long double p = std::pow(10.0L, e);
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0L));
    values.push_back(std::nextafter(p, 1e30L));
  }
  Sequence sequence{7};
  for (int i = 0; i < 20000; ++i) {
    const auto quantity = static_cast<long double>(sequence.Next() % 100000);
    const long double price = static_cast<long double>(sequence.Next() % 10000000) / 100;
    values.push_back(quantity * price);
    values.push_back(price / static_cast<long double>(sequence.Next() % 997 + 1));
    const uint64_t whole = 10000000000000000ULL + sequence.Next() % 90000000000000000ULL;
    values.push_back(static_cast<long double>(whole) + 0.5L);
  }
  for (const long double value : values) ExpectLibraryDigits(value);
}

TEST(ShortcutNumbers, CalcReadsNumbersAsTheLibraryDoes) {
  std::vector<std::string> texts = {"0",
                                    "0.0",
                                    "5.",
                                    "007",
                                    "0.000123",
                                    "1.50",
                                    "2.675",
                                    "0.1",
                                    "1e3x",
                                    "99999999999999999999",
                                    "1234567890123456789",
                                    "0.1234567890123456789012345678"};
  Sequence sequence{11};
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const uint64_t whole = sequence.Next() % 22;
    for (uint64_t d = 0; d < whole; ++d) text += static_cast<char>('0' + sequence.Next() % 10);
    if (text.empty()) text = "0";
    if (sequence.Next() % 3 != 0) {
      text += '.';
      const uint64_t fraction = sequence.Next() % 31;
      for (uint64_t d = 0; d < fraction; ++d) text += static_cast<char>('0' + sequence.Next() % 10);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    long double expected = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), expected);
    if (read.ec != std::errc() || read.ptr != text.data() + text.size()) {
      EXPECT_THROW(CalcExpression(text), EngineError) << text;
      continue;
    }
    EXPECT_EQ(CalcExpression(text), expected) << text;
  }
}

// ---------------------------------------------------------------------------
// Element short cuts

// A run of the given syntax and separators with its error file open, for
// one segment "SEG" at position 10.
std::unique_ptr<RunState> ElementRun(const std::filesystem::path& dir, const std::string& format,
                                     const Separators& separators) {
  RunSettings settings;
  settings.extendedCharacters = false;
  auto state = std::make_unique<RunState>(settings, separators);
  state->definitions.sourceFormat = format;
  state->recognition.SegmentId = "SEG";
  state->recognition.SetSegmentPosition("10");
  state->files.errorLog.Append((dir / "error.log").string(), "error file");
  return state;
}

Separators SeparatorsOf(char element, char component, char terminator) {
  Separators separators;
  separators.x12ElementSeparator = element;
  separators.componentSeparator = component;
  separators.segmentTerminator = terminator;
  return separators;
}

// Element by element, the short cuts of CutElement (and where they do not
// apply, the general way) leave what CutElementGenerally leaves: the value,
// the data left to cut, and the errors reported.
TEST(ShortcutCuts, ElementsCutShortReadAsElementsCutGenerally) {
  struct Syntax {
    const char* format;
    Separators separators;
    std::vector<std::vector<const char*>> sequences;  // element cells of one segment
  };
  const Syntax syntaxes[] = {
      {"X12",
       SeparatorsOf('*', ':', '~'),
       {{"*", "*", "*"}, {"*", ":", ":", "*"}, {"*"}, {":", "*", "*"}, {"|", "*"}}},
      // Separators that coincide leave every element to the general way.
      {"X12", SeparatorsOf('*', '*', '~'), {{"*", "*", "*"}, {"*", ":", "*"}}},
      {"X12", SeparatorsOf('*', ':', '*'), {{"*", "*", "*"}}},
      {"EDIFACT",
       SeparatorsOf('*', ':', '\''),
       {{"+", "+", "'"}, {":", ":", "+", "'"}, {"'"}, {":", "'"}, {"+", ":", ":"}}},
      {"EDIFACT", SeparatorsOf('*', '+', '\''), {{"+", ":", "'"}, {":", "+", "'"}}},
      {"EDIFACT", SeparatorsOf('*', ':', '+'), {{"+", ":", "'"}}},
      {"EDIFACT", SeparatorsOf('*', ':', ':'), {{":", "'", "+"}}},
  };
  const char* const datas[] = {"",        "a",     "ab*cd*ef", "*",       "**",    "a*b~",
                               "a:b*c:d", "::*:",  "a~b",      "1*2*3*4", "a+b'",  "a:b+c:d'",
                               "++'",     ":'",    "a'b+c",    "+",       "a+b+c", "1:2:3:4'",
                               "x''",     "a*b*~", "'+'",      ":+:",     "~",     "a:b:c"};
  const auto dir = OwnDirectory();
  for (const Syntax& syntax : syntaxes) {
    for (const auto& sequence : syntax.sequences) {
      for (const char* data : datas) {
        for (const char* requirement : {"M", "O"}) {
          SCOPED_TRACE(std::string(syntax.format) + " " + syntax.separators.x12ElementSeparator +
                       syntax.separators.componentSeparator + syntax.separators.segmentTerminator +
                       " '" + data + "' " + requirement + " cells " +
                       std::to_string(sequence.size()) + sequence[0]);
          const auto shortWay = ElementRun(dir, syntax.format, syntax.separators);
          const auto generalWay = ElementRun(dir, syntax.format, syntax.separators);
          ElementCursor shortCursor;
          ElementCursor generalCursor;
          shortCursor.data = generalCursor.data = data;
          shortCursor.compositeRequired = generalCursor.compositeRequired = true;
          for (size_t position = 1; position <= sequence.size(); ++position) {
            ElementRow element;
            element.segment = "SEG";
            element.position = static_cast<int32_t>(position);
            element.id = "E" + std::to_string(position);
            element.separator = sequence[position - 1];
            element.requirement = requirement;
            element.kind = element.separator == ":" ? "DC" : "";
            const bool last = position == sequence.size();
            CutElement(*shortWay, shortCursor, element, last);
            CutElementGenerally(*generalWay, generalCursor, element, last);
            EXPECT_EQ(shortWay->source.SelfValue, generalWay->source.SelfValue) << position;
            EXPECT_EQ(shortCursor.data, generalCursor.data) << position;
            EXPECT_EQ(shortCursor.at, generalCursor.at) << position;
            EXPECT_EQ(shortWay->reporting.ErrorRecords, generalWay->reporting.ErrorRecords)
                << position;
          }
        }
      }
    }
  }
}

// Cuts and checks each element of the segment the general way, one row at a
// time, as the element loop does without its short cuts; the mapping line
// written as it goes when the log is on.
void CutEachGenerally(RunState& run, const std::vector<TableRow>& rows, ElementCursor& cursor,
                      int32_t elementCount, bool mappingLog) {
  for (const TableRow& row : rows) {
    const ElementRow element = ReadElementRow(row, "");
    run.reporting.SetElementLocation(element.id + " PO: " + row[kElementPosition]);
    if (element.kind == "C") {
      cursor.compositeRequired = element.requirement == "M";
      continue;
    }
    const bool last = element.position == elementCount;
    CutElementGenerally(run, cursor, element, last);
    CheckElementValue(run, element);
    if (mappingLog) {
      AddMapElement(run, element.id, element.separator, run.source.SelfValue);
      if (last) CloseMapValues(run, "");
    }
  }
}

// A segment's elements cut in one loop, with the short cuts and the cells
// read in advance, give the values, mapping line and errors that cutting
// each element the general way and checking it give, element by element.
TEST(ShortcutCuts, ASegmentReadsAsItsElementsCutOneByOneGenerally) {
  struct Syntax {
    const char* format;
    Separators separators;
  };
  const Syntax syntaxes[] = {
      {"X12", SeparatorsOf('*', ':', '~')},      {"X12", SeparatorsOf('*', '*', '~')},
      {"X12", SeparatorsOf('*', ':', '*')},      {"EDIFACT", SeparatorsOf('*', ':', '\'')},
      {"EDIFACT", SeparatorsOf('*', '+', '\'')}, {"EDIFACT", SeparatorsOf('*', ':', '+')},
  };
  // The SEPARATOR and COMPOSITE cells of each row of the segment.
  struct Cells {
    const char* separator;
    const char* kind;
  };
  const std::vector<std::vector<Cells>> segments = {
      {{"*", ""}, {"*", ""}, {"*", ""}},
      {{"*", ""}, {"", "C"}, {":", "DC"}, {":", "DC"}, {"*", ""}},
      {{"+", ""}, {"+", ""}, {"'", ""}},
      {{"+", ""}, {"", "C"}, {":", "DC"}, {"+", "DC"}, {"'", ""}},
      {{"", "C"}, {":", "DC"}, {"'", "DC"}},
      {{"|", ""}, {"*", ""}},
  };
  const char* const patterns[] = {"N1..3", "A2..4", "", "D8", "R1..5"};
  const char* const datas[] = {"",          "a",         "1*ab*20240101", "*",       "**",
                               "12*a~b",    "1:2*3:4",   "::*:",          "a~b",     "1*2*3*4*5",
                               "1+ab+c'",   "1:2+3:4'",  "++'",           ":'",      "a'b+c",
                               "+",         "007+x+y",   "1:2:3:4'",      "x''",     "a*b*~",
                               "'+'",       ":+:",       "~",             "ab \x01*c", "12345678*x"};
  const auto dir = OwnDirectory();
  for (const Syntax& syntax : syntaxes) {
    for (const auto& cells : segments) {
      for (const char* data : datas) {
        for (const char* requirement : {"M", "O"}) {
          SCOPED_TRACE(std::string(syntax.format) + " " + syntax.separators.x12ElementSeparator +
                       syntax.separators.componentSeparator + syntax.separators.segmentTerminator +
                       " '" + data + "' " + requirement + " rows " + std::to_string(cells.size()) +
                       cells[0].separator + cells[0].kind);
          std::vector<TableRow> rows;
          for (size_t i = 0; i < cells.size(); ++i) {
            const std::string position = std::to_string(i + 1);
            rows.push_back({"SEG", position, "E" + position, "", cells[i].separator, requirement,
                            "name", patterns[i % std::size(patterns)], "", "", cells[i].kind});
          }
          const auto elementCount = static_cast<int32_t>(cells.size());

          // In one loop, the rows read in advance.
          const auto oneLoop = ElementRun(dir, syntax.format, syntax.separators);
          oneLoop->settings.mapSwitch = 0;
          oneLoop->settings.mappingLog = true;
          for (const TableRow& row : rows) oneLoop->definitions.Tarraysg3.Append(row);
          BuildRecognitionCaches(*oneLoop);
          oneLoop->recognition.SetSegmentParent("");
          oneLoop->recognition.elementCount = elementCount;
          oneLoop->recognition.elementData = data;
          ProcessSegmentElements(*oneLoop);

          // Element by element, the general way.
          const auto byElement = ElementRun(dir, syntax.format, syntax.separators);
          byElement->settings.mapSwitch = 0;
          byElement->settings.mappingLog = true;
          ElementCursor cursor;
          cursor.data = data;
          CutEachGenerally(*byElement, rows, cursor, elementCount, true);

          EXPECT_EQ(oneLoop->mapping.MapValuesLine, byElement->mapping.MapValuesLine);
          EXPECT_EQ(oneLoop->reporting.ErrorRecords, byElement->reporting.ErrorRecords);
          EXPECT_EQ(oneLoop->reporting.ErrorCount, byElement->reporting.ErrorCount);
        }
      }
    }
  }
}

// What the element loop leaves of a segment's data in onePass, its rows
// indexed (the errors, the last value in SELF, the data left to cut, the
// mapping line), is what cutting and checking each element the general way
// leaves in byElement, a run like it. And inView, a run like it given the
// data as a view where the reader's buffer holds the record, with bytes
// past the view's end that would end or fail a value if read, is left as
// onePass (but for the data, which nobody reads after a quick pass).
void ExpectOnePassAsGenerally(RunState& onePass, RunState& inView, RunState& byElement,
                              const std::vector<TableRow>& rows, int32_t elementCount,
                              bool mappingLog, const std::string& data) {
  for (RunState* run : {&onePass, &inView}) {
    for (const TableRow& row : rows) run->definitions.Tarraysg3.Append(row);
    BuildRecognitionCaches(*run);
    run->recognition.SetSegmentParent("");
    run->recognition.elementCount = elementCount;
  }
  onePass.recognition.elementData = data;
  ProcessSegmentElements(onePass);

  const Separators& separators = inView.source.separators;
  const std::string past =
      std::string({separators.x12ElementSeparator, separators.componentSeparator,
                   separators.segmentTerminator}) +
      "+\x01^";
  std::string buffer = data;
  while (buffer.size() < data.size() + SourceReader::kReadableRoom) buffer += past;
  inView.recognition.elementView = std::string_view(buffer.data(), data.size());
  ProcessSegmentElements(inView);
  EXPECT_EQ(inView.reporting.ErrorRecords, onePass.reporting.ErrorRecords);
  EXPECT_EQ(inView.reporting.ErrorCount, onePass.reporting.ErrorCount);
  EXPECT_EQ(inView.source.SelfValue, onePass.source.SelfValue);
  EXPECT_EQ(inView.mapping.MapValuesLine, onePass.mapping.MapValuesLine);
  EXPECT_EQ(inView.reporting.ElementLocation(), onePass.reporting.ElementLocation());
  EXPECT_EQ(inView.target.trailingFill, onePass.target.trailingFill);

  ElementCursor cursor;
  cursor.data = data;
  CutEachGenerally(byElement, rows, cursor, elementCount, mappingLog);

  EXPECT_EQ(onePass.reporting.ErrorRecords, byElement.reporting.ErrorRecords);
  EXPECT_EQ(onePass.reporting.ErrorCount, byElement.reporting.ErrorCount);
  EXPECT_EQ(onePass.source.SelfValue, byElement.source.SelfValue);
  EXPECT_EQ(onePass.recognition.elementData, cursor.data);
  EXPECT_EQ(onePass.mapping.MapValuesLine, byElement.mapping.MapValuesLine);
  EXPECT_EQ(onePass.reporting.ElementLocation(), byElement.reporting.ElementLocation());
}

// The rows of an X12 segment of simple "*" elements.
struct PlainX12Row {
  const char* requirement;
  const char* pattern;
  const char* codes;
  const char* kind;
};

// The run a segment of such rows is read in.
struct PlainX12Case {
  const char* segmentId = "SEG";
  int32_t elementCount = 0;
  bool mappingLog = false;
  bool extendedCharacters = false;
  bool ignoreTrailingBlanks = false;
  Separators separators = SeparatorsOf('*', '>', '~');
};

// What the element loop of an X12 run leaves of the segment's data (the
// errors, the last value in SELF, the data left to cut, the mapping line) is
// what cutting and checking each element the general way leaves.
void ExpectPlainX12SegmentCutAsGenerally(const std::filesystem::path& dir,
                                         const std::vector<PlainX12Row>& cells,
                                         const PlainX12Case& c, const std::string& data) {
  std::vector<TableRow> rows;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string position = std::to_string(i + 1);
    rows.push_back({c.segmentId, position, "E" + position, "", "*", cells[i].requirement, "name",
                    cells[i].pattern, "", cells[i].codes, cells[i].kind});
  }
  const auto run = [&] {
    auto state = ElementRun(dir, "X12", c.separators);
    state->recognition.SegmentId = c.segmentId;
    state->settings.mapSwitch = 0;
    state->settings.mappingLog = c.mappingLog;
    state->settings.extendedCharacters = c.extendedCharacters;
    state->settings.ignoreTrailingBlanks = c.ignoreTrailingBlanks;
    state->formula.KeepVars[3] = "N1..2";
    state->source.SelfValue = "before";
    state->target.trailingFill = 3;
    return state;
  };

  ExpectOnePassAsGenerally(*run(), *run(), *run(), rows, c.elementCount, c.mappingLog, data);
}

// An X12 segment of simple "*" elements is cut in one pass, its values
// checked quickly where their rows allow and copied only where something
// reads them. What it leaves (the errors, the last value in SELF, the data
// left to cut, the mapping line) is what cutting and checking each element
// the general way leaves, with the mapping log on or off, in an envelope
// segment or another, and whether the segment's last element has a row or
// not or comes before other rows. Data of up to 64 bytes of plain
// characters is cut by bits read from it in advance; longer data, or data
// with other bytes, by its bytes. Where nobody reads the values and every
// row's check is quick, the values are first checked all together, and the
// segment is cut one value at a time only where one does not pass.
TEST(ShortcutCuts, APlainX12SegmentReadsAsItsElementsCutOneByOneGenerally) {
  const std::vector<std::vector<PlainX12Row>> segments = {
      {{"M", "N1..3", "", ""}, {"O", "A2..4", "", ""}, {"M", "R1..5", "", ""}},
      {{"O", "", "", ""}, {"M", "D8", "", ""}, {"O", "AN1..3", "", ""}, {"O", "N2", "", ""}},
      {{"M", "A1..2", "", "DC"}, {"O", "R3..4", "nolist.txt", ""}, {"M", "KEEP3", "", ""}},
      {{"M", "A2..9999", "", ""}},
      {{"O", "", "", ""}, {"M", "A1..2", "", ""}, {"O", "N2", "", ""}, {"O", "R1..3", "", ""}},
  };
  const char* const datas[] = {"",         "1",          "12*ab*3.5",   "*",          "**",
                               "***",      "1*ab*2*x",   "007*ab *-1",  "12*abcdef*",  "1*a\x01*2",
                               "1*a^b*2",  "1*a>b*2",    "1*ab*2~",     "1~2*ab*3",    "12*ab*3**",
                               "0*ab*00",  "1*ab*12345", "1.5*ab*1.25", "9999*AB*.5", "1*ab*2*3*4*5",
                               // A last value that ends at an element separator, and bytes
                               // the character checks find bad or not.
                               "1*ab**",   "12*a**",     "1*a\x7f*2",   "1*a\x80*2",   "1*a\x81*2",
                               "1*a\xff*2", "1*a}*2.}",   "1*ab *2",     "x*a *12*1.5", "1*ab",
                               // Values longer and shorter than the one before, of every size
                               // a held value is copied over in place.
                               "abcdefghijklmnopq*abcdefghijklmnop*abcdefghijkl*abcdefgh*abcdefg",
                               "abcd*abcdefghijkl*12345678*1234567*123456*12345*1234*123*12*1*",
                               "12*a*abcdefghijklmnopqrstu",
                               // Of 64 bytes, the most that bits are read for, and of 65.
                               "1*abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh*2",
                               "1*abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh*23",
                               "1*ab*2**********************************************************",
                               "1*ab*2***********************************************************"};
  const char* const segmentIds[] = {"SEG", "HL"};
  const auto dir = OwnDirectory();
  for (const auto& cells : segments) {
    // The segment's element count: its rows, fewer (the last element comes
    // before the other rows) or more (no row is the last element).
    for (const int extra : {0, -1, 1}) {
      for (const char* segmentId : segmentIds) {
        for (const bool mappingLog : {false, true}) {
          for (const bool extended : {false, true}) {
            for (const bool ignoreTrailingBlanks : {false, true}) {
              PlainX12Case c;
              c.segmentId = segmentId;
              c.elementCount = static_cast<int32_t>(cells.size()) + extra;
              c.mappingLog = mappingLog;
              c.extendedCharacters = extended;
              c.ignoreTrailingBlanks = ignoreTrailingBlanks;
              for (const char* data : datas) {
                SCOPED_TRACE(std::string(segmentId) + " '" + data + "' rows " +
                             std::to_string(cells.size()) + cells[0].pattern + " count " +
                             std::to_string(c.elementCount) + (mappingLog ? " log" : "") +
                             (extended ? " extended" : "") +
                             (ignoreTrailingBlanks ? " trailing blanks" : ""));
                ExpectPlainX12SegmentCutAsGenerally(dir, cells, c, data);
              }
            }
          }
        }
      }
    }
  }
}

// Every byte, in values of each kind of quick check and at either end of
// the data, is found as the checks find it, whether the one-pass cut reads
// bits of the data or its bytes; with printable separators and the terminator
// a check finds bad, and with control characters.
TEST(ShortcutCuts, EveryByteOfAPlainX12SegmentIsCheckedAsGenerally) {
  const std::vector<PlainX12Row> cells = {
      {"M", "N1..3", "", ""}, {"O", "R1..5", "", ""}, {"O", "A1..4", "", ""}, {"O", "", "", ""}};
  const Separators separatorSets[] = {SeparatorsOf('*', '>', '~'), SeparatorsOf('*', ':', '\n'),
                                      SeparatorsOf('|', '^', '\''),
                                      SeparatorsOf('\x1d', '\x1f', '\x1c')};
  const auto dir = OwnDirectory();
  for (const Separators& separators : separatorSets) {
    for (const bool extended : {false, true}) {
      PlainX12Case c;
      c.elementCount = static_cast<int32_t>(cells.size());
      c.extendedCharacters = extended;
      c.separators = separators;
      const std::string e(1, separators.x12ElementSeparator);
      for (int code = 0; code < 256; ++code) {
        const std::string b(1, static_cast<char>(code));
        SCOPED_TRACE(std::to_string(code) + " separator " +
                     std::to_string(static_cast<unsigned char>(e[0])) +
                     (extended ? " extended" : ""));
        ExpectPlainX12SegmentCutAsGenerally(dir, cells, c,
                                            b + e + "1" + b + e + b + "a" + e + "x" + b);
        ExpectPlainX12SegmentCutAsGenerally(dir, cells, c,
                                            "12" + e + b + "5" + e + "a" + b + "b" + e + b);
      }
    }
  }
}

// The rows of an EDIFACT segment of composite headers and "+", ":" and "'"
// elements.
struct PlainEdifactRow {
  const char* separator;
  const char* kind;
  const char* requirement;
  const char* pattern;
  const char* codes;
};

// The run a segment of such rows is read in.
struct PlainEdifactCase {
  int32_t elementCount = 0;
  bool mappingLog = false;
  bool releasePairs = false;
  bool extendedCharacters = false;
  bool ignoreTrailingBlanks = false;
  Separators separators = SeparatorsOf('*', ':', '\'');
};

// What the element loop of an EDIFACT run leaves of the segment's data (the
// errors, the last value in SELF, the data left to cut, the mapping line) is
// what cutting and checking each element the general way leaves.
void ExpectPlainEdifactSegmentCutAsGenerally(const std::filesystem::path& dir,
                                             const std::vector<PlainEdifactRow>& cells,
                                             const PlainEdifactCase& c, const std::string& data) {
  std::vector<TableRow> rows;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string position = std::to_string(i + 1);
    rows.push_back({"SEG", position, "E" + position, "", cells[i].separator, cells[i].requirement,
                    "name", cells[i].pattern, "", cells[i].codes, cells[i].kind});
  }
  const auto run = [&] {
    auto state = ElementRun(dir, "EDIFACT", c.separators);
    state->settings.mapSwitch = 0;
    state->settings.mappingLog = c.mappingLog;
    state->settings.extendedCharacters = c.extendedCharacters;
    state->settings.ignoreTrailingBlanks = c.ignoreTrailingBlanks;
    state->source.SelfValue = "before";
    state->target.trailingFill = 3;
    // Bytes that stand for a released "+", "?", "'" and ":".
    if (c.releasePairs) state->recognition.releasePlaceholders = {'\x01', '\x02', '\x03', '\x04'};
    return state;
  };

  ExpectOnePassAsGenerally(*run(), *run(), *run(), rows, c.elementCount, c.mappingLog, data);
}

// An EDIFACT segment of composite headers and "+", ":" and "'" elements is
// cut in one pass as well (a component the pass cannot cut goes the general
// way, and the values of a record with release pairs are restored as they
// are cut). Where nobody reads the values and every row's check is quick,
// the values are first checked all together from where the separators
// stand, and the segment is cut one value at a time only where one does not
// pass or the data is not of the rows' shape. What it leaves is what
// cutting and checking each element the general way leaves.
TEST(ShortcutCuts, APlainEdifactSegmentReadsAsItsElementsCutOneByOneGenerally) {
  const std::vector<std::vector<PlainEdifactRow>> segments = {
      {{"+", "", "M", "N1..3", ""}, {"+", "", "O", "A2..4", ""}, {"'", "", "M", "R1..5", ""}},
      {{"+", "", "M", "A1..3", ""},
       {"", "C", "M", "", ""},
       {":", "DC", "M", "N1..2", ""},
       {":", "DC", "O", "", ""},
       {"'", "DC", "O", "A1..3", ""}},
      {{"", "C", "O", "", ""}, {":", "DC", "M", "D8", ""}, {"+", "DC", "M", "R1..4", "x.txt"}},
      {{"", "C", "M", "", ""}, {":", "DC", "O", "A1..9999", ""}, {"'", "DC", "M", "N2", ""}},
      // Segments whose last row leaves its value in the data.
      {{"+", "", "M", "N1..3", ""}, {"+", "", "O", "A1..5", ""}},
      {{"+", "", "O", "A1..5", ""}, {"", "C", "O", "", ""}, {":", "DC", "O", "N1..3", ""}},
      // Composites at the segment's end, with more components than the data
      // holds, and an element after them: the "+" before the terminator.
      {{"", "C", "M", "", ""},
       {":", "DC", "M", "A1..3", ""},
       {":", "DC", "O", "N1..3", ""},
       {"+", "DC", "O", "", ""},
       {"", "C", "O", "", ""},
       {":", "DC", "M", "", ""},
       {"+", "DC", "O", "", ""},
       {"+", "", "M", "", ""}},
      {{"", "C", "O", "", ""},
       {":", "DC", "O", "", ""},
       {":", "DC", "O", "", ""},
       {"'", "DC", "O", "", ""}},
      // A composite of a mandatory component and a last number; elements,
      // then a composite whose last component is the last value; and
      // composites amid elements, some mandatory.
      {{"", "C", "M", "", ""}, {":", "DC", "M", "A1..3", ""}, {"'", "DC", "M", "R1..35", ""}},
      {{"+", "", "O", "N1..6", ""},
       {"+", "", "O", "A1..3", ""},
       {"", "C", "O", "", ""},
       {":", "DC", "O", "A1..35", ""},
       {"'", "DC", "O", "A1..3", ""}},
      {{"+", "", "M", "A1..3", ""},
       {"", "C", "O", "", ""},
       {":", "DC", "M", "A1..35", ""},
       {":", "DC", "O", "A1..3", ""},
       {"+", "DC", "O", "N1..3", ""},
       {"+", "", "O", "A1..35", ""},
       {"'", "", "O", "A2..3", ""}},
  };
  const char* const datas[] = {"",          "1",           "1+ab+2.5'",   "12+ab+3'x",  "+",
                               "++'",       "'",           "a:b'",        "1+2:3:4'",   "1+:3'",
                               "1+2'",      "1+2::'",      "1+2:3:4:5'",  "007+ab +-1'", "1+a\x01+2'",
                               "1+ab+12345'", "1+ab+2'+'",  "1'2+3'",      "a:b:c",      "1++:'",
                               // Values longer and shorter than the one before.
                               "abcdefghijklmnopq+abcdefgh:abcd:ab'", "ab+abcdefghijkl+1234567'",
                               // Components whose composite ends at the terminator, in
                               // the middle of the data, at a "+" or nowhere.
                               "21:378'", "21:378:5'", "21:3:5:6'", "a:b'c+d'", "a:b'c:d'",
                               "a:'", ":'", "a:b", "a:b:", "a:b+", "'a:b'", "a:b:c+d:e'",
                               "quantity:12345678:9'", "a:bcdefghijk'lm+n'",
                               // Released "+", "?", "'" and ":" (with release pairs) in
                               // elements, components and the last value.
                               "1\x01+ab\x02+2\x03'", "a\x04b:c+d\x01'", "12+a:b\x04c'",
                               // Of the rows' shape or cut short at a "+" or the terminator,
                               // with values that end in a blank, and of 64 bytes and 65.
                               "1++5874548792063:SRS'", "AAA:994.35'", "21:0.5'", "AB :1'",
                               "1+ab'", "BY+48::9++Cedar Crown+GB'", "BY++9+x+y'", "BY+:x+1'",
                               "BY+a:+'", "BY+a:b'", "ab+c+d:e '",
                               "1+ab+abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef'",
                               "1+ab+abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg'",
                               // Of a name and address's length, with a number past the
                               // first 64 bytes, and of 128 bytes and 129.
                               "ABC+abcdefghijklmnopqrstuvwxyz01234:XY+123+abcdefghijklmnopq"
                               "rstuvwxyzABCDEFGH+XYZ'",
                               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"
                               "ijklmnopqr:12'",
                               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"
                               "ijklmnopqr:1x'",
                               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"
                               "ijklmnopqr:12:'",
                               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"
                               "ijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnop"
                               "qrst:12'",
                               "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"
                               "ijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnop"
                               "qrstu:12'"};
  const auto dir = OwnDirectory();
  for (const auto& cells : segments) {
    for (const int extra : {0, -1, 1}) {
      for (const bool mappingLog : {false, true}) {
        for (const bool releasePairs : {false, true}) {
          for (const bool ignoreTrailingBlanks : {false, true}) {
            PlainEdifactCase c;
            c.elementCount = static_cast<int32_t>(cells.size()) + extra;
            c.mappingLog = mappingLog;
            c.releasePairs = releasePairs;
            c.ignoreTrailingBlanks = ignoreTrailingBlanks;
            for (const char* data : datas) {
              SCOPED_TRACE(std::string("'") + data + "' rows " + std::to_string(cells.size()) +
                           cells[0].separator + " count " + std::to_string(c.elementCount) +
                           (mappingLog ? " log" : "") + (releasePairs ? " release" : "") +
                           (ignoreTrailingBlanks ? " trailing blanks" : ""));
              ExpectPlainEdifactSegmentCutAsGenerally(dir, cells, c, data);
            }
          }
        }
      }
    }
  }
}

// Every byte, in values of each kind of quick check, in components, elements
// and the last value, is found as the checks find it: the one-pass cut
// looks at a value's bytes sixteen at a time and sends any it is not sure of
// to the full check. With printable separators, separators the checks find
// bad (an element separator of "+"), and control characters; with and
// without extended characters.
TEST(ShortcutCuts, EveryByteOfAPlainEdifactSegmentIsCheckedAsGenerally) {
  const std::vector<PlainEdifactRow> cells = {
      {"+", "", "M", "N1..3", ""},   {"", "C", "O", "", ""},   {":", "DC", "O", "R1..5", ""},
      {":", "DC", "O", "A1..4", ""}, {"+", "DC", "O", "", ""}, {"'", "", "O", "A1..20", ""}};
  const Separators separatorSets[] = {SeparatorsOf('*', ':', '\''), SeparatorsOf('+', '/', '!'),
                                      SeparatorsOf('\x1d', '\x1f', '\x1c')};
  const auto dir = OwnDirectory();
  for (const Separators& separators : separatorSets) {
    for (const bool extended : {false, true}) {
      PlainEdifactCase c;
      c.elementCount = static_cast<int32_t>(cells.size());
      c.extendedCharacters = extended;
      c.separators = separators;
      const std::string k(1, separators.componentSeparator);
      const std::string t(1, separators.segmentTerminator);
      for (int code = 0; code < 256; ++code) {
        const std::string b(1, static_cast<char>(code));
        SCOPED_TRACE(std::to_string(code) + " separators " +
                     std::to_string(static_cast<unsigned char>(separators.x12ElementSeparator)) +
                     (extended ? " extended" : ""));
        ExpectPlainEdifactSegmentCutAsGenerally(
            dir, cells, c, b + "+1" + b + k + "a" + b + k + b + "+" + "x" + b + "y" + t);
        ExpectPlainEdifactSegmentCutAsGenerally(
            dir, cells, c, "12+" + b + "5" + k + b + k + "z+" + b + "abcdefghijklmnop" + b + t);
      }
    }
  }
}

// The one pass keeps what it searches for from segment to segment while
// the separators stay: a segment of an interchange with other separators
// is cut at its own.
TEST(ShortcutCuts, APlainEdifactSegmentIsCutAtItsOwnSeparators) {
  const std::vector<TableRow> rows = {
      {"SEG", "1", "E1", "", "+", "O", "name", "A1..9", "", "", ""},
      {"SEG", "2", "E2", "", "", "O", "name", "", "", "", "C"},
      {"SEG", "3", "E3", "", ":", "O", "name", "A1..9", "", "", "DC"},
      {"SEG", "4", "E4", "", "'", "O", "name", "A1..9", "", "", "DC"}};
  struct Segment {
    Separators separators;
    const char* data;
  };
  const Segment segments[] = {{SeparatorsOf('*', ':', '\''), "ab+c:d'"},
                              {SeparatorsOf('*', '/', '!'), "ab+c/d:e'f!"},
                              {SeparatorsOf('*', ':', '\''), "a/b+c:d!e'"}};
  const auto dir = OwnDirectory();
  const auto onePass = ElementRun(dir, "EDIFACT", segments[0].separators);
  onePass->settings.mapSwitch = 0;
  onePass->settings.mappingLog = true;
  for (const TableRow& row : rows) onePass->definitions.Tarraysg3.Append(row);
  BuildRecognitionCaches(*onePass);
  onePass->recognition.SetSegmentParent("");
  onePass->recognition.elementCount = 4;
  for (const Segment& segment : segments) {
    SCOPED_TRACE(segment.data);
    onePass->source.separators = segment.separators;
    onePass->recognition.elementData = segment.data;
    onePass->mapping.MapValuesLine.clear();
    ProcessSegmentElements(*onePass);

    const auto byElement = ElementRun(dir, "EDIFACT", segment.separators);
    byElement->settings.mapSwitch = 0;
    byElement->settings.mappingLog = true;
    ElementCursor cursor;
    cursor.data = segment.data;
    CutEachGenerally(*byElement, rows, cursor, 4, true);

    EXPECT_EQ(onePass->mapping.MapValuesLine, byElement->mapping.MapValuesLine);
    EXPECT_EQ(onePass->source.SelfValue, byElement->source.SelfValue);
    EXPECT_EQ(onePass->recognition.elementData, cursor.data);
  }
}

// A value its own pattern surely passes skips the pattern checks; read
// field by field (the pattern not read in advance) the element gets every
// check, and both report the same errors.
TEST(ShortcutChecks, PatternsReadInAdvanceReportAsPatternsReadEachTime) {
  const char* const patterns[] = {
      "A1..5", "A3", "A2..9999", "AN1..3", "N2..4",  "N", "R1..6", "R3",    "N0..2", "I1..4",
      "J2..5", "D8", "T4..6",    "VA|B",   "PNN-AA", "X", "A",     "N1..x", "",
      "D6..8", "D1..35", "D9", "D12"};
  const char* const values[] = {"",     "a",    "ab",    "abc ", "abcdef", "12",   "012",
                                "1234", "12.5", ".5",    "-12",  "1e3",    "12 ",  "ab*c",
                                "a~b",  "A",    "12-AB", "2024", "1230",   "\x01a",
                                // Dates of eight digits, and what only looks like one.
                                "20240229", "20230229", "19000101", "18991231", "20991231",
                                "21000101", "20241301", "20240431", "20240100", "2024013a",
                                "2024011/", "2024-0101"};
  const auto dir = OwnDirectory();
  for (const char* format : {"X12", "EDIFACT"}) {
    for (const char* pattern : patterns) {
      for (const char* value : values) {
        SCOPED_TRACE(std::string(format) + " " + pattern + " '" + value + "'");
        const TableRow row = {"SEG", "1", "E1", "", "*", "O", "name", pattern, "", "", ""};
        const ElementRow readOnce = ReadElementRow(row, "");
        ElementRow readEachTime = readOnce;
        readEachTime.patternRead = false;
        std::string records[2];
        int64_t counts[2] = {0, 0};
        for (const bool inAdvance : {true, false}) {
          const auto state = ElementRun(dir, format, SeparatorsOf('*', ':', '~'));
          state->source.SelfValue = value;
          state->reporting.SetElementLocation("E1 PO: 1");
          CheckElementValue(*state, inAdvance ? readOnce : readEachTime);
          records[inAdvance ? 0 : 1] = state->reporting.ErrorRecords;
          counts[inAdvance ? 0 : 1] = state->reporting.ErrorCount;
        }
        EXPECT_EQ(records[0], records[1]);
        EXPECT_EQ(counts[0], counts[1]);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Definition lookups

TableRow SourceElement(const std::string& segment, const std::string& position,
                       const std::string& id, const std::string& requirement = "O") {
  return {segment, position, id, "", "*", requirement, "name", "", "", "", ""};
}

class ShortcutElements : public Shortcuts {
 protected:
  void SetUp() override {
    Shortcuts::SetUp();
    state_->definitions.sourceFormat = "X12";
    state_->source.separators.x12ElementSeparator = '*';
    state_->source.separators.segmentTerminator = '~';
    state_->settings.mappingLog = true;
  }

  // The values of one recognized record, as the mapping line lists them.
  std::string Process(const std::string& segment, const std::string& data, int elementCount,
                      const std::string& loop = "") {
    state_->recognition.SegmentId = segment;
    state_->recognition.SetSegmentSeparator("*");
    state_->recognition.SetSegmentParent(loop);
    state_->recognition.elementCount = elementCount;
    state_->recognition.elementData = data;
    state_->source.SetRecord(segment + "*" + data);
    state_->mapping.MapValuesLine.clear();
    ProcessSegmentElements(*state_);
    return state_->mapping.MapValuesLine;
  }
};

TEST_F(ShortcutElements, RowsOfASegmentKeepTableOrderWithOrWithoutTheIndex) {
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "1", "A1"));
  state_->definitions.Tarraysg3.Append(SourceElement("BB", "1", "B1"));
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "2", "A2"));
  state_->definitions.Tarraysg3.Append(SourceElement("BB", "2", "B2"));
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "3", "A3"));
  const std::string unindexed = Process("AA", "x*y*z", 3);
  EXPECT_EQ(unindexed, "\t()\tx\ty\tz");
  BuildRecognitionCaches(*state_);
  EXPECT_EQ(Process("AA", "x*y*z", 3), unindexed);
  EXPECT_EQ(Process("BB", "p*q", 2), "\t()\tp\tq");
  EXPECT_EQ(Process("CC", "p*q", 2), "");
}

// An element row changed through its setter while the run goes on, or one
// added, is read before the next segment.
TEST_F(ShortcutElements, AnElementRowChangedDuringTheRunIsReadAgain) {
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "1", "A1"));
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "2", "A2"));
  BuildRecognitionCaches(*state_);
  EXPECT_EQ(Process("AA", "*y", 2), "\t()\t\ty");
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
  state_->definitions.Tarraysg3.Set(1, kElementMoc, "M");
  EXPECT_EQ(Process("AA", "*y", 2), "\t()\t\ty");
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  state_->definitions.Tarraysg3.Append(SourceElement("AA", "3", "A3"));
  EXPECT_EQ(Process("AA", "x*y*z", 3), "\t()\tx\ty\tz");
}

TEST_F(ShortcutElements, LoopVariantsAreReadInTheLoopOfEachRecord) {
  // Mandatory in loop N1 only.
  state_->definitions.Tarraysg3.Append(SourceElement("NM", "1", "E1", "O|N1/M"));
  state_->definitions.Tarraysg3.Append(SourceElement("NM", "2", "E2"));
  BuildRecognitionCaches(*state_);
  Process("NM", "*b", 2, "N2");
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
  Process("NM", "*b", 2, "N1");
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  Process("NM", "*b", 2, "N2");
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
}

TEST_F(ShortcutElements, ABadNumberEndsTheRunOnlyWhenItsSegmentComes) {
  state_->definitions.Tarraysg3.Append(SourceElement("OK", "1", "E1"));
  state_->definitions.Tarraysg3.Append(SourceElement("BAD", "first", "E1"));
  EXPECT_NO_THROW(BuildRecognitionCaches(*state_));
  EXPECT_EQ(Process("OK", "a", 1), "\t()\ta");
  EXPECT_THROW(Process("BAD", "a", 1), EngineError);
}

TEST_F(ShortcutElements, AnElementMetInAnotherLoopFindsThatLoopsRows) {
  state_->definitions.destFormat = "TAB";
  state_->definitions.Tarraysg22.Append({"", "R1", "", "", "", "", "1", "", "", "", ""});
  state_->definitions.Tarraysg33.Append({"R1", "1", "F", "", "", "", "", "", "", "", ""});
  state_->definitions.Tfiltergrid.Append({"L1/SG", "E1", "R1", "F", "", "", "", "", ""});
  state_->definitions.Tfiltergrid.Append({"L2/SG", "E1", "R2", "F", "", "", "", "", ""});
  BuildTargetCaches(*state_);
  state_->definitions.Tarraysg3.Append(SourceElement("SG", "1", "E1"));
  BuildRecognitionCaches(*state_);
  const auto collected = [this] {
    std::string records;
    for (const TableRow& row : state_->target.TempValues()) records += row[kTempRecord] + ";";
    return records;
  };
  Process("SG", "a", 1, "L1");
  EXPECT_EQ(collected(), "R1;;");
  Process("SG", "b", 1, "L2");
  EXPECT_EQ(collected(), "R1;R2;;");
  Process("SG", "c", 1, "L3");
  EXPECT_EQ(collected(), "R1;R2;;");
  Process("SG", "a", 1, "L1");
  EXPECT_EQ(collected(), "R1;R2;;");
  // Rows replaced by as many others: what the element found before is gone.
  state_->definitions.Tfiltergrid = EmptyTable(kCrosswalkColumns);
  state_->definitions.Tfiltergrid.Append({"L8/SG", "E1", "R3", "F", "", "", "", "", ""});
  state_->definitions.Tfiltergrid.Append({"L9/SG", "E1", "R4", "F", "", "", "", "", ""});
  ResetTempArray(*state_);
  Process("SG", "d", 1, "L1");
  EXPECT_EQ(collected(), ";");
  Process("SG", "e", 1, "L9");
  EXPECT_EQ(collected(), "R4;;");
}

TEST_F(Shortcuts, TargetRecordsUseTheFirstSegmentRowThatIsNoLoopRow) {
  state_->definitions.destFormat = "TAB";
  state_->definitions.Tarraysg22.Append({"", "R", "", "", "", "", "1", "", "", "", "L"});
  state_->definitions.Tarraysg22.Append({"", "R", "+", "", "", "", "3", "", "", "", ""});
  state_->definitions.Tarraysg22.Append({"", "R", "-", "", "", "", "1", "", "", "", ""});
  // Out of position order, a composite header, one beyond the count.
  state_->definitions.Tarraysg33.Append({"R", "2", "F2", "4", "|", "", "", "", "", "", ""});
  state_->definitions.Tarraysg33.Append({"R", "1", "F1", "", "|", "", "", "", "", "", ""});
  state_->definitions.Tarraysg33.Append({"R", "3", "C3", "", "|", "", "", "", "", "", "C"});
  state_->definitions.Tarraysg33.Append({"R", "3", "F3", "", "|", "", "", "", "", "", ""});
  state_->definitions.Tarraysg33.Append({"R", "4", "F4", "", "|", "", "", "", "", "", ""});
  GenerationTable& temp = state_->target.TempValues();
  temp.Set(0, kTempRecord, "R");
  temp.Set(0, kTempFields, "F1,F2,F3,F4");
  temp.Set(0, kTempValue, "v");
  temp.Set(0, kTempFormula, ",LZP");
  temp.Append(TableRow(kTempValueColumns));

  ASSERT_TRUE(PlaceValue(*state_, "R", 1, false).built);
  const std::string unindexed = state_->target.DestRecord;
  EXPECT_EQ(unindexed, "R+v|000v|v|");
  BuildTargetCaches(*state_);
  ASSERT_TRUE(PlaceValue(*state_, "R", 1, false).built);
  EXPECT_EQ(state_->target.DestRecord, unindexed);
  EXPECT_FALSE(PlaceValue(*state_, "S", 1, false).built);
}

}  // namespace
}  // namespace norq
