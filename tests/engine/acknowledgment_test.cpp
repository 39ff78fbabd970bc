#include "engine/reporting/acknowledgment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/recognition/elements.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"
#include "run_settings_support.h"

namespace norq {
namespace {

using engine_test::DataFile;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// The START and END lines carry the time of the run ("dd/mm/yyyy
// hh:nn:ss"); the rest of the error file is compared byte for byte.
std::string MaskTimes(const std::string& text) {
  std::string masked;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string line = text.substr(start, end - start);
    for (const std::string label : {"START: ", "END: "}) {
      const bool stamped = line.size() == label.size() + 19 + 2 && line.rfind(label, 0) == 0 &&
                           line[label.size() + 2] == '/' && line[label.size() + 13] == ':';
      if (stamped) line = label + "<time>\r\n";
    }
    masked += line;
    start = end;
  }
  return masked;
}

// The acknowledgment lines of an error file, each ended by "\n".
std::string AckLinesOf(const std::string& text) {
  std::string lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (text.compare(start, 2, "AK") == 0) lines += text.substr(start, end - start) + "\n";
    start = end + 2;
  }
  return lines;
}

std::string AckData(const std::string& name) { return DataFile("ack/" + name); }

// Whole translations of small X12 purchase orders (data/ack/po850.for: BEG
// with the mandatory element 353 at position 2, REF at POSITION "40" before
// DTM, a conditional PER whose RULE asks for a date that the BEG RULE keeps
// in KEEP7, an N1 loop).
class X12Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    base::Regional() = base::RegionalSettings();
    settings_ = engine_test::RunSettingsIn(dir_);
    settings_.SourceMapFile = AckData("po850.for");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the source and returns the result string.
  std::string Run(const std::string& source, int ackSwitch) {
    settings_.SourceFile = AckData(source);
    settings_.ackSwitch = ackSwitch;
    return engine_.Translate(settings_);
  }

  std::string ErrorFile() const { return MaskTimes(ReadFile(settings_.ErrorFile)); }

  std::filesystem::path dir_;
  RunSettings settings_;
  Engine engine_;
};

struct GoldenCase {
  const char* name;    // golden error file: data/ack/<name>.golden
  const char* source;  // data/ack/<source>
  int ackSwitch;
  const char* result;
};

class AcknowledgmentGolden : public X12Run, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(AcknowledgmentGolden, ErrorFileMatches) {
  const GoldenCase& c = GetParam();
  EXPECT_EQ(Run(c.source, c.ackSwitch), c.result);
  const std::string actual = ErrorFile();
  const std::string golden = AckData(std::string(c.name) + ".golden");
  if (!std::filesystem::exists(golden)) WriteFile(Path("actual.golden"), actual);
  EXPECT_EQ(actual, ReadFile(golden));
}

const GoldenCase kGoldenCases[] = {
    // AK1*PO*5, AK2 and AK5*A for the sets 17 and 18, AK9*A*2*2*2*.
    {"clean", "clean.x12", 1, "0/11/0////"},
    // The same interchange without acknowledgment lines: only the frames of
    // the two sets.
    {"switch_off", "clean.x12", 0, "0/11/0////"},
    // BEG*SA**PO-1: AK3*BEG*2**8 and AK4*2**353*1** before AK5*R******.
    {"missing_element", "missing_element.x12", 1, "1/7/0///4|D1||BEG|353||/"},
    // REF after DTM although it comes first: AK3*REF*40**7 with the
    // definition's position; the unknown NTE*A/B counts records (AK3*NTE*5**1).
    {"sequence", "sequence.x12", 1, "2/9/0///6|S7|||||7|S1|||||/"},
    // A rejected set rejects its group, also when a later set is accepted;
    // only the accepted set counts as accepted: AK9*R*2*2*1*.
    {"mixed_group", "mixed_group.x12", 1, "1/10/0///4|D1||BEG|353||/"},
    // SE01 counts 9 segments where the set has 3: the set is rejected with
    // code 4 (AK5*R*4*****) and its group accepts none (AK9*R*1*1*0*).
    {"count_mismatch", "count_mismatch.x12", 1, "1/7/0///5|T4||SE|96|9|/"},
};

INSTANTIATE_TEST_SUITE_P(Golden, AcknowledgmentGolden, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The group's counters and status start anew with every group.
TEST_F(X12Run, EveryGroupHasItsOwnAk9) {
  const std::string isa =
      "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
      "*240131*1200*U*00401*000000001*0*P*>~\n";
  WriteFile(Path("groups.x12"), isa +
                                    "GS*PO*S*R*20240131*1200*5*X*004010~\n"
                                    "ST*850*1~\nBEG*SA**PO-1**20240131~\nSE*3*1~\nGE*1*5~\n"
                                    "GS*IN*S*R*20240131*1200*6*X*004010~\n"
                                    "ST*850*2~\nBEG*SA*00*PO-2**20240131~\nSE*3*2~\n"
                                    "ST*850*3~\nBEG*SA*00*PO-3**20240131~\nSE*3*3~\nGE*2*6~\n"
                                    "IEA*2*000000001~\n");
  settings_.SourceFile = Path("groups.x12");
  settings_.ackSwitch = 1;
  engine_.Translate(settings_);
  EXPECT_EQ(AckLinesOf(ErrorFile()),
            "AK1*PO*5\nAK2*850*1\nAK3*BEG*2**8\nAK4*2**353*1**\nAK5*R******\nAK9*R*1*1*0*\n"
            "AK1*IN*6\nAK2*850*2\nAK5*A******\nAK2*850*3\nAK5*A******\nAK9*A*2*2*2*\n");
}

// SE01 against the six segments of a set, ST and SE included: a wrong count
// rejects the set and its group; the right one leaves both accepted.
TEST_F(X12Run, AWrongSegmentCountRejectsTheSetAndItsGroup) {
  struct Case {
    const char* se;
    const char* ackLines;
  };
  const Case cases[] = {
      {"SE*9*17~\n", "AK1*PO*5\nAK2*850*17\nAK5*R*4*****\nAK9*R*1*1*0*\n"},
      {"SE*6*17~\n", "AK1*PO*5\nAK2*850*17\nAK5*A******\nAK9*A*1*1*1*\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.se);
    WriteFile(Path("count.x12"),
              "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
              "*240131*1200*U*00401*000000001*0*P*>~\n"
              "GS*PO*S*R*20240131*1200*5*X*004010~\n"
              "ST*850*17~\nBEG*SA*00*PO-1**20240131~\nDTM*002*20240201~\n"
              "N1*ST*ACME~\nN1*BY*BETA~\n" +
                  std::string(c.se) + "GE*1*5~\nIEA*1*000000001~\n");
    WriteFile(settings_.ErrorFile, "");
    settings_.SourceFile = Path("count.x12");
    settings_.ackSwitch = 1;
    engine_.Translate(settings_);
    EXPECT_EQ(AckLinesOf(ErrorFile()), c.ackLines);
  }
}

// The frame lines do not depend on the separators of the source; the
// acknowledgment lines use "*" whatever the source uses.
TEST_F(X12Run, AcknowledgmentLinesUseAsterisksWhateverTheSeparators) {
  WriteFile(Path("bars.x12"),
            "ISA|00|          |00|          |ZZ|SENDER         |ZZ|RECEIVER       "
            "|240131|1200|U|00401|000000001|0|P|>!\n"
            "GS|PO|S|R|20240131|1200|7|X|004010!\n"
            "ST|850|0042!\nBEG|SA||PO-1||20240131!\nSE|3|0042!\nGE|1|7!\nIEA|1|000000001!\n");
  settings_.SourceFile = Path("bars.x12");
  settings_.ackSwitch = 1;
  EXPECT_EQ(engine_.Translate(settings_), "1/7/0///4|D1||BEG|353||/");
  const std::string file = ErrorFile();
  for (const char* line :
       {"AK1*PO*7\r\n", "\r\n** START OF TRANSACTION SET RECORD #3 : ST|850|0042\r\n\r\n",
        "AK2*850*0042\r\n", "AK3*BEG*2**8\r\nAK4*2**353*1**\r\n", "AK5*R******\r\n",
        "\r\n** END OF TRANSACTION SET RECORD #5 : SE|3|0042\r\n\r\n", "AK9*R*1*1*0*\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
  }
}

// ---------------------------------------------------------------------------
// Segment RULE cells

// The BEG RULE "KEEP7" runs after the segment's last element and keeps the
// order date (BEG05); a crosswalk row on the later N1 segment writes it.
TEST_F(X12Run, SegmentRuleKeepsAValueForALaterCrosswalkRow) {
  settings_.FilterFile = AckData("names.fil");
  settings_.DestFile = Path("target.txt");
  EXPECT_EQ(Run("clean.x12", 0), "0/11/0////");
  EXPECT_EQ(ReadFile(settings_.DestFile), "NAME*ACME*20240131*\r\n");
}

// The RULE of the conditional PER asks for a date: a set whose BEG has none
// and that has no PER gets S3 with the rule's ERROR50 message; the dated set
// needs no PER. The message is no business-rule error of its own (no S8).
TEST_F(X12Run, ConditionalSegmentMissingIsS3WithTheRuleMessage) {
  EXPECT_EQ(Run("undated.x12", 1), "1/12/0///6|S3||PER|||/");
  const std::string file = ErrorFile();
  EXPECT_NE(file.find("\r\nS3 : Mandatory segment missing contact required for undated orders "
                      "(D.E.  SEGMENT: /PER PO: 060 )\r\nRECORD #6 : SE*4*17\r\n\r\n"
                      "AK3*PER*4**3\r\nAK5*R******\r\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("S8"), std::string::npos) << file;
  EXPECT_NE(file.find("AK9*R*2*2*1*\r\n"), std::string::npos) << file;
}

// A RULE acts through its side effects only: the value of the last element
// reaches the mapping file unchanged, and keyword steps in the rule run too.
TEST_F(X12Run, SegmentRuleRunsBothProcessorsAndLeavesTheValue) {
  std::string definition = ReadFile(AckData("po850.for"));
  const std::string rule = "RECDIC+KEEP7\r\n";
  ASSERT_NE(definition.find(rule), std::string::npos);
  definition.replace(definition.find(rule), rule.size(),
                     "RECDIC+KEEP7=UPPER(SELF)|KEYWORD|IF@KEEP7=X1:ERROR50closed date\r\n");
  WriteFile(Path("rule.for"), definition);
  settings_.SourceMapFile = Path("rule.for");
  WriteFile(Path("rule.x12"),
            "ISA*00*          *00*          *ZZ*SENDER         *ZZ*RECEIVER       "
            "*240131*1200*U*00401*000000001*0*P*>~\n"
            "GS*PO*S*R*20240131*1200*5*X*004010~\n"
            "ST*850*1~\nBEG*SA*00*PO-1**x1~\nPER*IC*JOE~\nSE*4*1~\nGE*1*5~\nIEA*1*000000001~\n");
  settings_.SourceFile = Path("rule.x12");
  settings_.ackSwitch = 1;
  // KEYWORD saw the upper-cased value; ERROR50 counted S8 for the BEG.
  EXPECT_EQ(engine_.Translate(settings_), "1/8/0//X1|/4|S8||BEG|373|X1|/");
  EXPECT_NE(ErrorFile().find("S8 : Business Rule Error(50) closed date (D.E."), std::string::npos)
      << ErrorFile();
  EXPECT_NE(ReadFile(settings_.AutoMapFile).find("\t()\tSA\t00\tPO-1\t\tx1\r\n"), std::string::npos)
      << ReadFile(settings_.AutoMapFile);
}

// ---------------------------------------------------------------------------
// AK3 and AK4 lines of single errors

class AckLines : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    state_.files.errorLog.Create((dir_ / "error.log").string(), "error file");
    state_.source.RecordCount = 7;
    state_.x12Set.stRecordCount = 3;
  }
  std::string Written() {
    state_.files.errorLog.Close();
    return ReadFile(dir_ / "error.log");
  }

  std::filesystem::path dir_;
  RunState state_{RunSettings(), Separators()};
};

TEST_F(AckLines, Ak3OfSegmentErrors) {
  using Form = ErrorPlace::Form;
  struct Case {
    int code;
    ErrorKind kind;
    ErrorPlace place;
    const char* line;
  };
  const Case cases[] = {
      // Unknown records name their first field, whatever else they hold.
      {1, ErrorKind::UnrecognizedSegment, ErrorPlace(Form::Record, "", "NTE*A/B", ""),
       "AK3*NTE*5**1"},
      {1, ErrorKind::UnrecognizedSegment, ErrorPlace(Form::Record, "", "XYZ", ""), "AK3*XYZ*5**1"},
      {3, ErrorKind::MandatorySegmentMissing, ErrorPlace(Form::SegmentRow, "", "PER", "060"),
       "AK3*PER*5**3"},
      {4, ErrorKind::LoopOverMaximum, ErrorPlace(Form::SegmentRow, "N1", "N1", "310"),
       "AK3*N1*310**4"},
      // The repeat line that goes before a loop error's own.
      {5, ErrorKind::LoopOverMaximum, ErrorPlace(Form::SegmentRow, "N1", "N1", "310"),
       "AK3*N1*310**5"},
      {5, ErrorKind::SegmentOverMaximum, ErrorPlace(Form::SegmentRow, "PO1", "REF", "060"),
       "AK3*REF*060**5"},
      {6, ErrorKind::SegmentNotInSet, ErrorPlace(Form::SegmentRow, "PO1", "REF", "060"),
       "AK3*REF*5**6"},
      {7, ErrorKind::SegmentOutOfSequence, ErrorPlace(Form::SequenceRow, "", "REF", "40"),
       "AK3*REF*40**7"},
  };
  std::string expected;
  for (const Case& c : cases) {
    TranslationError error(c.kind);
    error.place = c.place;
    WriteAk3Line(state_, error, c.code);
    EXPECT_EQ(state_.reporting.AckLine, c.line);
    expected += std::string(c.line) + "\r\n";
  }
  EXPECT_EQ(Written(), expected);
}

TEST_F(AckLines, Ak3AndAk4OfAnElementError) {
  TranslationError missing(ErrorKind::MandatoryElementMissing);
  missing.place = ErrorPlace(ErrorPlace::Form::InSegment, "", "BEG", "2");
  missing.element = "353 PO: 2";
  WriteAk3Line(state_, missing, Ak3Code(missing.kind));
  WriteAk4Line(state_, missing);
  TranslationError invalid(ErrorKind::InvalidCode);
  invalid.place = ErrorPlace(ErrorPlace::Form::InSegment, "", "N1", "3");
  invalid.element = "98 PO: 1";
  invalid.value = "XX";
  WriteAk4Line(state_, invalid);
  EXPECT_EQ(Written(), "AK3*BEG*5**8\r\nAK4*2**353*1**\r\nAK4*1**98*7*XX*\r\n");
}

// The acknowledgment of a functional group: an element error found inside
// the GS segment (here a missing mandatory GS02) must get its own AK3 and
// AK4 lines and still leave the group's AK1 line whole, with GS01 and GS06.
TEST(GroupAcknowledgment, ElementErrorInsideGsKeepsTheAk1LineWhole) {
  const std::filesystem::path dir = OwnDirectory();
  RunSettings settings;
  settings.ackSwitch = 1;
  RunState state(settings, Separators());
  state.definitions.sourceFormat = "X12";
  state.source.separators.x12ElementSeparator = '*';
  state.source.separators.componentSeparator = ':';
  state.source.separators.segmentTerminator = '~';
  state.files.errorLog.Create((dir / "error.log").string(), "error file");
  const char* ids[] = {"479", "142", "124", "373", "337", "28"};
  for (int position = 1; position <= 6; ++position) {
    state.definitions.Tarraysg3.Append(
        {"GS", std::to_string(position), ids[position - 1], "", "*", "M", "name", "", "", "", ""});
  }
  state.source.SetRecord("GS*PO**RCV*20240101*1200*5");
  state.source.RecordCount = 2;
  state.recognition.SegmentId = "GS";
  state.recognition.SetSegmentSeparator("*");
  state.recognition.elementCount = 6;
  state.recognition.SetSegmentPosition("2");
  state.recognition.elementData = "PO**RCV*20240101*1200*5";
  ProcessSegmentElements(state);
  state.files.errorLog.Close();
  const std::string log = ReadFile(dir / "error.log");
  EXPECT_EQ(state.reporting.ErrorCount, 1);
  EXPECT_NE(log.find("AK4*2**142*1**\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nAK1*PO*5\r\n"), std::string::npos) << log;
}

// The frame lines around a set and its AK5 line come out the same whatever
// their length: short ones are put together in place, long ones (a long
// record, long codes) in the line's own storage.
TEST(SetAcknowledgment, FrameAndAk5LinesOfEveryLength) {
  struct Case {
    const char* what;
    std::string record;
    int64_t recordCount;
    std::array<std::string, 5> codes;
  };
  const Case cases[] = {
      {"short", "ST*850*1", 3, {"5", "", "", "", ""}},
      {"no codes", "ST*850*1", 1, {}},
      {"codes of eight", "ST*850*0001", 123456789, {"12345678", "", "ABCDEFGH", "", "1"}},
      {"a code of nine", "ST*850*0001", 42, {"", "123456789", "", "", ""}},
      {"long codes", "ST*850*0001", 7, {std::string(40, 'C'), "2", "3", "4", std::string(90, 'D')}},
      {"a record that fills the short lines", "ST*" + std::string(200, 'R'), 99999, {}},
      {"a long record", "ST*" + std::string(700, 'R'), 1000000, {"5", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = OwnDirectory();
    RunSettings settings;
    settings.ackSwitch = 1;
    RunState state(settings, Separators());
    state.files.errorLog.Create((dir / "error.log").string(), "error file");
    state.source.SetRecord(c.record);
    state.source.RecordCount = c.recordCount;
    state.recognition.SegmentId = "ST";
    state.source.SelfValue = "850";
    WriteEnvelopeLines(state, 1);
    state.recognition.SegmentId = "SE";
    state.x12Set.ak5Codes = c.codes;
    state.x12Set.setStatus = 'R';
    WriteEnvelopeLines(state, 1);
    std::string ak5 = "AK5*R*";
    for (const std::string& code : c.codes) ak5 += code + "*";
    EXPECT_EQ(state.reporting.AckLine, ak5);
    WriteEnvelopeLines(state, 2);
    state.files.errorLog.Close();
    const std::string frame = "RECORD #" + std::to_string(c.recordCount) + " : " + c.record;
    EXPECT_EQ(ReadFile(dir / "error.log"), "\r\n** START OF TRANSACTION SET " + frame +
                                               "\r\n\r\n" + ak5 + "\r\n" +
                                               "\r\n** END OF TRANSACTION SET " + frame +
                                               "\r\n\r\n");
  }
}

}  // namespace
}  // namespace norq
