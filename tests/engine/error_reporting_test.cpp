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

constexpr char kMissingElement[] = "(Error Code=D1 : Mandatory Data Element Missing)";

// One run's state with its error file open; the BEG segment of a purchase
// order (third row of the definition, no loop) is the recognized segment.
class ErrorReporting : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (OwnDirectory() / "error.log").string();
    Open(RunSettings());
  }

  void Open(const RunSettings& settings) {
    state_ = std::make_unique<RunState>(settings, Separators());
    state_->errorLog.Append(path_, "error file");
    state_->recognition.SegmentId = "BEG";
    state_->recognition.segmentPosition = "3";
    state_->SourceRecord = "BEG*00**X";
    state_->RecordCount = 2;
  }

  std::string ErrorFile() {
    state_->errorLog.Close();
    return ReadFile(path_);
  }

  std::string path_;
  std::unique_ptr<RunState> state_;
};

TEST_F(ErrorReporting, ElementErrorWritesItsLinesAndRecord) {
  state_->ElementLocation = "353 PO: 2";
  state_->SelfValue = "";
  ReportElementError(*state_, kMissingElement, 1);

  EXPECT_EQ(state_->ErrorCount, 1);
  EXPECT_EQ(state_->ErrorText, kMissingElement);
  EXPECT_EQ(state_->ErrorLocation, "/BEG PO: 3");
  EXPECT_EQ(state_->ErrorRecords, "2|D1||BEG|353||");
  EXPECT_TRUE(state_->PendingErrorRecord.empty());
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #2 : BEG*00**X\r\n"
            "\r\n");
}

TEST_F(ErrorReporting, ErrorRecordsFollowOneAnotherInTheResult) {
  state_->recognition.segmentParent = "N1";
  state_->ElementLocation = "353 PO: 2";
  ReportElementError(*state_, kMissingElement, 1);
  state_->RecordCount = 3;
  state_->ElementLocation = "324 PO: 3";
  state_->SelfValue = "A/B|C";  // kept as it is
  ReportElementError(*state_, "(Error Code=D5 : Data Element too long (A1..3))", 5);
  EXPECT_EQ(state_->ErrorCount, 2);
  EXPECT_EQ(state_->ErrorRecords, "2|D1|N1|BEG|353||3|D5|N1|BEG|324|A/B|C|");
}

// The result's record for the location texts that segment, keyword and
// element errors leave behind.
TEST_F(ErrorReporting, ErrorRecordTakesLoopSegmentAndElementFromTheLocations) {
  struct Case {
    const char* errorText;
    const char* errorLocation;
    const char* elementLocation;
    const char* value;
    const char* record;
  };
  const Case cases[] = {
      {"(Error Code=S5 : Segment Exceeds Maximum Use )",
       " SEGMENT: N1/REF PO: 40 Segment count/3 Expected segments/2", "", "", "2|S5|N1|REF|||"},
      {"(Error Code=S6 : Segment Not in Defined Transaction Set )", " SEGMENT: /REF PO: 40", "", "",
       "2|S6||REF|||"},
      // Neither names a position: no loop, no segment.
      {"(Error Code=S1 : Unrecognized segment ID )", " SEGMENT: XYZ*1 ", "", "", "2|S1|||||"},
      {"(Error Code=S7 : Segment Not in Proper Sequence )", " SEGMENT: N1/REF POSITION: 40", "", "",
       "2|S7|||||"},
      {kMissingElement, "N1/N1 PO: 10", "98 PO: 1", "", "2|D1|N1|N1|98||"},
      // An element location without a position names no element.
      {kMissingElement, "N1/N1 PO: 10", "98", "", "2|D1|N1|N1|||"},
      {"(Error Code=35 : Standard Codes File Not Found (codes/x.csv))", "/BEG PO: 3", "353 PO: 1",
       "00", "2|35||BEG|353|00|"},
      {"(Error Code=D102 : HL Hierarchy Error - Expected ID Number: 2)", "HL/HL PO: 5", "628 PO: 1",
       "3", "2|D102|HL|HL|628|3|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorLocation);
    state_->ErrorText = c.errorText;
    state_->ErrorLocation = c.errorLocation;
    state_->ElementLocation = c.elementLocation;
    state_->SelfValue = c.value;
    EXPECT_EQ(BuildErrorRecord(*state_), c.record);
  }
}

TEST_F(ErrorReporting, SegmentErrorIsCountedAndWrittenWithoutAcknowledgment) {
  state_->SourceRecord = "XYZ*1";
  state_->ErrorText = "(Error Code=S1 : Unrecognized segment ID )";
  state_->ErrorLocation = " SEGMENT: XYZ*1 ";
  state_->ElementLocation = "";
  CountError(*state_, 1);
  EXPECT_EQ(state_->ErrorCount, 1);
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
    int code;
    const char* record;
    const char* location;
    const char* ak3;
  };
  const Case cases[] = {
      {7, "REF*DP*1", " SEGMENT: N1/REF POSITION: 40", "AK3*REF*40**7"},
      {5, "REF*DP*1", " SEGMENT: N1/REF PO: 40 Segment count/3 Expected segments/2",
       "AK3*REF*40**5"},
      {4, "N1*ST*X", " SEGMENT: N1/N1 PO: 30 Loop count/3 Expected Loops/2", "AK3*N1*30**4"},
      {6, "REF*DP*1", " SEGMENT: N1/REF PO: 40", "AK3*REF*4**6"},
      {3, "SE*4*1", " SEGMENT: N1/N3 PO: 60", "AK3*N3*4**3"},
      {1, "XYZ*1", " SEGMENT: XYZ*1 ", "AK3*XYZ*4**1"},
  };
  RunSettings settings;
  settings.ackSwitch = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ak3);
    Open(settings);
    state_->x12Set.stRecordCount = 7;
    state_->RecordCount = 10;
    state_->SourceRecord = c.record;
    state_->ErrorText = "(Error Code=S9 : Test )";
    state_->ErrorLocation = c.location;
    CountError(*state_, c.code);
    EXPECT_EQ(state_->x12Set.setStatus, 'R');
    EXPECT_EQ(state_->AckLine, c.ak3);
    const std::string file = ErrorFile();
    EXPECT_EQ(file.substr(file.size() - std::string(c.ak3).size() - 6),
              "\r\n\r\n" + std::string(c.ak3) + "\r\n");
  }
}

TEST_F(ErrorReporting, ElementErrorWritesAk3AndAk4AfterItsLines) {
  RunSettings settings;
  settings.ackSwitch = 1;
  Open(settings);
  state_->x12Set.stRecordCount = 1;
  state_->ElementLocation = "353 PO: 2";
  ReportElementError(*state_, kMissingElement, 1);
  EXPECT_EQ(state_->x12Set.setStatus, 'R');
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #2 : BEG*00**X\r\n"
            "\r\n"
            "AK3*BEG*2**8\r\n"
            "AK4*2**353*1**\r\n");
}

TEST_F(ErrorReporting, Ak4CarriesTheValueAndLeavesAMissingDetailCodeEmpty) {
  state_->ElementLocation = "355 PO: 3";
  state_->SelfValue = "XX";
  WriteAk4Line(*state_, 7);
  EXPECT_EQ(state_->AckLine, "AK4*3**355*7*XX*");
  WriteAk4Line(*state_, 0);
  EXPECT_EQ(state_->AckLine, "AK4*3**355**XX*");
}

}  // namespace
}  // namespace norq
