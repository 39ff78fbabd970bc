// Mapping review: behaviours of element checking, the crosswalk and target
// writing that differ from what the system must do. Each test is disabled
// until the fault is mended, so the suite stays green meanwhile.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/recognition/elements.h"
#include "engine/target/crosswalk.h"
#include "engine/target/target_writing.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;

// A NOEDIT run set up by hand: an X12 target with the record N1, crosswalk
// rows, and source elements handed to ApplyCrosswalk one by one.
class MappingReview : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    RunSettings settings;
    settings.mapSwitch = 1;
    state_ = std::make_unique<RunState>(settings, Separators());
    state_->files.errorLog.Create((dir_ / "error.log").string(), "error file");
    state_->files.targetFile.Create((dir_ / "target.txt").string(), "target file");
    state_->definitions.destFormat = "X12,~";
    DecodeTargetOptions(*state_);
    state_->definitions.Tarraysg22.Append({"", "N1", "*", "", "", "", "2", "", "", "", ""});
    state_->definitions.Tarraysg33.Append({"N1", "1", "N101", "", "*", "", "", "", "", "", ""});
    state_->definitions.Tarraysg33.Append({"N1", "2", "N102", "", "*", "", "", "", "", "", ""});
  }

  void Row(const std::string& source, const std::string& element, const std::string& destSegment,
           const std::string& destElement, const std::string& formula = "",
           const std::string& commit = "") {
    state_->definitions.Tfiltergrid.Append(
        {source, element, destSegment, destElement, formula, commit, "", "", ""});
  }
  void Map(const std::string& segment, const std::string& element, const std::string& value) {
    state_->recognition.segmentParent.clear();
    state_->recognition.SegmentId = segment;
    state_->recognition.segmentSeparator = "*";
    state_->source.SourceRecord = segment + "*" + value;
    state_->source.SelfValue = value;
    const TableRow row{segment, "1", element, "", "*", "", "", "", "", "", ""};
    ApplyCrosswalk(*state_, row);
  }
  std::string Target() {
    state_->files.targetFile.Close();
    return ReadFile(dir_ / "target.txt");
  }

  std::filesystem::path dir_;
  std::unique_ptr<RunState> state_;
};

// A committing row whose RESET list must run after the row's records, also
// when the row builds no record (its destination names no target segment,
// or holds no values): KEEP variables, counters and accumulators the analyst
// resets there must not carry their old values into later records.
TEST_F(MappingReview, CommitResetRunsWhenTheRowBuildsNoRecord) {
  Row("BEG", "BEG01", "NOREC", "F1", "", "Y  RESET(KEEP7,COUNT,SUM2)");
  state_->formula.KeepVars[7] = "from the previous order";
  state_->formula.accumulators[2] = 5;
  state_->target.COUNT = 9;
  Map("BEG", "BEG01", "x");
  EXPECT_EQ(state_->formula.KeepVars[7], "");
  EXPECT_EQ(state_->formula.accumulators[2], 0.0);
  EXPECT_EQ(state_->target.COUNT, 1);
}

// The acknowledgment of a functional group: an element error found inside
// the GS segment (here a missing mandatory GS02) must get its own AK3 and
// AK4 lines and still leave the group's AK1 line whole, with GS01 and GS06.
TEST(AcknowledgmentReview, ElementErrorInsideGsKeepsTheAk1LineWhole) {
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
  state.source.SourceRecord = "GS*PO**RCV*20240101*1200*5";
  state.source.RecordCount = 2;
  state.recognition.SegmentId = "GS";
  state.recognition.segmentSeparator = "*";
  state.recognition.elementCount = 6;
  state.recognition.segmentPosition = "2";
  state.recognition.elementData = "PO**RCV*20240101*1200*5";
  ProcessSegmentElements(state);
  state.files.errorLog.Close();
  const std::string log = ReadFile(dir / "error.log");
  EXPECT_EQ(state.reporting.ErrorCount, 1);
  EXPECT_NE(log.find("AK4*2**142*1**\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nAK1*PO*5\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace norq
