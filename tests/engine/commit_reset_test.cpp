// The RESET list of a committing crosswalk row: what it names is reset
// after the row's records, whether or not the row built one.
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
class CommitReset : public ::testing::Test {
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
    state_->definitions.Tarraysg22.push_back({"", "N1", "*", "", "", "", "2", "", "", "", ""});
    state_->definitions.Tarraysg33.push_back({"N1", "1", "N101", "", "*", "", "", "", "", "", ""});
    state_->definitions.Tarraysg33.push_back({"N1", "2", "N102", "", "*", "", "", "", "", "", ""});
  }

  void Row(const std::string& source, const std::string& element, const std::string& destSegment,
           const std::string& destElement, const std::string& formula = "",
           const std::string& commit = "") {
    state_->definitions.Tfiltergrid.push_back(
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
TEST_F(CommitReset, CommitResetRunsWhenTheRowBuildsNoRecord) {
  Row("BEG", "BEG01", "NOREC", "F1", "", "Y  RESET(KEEP7,COUNT,SUM2)");
  state_->formula.KeepVars[7] = "from the previous order";
  state_->formula.accumulators[2] = 5;
  state_->target.COUNT = 9;
  Map("BEG", "BEG01", "x");
  EXPECT_EQ(state_->formula.KeepVars[7], "");
  EXPECT_EQ(state_->formula.accumulators[2], 0.0);
  EXPECT_EQ(state_->target.COUNT, 1);
}

}  // namespace
}  // namespace norq
