#include "engine/recognition/recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "engine/definitions/message_definition.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// One segment row of a source definition, in the cells the tests care for.
struct Row {
  std::string position = "";
  std::string id = "";
  std::string moc = "O";
  std::string repeat = "9";
  std::string parent = "";
  std::string level = "";
  std::string kind = "";  // "L" for a loop row
  std::string rule = "";
  std::string separator = "*";
};

TableRow SegmentRow(const Row& row) {
  return {row.position, row.id,     row.separator, row.moc,  "",  row.repeat, "2",
          row.rule,     row.parent, row.level,     row.kind, "0", "0"};
}

Table SegmentTable(const std::vector<Row>& rows) {
  Table table = EmptyTable(13);
  for (const Row& row : rows) table.push_back(SegmentRow(row));
  return table;
}

// The text one segment error leaves in the error file.
std::string ErrorLines(const std::string& line, int recordNumber, const std::string& record) {
  return "\r\n" + line + "\r\nRECORD #" + std::to_string(recordNumber) + " : " + record +
         "\r\n\r\n";
}

// Records fed one by one to RecognizeSegment, as the main loop of a run
// does, with the error file open.
class Recognition : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = OwnDirectory(); }

  void Start(const std::string& format, const std::vector<Row>& rows, int ackSwitch = 0) {
    settings_.ackSwitch = ackSwitch;
    state_ = std::make_unique<RunState>(settings_, Separators());
    state_->definitions.sourceFormat = format;
    state_->definitions.Tarraysg2 = SegmentTable(rows);
    if (format == "X12") state_->source.separators.segmentTerminator = '~';
    // The transaction set began with the first record.
    state_->x12Set.stRecordCount = 1;
    state_->files.errorLog.Create((dir_ / "error.log").string(), "error file");
  }

  // inBuffer_: the record is handed over as the reader hands out most
  // segments, as a view into its buffer, with the text of an earlier record
  // still standing beside it (what must never be read). An EDIFACT segment
  // that holds a "?" the reader hands out as text.
  bool Feed(const std::string& record) {
    ++state_->source.RecordCount;
    const bool released = state_->IsEdifactSource() && record.find('?') != std::string::npos;
    if (inBuffer_ && !released) {
      buffer_ = record;
      state_->source.RecordText() = "stale record";
      state_->source.RecordInBuffer() = buffer_;
    } else {
      state_->source.SetRecord(record);
    }
    return RecognizeSegment(*state_);
  }

  void FeedAll(const std::vector<std::string>& records) {
    for (const std::string& record : records) Feed(record);
  }

  std::string ErrorFile() {
    state_->files.errorLog.Close();
    return ReadFile(dir_ / "error.log");
  }

  const RecognitionState& recognition() const { return state_->recognition; }

  std::filesystem::path dir_;
  RunSettings settings_;
  std::unique_ptr<RunState> state_;
  bool inBuffer_ = false;
  std::string buffer_;
};

// An X12 purchase order: a header REF and a REF inside the PO1 loop.
const std::vector<Row> kOrderRows = {
    {"010", "ST", "M", "1"},         {"020", "BEG", "M", "1"},
    {"050", "REF", "O", "1"},        {"100", "PO1", "M", "100", "", "", "L"},
    {"100", "PO1", "M", "1", "PO1"}, {"060", "REF", "O", "2", "PO1"},
    {"900", "SE", "M", "1"},
};

TEST_F(Recognition, CandidateCountsOnlyWhereTheSegmentIdEnds) {
  struct Case {
    std::string format;
    char elementSeparator;
    std::string record;
    std::string segmentId;  // empty: not recognized
  };
  const std::vector<Row> rows = {{"1", "UNA"}, {"2", "UNH"}, {"3", "ST"},
                                 {"4", "N1"},  {"5", "NAD"}, {"6", "B3"}};
  const Case cases[] = {
      {"X12", '*', "ST*850*0001", "ST"},
      {"X12", '*', "ST*850*0001~", "ST"},
      {"X12", '*', "STX*1", ""},
      {"X12", '*', "ST~", "ST"},
      {"X12", '*', "ST", "ST"},
      {"X12", '*', "B3A*1", ""},
      {"X12", '*', "N10*ABC", ""},  // N10 is not defined and is never N1
      {"X12", '*', "N1*ST*ACME", "N1"},
      {"X12", '|', "N1|ST", "N1"},
      {"X12", '|', "N1*ST", ""},
      {"EDIFACT", '*', "UNA:+.? '", "UNA"},
      {"EDIFACT", '*', "UNH+1+ORDERS:D:96A:UN'", "UNH"},
      {"EDIFACT", '*', "UNHX+1'", ""},
      {"EDIFACT", '*', "NAD'", "NAD"},
      {"EDIFACT", '*', "NAD", "NAD"},
      {"EDIFACT", '*', "NAD:BY'", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.record);
    Start(c.format, rows);
    state_->source.separators.x12ElementSeparator = c.elementSeparator;
    EXPECT_EQ(Feed(c.record), !c.segmentId.empty());
    EXPECT_EQ(recognition().SegmentId, c.segmentId);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.segmentId.empty() ? "1|S1|||||" : "");
  }
}

TEST_F(Recognition, N10IsTakenWhereItIsDefined) {
  Start("X12", {{"1", "N1"}, {"2", "N10"}});
  EXPECT_TRUE(Feed("N10*ABC"));
  EXPECT_EQ(recognition().SegmentId, "N10");
  EXPECT_TRUE(Feed("N1*ST"));
  EXPECT_EQ(recognition().SegmentId, "N1");
}

TEST_F(Recognition, ElementDataFollowsTheSegmentIdAndItsSeparator) {
  struct Case {
    std::string format;
    std::string separator;  // SEPARATOR cell
    std::string record;
    std::string elementData;
  };
  const Case cases[] = {
      {"X12", "*", "N1*ST*ACME~", "ST*ACME~"},
      {"X12", "*", "N1", ""},
      {"TAB", "\t", "N1\tA\tB", "A\tB"},
      {"TAB", "", "N1\tA\tB", "A\tB"},  // TAB formats always cut a TAB
      {"TABNSI", "\t", "N1\tA", "A"},
      {"FIXED80", "", "N1ABC", "ABC"},
      {"XMLDTD", ">", "N1>value", "value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.record);
    Row row{"1", "N1"};
    row.separator = c.separator;
    Start(c.format, {row});
    ASSERT_TRUE(Feed(c.record));
    EXPECT_EQ(recognition().ElementData(), c.elementData);
  }
}

TEST_F(Recognition, EdifactElementDataHasItsReleasePairsProtected) {
  Row row{"1", "FTX"};
  row.separator = "+";
  Start("EDIFACT", {row});
  ASSERT_TRUE(Feed("FTX+TEXT?+MORE?:X?'Y??+^^'"));
  const std::string& data = recognition().elementData;
  // Only the unreleased separators are left to cut at.
  EXPECT_EQ(data.find(':'), std::string::npos);
  EXPECT_EQ(data.find('?'), std::string::npos);
  EXPECT_EQ(std::count(data.begin(), data.end(), '+'), 1);
  EXPECT_EQ(std::count(data.begin(), data.end(), '\''), 1);
  std::string value = data.substr(0, data.find('+'));
  RestoreReleasePairs(*state_, value);
  EXPECT_EQ(value, "TEXT+MORE:X'Y?");
  std::string rest = data.substr(data.find('+') + 1);
  RestoreReleasePairs(*state_, rest);
  EXPECT_EQ(rest, "^^'");
}

TEST_F(Recognition, ReleasePairsRoundTripWithoutTouchingOtherText) {
  struct Case {
    std::string data;
    std::string restored;
  };
  const Case cases[] = {
      {"TEXT?+MORE", "TEXT+MORE"},
      {"A??B", "A?B"},
      {"???+", "?+"},    // a released "?" and then a released "+"
      {"??+", "?+"},     // a released "?" before a real "+"
      {"A?B", "A?B"},    // "?" before an ordinary character stays
      {"END?", "END?"},  // and so does a last "?"
      {"?A?+B?C??", "?A+B?C?"},
      {"^^^!^@^&", "^^^!^@^&"},
      {"?:?'", ":'"},
      {std::string("\x01\x02?+\x03\x04", 6), std::string("\x01\x02+\x03\x04", 5)},
      {"\xC4\xD6?+", "\xC4\xD6+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    RecognitionState::ReleasePlaceholders placeholders{};
    std::string value = ProtectReleasePairs(c.data, placeholders);
    for (const char placeholder : placeholders) {
      EXPECT_EQ(c.data.find(placeholder), std::string::npos);
    }
    RestoreReleasePairs(value, placeholders);
    EXPECT_EQ(value, c.restored);
  }
}

// The placeholders are the first four control bytes the data leaves free,
// wherever in the data (in its first eight bytes, after them, in its last
// few) a control byte stands.
TEST_F(Recognition, ReleasePlaceholdersAreTheFirstFreeControlBytes) {
  struct Case {
    std::string data;
    std::string placeholders;
  };
  const Case cases[] = {
      {"NAD+BY+A?+B:LONGER NAME", "\x01\x02\x03\x04"},
      {std::string("A?+\0B", 5), "\x01\x02\x03\x04"},
      {"\x02?+B", "\x01\x03\x04\x05"},
      {std::string("ABC\x04") + "EFGH?+B", "\x01\x02\x03\x05"},
      {"ABCDEFGHIJKL\x03NOPQRS?+", "\x01\x02\x04\x05"},
      {"ABCDEFGHIJKLMNOPQ?+\x01", "\x02\x03\x04\x05"},
      {"\x04\x03\x02\x01\x06?+", "\x05\x07\x08\x09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    RecognitionState::ReleasePlaceholders placeholders{};
    ProtectReleasePairs(c.data, placeholders);
    EXPECT_EQ(std::string(placeholders.begin(), placeholders.end()), c.placeholders);
  }
}

TEST_F(Recognition, EdifactUnhStartsEachMessageAnew) {
  Start("EDIFACT", {{"1", "UNH", "M", "1"},
                    {"2", "BGM", "M", "1"},
                    {"3", "NAD", "O", "5"},
                    {"4", "UNT", "M", "1"}});
  FeedAll({"UNH+1+ORDERS'", "BGM+220+1'", "NAD+BY'", "UNT+4+1'", "UNH+2+ORDERS'"});
  ASSERT_TRUE(Feed("BGM+220+2'"));
  EXPECT_EQ(recognition().segmentUses, 1);
  FeedAll({"NAD+BY'", "UNT+4+2'"});
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
  EXPECT_EQ(state_->reporting.ErrorRecords, "");
}

TEST_F(Recognition, SameSegmentIdInTwoLoopsTakesTheRowAfterTheCurrentOne) {
  Start("X12", kOrderRows);
  struct Step {
    std::string record;
    std::string loop;
    size_t row;
    int32_t loopCount;
  };
  const Step steps[] = {
      {"ST*850*1", "", 1, 0},    {"BEG*00*SA*1", "", 2, 0}, {"REF*ZZ*1", "", 3, 0},
      {"PO1*1*2", "PO1", 5, 1},  {"REF*ZZ*2", "PO1", 6, 1},  // the header REF lies behind
      {"REF*ZZ*3", "PO1", 6, 1},                             // a repeat stays in its loop
      {"PO1*2*2", "PO1", 5, 2},  {"REF*ZZ*4", "PO1", 6, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.record);
    ASSERT_TRUE(Feed(step.record));
    EXPECT_EQ(recognition().SegmentParent(), step.loop);
    EXPECT_EQ(recognition().LastLoop(), step.loop);
    EXPECT_EQ(recognition().currentRow, step.row);
    EXPECT_EQ(recognition().loopCount, step.loopCount);
  }
  EXPECT_EQ(recognition().segmentUses, 1);  // the new pass counts its uses anew
  EXPECT_EQ(state_->reporting.ErrorRecords, "");
}

TEST_F(Recognition, SegmentOverItsMaximumIsS5AndThenS6) {
  Start("X12", kOrderRows, 1);
  FeedAll({"ST*850*1", "BEG*00*SA*1", "PO1*1*2", "REF*ZZ*1", "REF*ZZ*2"});
  // The record is still handed on, under the loop id of its error.
  EXPECT_TRUE(Feed("REF*ZZ*3"));
  EXPECT_EQ(recognition().SegmentId, "REF");
  EXPECT_EQ(recognition().SegmentParent(), "Repeat Error");
  EXPECT_EQ(recognition().ElementData(), "ZZ*3");
  EXPECT_EQ(state_->reporting.ErrorCount, 2);
  EXPECT_EQ(state_->reporting.ErrorRecords, "6|S5|PO1|REF|||6|S6|PO1|REF|||");
  EXPECT_EQ(state_->source.RecordCount, 6);
  EXPECT_EQ(ErrorFile(),
            ErrorLines("S5 : Segment Exceeds Maximum Use  (D.E.  SEGMENT: PO1/REF PO: 060 "
                       "Segment count/3 Expected segments/2 )",
                       6, "REF*ZZ*3") +
                "AK3*REF*060**5\r\n" +
                ErrorLines("S6 : Segment Not in Defined Transaction Set  (D.E.  SEGMENT: "
                           "PO1/REF PO: 060 )",
                           6, "REF*ZZ*3") +
                "AK3*REF*6**6\r\n");
}

// A segment row changed through its setter while the run goes on is read
// again before the next record; the uses counted so far stay with the rows.
TEST_F(Recognition, ASegmentRowChangedDuringTheRunIsReadAgain) {
  Start("X12", kOrderRows, 1);
  BuildRecognitionCaches(*state_);
  FeedAll({"ST*850*1", "BEG*00*SA*1", "REF*ZZ*1"});
  EXPECT_FALSE(Feed("REX*ZZ*2"));
  state_->definitions.Tarraysg2.Set(3, kSegmentId, "REX");
  EXPECT_TRUE(Feed("REX*ZZ*3"));
  EXPECT_EQ(recognition().SegmentId, "REX");
  // The header REF, now REX, was used once already.
  EXPECT_EQ(recognition().SegmentParent(), "Repeat Error");
  EXPECT_EQ(state_->reporting.ErrorRecords, "4|S1|||||4|S5||REX|||4|S6||REX|||");
}

// The RULE and POSITION of the record in hand are those of its row when the
// record was taken: a cell changed meanwhile counts from the next record on,
// and a position set by hand stands until then.
TEST_F(Recognition, RuleAndPositionAreThoseOfTheRowWhenTheRecordWasTaken) {
  std::vector<Row> rows = kOrderRows;
  rows[1].rule = "KEEP1";
  Start("X12", rows);
  BuildRecognitionCaches(*state_);
  FeedAll({"ST*850*1", "BEG*00*SA*1"});
  state_->definitions.Tarraysg2.Set(2, kSegmentRule, "KEEP2");
  state_->definitions.Tarraysg2.Set(2, kSegmentPosition, "021");
  EXPECT_EQ(recognition().SegmentRule(), "KEEP1");
  EXPECT_EQ(recognition().SegmentPosition(), "020");
  state_->recognition.SetSegmentPosition("999");
  EXPECT_EQ(recognition().SegmentPosition(), "999");
  Start("X12", rows);
  state_->definitions.Tarraysg2.Set(2, kSegmentRule, "KEEP2");
  state_->definitions.Tarraysg2.Set(2, kSegmentPosition, "021");
  FeedAll({"ST*850*1", "BEG*00*SA*1"});
  EXPECT_EQ(recognition().SegmentRule(), "KEEP2");
  EXPECT_EQ(recognition().SegmentPosition(), "021");
}

TEST_F(Recognition, LoopOverItsMaximumIsS4AndThenS6) {
  Start("X12",
        {{"010", "ST", "M", "1"},
         {"300", "N1", "O", "2", "", "", "L"},
         {"310", "N1", "M", "1", "N1"},
         {"320", "N3", "O", "2", "N1"},
         {"900", "SE", "M", "1"}},
        1);
  FeedAll({"ST*850*1", "N1*ST*A", "N1*BT*B"});
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
  EXPECT_TRUE(Feed("N1*SF*C"));
  EXPECT_EQ(recognition().SegmentParent(), "Repeat Error");
  EXPECT_EQ(state_->reporting.ErrorRecords, "4|S4|N1|N1|||4|S6|N1|N1|||");
  EXPECT_EQ(ErrorFile(),
            "AK3*N1*310**5\r\n" +
                ErrorLines("S4 : Loop Occurs Over Maximum Times  (D.E.  SEGMENT: N1/N1 PO: 310 "
                           "Loop count/3 Expected Loops/2 )",
                           4, "N1*SF*C") +
                "AK3*N1*310**4\r\n" +
                ErrorLines("S6 : Segment Not in Defined Transaction Set  (D.E.  SEGMENT: N1/N1 "
                           "PO: 310 )",
                           4, "N1*SF*C") +
                "AK3*N1*4**6\r\n");
}

TEST_F(Recognition, SegmentBeforeTheCurrentOneNeverSeenIsS7) {
  Start("X12",
        {{"010", "ST", "M", "1"},
         {"020", "BEG", "M", "1"},
         {"050", "REF", "O", "9"},
         {"150", "DTM", "O", "9"},
         {"900", "SE", "M", "1"}},
        1);
  FeedAll({"ST*850*1", "BEG*00*SA*1", "DTM*002*20240131"});
  // Out of sequence, but within the same loop: taken all the same.
  EXPECT_TRUE(Feed("REF*ZZ*1"));
  EXPECT_EQ(recognition().SegmentParent(), "Sequence Error");
  EXPECT_EQ(recognition().LastLoop(), "");
  EXPECT_EQ(recognition().currentRow, 3u);
  // Its location has no " PO:", so the result names no loop or segment.
  EXPECT_EQ(state_->reporting.ErrorRecords, "4|S7|||||");
  EXPECT_EQ(ErrorFile(),
            ErrorLines("S7 : Segment Not in Proper Sequence  (D.E.  SEGMENT: /REF POSITION: 050 )",
                       4, "REF*ZZ*1") +
                "AK3*REF*050**7\r\n");
  // A segment seen before is no sequence error.
  Start("X12", {{"010", "ST"},
                {"020", "BEG", "M", "1"},
                {"050", "REF", "O", "9"},
                {"150", "DTM", "O", "9"}});
  FeedAll({"ST*850*1", "BEG*00*SA*1", "REF*ZZ*1", "DTM*002*20240131", "REF*ZZ*2"});
  EXPECT_EQ(state_->reporting.ErrorRecords, "");
}

TEST_F(Recognition, UnknownSegmentIsS1AndLeavesTheRecordCount) {
  Start("X12", {{"010", "ST", "M", "1"}}, 1);
  Feed("ST*850*1");
  EXPECT_FALSE(Feed("XYZ*1"));
  EXPECT_EQ(recognition().SegmentId, "");
  EXPECT_EQ(state_->source.RecordCount, 1);
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  EXPECT_EQ(state_->reporting.ErrorRecords, "2|S1|||||");
  EXPECT_EQ(ErrorFile(),
            ErrorLines("S1 : Unrecognized segment ID  (D.E.  SEGMENT: XYZ*1  )", 2, "XYZ*1") +
                "AK3*XYZ*2**1\r\n");
}

TEST_F(Recognition, UnknownLinesOfFormAndXmlrnmSourcesAreNoErrors) {
  for (const std::string format : {"FORM", "XMLRNM"}) {
    SCOPED_TRACE(format);
    Start(format, {{"1", "L001~", "", "", "", "", "", "", ""}});
    EXPECT_FALSE(Feed("free text"));
    EXPECT_EQ(state_->reporting.ErrorCount, 0);
    EXPECT_EQ(state_->source.RecordCount, 1);
  }
}

TEST_F(Recognition, SegmentErrorsKeepTheElementInHand) {
  Start("X12", {{"010", "ST", "M", "1"}});
  state_->source.SelfValue = "last value";
  state_->reporting.SetElementLocation("353 PO: 2");
  Feed("XYZ*1");
  EXPECT_EQ(state_->reporting.ErrorRecords, "1|S1|||||");
  EXPECT_EQ(state_->source.SelfValue, "last value");
  EXPECT_EQ(state_->reporting.ElementLocation(), "353 PO: 2");
}

// An 856-like hierarchy: HL rows chosen by their level code, and N1 rows
// chosen by the values their records hold.
const std::vector<Row> kShipmentRows = {
    {"010", "ST", "M", "1"},
    {"100", "HL", "M", "1", "", "", "L"},
    {"100", "HL", "M", "1", "HL", "S"},
    {"110", "N1", "O", "1", "HL", "N1*ST|N1*SF"},
    {"200", "HLO", "M", "9", "", "", "L"},
    {"200", "HL", "M", "1", "HLO", "O"},
    {"210", "N1", "O", "1", "HLO", "N1*BY"},
    {"300", "HLI", "M", "9", "", "", "L"},
    {"300", "HL", "M", "1", "HLI", "I"},
    {"900", "SE", "M", "1"},
};

TEST_F(Recognition, HlChoiceByLevelCodeAndByAnchoredValues) {
  Start("X12", kShipmentRows);
  EXPECT_EQ(recognition().HlAnchorList, "");  // built with the first record
  struct Step {
    std::string record;
    size_t row;  // 0: not accepted
  };
  const Step steps[] = {
      {"ST*856*1", 1},      {"HL*1**S", 3},
      {"N1*SF*SHIPPER", 4},                      // a value of the row's own list
      {"HL*2*1*O", 6},      {"N1*ZZ*OTHER", 7},  // no value matches: the sequence decides
      {"N1*BY*BUYER", 7},                        // the shipment's row is kept off by this value
      {"N1*ST*SHIP TO", 4},                      // back to the shipment's row: its value decides
      {"HL*3*1*O", 6},      {"HL*4*3*I*0", 9},
      {"HL*5*3*I", 9},      {"HL*6*3*X", 0},  // no HL row has level X
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.record);
    EXPECT_TRUE(Feed(step.record));
    if (step.row != 0) {
      EXPECT_EQ(recognition().currentRow, step.row);
      EXPECT_EQ(recognition().SegmentParent(),
                state_->definitions.Tarraysg2[step.row][kSegmentParent]);
    }
  }
  EXPECT_EQ(recognition().HlAnchorList, "N1*N1*");
  EXPECT_EQ(state_->reporting.ErrorRecords, "11|S6|HLI|HL|||");
}

TEST_F(Recognition, AnchoredValuesUseTheSourceElementSeparator) {
  Start("X12", kShipmentRows);
  state_->source.separators.x12ElementSeparator = '|';
  FeedAll({"ST|856|1", "HL|1||S", "HL|2|1|O"});
  ASSERT_TRUE(Feed("N1|BY|BUYER"));
  EXPECT_EQ(recognition().currentRow, 7u);
  ASSERT_TRUE(Feed("N1|ST|SHIP TO"));
  EXPECT_EQ(recognition().currentRow, 4u);
  EXPECT_EQ(state_->reporting.ErrorRecords, "");
}

TEST_F(Recognition, AtMarkerBarsEarlierRowsUntilMinusAtEndsIt) {
  // Two REF rows in the header; the marker cells of both decide whether a
  // late REF goes back to the first row, to the second, or nowhere.
  struct Case {
    std::string firstLevel;
    std::string secondLevel;
    std::vector<std::string> records;
    size_t row;  // row taking the last record; 0: none
    std::string errors;
  };
  const Case cases[] = {
      // Unmarked, a REF after DTM goes back to the first REF row out of
      // sequence; barred, it takes the later REF row.
      {"", "", {"ST*1", "DTM*1", "REF*1"}, 2, "3|S7|||||"},
      {"@", "", {"ST*1", "DTM*1", "REF*1"}, 4, ""},
      // Behind the current row both REF rows are barred.
      {"@", "", {"ST*1", "REF*0", "DTM*1", "REF*1", "NTE*1", "REF*2"}, 0, "6|S6||REF|||"},
      // "-@" lifts the bar for the second row.
      {"@", "-@", {"ST*1", "REF*0", "DTM*1", "REF*1", "NTE*1", "REF*2"}, 4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLevel + "/" + c.secondLevel + " " + c.records.back());
    Start("X12", {{"010", "ST", "M", "1"},
                  {"020", "REF", "O", "9", "", c.firstLevel},
                  {"030", "DTM", "O", "9"},
                  {"040", "REF", "O", "9", "", c.secondLevel},
                  {"050", "NTE", "O", "9"}});
    FeedAll(c.records);
    if (c.row != 0) {
      EXPECT_EQ(recognition().currentRow, c.row);
    }
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errors);
  }
}

TEST_F(Recognition, RepeatCellThatIsNoNumberEndsTheRun) {
  Start("X12", {{"010", "BEG", "M", "1"}, {"020", "ST", "M", ">1"}});
  EXPECT_TRUE(Feed("ST*850*1"));  // ahead of the current row nothing is checked
  EXPECT_THROW(Feed("ST*850*2"), EngineError);
}

// The loop id stays what the row that took the last record said, also
// when the rows change afterwards and the index they were read into is
// dropped; the next record taken reads the rows as they are then.
TEST_F(Recognition, LoopIdOutlivesTheRowsItWasReadFrom) {
  Start("X12", kOrderRows);
  BuildRecognitionCaches(*state_);
  ASSERT_TRUE(Feed("ST*850*1"));
  ASSERT_TRUE(Feed("PO1*1"));
  EXPECT_EQ(recognition().LastLoop(), "PO1");
  state_->definitions.Tarraysg2.Set(5, kSegmentParent, "LOOP2");
  state_->definitions.Tarraysg2.Set(6, kSegmentParent, "LOOP2");
  DropRecognitionCaches(*state_);
  EXPECT_EQ(recognition().LastLoop(), "PO1");
  EXPECT_EQ(recognition().SegmentParent(), "PO1");
  ASSERT_TRUE(Feed("REF*ZZ*1"));
  EXPECT_EQ(recognition().SegmentParent(), "LOOP2");
  EXPECT_EQ(recognition().LastLoop(), "LOOP2");
}

TEST_F(Recognition, OtherFormatsTakeTheLastMatchingRowWithoutChecks) {
  Row header{"1", "HD"};
  Row first{"2", "LIN", "M", "1", "A"};
  Row second{"3", "LIN", "M", "1", "B"};
  Row longer{"4", "HDR"};
  Start("TAB", {header, first, second, longer});
  ASSERT_TRUE(Feed("HDR\tX"));
  EXPECT_EQ(recognition().SegmentId, "HD");  // the shortest id that matches
  EXPECT_EQ(recognition().ElementData(), "\tX");
  for (int32_t uses = 1; uses <= 3; ++uses) {
    ASSERT_TRUE(Feed("LIN\tA"));
    EXPECT_EQ(recognition().SegmentParent(), "B");
    EXPECT_EQ(recognition().LastLoop(), "B");
    EXPECT_EQ(recognition().segmentUses, uses);
  }
  ASSERT_TRUE(Feed("HD\tY"));  // far out of sequence: no check here
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
}

TEST_F(Recognition, OtherFormatsReportMissingSegmentsAfterALoopStart) {
  const std::vector<Row> rows = {
      {"10", "HDR", "M", "1"},        {"20", "DET", "M", "9", "", "", "L"},
      {"21", "LIN", "M", "1", "DET"}, {"22", "QTY", "M", "1", "DET"},
      {"30", "TRL", "M", "1"},        {"40", "NTE", "O", "1"},
  };
  Start("TAB", rows);
  FeedAll({"HDR\t1", "LIN\tA"});
  ReportMissingSegments(*state_);
  EXPECT_EQ(state_->reporting.ErrorRecords, "2|S3|||||2|S3|||||");
  EXPECT_EQ(ErrorFile(),
            ErrorLines("S3 : Mandatory segment missing  (D.E.  SEGMENT: DET/QTY POSITION: 22 )", 2,
                       "LIN\tA") +
                ErrorLines("S3 : Mandatory segment missing  (D.E.  SEGMENT: /TRL POSITION: 30 )", 2,
                           "LIN\tA"));

  // The last record began no loop, or a loop without a requirement.
  Start("TAB", rows);
  FeedAll({"HDR\t1", "LIN\tA", "QTY\t2"});
  ReportMissingSegments(*state_);
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
  std::vector<Row> optionalLoop = rows;
  optionalLoop[1].moc = "";
  Start("TAB", optionalLoop);
  FeedAll({"HDR\t1", "LIN\tA"});
  ReportMissingSegments(*state_);
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
}

// The rows as they stand at SE count, also when one changed during the set.
TEST_F(Recognition, ARowChangedDuringASetCountsAtItsSeAsItStands) {
  const std::vector<Row> rows = {
      {"010", "ST", "M", "1"},  {"020", "BEG", "M", "1"}, {"030", "REF", "O", "9"},
      {"040", "DTM", "M", "9"}, {"900", "SE", "M", "1"},
  };
  Start("X12", rows, 1);
  BuildRecognitionCaches(*state_);
  FeedAll({"ST*850*1", "BEG*00*SA*1", "DTM*002*1"});
  state_->definitions.Tarraysg2.Set(3, kSegmentMoc, "M");
  state_->definitions.Tarraysg2.Set(4, kSegmentMoc, "O");
  Feed("SE*4*1");
  ReportMissingMandatorySegmentsAtSe(*state_);
  EXPECT_EQ(state_->reporting.ErrorRecords, "4|S3||REF|||");
}

TEST_F(Recognition, X12ReportsMissingMandatorySegmentsAtSe) {
  const std::vector<Row> rows = {
      {"000", "ISA", "M", "1"},
      {"005", "GS", "M", "1"},
      {"010", "ST", "M", "1"},
      {"020", "BEG", "M", "1"},
      {"030", "REF", "O", "9"},
      {"040", "DTM", "M", "9"},
      {"050", "N1", "M", "9", "", "", "L"},
      {"060", "PER", "C", "1", "", "", "", "IF ..."},  // a rule that leaves no message
      {"900", "SE", "M", "1"},
      {"910", "GE", "M", "1"},
      {"920", "IEA", "M", "1"},
  };
  Start("X12", rows, 1);
  FeedAll({"ST*850*1", "BEG*00*SA*1", "SE*3*1"});
  state_->source.SelfValue = "3";
  state_->reporting.SetElementLocation("96 PO: 1");
  ReportMissingMandatorySegmentsAtSe(*state_);
  EXPECT_EQ(state_->reporting.ErrorRecords, "3|S3||DTM|||");
  EXPECT_EQ(state_->source.SelfValue, "3");
  EXPECT_EQ(state_->reporting.ElementLocation(), "96 PO: 1");
  EXPECT_EQ(recognition().currentRow, 1u);

  // The next set starts its sequence anew: no S7 for its ST.
  FeedAll({"ST*850*2", "BEG*00*SA*2", "DTM*002*1", "SE*4*2"});
  ReportMissingMandatorySegmentsAtSe(*state_);
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  EXPECT_EQ(
      ErrorFile(),
      ErrorLines("S3 : Mandatory segment missing  (D.E.  SEGMENT: /DTM PO: 040 )", 3, "SE*3*1") +
          "AK3*DTM*3**3\r\n");
}

// A mandatory segment inside a loop is missing only when its loop occurred
// in the set or the loop itself is mandatory.
TEST_F(Recognition, MandatorySegmentsOfALoopAreMissingOnlyWhenTheLoopMustOrDidOccur) {
  const std::vector<Row> rows = {
      {"010", "ST", "M", "1"},
      {"020", "BEG", "M", "1"},
      {"300", "N1", "O", "9", "", "", "L"},
      {"310", "N1", "M", "1", "N1"},
      {"320", "N3", "M", "1", "N1"},
      {"400", "PO1", "M", "99", "", "", "L"},
      {"410", "PO1", "M", "1", "PO1"},
      {"420", "PID", "M", "1", "PO1"},
      {"900", "SE", "M", "1"},
  };
  struct Case {
    const char* what;
    std::vector<std::string> records;
    const char* errorRecords;
  };
  const Case cases[] = {
      {"no N1 loop", {"ST*850*1", "BEG*00*SA*1", "PO1*1", "PID*F", "SE*5*1"}, ""},
      {"an N1 loop without its N3",
       {"ST*850*1", "BEG*00*SA*1", "N1*ST*A", "PO1*1", "PID*F", "SE*6*1"},
       "6|S3|N1|N3|||"},
      {"no PO1 loop, which is mandatory",
       {"ST*850*1", "BEG*00*SA*1", "SE*3*1"},
       "3|S3|PO1|PO1|||3|S3|PO1|PID|||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start("X12", rows);
    FeedAll(c.records);
    ReportMissingMandatorySegmentsAtSe(*state_);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errorRecords);
  }
}

// Records that take a row without an error may be recognized by the short
// step read from the segment index instead of the walk over the rows. Both
// must leave the same row, counters, loop ids and error output, in the right
// order or in a wrong one, through loops, repeats, markers and ids that
// begin longer ids. A record "SE..." ends its set as the SE element does.
// The loop id is compared as text: it is held where the index keeps it.
class ShortStep : public Recognition {
 protected:
  // A cell of the segment table set before the record at index before.
  struct Change {
    size_t before = SIZE_MAX;
    size_t row = 0;
    size_t cell = 0;
    std::string text;
  };

  std::string Transcript(const std::string& format, const std::vector<Row>& rows,
                         const std::vector<std::string>& records, bool stepInPlace,
                         const std::vector<Change>& changes = {}, char elementSeparator = '*') {
    Start(format, rows, 1);
    state_->source.separators.x12ElementSeparator = elementSeparator;
    BuildRecognitionCaches(*state_);
    state_->recognition.stepInPlace = stepInPlace;
    std::string out;
    for (size_t i = 0; i < records.size(); ++i) {
      const std::string& record = records[i];
      for (const Change& change : changes) {
        if (change.before == i)
          state_->definitions.Tarraysg2.Set(change.row, change.cell, change.text);
      }
      out += record + " -> ";
      try {
        out += Feed(record) ? "taken" : "not taken";
      } catch (const EngineError& error) {
        out += std::string("error ") + error.what();
      }
      const RecognitionState& r = recognition();
      out += " id " + r.SegmentId + " row " + std::to_string(r.currentRow) + "/" +
             std::to_string(r.lastRecognizedRow) + " loop " + r.SegmentParent() + "/" +
             r.LastLoop() + " cells " + r.SegmentSeparator() + "|" + r.SegmentRule() + "|" +
             r.SegmentPosition() + " uses " + std::to_string(r.segmentUses) + "/" +
             std::to_string(r.segmentMaximum) + " loop count " + std::to_string(r.loopCount) + "/" +
             std::to_string(r.loopMaximum) + " elements " + std::to_string(r.elementCount) +
             " data " + std::string(r.ElementData()) + " counters";
      for (size_t i = 0; i < r.loopUses.size(); ++i) {
        out += " " + std::to_string(r.loopUses[i]) + ":" + std::to_string(r.totalUses[i]);
      }
      if (record.rfind("SE*", 0) == 0) ReportMissingMandatorySegmentsAtSe(*state_);
      out += " errors " + state_->reporting.ErrorRecords + "\n";
    }
    out += "records " + std::to_string(state_->source.RecordCount) + "\n";
    return out + ErrorFile();
  }
};

TEST_F(ShortStep, AgreesWithTheWalkOverTheRows) {
  const std::vector<Row> x12Rows = {
      {"000", "ISA", "M", "1"},
      {"005", "GS", "M", "1"},
      {"010", "ST", "M", "1"},
      {"020", "BEG", "M", "1"},
      {"050", "REF", "O", "2"},
      {"150", "DTM", "O", "1"},
      {"200", "HL", "O", "9", "", "S"},
      {"210", "HL", "O", "9", "", "I"},
      {"300", "N1", "O", "2", "", "", "L"},
      {"310", "N1", "M", "1", "N1"},
      {"330", "N3", "O", "2", "N1"},
      {"340", "N4", "M", "1", "N1"},
      {"350", "N10", "O", "1"},
      {"400", "PO1", "M", "3", "", "", "L"},
      {"410", "PO1", "M", "1", "PO1"},
      {"420", "PID", "O", "2", "PO1", "@"},
      {"430", "REF", "O", "1", "PO1", "-@"},
      {"440", "SCH", "O", "2", "PO1", "", "L"},
      {"450", "SCH", "M", "1", "SCH"},
      {"460", "TD5", "O", "1", "SCH"},
      {"800", "CTT", "O", "1"},
      {"810", "AMT", "O", ">1"},
      {"820", "LONGSEGID", "O", "2"},  // an id past the first eight bytes
      {"900", "SE", "M", "1"},
      {"910", "GE", "M", "1"},
      {"920", "IEA", "M", "1"},
  };
  std::vector<Row> edifactRows = {
      {"001", "UNA", "O", "1"},
      {"002", "UNB", "M", "1"},
      {"010", "UNH", "M", "1"},
      {"020", "BGM", "M", "1"},
      {"030", "DTM", "O", "3"},
      {"040", "DTM+2", "O", "1"},  // an id that begins with another
      {"100", "NAD", "O", "2", "", "", "L"},
      {"110", "NAD", "M", "1", "NAD"},
      {"120", "CTA", "O", "1", "NAD"},
      {"200", "LIN", "M", "3", "", "", "L"},
      {"210", "LIN", "M", "1", "LIN"},
      {"220", "QTY", "O", "2", "LIN"},
      {"230", "DTM", "O", "1", "LIN"},
      {"300", "UNS", "M", "1"},
      {"310", "UNT", "M", "1"},
      {"320", "UNZ", "M", "1"},
  };
  for (Row& row : edifactRows) row.separator = "+";
  struct Case {
    std::string what;
    bool x12;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"X12 in order",
       true,
       {"ISA*00",   "GS*PO*1",  "ST*850*1", "BEG*00*SA*1", "REF*ZZ*1",  "REF*ZZ*2", "DTM*002*1",
        "HL*1**S",  "HL*2*1*I", "HL*3*1*I", "N1*ST*A",     "N3*STREET", "N4*CITY",  "N1*BT*B",
        "N3*A",     "N3*B",     "N4*TOWN",  "N10*X",       "PO1*1*2",   "PID*F",    "PID*F",
        "REF*ZZ*3", "SCH*1",    "TD5*A",    "SCH*2",       "PO1*2*2",   "SCH*3",    "PO1*3",
        "CTT*3",    "AMT*1",    "SE*27*1",  "GE*1*1",      "GS*PO*2",   "ST*850*2", "BEG*00*SA*2",
        "PO1*1",    "SE*4*2",   "GE*1*2",   "IEA*1*1"}},
      {"X12 out of order and over the maximums",
       true,
       {"ST*850*1", "BEG*00*SA*1", "BEG*00*SA*2", "DTM*002*1", "REF*ZZ*1",    "HL*1**I",
        "HL*2*1*S", "HL*3*1*X",    "N1*ST*A",     "N1*BT*B",   "N1*SF*C",     "N4*CITY",
        "N3*LATE",  "N3*AGAIN",    "N3*THIRD",    "XYZ*1",     "PO1*1",       "PID*A",
        "REF*ZZ*2", "REF*ZZ*3",    "PID*LATE",    "PO1*2",     "PO1*3",       "PO1*4",
        "SCH*1",    "SCH*2",       "SCH*3",       "TD5*A",     "TD5*B",       "N1*XX*LATE",
        "CTT*1",    "AMT*1",       "AMT*2",       "SE*30*1",   "BEG*00*SA*3", "ST*850*2",
        "N10*A",    "N1*A",        "N10*B",       "SE*5*2"}},
      {"X12 ids that end early or run on",
       true,
       {"ST*850*1", "ST", "BEG", "N1", "N1*", "N10", "N1~", "PO1X*1", "PO*1", "SE*9*1"}},
      // Records of eight bytes and more have their id found in one word;
      // shorter ones, ids that end past the eighth byte and records that
      // open with a separator are asked one candidate at a time.
      {"X12 ids at the ends of the first word",
       true,
       {"ST*850*1",     "BEG*00*SA*1", "REF*ZZ*12345",  "DTM*002*20250101", "N1*ST*ACME",
        "N3*1234",      "N4*CITY*ST",  "N1~ST*ACME",    "N10*ABCDEF",       "PO1*1*2*EA",
        "PO1X*1*2*EA",  "PO1~~~~~~",   "PID~F*ABCDEFG", "LONGSEGID*12345",  "LONGSEGI*1234",
        "LONGSEGID",    "*+ABCDEFGH",  "~ST*850*1",     "++++++++",         "ABCDEFG*1",
        "ABCDEFGH*1",   "PO1*1*2*EA",  "SCH*1*2*3*4",   "SCH~123456",       "CTT*1*2*3",
        "SE*22*1*EXTRA"}},
      {"EDIFACT in order",
       false,
       {"UNA:+.? '",    "UNB+UNOA:1",  "UNH+1+ORDERS", "BGM+220+1", "DTM+137:1", "DTM+2:2",
        "DTM+2+X",      "NAD+BY+A?+B", "CTA+IC",       "NAD+SU+C",  "LIN+1",     "QTY+21:1",
        "QTY+21:2",     "DTM+2:3",     "LIN+2",        "DTM+2:4",   "UNS+S",     "UNT+16+1",
        "UNH+2+ORDERS", "BGM+220+2",   "LIN+1",        "UNS+S",     "UNT+5+2",   "UNZ+2"}},
      {"EDIFACT out of order and over the maximums",
       false,
       {"UNH+1+ORDERS", "BGM+220+1", "DTM+1",    "DTM+2+A", "DTM+2+B",      "DTM+3", "DTM+4",
        "NAD+BY",       "NAD+SU",    "NAD+DP",   "CTA+IC",  "BGM+220+2",    "LIN+1", "QTY+1",
        "QTY+2",        "QTY+3",     "DTM+5",    "LIN+2",   "LIN+3",        "LIN+4", "NAD+LATE",
        "UNS+S",        "FOO+1",     "UNT+21+1", "QTY+9",   "UNH+2+ORDERS", "LIN+1", "UNT+3+2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string format = c.x12 ? "X12" : "EDIFACT";
    const std::vector<Row>& rows = c.x12 ? x12Rows : edifactRows;
    const std::string walked = Transcript(format, rows, c.records, false);
    EXPECT_EQ(Transcript(format, rows, c.records, true), walked);
    // Records handed over in the reader's buffer go the same ways.
    inBuffer_ = true;
    EXPECT_EQ(Transcript(format, rows, c.records, true), walked);
    EXPECT_EQ(Transcript(format, rows, c.records, false), walked);
    inBuffer_ = false;
  }
}

// The short step reads the rows as the index read them: a cell set during
// the run (a REPEAT, a PARENT, a LEVEL marker, an id, a separator cell)
// must be seen by the next record as the walk sees it. And an X12 source
// with its own element separator (one next to the terminator's byte, too)
// ends its ids where the walk does.
TEST_F(ShortStep, AgreesWithTheWalkWhenCellsOrSeparatorsChange) {
  const std::vector<Row> rows = {
      {"010", "ST", "M", "1"},
      {"020", "BEG", "M", "1"},
      {"050", "REF", "O", "9"},
      {"300", "N1", "O", "9", "", "", "L"},
      {"310", "N1", "M", "1", "N1"},
      {"330", "N3", "O", "2", "N1"},
      {"400", "PO1", "M", "9", "", "", "L"},
      {"410", "PO1", "M", "1", "PO1"},
      {"420", "PID", "O", "9", "PO1"},
      {"900", "SE", "M", "1"},
  };
  const std::vector<std::string> records = {
      "ST*850*0001",  "BEG*00*SA*1", "REF*ZZ*12345", "REF*ZZ*67890", "REF*ZZ*ABCDE", "N1*ST*ACME",
      "N3*STREET 1",  "N3*STREET 2", "N3*STREET 3",  "N1*BT*OTHER",  "PO1*1*2*EA",   "PID*F****ABC",
      "PID*F****DEF", "PO1*2*2*EA",  "PID*F****GHI", "REF*ZZ*LATE",  "SE*17*0001",
  };
  struct Case {
    std::string what;
    std::vector<Change> changes;
    char elementSeparator = '*';
  };
  const Case cases[] = {
      {"no change", {}},
      {"a REPEAT lowered", {{3, 3, kSegmentRepeat, "1"}}},
      {"a REPEAT that is no number", {{7, 6, kSegmentRepeat, "X"}}},
      {"a loop REPEAT lowered", {{9, 4, kSegmentRepeat, "1"}}},
      {"a PARENT changed", {{7, 6, kSegmentParent, "PO1"}}},
      {"a LEVEL marker set", {{12, 9, kSegmentLevel, "@"}}},
      {"a value list set", {{12, 9, kSegmentLevel, "@ABC"}}},
      {"an id changed", {{5, 5, kSegmentId, "N9"}}},
      {"a separator cell changed", {{2, 3, kSegmentSeparator, "**"}}},
      {"a loop row made a segment row", {{10, 7, kSegmentKind, ""}}},
      {"an element separator next to the terminator's byte", {}, '\x7F'},
      {"a plus as element separator", {}, '+'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> fed = records;
    if (c.elementSeparator != '*') {
      for (std::string& record : fed)
        std::replace(record.begin(), record.end(), '*', c.elementSeparator);
    }
    const std::string walked = Transcript("X12", rows, fed, false, c.changes, c.elementSeparator);
    EXPECT_EQ(Transcript("X12", rows, fed, true, c.changes, c.elementSeparator), walked);
  }
}

// Whole runs through Translate: the result string and the error file.
class RecognitionRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    base::Regional() = base::RegionalSettings();
    settings_.ErrorFile = Path("error.log");
    settings_.AutoMapFile = Path("map.txt");
    settings_.SourceFile = Path("source.txt");
    settings_.SourceMapFile = Path("source.for");
    settings_.JobNum = "0";
    settings_.IsaNum = "0";
    // A delimited message: header, lines, an optional note; one optional
    // element each.
    std::string definition = "FORMAT+TEST\nFORMAT6+TAB\n";
    for (const std::string id : {"HDR", "LIN", "NTE"}) {
      const std::vector<std::string> segment = {"1", id, "\t", "O", "", "99", "1", "", "", "", ""};
      const std::vector<std::string> element = {id, "1", "VALUE", "0", "\t", "O",
                                                "", "",  "",      "",  ""};
      for (const std::string& cell : segment) definition += "RECDIC+" + cell + "\n";
      for (const std::string& cell : element) definition += "RECDATA+" + cell + "\n";
    }
    WriteFile(settings_.SourceMapFile, definition);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string Run(const std::string& source) {
    WriteFile(settings_.SourceFile, source);
    return engine_.Translate(settings_);
  }

  std::filesystem::path dir_;
  RunSettings settings_;
  Engine engine_;
};

TEST_F(RecognitionRun, UnrecognizedRecordsAreS1AndLeaveTheCount) {
  struct Case {
    std::string source;
    std::string result;
  };
  const Case cases[] = {
      {"HDR\tA\nXYZ\t1\nLIN\tB\n", "1/2/0///2|S1|||||/"},
      // The last record is reported like any other...
      {"HDR\tA\nLIN\tB\nXYZ\n", "1/2/0///3|S1|||||/"},
      // ...unless it holds only blanks and control characters.
      {"HDR\tA\nLIN\tB\n \t\x1A", "0/3/0////"},
      // Blanks before the last record are a record of their own.
      {"HDR\tA\n  \nLIN\tB\n", "1/2/0///2|S1|||||/"},
      {"HDR\tA\n\nLIN\tB\n", "0/3/0////"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::filesystem::remove(settings_.ErrorFile);
    EXPECT_EQ(Run(c.source), c.result);
  }
  std::filesystem::remove(settings_.ErrorFile);
  Run("HDR\tA\nXYZ\t1\n");
  const std::string errors = ReadFile(settings_.ErrorFile);
  EXPECT_NE(errors.find(
                ErrorLines("S1 : Unrecognized segment ID  (D.E.  SEGMENT: XYZ\t1  )", 2, "XYZ\t1")),
            std::string::npos)
      << errors;
}

// What recognition reads of the segment rows is kept with a parsed
// definition and shared by the runs that read the file unchanged, for
// sources with envelopes and without. Whatever a run changes, and a file
// rewritten on disk, must give what a run reading the rows afresh gives.
TEST_F(Recognition, KeptSegmentRowsGiveWhatRowsReadAfreshGive) {
  const std::filesystem::path path = dir_ / "po.for";
  const auto text = [](const std::string& second) {
    std::string t = "FORMAT6+X12\r\n";
    const std::vector<std::vector<std::string>> rows = {
        {"010", "BEG", "*", "M", "name", "1", "2", "", "", "", ""},
        {"020", second, "*", "O", "name", "2", "2", "", "", "@ZZ", ""},
        {"030", "DTM", "*", "O", "name", "1", "2", "", "", "", ""},
    };
    for (const auto& row : rows) {
      for (const std::string& cell : row) t += "RECDIC+" + cell + "\r\n";
    }
    return t;
  };
  // Same size, same modification time: only the bytes tell.
  const auto rewrite = [&path](const std::string& bytes) {
    const auto stamp = std::filesystem::last_write_time(path);
    WriteFile(path, bytes);
    std::filesystem::last_write_time(path, stamp);
  };
  struct Run {
    const char* format;  // the source format the run reads the rows for
    bool change;         // the run renames its second row once its caches are built
  };
  // What the records came to: the segment ids taken, the anchor list and the
  // errors reported.
  const auto run = [&](Run how) {
    settings_.SourceMapFile = path.string();
    Start(how.format, {});
    LoadSourceMap(*state_);
    state_->definitions.sourceFormat = how.format;
    BuildRecognitionCaches(*state_);
    std::string outcome;
    for (const char* record : {"BEG*1", "REF*ZZ", "PER*ZZ", "DTM*1", "REF*ZZ"}) {
      if (Feed(record)) outcome += recognition().SegmentId;
      outcome += '|';
      if (how.change && std::string(record) == "PER*ZZ") {
        state_->definitions.Tarraysg2.Set(2, kSegmentId, "REF");
        state_->definitions.Tarraysg2.Set(2, kSegmentLevel, "");
      }
    }
    return outcome + recognition().HlAnchorList + "|" + state_->reporting.ErrorRecords;
  };
  struct Case {
    const char* name;
    Run first;
    bool rewrittenBetween;
    Run second;
  };
  const Case cases[] = {
      {"the next run on the same definition", {"X12", false}, false, {"X12", false}},
      {"the run after one that changed the rows", {"X12", true}, false, {"X12", false}},
      {"a run that changes the rows", {"X12", false}, false, {"X12", true}},
      {"a source without envelopes after one with", {"X12", false}, false, {"TXT", false}},
      {"a source with envelopes after one without", {"TXT", false}, false, {"X12", false}},
      {"the definition rewritten on disk between runs", {"X12", false}, true, {"X12", false}},
      {"rewritten, then changed by the run", {"X12", true}, true, {"X12", true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDefinitionCache();
    WriteFile(path, text("PER"));
    run(c.first);
    if (c.rewrittenBetween) rewrite(text("REF"));
    const std::string kept = run(c.second);
    ClearDefinitionCache();
    const std::string fresh = run(c.second);
    EXPECT_EQ(kept, fresh);
  }
  ClearDefinitionCache();
}

// An id held in a string is looked up by one word read from its storage:
// the bytes past the id (left by a longer id before it, or never written)
// must not count, on the stack and on the heap alike.
TEST(SegmentIdMemoTest, IdInAStringFindsWhatItsBytesFind) {
  SegmentIdMemo<int> memo;
  const std::vector<std::string> kept = {"N", "ST", "PO1", "REF1", "ABCDE", "ABCDEF", "ABCDEFG",
                                         "ABCDEFGH"};
  std::vector<int> values(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) memo.Keep(kept[i], &values[i]);

  std::string held = "ABCDEFGHIJ";  // a longer id first leaves its bytes behind
  std::string heap(100, 'Z');       // storage of its own, stale bytes past the id
  for (const std::string& id :
       {std::string("N"), std::string("ST"), std::string("PO1"), std::string("REF1"),
        std::string("ABCDE"), std::string("ABCDEF"), std::string("ABCDEFG"),
        std::string("ABCDEFGH"), std::string("ABCDEFGHI"), std::string("NX"), std::string("S"),
        std::string("ABCDEFGZ")}) {
    for (std::string* into : {&held, &heap}) {
      into->assign(id);
      const int* byWord = nullptr;
      const int* byBytes = nullptr;
      const bool foundByWord = memo.Find(*into, byWord);
      const bool foundByBytes = memo.Find(std::string_view(*into), byBytes);
      EXPECT_EQ(foundByWord, foundByBytes) << id;
      EXPECT_EQ(byWord, byBytes) << id;
      const auto at = std::find(kept.begin(), kept.end(), id);
      EXPECT_EQ(foundByWord, at != kept.end()) << id;
    }
  }
}

}  // namespace
}  // namespace norq
