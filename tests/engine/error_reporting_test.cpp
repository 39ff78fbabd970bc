/*
 * Tests the engine's error reporting: ReportElementError, CountError, BuildErrorRecord and
 * WriteAk4Line. Each test works on a RunState built by the fixture, which opens an error file in
 * the test's own directory and makes record 2, "BEG*00**X", the current one, recognized as BEG at
 * definition position 3. A test calls a reporting function, then checks the error count, the
 * pipe-separated ErrorRecords, the AckLine, the set status or the error file's bytes. ErrorFile
 * closes the log, so it comes after every write a test checks.
 */
#include "engine/reporting/error_reporting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/reporting/acknowledgment.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using Form = ErrorPlace::Form;

// Carries no place, element or value: element errors take their location from the run state, such
// as "353 PO: 2" and BEG at 3.
const TranslationError kMissingElement(ErrorKind::MandatoryElementMissing);

// Builds an error of one kind at a given place, with an optional element location and value; the
// empty defaults leave both blank in the record.
TranslationError At(ErrorKind kind, ErrorPlace place, std::string element = std::string(),
                    std::string value = std::string()) {
  TranslationError error(kind);
  error.place = std::move(place);
  error.element = std::move(element);
  error.value = std::move(value);
  return error;
}

// One run's state with its error file open; the BEG segment of a purchase
// order (third row of the definition, no loop) is the recognized segment.
class ErrorReporting : public ::testing::Test {
 protected:
  // Default settings leave acknowledgment lines off until a test calls Open again with ackSwitch
  // set.
  void SetUp() override {
    path_ = (OwnDirectory() / "error.log").string();
    Open(RunSettings());
  }

  // Replaces any earlier state, so counts, records and the ack line start empty; the error file is
  // opened again at the same path.
  void Open(const RunSettings& settings) {
    state_ = std::make_unique<RunState>(settings, Separators());
    state_->files.errorLog.Append(path_, "error file");
    state_->recognition.SegmentId = "BEG";
    state_->recognition.SetSegmentPosition("3");
    state_->source.SetRecord("BEG*00**X");
    state_->source.RecordCount = 2;
  }

  // The log is closed before reading so that its writes are on disk; it stays closed afterwards.
  std::string ErrorFile() {
    state_->files.errorLog.Close();
    return ReadFile(path_);
  }

  std::string path_;
  std::unique_ptr<RunState> state_;
};

// A record is record number, code, loop, segment, element, value, each ended by '|': here loop and
// value are empty, and 353 is the location "353 PO: 2" without its position.
TEST_F(ErrorReporting, ElementErrorWritesItsLinesAndRecord) {
  state_->reporting.SetElementLocation("353 PO: 2");
  state_->source.SelfValue = "";
  ReportElementError(*state_, kMissingElement);

  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  EXPECT_EQ(state_->reporting.ErrorRecords, "2|D1||BEG|353||");
  // The pending record is empty once it has been added to ErrorRecords.
  EXPECT_TRUE(state_->reporting.PendingErrorRecord.empty());
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #2 : BEG*00**X\r\n"
            "\r\n");
}

// Records are joined with nothing between them but each one's trailing '|'; loop N1 comes from the
// segment parent.
TEST_F(ErrorReporting, ErrorRecordsFollowOneAnotherInTheResult) {
  state_->recognition.SetSegmentParent("N1");
  state_->reporting.SetElementLocation("353 PO: 2");
  ReportElementError(*state_, kMissingElement);
  state_->source.RecordCount = 3;
  state_->reporting.SetElementLocation("324 PO: 3");
  state_->source.SelfValue = "A/B|C";  // kept as it is
  // A too-long element is code D5, and its value keeps its own '/' and '|' as written.
  ReportElementError(*state_, TranslationError::WithPattern(ErrorKind::ElementTooLong, "A1..3"));
  EXPECT_EQ(state_->reporting.ErrorCount, 2);
  EXPECT_EQ(state_->reporting.ErrorRecords, "2|D1|N1|BEG|353||3|D5|N1|BEG|324|A/B|C|");
}

// The result's record for the places that segment, keyword and element
// errors name.
TEST_F(ErrorReporting, ErrorRecordTakesLoopSegmentAndElementFromThePlace) {
  // Every case shares record number 2 from the fixture.
  struct Case {
    TranslationError error;
    const char* record;
  };
  // Count 3 over maximum 2 gives S5 with loop N1 and segment REF but no element.
  TranslationError repeat =
      At(ErrorKind::SegmentOverMaximum, {Form::SegmentRow, "N1", "REF", "40"});
  repeat.place.count = 3;
  repeat.place.maximum = 2;
  // Code 35 takes element 353 from "353 PO: 1" and value "00"; the detail path does not appear in
  // the record.
  TranslationError codeFile =
      At(ErrorKind::CodeFileNotFound, {Form::InSegment, "", "BEG", "3"}, "353 PO: 1", "00");
  codeFile.detail = "codes/x.csv";
  // Gives D102 with element 628 and value 3; the detail "2" is left out of the record.
  TranslationError hl =
      At(ErrorKind::UnexpectedHlNumber, {Form::InSegment, "HL", "HL", "5"}, "628 PO: 1", "3");
  hl.detail = "2";
  const Case cases[] = {
      {repeat, "2|S5|N1|REF|||"},
      {At(ErrorKind::SegmentNotInSet, {Form::SegmentRow, "", "REF", "40"}), "2|S6||REF|||"},
      // A place named by record or by POSITION: no loop, no segment.
      {At(ErrorKind::UnrecognizedSegment, {Form::Record, "", "XYZ*1", ""}), "2|S1|||||"},
      {At(ErrorKind::SegmentOutOfSequence, {Form::SequenceRow, "N1", "REF", "40"}), "2|S7|||||"},
      // Unless the record's own text holds " PO:".
      {At(ErrorKind::UnrecognizedSegment, {Form::Record, "", "MSG*SEE N1/PO PO: 45", ""}),
       "2|S1|MSG*SEE N1|PO|||"},
      {At(ErrorKind::MandatoryElementMissing, {Form::InSegment, "N1", "N1", "10"}, "98 PO: 1"),
       "2|D1|N1|N1|98||"},
      // An element location without a position names no element.
      {At(ErrorKind::MandatoryElementMissing, {Form::InSegment, "N1", "N1", "10"}, "98"),
       "2|D1|N1|N1|||"},
      {codeFile, "2|35||BEG|353|00|"},
      {hl, "2|D102|HL|HL|628|3|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(BuildErrorRecord(*state_, c.error), c.record);
  }
}

// Texts that look like an error's own never change its code or place: the
// record and the acknowledgment lines are written from the error's data.
TEST_F(ErrorReporting, RecordAndAcknowledgmentComeFromTheDataNotFromTheTexts) {
  // With ackSwitch 1 the reporting calls also build AckLine.
  RunSettings settings;
  settings.ackSwitch = 1;
  Open(settings);
  state_->x12Set.stRecordCount = 1;
  // The detail imitates another code and place, but the S3 code and the N1/N3 place at 60 come
  // from the kind and the place fields.
  TranslationError rule = TranslationError::WithDetail(ErrorKind::ConditionalSegmentMissing,
                                                       "(Error Code=S7 : SEGMENT: XX/YY PO: 99");
  rule.place = ErrorPlace(Form::SegmentRow, "N1", "N3", "60");
  CountError(*state_, rule);
  // Position 2 is record 2 less ST's record 1 plus 1; 3 is the missing-segment code.
  EXPECT_EQ(state_->reporting.AckLine, "AK3*N3*2**3");

  state_->recognition.SetSegmentParent("N1");
  state_->recognition.SegmentId = "N1";
  state_->reporting.SetElementLocation("98 PO: 1");
  state_->source.SelfValue = "(Error Code=D1 : x) PO: 7";
  ReportElementError(*state_, TranslationError(ErrorKind::TranslationMiss));
  // AK4 takes position 1 from "98 PO: 1", element 98 and code 7; the " PO: 7" inside the value is
  // not used.
  EXPECT_EQ(state_->reporting.AckLine, "AK4*1**98*7*(Error Code=D1 : x) PO: 7*");

  EXPECT_EQ(state_->reporting.ErrorRecords, "2|S3|N1|N3|||2|D7|N1|N1|98|(Error Code=D1 : x) PO: 7|");
  const std::string file = ErrorFile();
  // The S3 line is the message and detail, then the place as "SEGMENT: loop/segment PO: position".
  EXPECT_NE(file.find("\r\nS3 : Mandatory segment missing (Error Code=S7 : SEGMENT: XX/YY PO: 99 "
                      "(D.E.  SEGMENT: N1/N3 PO: 60 )\r\n"),
            std::string::npos)
      << file;
  // The D7 location joins the element location with loop, segment and the recognized segment's
  // position 3.
  EXPECT_NE(file.find("\r\nD7 : Invalid Code Value - Translation Error ((Error Code=D1 : x) PO: "
                      "7)) (D.E.98 PO: 1 N1/N1 PO: 3 )\r\n"),
            std::string::npos)
      << file;
}

// Status is 'A' here with acknowledgment off, while every ack test expects 'R'.
TEST_F(ErrorReporting, SegmentErrorIsCountedAndWrittenWithoutAcknowledgment) {
  state_->source.SetRecord("XYZ*1");
  CountError(*state_, At(ErrorKind::UnrecognizedSegment, {Form::Record, "", "XYZ*1", ""}));
  EXPECT_EQ(state_->reporting.ErrorCount, 1);
  EXPECT_EQ(state_->x12Set.setStatus, 'A');
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "S1 : Unrecognized segment ID  (D.E.  SEGMENT: XYZ*1  )\r\n"
            "RECORD #2 : XYZ*1\r\n"
            "\r\n");
}

// With acknowledgment lines on, every segment error is followed by its AK3
// line: the definition's position for loop, repeat and sequence errors, the
// records since ST (ST counted as 1) for the others.
TEST_F(ErrorReporting, SegmentErrorsWriteTheirAk3Lines) {
  struct Case {
    ErrorKind kind;
    const char* record;
    ErrorPlace place;
    const char* ak3;
  };
  const Case cases[] = {
      {ErrorKind::SegmentOutOfSequence,
       "REF*DP*1",
       {Form::SequenceRow, "N1", "REF", "40"},
       "AK3*REF*40**7"},
      {ErrorKind::SegmentOverMaximum,
       "REF*DP*1",
       {Form::SegmentRow, "N1", "REF", "40"},
       "AK3*REF*40**5"},
      {ErrorKind::LoopOverMaximum, "N1*ST*X", {Form::SegmentRow, "N1", "N1", "30"}, "AK3*N1*30**4"},
      {ErrorKind::SegmentNotInSet,
       "REF*DP*1",
       {Form::SegmentRow, "N1", "REF", "40"},
       "AK3*REF*4**6"},
      {ErrorKind::MandatorySegmentMissing,
       "SE*4*1",
       {Form::SegmentRow, "N1", "N3", "60"},
       "AK3*N3*4**3"},
      {ErrorKind::UnrecognizedSegment, "XYZ*1", {Form::Record, "", "XYZ*1", ""}, "AK3*XYZ*4**1"},
  };
  RunSettings settings;
  settings.ackSwitch = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ak3);
    Open(settings);
    // Records since ST are 10 − 7 + 1 = 4 for the last three cases; the first three use definition
    // position 40 or 30, with codes 7, 5, 4, 6, 3 and 1.
    state_->x12Set.stRecordCount = 7;
    state_->source.RecordCount = 10;
    state_->source.SetRecord(c.record);
    CountError(*state_, At(c.kind, c.place));
    EXPECT_EQ(state_->x12Set.setStatus, 'R');
    EXPECT_EQ(state_->reporting.AckLine, c.ak3);
    const std::string file = ErrorFile();
    // Only the tail is checked: a blank line (4 bytes), the AK3 line and its "\r\n" (2 bytes),
    // hence the 6.
    EXPECT_EQ(file.substr(file.size() - std::string(c.ak3).size() - 6),
              "\r\n\r\n" + std::string(c.ak3) + "\r\n");
  }
}

// A loop over its maximum is a repeat error first: its AK3 line with code 5
// goes before the error's lines.
TEST_F(ErrorReporting, LoopErrorWritesARepeatLineBeforeItsOwn) {
  RunSettings settings;
  settings.ackSwitch = 1;
  Open(settings);
  state_->x12Set.stRecordCount = 7;
  state_->source.RecordCount = 10;
  state_->source.SetRecord("N1*ST*X");
  // Count 3 over maximum 2 puts an AK3 line with code 5 before the error's lines and one with code
  // 4 after them.
  TranslationError loop = At(ErrorKind::LoopOverMaximum, {Form::SegmentRow, "N1", "N1", "30"});
  loop.place.count = 3;
  loop.place.maximum = 2;
  CountError(*state_, loop);
  EXPECT_EQ(ErrorFile(),
            "AK3*N1*30**5\r\n"
            "\r\n"
            "S4 : Loop Occurs Over Maximum Times  (D.E.  SEGMENT: N1/N1 PO: 30 Loop count/3 "
            "Expected Loops/2 )\r\n"
            "RECORD #10 : N1*ST*X\r\n"
            "\r\n"
            "AK3*N1*30**4\r\n");
}

// Element errors write AK3 with code 8, then AK4 with position 2, element 353, code 1 and an empty
// value.
TEST_F(ErrorReporting, ElementErrorWritesAk3AndAk4AfterItsLines) {
  RunSettings settings;
  settings.ackSwitch = 1;
  Open(settings);
  state_->x12Set.stRecordCount = 1;
  state_->reporting.SetElementLocation("353 PO: 2");
  ReportElementError(*state_, kMissingElement);
  EXPECT_EQ(state_->x12Set.setStatus, 'R');
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #2 : BEG*00**X\r\n"
            "\r\n"
            "AK3*BEG*2**8\r\n"
            "AK4*2**353*1**\r\n");
}

// Settings are the defaults here, yet WriteAk4Line still fills AckLine.
TEST_F(ErrorReporting, Ak4CarriesTheValueAndLeavesAMissingDetailCodeEmpty) {
  const ErrorPlace place(Form::InSegment, "", "BEG", "3");
  WriteAk4Line(*state_, At(ErrorKind::InvalidCode, place, "355 PO: 3", "XX"));
  EXPECT_EQ(state_->reporting.AckLine, "AK4*3**355*7*XX*");
  // CodeFileNotFound has no AK4 code, so that field stays empty while the value XX stays.
  WriteAk4Line(*state_, At(ErrorKind::CodeFileNotFound, place, "355 PO: 3", "XX"));
  EXPECT_EQ(state_->reporting.AckLine, "AK4*3**355**XX*");
}

}  // namespace
}  // namespace norq
