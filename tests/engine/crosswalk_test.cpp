#include "engine/writing/crosswalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "engine/definitions/message_definition.h"
#include "engine/recognition/crosswalk_collects.h"
#include "engine/recognition/elements.h"
#include "engine/recognition/recognition.h"
#include "engine/translator/translator.h"
#include "engine/writing/target_actions.h"
#include "engine/writing/target_writing.h"
#include "engine_test_files.h"
#include "fuzz_support.h"
#include "platform/base/ui_hook.h"
#include "run_settings_support.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;

// A run set up by hand: target definition, crosswalk rows and the recognized
// segment are placed in the state, and each source element goes through
// ApplyCrosswalk as the element loop hands it over.
class Crosswalk : public ::testing::Test {
 protected:
  void SetUp() override {
    useMemos_ = false;
    memos_.clear();
    dir_ = OwnDirectory();
    base::SetUiHook({});
    RunSettings settings;
    settings.mapSwitch = 1;
    state_ = std::make_unique<RunState>(settings, Separators());
    state_->files.errorLog.Create(Path("error.log"), "error file");
    state_->files.targetFile.Create(Path("target.txt"), "target file");
    TargetFormat("X12,~");
    // N1 with three elements, NX with two.
    Segment("N1", "*", 3);
    Element("N1", 1, "N101");
    Element("N1", 2, "N102");
    Element("N1", 3, "N103");
    Segment("NX", "*", 2);
    Element("NX", 1, "NX01");
    Element("NX", 2, "NX02");
    // The rows each test adds are indexed as they come.
    BuildTargetCaches(*state_);
  }
  void TearDown() override { base::SetUiHook({}); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void TargetFormat(const std::string& word) {
    state_->definitions.destFormat = word;
    DecodeTargetOptions(*state_);
  }
  void Mode(const std::string& word) {
    state_->definitions.crosswalkWord = word;
    state_->definitions.crosswalkMode = CrosswalkModeOf(word);
  }
  void Segment(const std::string& id, const std::string& separator, int count,
               const std::string& rule = "", const std::string& level = "") {
    state_->definitions.Tarraysg22.Append(
        {"", id, separator, "", "", "", std::to_string(count), rule, "", level, ""});
  }
  void Element(const std::string& segment, int position, const std::string& id,
               const std::string& separator = "*") {
    state_->definitions.Tarraysg33.Append(
        {segment, std::to_string(position), id, "", separator, "", "", "", "", "", ""});
  }
  void Row(const std::string& source, const std::string& element, const std::string& destSegment,
           const std::string& destElement, const std::string& formula = "",
           const std::string& commit = "", const std::string& before = "",
           const std::string& after = "") {
    state_->definitions.Tfiltergrid.Append(
        {source, element, destSegment, destElement, formula, commit, before, after, ""});
  }
  // Rows as a crosswalk file gives them (written first): read through the
  // parsed files kept between runs, as every run reading the file does.
  void StoredRows(const std::string& name, std::vector<std::vector<std::string>> rows) {
    std::string text = "FILTER+NOEDIT\r\n";
    for (std::vector<std::string>& cells : rows) {
      cells.resize(kCrosswalkFileCells);
      for (const std::string& cell : cells) text += "MAP+" + cell + "\r\n";
    }
    engine_test::WriteFile(Path(name), text);
    state_->settings.FilterFile = Path(name);
    LoadFilter(*state_);
    BuildTargetCaches(*state_);
  }
  // One source element of the segment `segment` in loop `loop`.
  void Map(const std::string& loop, const std::string& segment, const std::string& element,
           const std::string& value) {
    state_->recognition.SetSegmentParent(loop);
    state_->recognition.SegmentId = segment;
    state_->recognition.SetSegmentSeparator("*");
    state_->source.SetRecord(segment + "*" + value);
    state_->source.SelfValue = value;
    const TableRow row{segment, "1", element, "", "*", "", "", "", "", "", ""};
    if (useMemos_) {
      ApplyCrosswalk(*state_, row, &memos_[element]);
    } else {
      ApplyCrosswalk(*state_, row);
    }
  }
  std::string Target() {
    state_->files.targetFile.Close();
    return ReadFile(Path("target.txt"));
  }
  std::string ErrorFile() {
    state_->files.errorLog.Close();
    return ReadFile(Path("error.log"));
  }

  std::filesystem::path dir_;
  std::unique_ptr<RunState> state_;
  // Map hands each element over with a memo of its own, as the element
  // loop keeps them.
  bool useMemos_ = false;
  std::map<std::string, CrosswalkMemo> memos_;
};

TEST_F(Crosswalk, RowAppliesOnlyInItsLoopAndSegment) {
  struct Case {
    const char* source;
    const char* loop;
    const char* segment;
    bool applies;
  };
  const Case cases[] = {
      {"N1/N1", "N1", "N1", true},   {"N1/N1", "", "N1", false}, {"N1/N1", "N2", "N1", false},
      {"N1/N1", "N1", "N10", false}, {"BEG", "", "BEG", true},   {"BEG", "PO1", "BEG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " in " + c.loop + "/" + c.segment);
    state_->definitions.Tfiltergrid = EmptyTable(kCrosswalkColumns);
    ResetTempArray(*state_);
    Row(c.source, "E1", "REC", "F1");
    Map(c.loop, c.segment, "E1", "v");
    EXPECT_EQ(state_->target.TempValues().size(), c.applies ? 2u : 1u);
  }
}

// One memo carried from element to element, as the element loop carries
// it, finds the rows of the element in hand: with the loop id where a
// segment index holds it or set by hand, in another segment, for another
// element row, and after the element rows' table changed.
TEST_F(Crosswalk, AMemoFindsTheRowsOfTheElementInHand) {
  Row("N1/N1", "N101", "A", "F1");
  Row("N2/N1", "N101", "B", "F1");
  Row("N1/N1", "N102", "C", "F1");
  Row("N1/NX", "N101", "D", "F1");
  GenerationTable& elements = state_->definitions.Tarraysg3;
  elements.Append({"N1", "1", "N101", "", "*", "", "", "", "", "", ""});
  elements.Append({"N1", "2", "N102", "", "*", "", "", "", "", "", ""});
  // Cells as a segment index holds them: unchanged while they live.
  const std::string heldN1 = "N1";
  const std::string heldN2 = "N2";
  const std::string separator = "*";
  const std::string none;
  enum class Loop { HeldN1, HeldN2, ByHandN1, ByHandN2 };
  struct Case {
    const char* name;
    Loop loop;
    const char* segment;
    size_t elementRow;    // of Tarraysg3
    const char* renamed;  // the row's element id set to this first; null: left
    const char* record;   // the record the value is collected for
  };
  const Case cases[] = {
      {"first lookup", Loop::HeldN1, "N1", 1, nullptr, "A"},
      {"the same cells again", Loop::HeldN1, "N1", 1, nullptr, "A"},
      {"the loop id set by hand", Loop::ByHandN1, "N1", 1, nullptr, "A"},
      {"another loop id set by hand", Loop::ByHandN2, "N1", 1, nullptr, "B"},
      {"another held loop id", Loop::HeldN2, "N1", 1, nullptr, "B"},
      {"back to the first held loop id", Loop::HeldN1, "N1", 1, nullptr, "A"},
      {"another segment", Loop::HeldN1, "NX", 1, nullptr, "D"},
      {"another element row", Loop::HeldN1, "N1", 2, nullptr, "C"},
      {"the element renamed in its row", Loop::HeldN1, "N1", 2, "N101", "A"},
  };
  CrosswalkMemo memo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTempArray(*state_);
    switch (c.loop) {
      case Loop::HeldN1:
        state_->recognition.TakeSegmentCells({}, separator, heldN1, none, none);
        break;
      case Loop::HeldN2:
        state_->recognition.TakeSegmentCells({}, separator, heldN2, none, none);
        break;
      case Loop::ByHandN1:
        state_->recognition.SetSegmentParent("N1");
        break;
      case Loop::ByHandN2:
        state_->recognition.SetSegmentParent("N2");
        break;
    }
    state_->recognition.SegmentId = c.segment;
    if (c.renamed != nullptr) elements.Set(c.elementRow, kElementId, c.renamed);
    state_->source.SelfValue = "v";
    ApplyCrosswalk(*state_, elements[c.elementRow], &memo);
    ASSERT_EQ(state_->target.TempValues().size(), 2u);
    EXPECT_EQ(state_->target.TempValues()[0][kTempRecord], c.record);
  }
}

TEST_F(Crosswalk, RowsOfOneElementApplyInRowOrder) {
  Row("N1/N1", "N101", "NX", "NX01", "", "Y");
  Row("N1/N1", "N102", "N1", "N101", "", "Y");
  Row("N1/N1", "N101", "N1", "N101", "", "Y");
  Row("N1/N1", "N101", "NX", "NX02", "", "Y");
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(Target(), "NX*a~\r\nN1*a~\r\nNX**a~\r\n");
}

TEST_F(Crosswalk, MoreRowsThanIndexedAreIndexedAgain) {
  Row("N1/N1", "N101", "N1", "N101", "", "Y");
  Map("N1", "N1", "N101", "a");
  state_->definitions.Tfiltergrid = EmptyTable(kCrosswalkColumns);
  Row("N1/N1", "N102", "N1", "N102", "", "Y");
  Row("N1/N1", "N101", "NX", "NX01", "", "Y");
  Map("N1", "N1", "N101", "b");
  EXPECT_EQ(Target(), "N1*a~\r\nNX*b~\r\n");
}

TEST_F(Crosswalk, NothingIsMappedWithTheSwitchOff) {
  state_->settings.mapSwitch = 0;
  Row("N1/N1", "N101", "N1", "N101", "", "Y");
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(state_->target.TempValues().size(), 1u);
  EXPECT_EQ(Target(), "");
}

// Two rows of one element fill two temporary records; a committing row
// builds only the records its own DEST SEGMENT names. A plain field cell is
// the group of the first record of a list.
TEST_F(Crosswalk, CommitBuildsOnlyTheRecordsItNames) {
  struct Case {
    const char* destSegment;
    const char* destElement;
    const char* target;
  };
  const Case cases[] = {
      {"N1", "N102", "N1*a*b~\r\n"},
      {"N1,NX", "(N102),(NX02)", "N1*a*b~\r\nNX**b~\r\n"},
      {"NX,N1", "(NX02),(N102)", "NX*a*b~\r\nN1**b~\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destSegment);
    SetUp();
    Row("N1/N1", "N101", "N1", "N101");
    Row("N1/N1", "N101", "NX", "NX01");
    Row("N1/N1", "N102", c.destSegment, c.destElement, "", "Y");
    Map("N1", "N1", "N101", "a");
    EXPECT_EQ(state_->target.TempValues().size(), 3u);
    Map("N1", "N1", "N102", "b");
    EXPECT_EQ(Target(), c.target);
    EXPECT_EQ(state_->target.TempValues().size(), 1u) << "a Y row empties the temporary values";
  }
}

// Rows emptied by a committing row are used again for the values that
// follow: whatever they held before, in whatever order the values come, the
// table reads as if every row were new.
TEST_F(Crosswalk, TemporaryRowsUsedAgainHoldOnlyTheirNewValues) {
  Row("N1/N1", "N101", "N1", "N101");
  Row("N1/N1", "N102", "NX", "NX01", "UPPER(SELF)");
  Row("N1/N1", "N103", "N1,NX", "(N102),(NX02)", "", "Y");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  state_->target.TempValues().Set(0, 4, "set by hand");
  state_->target.TempValues().Set(1, 5, "set by hand");
  Map("N1", "N1", "N103", "c");
  EXPECT_EQ(state_->target.TempValues(), Table(1, TableRow(kTempValueColumns)));
  Map("N1", "N1", "N102", "d");
  Map("N1", "N1", "N101", "e");
  EXPECT_EQ(state_->target.TempValues(), (Table{{"NX", "NX01", "d", "UPPER(SELF)", "", ""},
                                                {"N1", "N101", "e", "", "", ""},
                                                {"", "", "", "", "", ""}}));
  Map("N1", "N1", "N103", "f");
  EXPECT_EQ(state_->target.TempValues(), Table(1, TableRow(kTempValueColumns)));
  // NX is the second name of the committing list: the plain field cell of
  // its own row belongs to the first, so only NX02 is placed.
  EXPECT_EQ(Target(), "N1*a*c~\r\nNX**c~\r\nN1*e*f~\r\nNX**f~\r\n");
}

TEST_F(Crosswalk, RepeatedRecordGetsOneInstancePerLoopPass) {
  Row("N1/N1", "N101", "N1_*", "N101", "", "", "REPEAT");
  Row("N1/N1", "N102", "N1_*", "N102");
  Row("SE", "SE01", "N1_*", "", "", "Y");
  for (const auto& [code, name] : {std::pair{"ST", "A"}, {"BY", "B"}, {"SF", "C"}}) {
    Map("N1", "N1", "N101", code);
    Map("N1", "N1", "N102", name);
  }
  Map("", "SE", "SE01", "7");
  // The next transaction goes on counting instances and builds its own.
  Map("N1", "N1", "N101", "ST");
  Map("N1", "N1", "N102", "D");
  Map("", "SE", "SE01", "4");
  EXPECT_EQ(Target(), "N1*ST*A~\r\nN1*BY*B~\r\nN1*SF*C~\r\nN1*ST*D~\r\n");
  EXPECT_EQ(state_->target.repeatCounter, 4);
}

// "N" at the third position: counted and followed by the post-action, but
// not written. The second position has no "N" meaning: "YN" writes.
TEST_F(Crosswalk, NoWriteFlagStillCountsAndRunsThePostAction) {
  struct Case {
    const char* commit;
    const char* target;
  };
  const Case cases[] = {{"Y", "N1*a~\r\n"}, {"Y N", ""}, {"YXN", ""}, {"YN", "N1*a~\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commit);
    SetUp();
    Row("N1/N1", "N101", "N1", "N101", "", c.commit, "", "SCT5");
    Map("N1", "N1", "N101", "a");
    EXPECT_EQ(Target(), c.target);
    EXPECT_EQ(state_->target.COUNTREC, 2);
    EXPECT_EQ(state_->target.COUNT, 2);
    EXPECT_EQ(state_->formula.accumulators[5], 1.0);
  }
}

// The format word's suffix ends every record written or kept, and a word
// without one adds nothing.
TEST_F(Crosswalk, WrittenAndKeptRecordsEndWithTheSuffixOfTheFormatWord) {
  struct Case {
    const char* word;
    const char* commit;
    const char* record;
  };
  const Case cases[] = {
      {"X12,~", "Y", "N1*a*b~"}, {"X12,~", "K", "N1*a*b~"}, {"EDIFACT,'", "Y", "N1*a*b**'"},
      {"TAB", "Y", "N1*a*b**"},  {"TAB", "K", "N1*a*b**"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + c.commit);
    SetUp();
    TargetFormat(c.word);
    Row("N1/N1", "N101", "N1", "N101");
    Row("N1/N1", "N102", "N1", "N102", "", c.commit);
    Map("N1", "N1", "N101", "a");
    Map("N1", "N1", "N102", "b");
    if (c.commit[0] == 'K') {
      EXPECT_EQ(state_->target.OutputBuffer, std::vector<std::string>{c.record});
      FlushOutputBuffer(*state_);
    }
    EXPECT_EQ(Target(), std::string(c.record) + "\r\n");
  }
}

// A record built from fewer values than the one before it holds only its
// own: nothing of the earlier record's values shows in the later one.
TEST_F(Crosswalk, ARecordOfFewerValuesHoldsNoneOfTheRecordBefore) {
  struct Case {
    const char* word;
    const char* target;
  };
  const Case cases[] = {
      {"X12,~", "N1*a*b*c~\r\nN1**z~\r\nN1*y~\r\n"},
      {"TAB", "N1*a*b*c*\r\nN1**z**\r\nN1*y***\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    SetUp();
    TargetFormat(c.word);
    Row("N1/N1", "N101", "N1", "N101");
    Row("N1/N1", "N102", "N1", "N102");
    Row("N1/N1", "N103", "N1", "N103");
    Row("N1/N1", "N104", "N1", "", "", "Y");
    Map("N1", "N1", "N101", "a");
    Map("N1", "N1", "N102", "b");
    Map("N1", "N1", "N103", "c");
    Map("N1", "N1", "N104", "");
    Map("N1", "N1", "N102", "z");
    Map("N1", "N1", "N104", "");
    Map("N1", "N1", "N101", "y");
    Map("N1", "N1", "N104", "");
    EXPECT_EQ(Target(), c.target);
  }
}

TEST_F(Crosswalk, KeptRecordsWaitForAFlushAndStayInTheBuffer) {
  Row("N1/N1", "N101", "N1", "N101", "", "K");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N101", "b");
  EXPECT_EQ(state_->target.COUNTREC, 1) << "keeping does not count";
  ASSERT_EQ(state_->target.OutputBuffer, (std::vector<std::string>{"N1*a~", "N1*b~"}));
  FlushOutputBuffer(*state_);
  FlushOutputBuffer(*state_);
  EXPECT_EQ(state_->target.COUNTREC, 5);
  EXPECT_EQ(Target(), "N1*a~\r\nN1*b~\r\nN1*a~\r\nN1*b~\r\n");
}

TEST_F(Crosswalk, KeepWithMFlushesAtTheNextEmptyCommit) {
  Row("N1/N1", "N101", "N1", "N101", "", "KM");
  Row("N1/N1", "N102", "", "", "", "X");
  Row("N1/N1", "N103", "", "", "", "");
  state_->target.GetIdSelection = "OTHER";
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(state_->target.GetIdSelection, "") << "KM clears the GETID selection";
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(Target(), "") << "an X commit is not an empty one";
  state_->files.targetFile.Append(Path("target.txt"), "target file");
  Map("N1", "N1", "N103", "c");
  Map("N1", "N1", "N103", "c");
  EXPECT_EQ(Target(), "N1*a~\r\n") << "one request, one flush";
}

TEST_F(Crosswalk, TrailingLinesAreRefilledPerElementAndWrittenAfterTheLastRecord) {
  Row("N1/N1", "N101", "N1", "N101", "", "T");
  Row("N1/N1", "N101", "NX", "NX01", "", "T");
  Row("N1/N1", "N102", "N1", "N102", "", "T");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(state_->target.TrailingLines, (std::vector<std::string>{"N1*a*b**", "NX*a**"}));
  FinishTargetRecords(*state_);
  EXPECT_EQ(Target(), "N1*a*b**\r\nNX*a**\r\n");
}

TEST_F(Crosswalk, TrailingLinesAreWrittenAfterAnUnmappedLastElement) {
  Row("N1/N1", "N101", "N1", "N101", "", "T");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N109", "unmapped");
  FinishTargetRecords(*state_);
  EXPECT_EQ(Target(), "N1*a***\r\n");
}

TEST_F(Crosswalk, HeaderRowWritesOnlyTheFirstTime) {
  Row("N1/N1", "N101", "N1", "N101", "", "H");
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(state_->definitions.Tfiltergrid[1][kCrosswalkHeaderMarker], "1");
  Map("N1", "N1", "N101", "b");
  EXPECT_EQ(Target(), "N1*a~\r\n");
  EXPECT_EQ(state_->definitions.Tfiltergrid[1][kCrosswalkCommit], "H");
}

TEST_F(Crosswalk, XOrEmptyCommitOnlyCollects) {
  for (const char* commit : {"X", ""}) {
    SCOPED_TRACE(commit);
    SetUp();
    Row("N1/N1", "N101", "N1", "N101", "", commit);
    Map("N1", "N1", "N101", "a");
    EXPECT_EQ(Target(), "");
    ASSERT_EQ(state_->target.TempValues().size(), 2u);
    EXPECT_EQ(state_->target.TempValues()[0][2], "a");
  }
}

TEST_F(Crosswalk, SecondPositionXKeepsTheValuesAfterWriting) {
  struct Case {
    const char* commit;
    const char* target;
  };
  // Without X the second record lacks N101; N1 with nothing but its id is
  // not written.
  const Case cases[] = {{"YX", "N1*a~\r\nN1*a~\r\n"}, {"Y", "N1*a~\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commit);
    SetUp();
    Row("N1/N1", "N101", "N1", "N101");
    Row("N1/N1", "N102", "N1", "", "", c.commit);
    Map("N1", "N1", "N101", "a");
    Map("N1", "N1", "N102", "b");
    Map("N1", "N1", "N102", "b");
    EXPECT_EQ(Target(), c.target);
  }
}

TEST_F(Crosswalk, ThirdPositionSStripsTheSegmentId) {
  Row("N1/N1", "N101", "N1", "N101");
  Row("N1/N1", "N102", "N1", "N102", "", "Y S");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(Target(), "a*b~\r\n");
}

TEST_F(Crosswalk, ResetListRunsAfterTheRecord) {
  Row("N1/N1", "N101", "N1", "N101", "", "Y  RESET(KEEP7,COUNT,SUM2)");
  state_->formula.KeepVars[7] = "kept";
  state_->formula.KeepVars[8] = "other";
  state_->formula.accumulators[2] = 5;
  state_->formula.accumulators[3] = 6;
  state_->target.COUNT = 9;
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(state_->formula.KeepVars[7], "");
  EXPECT_EQ(state_->formula.KeepVars[8], "other");
  EXPECT_EQ(state_->formula.accumulators[2], 0.0);
  EXPECT_EQ(state_->formula.accumulators[3], 6.0);
  EXPECT_EQ(state_->target.COUNT, 1);
  EXPECT_EQ(state_->target.COUNTREC, 2);
  EXPECT_EQ(Target(), "N1*a~\r\n");
}

TEST_F(Crosswalk, ResetCleanEmptiesOneFieldOfTheCurrentRecord) {
  Row("N1/N1", "N101", "N1", "N101");
  Row("N1/N1", "N102", "N1", "N102");
  Row("N1/N1", "N103", "N1", "N103", "", "YX RESET(CLEAN-N102)");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  Map("N1", "N1", "N103", "c");
  Map("N1", "N1", "N103", "d");
  EXPECT_EQ(Target(), "N1*a*b*c~\r\nN1*a**d~\r\n");
}

TEST_F(Crosswalk, ResetKvarsEmptiesTheOutputBuffer) {
  Row("N1/N1", "N101", "N1", "N101", "", "K");
  Row("N1/N1", "N102", "N1", "N102", "", "K  RESET(KVARS)");
  Map("N1", "N1", "N101", "a");
  ASSERT_EQ(state_->target.OutputBuffer.size(), 1u);
  Map("N1", "N1", "N102", "b");
  EXPECT_TRUE(state_->target.OutputBuffer.empty());
}

TEST_F(Crosswalk, KeepReferencesNameTheDestination) {
  Row("N1/N1", "N101", "@KEEP3", "@KEEP4", "", "Y");
  state_->formula.KeepVars[3] = "NX";
  state_->formula.KeepVars[4] = "NX02";
  Map("N1", "N1", "N101", "a");
  state_->formula.KeepVars[3] = "N1";
  state_->formula.KeepVars[4] = "N101";
  Map("N1", "N1", "N101", "b");
  EXPECT_EQ(Target(), "NX**a~\r\nN1*b~\r\n");
}

TEST_F(Crosswalk, KeepReferenceBeyondTheVariablesEndsTheRun) {
  Row("N1/N1", "N101", "@KEEP500", "N101", "", "Y");
  EXPECT_THROW(Map("N1", "N1", "N101", "a"), EngineError);
}

TEST_F(Crosswalk, FormulaStatementsRunBeforeTheValueIsCollected) {
  Row("N1/N1", "N101", "N1", "N101", "KEEP1");
  Row("N1/N1", "N102", "N1", "N102", "!KEEP2", "Y");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(state_->formula.KeepVars[1], "a");
  EXPECT_EQ(state_->formula.KeepVars[2], "b");
  EXPECT_EQ(Target(), "N1*a*b~\r\n");
}

TEST_F(Crosswalk, FormulaWithBangIsStoredWithoutItsFieldFormulas) {
  Row("N1/N1", "N101", "N1", "N101", "!KEEP2");
  Map("N1", "N1", "N101", "a");
  ASSERT_EQ(state_->target.TempValues().size(), 2u);
  EXPECT_EQ(state_->target.TempValues()[0][kTempFormula], "");
}

// SKIP stops the record of this one application; the row writes again for
// the next element.
TEST_F(Crosswalk, SkipHoldsForOneApplication) {
  Row("N1/N1", "N101", "N1", "N101", "KEEP1=IF@SELF=NULL:SKIP", "Y");
  Map("N1", "N1", "N101", "");
  EXPECT_EQ(state_->definitions.Tfiltergrid[1][kCrosswalkCommit], "Y");
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(Target(), "N1*a~\r\n");
}

TEST_F(Crosswalk, EditModeAppendsEveryValueUnlessMem) {
  struct Case {
    const char* commit;
    const char* target;
  };
  const Case cases[] = {{"Y", "N1*a*c*\r\n"}, {"Y S", "a*c*\r\n"}, {"Y N", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commit);
    SetUp();
    Mode("EDIT");
    Row("N1/N1", "N101", "X", "F1");
    Row("N1/N1", "N102", "X", "F2@MEM");
    Row("N1/N1", "N103", "X", "F3", "", c.commit, "", "SCT1");
    Map("N1", "N1", "N101", "a");
    Map("N1", "N1", "N102", "b");
    Map("N1", "N1", "N103", "c");
    EXPECT_EQ(Target(), c.target) << "no suffix, no header, no post-action";
    EXPECT_EQ(state_->target.COUNTREC, 2);
    EXPECT_EQ(state_->formula.accumulators[1], 0.0);
    EXPECT_EQ(state_->target.DestRecord, "");
  }
}

TEST_F(Crosswalk, SimpleModeMakesTheRecordFromItsFormulaList) {
  Mode("SIMPLE");
  Row("N1/N1", "N101", "REC", "", "SELF,VAL(fixed)", "Y");
  Row("N1/N1", "N102", "REC", "", "", "Y");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(Target(), "REC*a*fixed*\r\nREC*\r\n");
}

TEST_F(Crosswalk, SimpleModeWithToday) {
  Mode("SIMPLE");
  Row("BEG", "BEG01", "REC", "", "SELF,TODAY(yyyymmdd)", "Y");
  Map("", "BEG", "BEG01", "a");
  // REC*a*<yyyymmdd>*
  const std::string target = Target();
  ASSERT_EQ(target.size(), 17u) << target;
  EXPECT_EQ(target.substr(0, 6), "REC*a*");
  EXPECT_EQ(target.substr(6, 8).find_first_not_of("0123456789"), std::string::npos) << target;
  EXPECT_EQ(target.substr(14), "*\r\n");
}

TEST_F(Crosswalk, StepDialogWithoutAHookNeverBlocks) {
  state_->settings.stepDialogs = true;
  Row("N1/N1", "N101", "N1", "N101", "", "Y");
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(Target(), "N1*a~\r\n");
  EXPECT_EQ(ErrorFile(),
            "STEP: N1*a*** = Show Memory Variables ? (no dialog shown: answered No)\r\n");
  EXPECT_TRUE(state_->settings.stepDialogs);
}

TEST_F(Crosswalk, StepDialogAnswers) {
  struct Case {
    base::BoxAnswer answer;
    bool stepDialogsAfter;
    std::vector<std::string> boxes;  // kinds of the boxes shown
  };
  const Case cases[] = {
      {base::BoxAnswer::No, true, {"step"}},
      {base::BoxAnswer::Cancel, false, {"step"}},
      {base::BoxAnswer::Yes, true, {"step", "keep variables"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    SetUp();
    std::vector<base::BoxRequest> shown;
    base::SetUiHook([&](const base::BoxRequest& request) {
      shown.push_back(request);
      return request.kind == "step" ? c.answer : base::BoxAnswer::Ok;
    });
    state_->settings.stepDialogs = true;
    state_->formula.KeepVars[2] = "k";
    Row("N1/N1", "N101", "N1", "N101", "", "Y");
    Map("N1", "N1", "N101", "a");
    EXPECT_EQ(Target(), "N1*a~\r\n");
    EXPECT_EQ(state_->settings.stepDialogs, c.stepDialogsAfter);
    std::vector<std::string> kinds;
    for (const auto& box : shown) kinds.push_back(box.kind);
    EXPECT_EQ(kinds, c.boxes);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, "N1*a*** = Show Memory Variables ?");
    EXPECT_EQ(shown[0].buttons.size(), 4u);
  }
}

TEST_F(Crosswalk, StepDialogAbortEndsTheRun) {
  base::SetUiHook([](const base::BoxRequest&) { return base::BoxAnswer::Abort; });
  Row("N1/N1", "N101", "N1", "N101", "", "Y D");
  EXPECT_THROW(Map("N1", "N1", "N101", "a"), EngineError);
}

TEST_F(Crosswalk, StepDialogOfEditModeShowsRecordsAndKeepVariables) {
  std::vector<base::BoxRequest> shown;
  base::SetUiHook([&](const base::BoxRequest& request) {
    shown.push_back(request);
    return request.kind == "step" ? base::BoxAnswer::Yes : base::BoxAnswer::Ok;
  });
  Mode("EDIT");
  state_->settings.stepDialogs = true;
  state_->formula.KeepVars[3] = "three";
  state_->formula.KeepVars[12] = "twelve";
  Row("N1/N1", "N101", "X", "F1", "", "Y");
  Map("N1", "N1", "N101", "a");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text,
            "Source Segment = N1*a\nSource Data Element = N101\nDestination Record = N1*a*\n"
            "KEEP3 = three\nKEEP12 = twelve\n");
}

TEST_F(Crosswalk, ThirdPositionDShowsTheDialogWithStepDialogsOff) {
  int asked = 0;
  base::SetUiHook([&](const base::BoxRequest&) {
    ++asked;
    return base::BoxAnswer::No;
  });
  Row("N1/N1", "N101", "N1", "N101", "", "Y D");
  Row("N1/N1", "N102", "N1", "N102", "", "Y");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  EXPECT_EQ(asked, 1);
}

TEST_F(Crosswalk, LoadFilterReadsTheRowsThatTheIndexFinds) {
  engine_test::WriteFile(Path("x.fil"),
                         "FILTER+NOEDIT\r\nFILTER1+x\r\nFILTER2+s.for\r\nFILTER3+t.for\r\n"
                         "MAP+N1/N1\r\nMAP+N101\r\nMAP+N1\r\nMAP+N101\r\nMAP+\r\nMAP+Y\r\nMAP+\r\n"
                         "MAP+\r\nMAP+N1/N1\r\nMAP+N102\r\n");
  state_->settings.FilterFile = Path("x.fil");
  LoadFilter(*state_);
  BuildTargetCaches(*state_);
  EXPECT_EQ(state_->definitions.crosswalkWord, "NOEDIT");
  ASSERT_EQ(state_->definitions.Tfiltergrid.size(), 2u) << "the incomplete last row is dropped";
  EXPECT_TRUE(state_->target.caches.crosswalkIndex);
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(Target(), "N1*a~\r\n");
}

// What a run reads of the target definition and the crosswalk as stored
// (the index of the target segments, the index of the crosswalk rows, the
// readings of the formulas) is kept with the parsed files and shared by the
// runs that read them unchanged. Whatever a run changes, a formula or a
// caller, and files rewritten on disk, must give what a run reading the
// files afresh gives.
TEST_F(Crosswalk, KeptLookupsOfStoredFilesGiveWhatLookupsReadAfreshGive) {
  const std::string definitionPath = Path("t.for");
  const std::string crosswalkPath = Path("t.fil");
  // Both rewrites keep the size: a LENGTH of 4 for N101, LOWER for UPPER.
  const auto definitionText = [](const std::string& length) {
    std::string t = "FORMAT6+X12,~\r\n";
    const std::vector<std::vector<std::string>> segments = {
        {"1", "N1", "*", "M", "name", "9", "3", "", "", "", ""},
        {"2", "NX", "*", "M", "name", "9", "2", "", "", "", ""},
    };
    for (const auto& row : segments) {
      for (const std::string& cell : row) t += "RECDIC+" + cell + "\r\n";
    }
    const std::vector<std::vector<std::string>> elements = {
        {"N1", "1", "N101", length, "*", "M", "name", "", "", "", ""},
        {"N1", "2", "N102", "", "*", "M", "name", "", "", "", ""},
        {"N1", "3", "N103", "", "*", "M", "name", "", "", "", ""},
        {"NX", "1", "NX01", "", "*", "M", "name", "", "", "", ""},
        {"NX", "2", "NX02", "", "*", "M", "name", "", "", "", ""},
    };
    for (const auto& row : elements) {
      for (const std::string& cell : row) t += "RECDATA+" + cell + "\r\n";
    }
    return t;
  };
  const auto crosswalkText = [](const std::string& formula) {
    std::string t = "FILTER+NOEDIT\r\n";
    // The last row skips its commit for the value "f": every run changes
    // a cell of the rows through a formula.
    const std::vector<std::vector<std::string>> rows = {
        {"N1/N1", "N101", "N1", "N101", formula, "", "", ""},
        {"N1/N1", "N102", "N1,NX", "(N102),(NX01)", "[LZP],[RSP]", "", "", ""},
        {"N1/N1", "N103", "N1,NX", "(N103),(NX02)", "KEEP1=IF@SELF=f:SKIP", "Y", "", ""},
    };
    for (const auto& row : rows) {
      for (const std::string& cell : row) t += "MAP+" + cell + "\r\n";
    }
    return t;
  };
  // Same size, same modification time: only the bytes tell.
  const auto rewrite = [](const std::string& path, const std::string& bytes) {
    const auto stamp = std::filesystem::last_write_time(path);
    engine_test::WriteFile(path, bytes);
    std::filesystem::last_write_time(path, stamp);
  };
  const auto writeFiles = [&](bool rewritten) {
    const std::string definition = definitionText(rewritten ? "4" : "3");
    const std::string crosswalk = crosswalkText(rewritten ? "LOWER(SELF)" : "UPPER(SELF)");
    if (rewritten) {
      rewrite(definitionPath, definition);
      rewrite(crosswalkPath, crosswalk);
    } else {
      engine_test::WriteFile(definitionPath, definition);
      engine_test::WriteFile(crosswalkPath, crosswalk);
    }
  };
  struct Outcome {
    std::string target;
    std::string errors;
    std::string keep;
    std::shared_ptr<const void> targetIndex;  // held: its address names it
  };
  // One run on the files as they are now: three elements, a change if
  // asked for, the three again twice.
  using Change = std::function<void(RunState&)>;
  const auto run = [&](const Change& change, bool beforeCaches) {
    RunSettings settings;
    settings.mapSwitch = 1;
    settings.DestMapFile = definitionPath;
    settings.FilterFile = crosswalkPath;
    state_ = std::make_unique<RunState>(settings, Separators());
    InstallTargetActions(*state_);
    state_->files.errorLog.Create(Path("error.log"), "error file");
    state_->files.targetFile.Create(Path("target.txt"), "target file");
    LoadDestMap(*state_);
    LoadFilter(*state_);
    state_->definitions.crosswalkMode = CrosswalkModeOf(state_->definitions.crosswalkWord);
    if (change && beforeCaches) change(*state_);
    BuildTargetCaches(*state_);
    DecodeTargetOptions(*state_);
    Outcome outcome;
    outcome.targetIndex = state_->target.caches.targetIndex;
    for (const char* values : {"abc", "def", "ghi"}) {
      Map("N1", "N1", "N101", std::string(1, values[0]));
      Map("N1", "N1", "N102", std::string(1, values[1]));
      Map("N1", "N1", "N103", std::string(1, values[2]));
      if (change && !beforeCaches && values[0] == 'a') change(*state_);
    }
    outcome.target = Target();
    outcome.errors = ErrorFile();
    outcome.keep = state_->formula.KeepVars[1];
    return outcome;
  };
  struct ChangeCase {
    const char* name;
    Change change;
  };
  const ChangeCase changes[] = {
      {"nothing", nullptr},
      {"a target element renamed",
       [](RunState& s) { s.definitions.Tarraysg33.Set(2, kElementId, "N1X"); }},
      {"a target element's length",
       [](RunState& s) { s.definitions.Tarraysg33.Set(3, kElementLength, "2"); }},
      {"a target segment's separator",
       [](RunState& s) { s.definitions.Tarraysg22.Set(1, kSegmentSeparator, "+"); }},
      {"a crosswalk row naming another element",
       [](RunState& s) { s.definitions.Tfiltergrid.Set(2, kCrosswalkSourceElement, "N109"); }},
      {"a crosswalk row's formula",
       [](RunState& s) { s.definitions.Tfiltergrid.Set(1, kCrosswalkFormula, "[RZP]"); }},
      {"a crosswalk row's groups",
       [](RunState& s) { s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "[RSP],[LZP]"); }},
      {"the target format", [](RunState& s) { s.definitions.destFormat = "XML,~"; }},
  };
  // A change made before the caches are built, one cell of each table: the
  // first run to ask for a kept lookup must not make it of changed rows.
  const Change changedBefore = [](RunState& s) {
    s.definitions.Tarraysg33.Set(1, kElementId, "N1Y");
    s.definitions.Tfiltergrid.Set(3, kCrosswalkSourceElement, "N1Z");
  };
  struct Scenario {
    const char* name;
    bool changeInFirstRun;
    bool rewrittenBetween;
    bool changeInSecondRun;
    bool beforeCaches = false;  // the changes made before the caches are built
    bool crosswalkAlone = false;  // of the files, only the crosswalk is rewritten
  };
  const Scenario scenarios[] = {
      {"the next run on the same files", false, false, false},
      {"the run after one that changed the rows", true, false, false},
      {"a run that changes the rows", false, false, true},
      {"two runs that change the rows", true, false, true},
      {"the files rewritten on disk between runs", false, true, false},
      {"rewritten after a run that changed the rows", true, true, false},
      {"rewritten, then changed by the run", false, true, true},
      {"runs with rows changed before their caches", true, false, true, true},
      {"the crosswalk alone rewritten between runs", false, true, false, false, true},
      {"the crosswalk alone rewritten after a run that changed the rows", true, true, false, false,
       true},
  };
  for (const ChangeCase& c : changes) {
    for (const Scenario& scenario : scenarios) {
      SCOPED_TRACE(std::string(c.name) + ": " + scenario.name);
      ClearDefinitionCache();
      writeFiles(false);
      const Change firstChange = scenario.beforeCaches ? changedBefore : c.change;
      const Outcome first =
          run(scenario.changeInFirstRun ? firstChange : nullptr, scenario.beforeCaches);
      if (scenario.rewrittenBetween && scenario.crosswalkAlone) {
        rewrite(crosswalkPath, crosswalkText("LOWER(SELF)"));
      } else if (scenario.rewrittenBetween) {
        writeFiles(true);
      }
      const Change second = scenario.changeInSecondRun ? c.change : nullptr;
      const Outcome kept = run(second, scenario.beforeCaches);
      ClearDefinitionCache();
      const Outcome fresh = run(second, scenario.beforeCaches);
      EXPECT_EQ(kept.target, fresh.target);
      EXPECT_EQ(kept.errors, fresh.errors);
      EXPECT_EQ(kept.keep, fresh.keep);
      // The second run took the index the first one read, unless the files
      // changed on disk or either run read changed rows.
      EXPECT_EQ(kept.targetIndex.get() == first.targetIndex.get(),
                (!scenario.rewrittenBetween || scenario.crosswalkAlone) && !scenario.beforeCaches);
      if (!c.change && !scenario.rewrittenBetween) {
        // The second three SKIP their commit.
        EXPECT_EQ(fresh.target, "N1*A  *b*c~\r\nNX*b*c~\r\nN1*G  *h*i~\r\nNX*h*i~\r\n");
      }
    }
  }
  ClearDefinitionCache();
}

// Whole translations of one small order file: source definition, crosswalk
// and target definition from data/crosswalk, the target compared byte for
// byte with its golden file.
// A row is read once and kept; a cell changed between two applications is
// read again, and so is a collected row's field or formula cell.
TEST_F(Crosswalk, ACellChangedBetweenApplicationsIsReadAgain) {
  struct Case {
    size_t cell;
    const char* text;
    const char* second;  // the record the second application writes
  };
  const Case cases[] = {
      // The row no longer names the element: the second one maps nothing.
      {kCrosswalkSourceSegment, "N2/N1", ""},
      {kCrosswalkSourceElement, "N109", ""},
      // NX has no N101: a record with nothing but its id is not written.
      {kCrosswalkDestSegment, "NX", ""},
      {kCrosswalkDestElement, "N102", "N1**b~\r\n"},
      {kCrosswalkFormula, "UPPER(SELF)", "N1*B~\r\n"},
      {kCrosswalkFormula, "!KEEP1", "N1*b~\r\n"},
      // The record as built, before its empty elements are trimmed.
      {kCrosswalkBeforeCommit, "KEEP@IF@SELF=N1*b***~:N1*c~", "N1*c~\r\n"},
      {kCrosswalkAfterCommit, "SCT3", "N1*b~\r\n"},
      // Collected only: no record from the second one.
      {kCrosswalkCommit, "X", ""},
  };
  for (const bool stored : {false, true}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (stored ? ", rows of a file" : ", rows set by hand"));
    SetUp();
    if (stored) {
      // The row read once for every run reading the file, and applied once
      // before the cell changes.
      StoredRows("x.fil", {{"N1/N1", "N101", "N1", "N101", "", "Y"}});
    } else {
      Row("N1/N1", "N101", "N1", "N101", "", "Y");
    }
    Map("N1", "N1", "N101", "a");
    state_->definitions.Tfiltergrid.Set(1, c.cell, c.text);
    Map("N1", "N1", "N101", "b");
    EXPECT_EQ(Target(), std::string("N1*a~\r\n") + c.second);
    EXPECT_EQ(state_->formula.KeepVars[1],
              c.cell == kCrosswalkFormula && c.text[0] == '!' ? "b" : "");
    EXPECT_EQ(state_->formula.accumulators[3], c.cell == kCrosswalkAfterCommit ? 1.0 : 0.0);
  }
  }
}

// The empty last row takes the next value in its place once a cell of it
// was set by hand, also when emptied rows wait to be used again.
TEST_F(Crosswalk, ALastRowSetByHandTakesTheNextValue) {
  Row("N1/N1", "N101", "N1", "N101");
  Row("N1/N1", "N102", "N1", "N102");
  Row("N1/N1", "N103", "N1", "N103", "", "Y");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N103", "b");
  Map("N1", "N1", "N101", "c");
  state_->target.TempValues().Set(1, kTempFormula, "by hand");
  Map("N1", "N1", "N102", "d");
  EXPECT_EQ(state_->target.TempValues(), (Table{{"N1", "N101", "c", "", "", ""},
                                                {"N1", "N102", "d", "", "", ""},
                                                {"", "", "", "", "", ""}}));
}

TEST_F(Crosswalk, ACollectedRowChangedByHandIsReadAsItStands) {
  struct Case {
    size_t cell;
    const char* text;
    const char* record;
  };
  const Case cases[] = {
      {kTempFields, "N101", "N1*a***"},          {kTempFields, "N102", "N1**a**"},
      {kTempFields, "(N103),(N101)", "N1***a*"}, {kTempFormula, "UPPER(SELF)", "N1*A***"},
      {kTempFormula, "[],[LZP]", "N1*a***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetUp();
    Row("N1/N1", "N101", "N1", "N101", "+x");
    Map("N1", "N1", "N101", "a");
    ASSERT_TRUE(PlaceValue(*state_, "N1", 1, false).built);
    EXPECT_EQ(state_->target.DestRecord, "N1*ax***");
    state_->target.TempValues().Set(0, c.cell, c.text);
    if (c.cell == kTempFields) state_->target.TempValues().Set(0, kTempFormula, "");
    ASSERT_TRUE(PlaceValue(*state_, "N1", 1, false).built);
    EXPECT_EQ(state_->target.DestRecord, c.record);
  }
}

// With the target caches a crosswalk row is applied by its plan and a
// record is placed by a plan kept by its name; without them every row and
// every record is read afresh. Both give the same records, also when what a
// plan was made for changes between two records of one name.
// The LENGTH cells of the N1 elements, and each element given by one row:
// the committing row gives none.
void SetLengths(RunState& state, const std::vector<std::string>& lengths) {
  for (size_t row = 1; row <= lengths.size(); ++row) {
    state.definitions.Tarraysg33.Set(row, kElementLength, lengths[row - 1]);
  }
  state.definitions.Tfiltergrid.Set(3, kCrosswalkDestElement, "");
}

TEST_F(Crosswalk, RecordsPlacedByPlanReadAsRecordsPlacedAfresh) {
  struct Case {
    const char* change;
    std::function<void(RunState&)> apply;
  };
  // Every length once, KEEP2 set, and the formulas of the first row and of
  // the second row's two fields.
  const auto plainFormulas = [](std::vector<std::string> lengths, std::string keep,
                                std::string first, std::string second) {
    return [=](RunState& s) {
      SetLengths(s, lengths);
      s.formula.KeepVars[2] = keep;
      s.definitions.Tfiltergrid.Set(1, kCrosswalkFormula, first);
      s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, second);
    };
  };
  const Case cases[] = {
      {"nothing", [](RunState&) {}},
      {"a crosswalk row's fields",
       [](RunState& s) { s.definitions.Tfiltergrid.Set(1, kCrosswalkDestElement, "N103"); }},
      {"a crosswalk row's formula",
       [](RunState& s) { s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "LOWER(SELF)"); }},
      {"the list of names",
       [](RunState& s) {
         s.definitions.Tfiltergrid.Set(1, kCrosswalkDestSegment, "NX,N1");
         s.definitions.Tfiltergrid.Set(1, kCrosswalkDestElement, "(NX01),(N102)");
       }},
      {"a target element, indexed again",
       [](RunState& s) { s.definitions.Tarraysg33.Set(2, kElementId, "N1X"); }},
      {"lengths, indexed again",
       [](RunState& s) {
         s.definitions.Tarraysg33.Set(1, kElementLength, "3");
         s.definitions.Tarraysg33.Set(3, kElementLength, "1");
       }},
      {"the target format", [](RunState& s) { s.definitions.destFormat = "XML,~"; }},
      {"a target segment's separator, indexed again",
       [](RunState& s) { s.definitions.Tarraysg22.Set(1, kSegmentSeparator, "+"); }},
      {"a target segment's separator, the id stripped at the commit",
       [](RunState& s) {
         s.definitions.Tarraysg22.Set(1, kSegmentSeparator, "+");
         s.definitions.Tfiltergrid.Set(3, kCrosswalkCommit, "Y S");
       }},
      {"the id stripped at a commit that trims the record",
       [](RunState& s) {
         s.definitions.Tfiltergrid.Set(3, kCrosswalkCommit, "Y S");
         s.definitions.Tfiltergrid.Set(3, kCrosswalkBeforeCommit, "LOWER(SELF)");
       }},
      {"every length once",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "1"});
       }},
      {"every length once, a field formula lengthening the record",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "1"});
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "DREPLACE(x/N1/N1XX),LZP");
       }},
      {"every length once, a field formula changing the record in place",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "1"});
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "LZP,DREPLACE(x/a/Z)");
       }},
      {"the values collected so far dropped: a record of fewer rows",
       [](RunState& s) { ResetTempArray(s); }},
      {"two records of as many rows, but other rows",
       [this](RunState& s) {
         ResetTempArray(s);
         Map("N1", "N1", "N101", "x");
         Map("N1", "N1", "N103", "x");
         Map("N1", "N1", "N102", "y");
       }},
      {"a collected row by hand",
       [](RunState& s) {
         s.target.TempValues().Set(0, kTempFields, s.target.TempValues()[0][kTempFields]);
       }},
      {"plain field formulas over the blank record: blanks behind, blanks and zeros in front",
       plainFormulas({"3", "5", "6"}, "", "LZP", "RSP,LSP")},
      {"plain field formulas over the blank record, cut to their lengths",
       plainFormulas({"1", "2", "3"}, "", "LZP", "RSP,LSP(UPPER(SELF))")},
      {"a KEEP value and case changes over the blank record",
       plainFormulas({"3", "5", "6"}, "kept", "@KEEP2", "LOWER(SELF),LSP(UPPER(SELF))")},
      {"trimming, zeros behind and a KEEP value filled in front over the blank record",
       plainFormulas({"3", "5", "6"}, "7", "TRIM(SELF)", "RZP,LZP(@KEEP2)")},
      {"a CALC field over the blank record",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "7"});
         s.formula.KeepVars[6] = "12.345";
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "UPPER(SELF),LZP(CALC@KEEP6*3@2)");
       }},
      {"a CALC field reading SELF and a negative number",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "7"});
         s.formula.KeepVars[6] = "-2";
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula,
                                       "UPPER(SELF),LZP(CALC@LENGTH*KEEP6@0)");
       }},
      {"a CALC field cut to its length, element by element",
       [](RunState& s) {
         s.formula.KeepVars[6] = "123456789012345678901234.5";
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "RSP(CALC@LENGTH/3@4),CALC@KEEP6@1");
       }},
      {"a CALC field and a record formula reading SELF",
       [](RunState& s) {
         SetLengths(s, {"3", "4", "6"});
         s.formula.KeepVars[6] = "0.125";
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "UPPER(SELF),CALC@LENGTH+KEEP6@2");
         s.definitions.Tfiltergrid.Set(3, kCrosswalkBeforeCommit, "LOWER(SELF)");
       }},
      {"counter fields over the blank record, the sum read and read again once started again",
       [](RunState& s) {
         SetLengths(s, {"3", "4", "6"});
         s.formula.accumulators[1] = 1234;
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "LZP(@SUM1),RSP(@SUM1)");
       }},
      {"a count over the blank record",
       [](RunState& s) {
         SetLengths(s, {"3", "4", "6"});
         s.formula.accumulators[2] = 7;
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "RSP(@SCT2),LZP(@SCT2)");
       }},
      {"counter fields over the blank record, cut to their lengths",
       [](RunState& s) {
         SetLengths(s, {"3", "2", "1"});
         s.formula.accumulators[1] = -98765;
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "@SUM1,LZP(COUNTREC)");
       }},
      {"a sum of no whole number over the blank record",
       [](RunState& s) {
         SetLengths(s, {"3", "5", "6"});
         s.formula.accumulators[1] = 2.5;
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "LZP(@SUM1),LZP(COUNTREC)");
       }},
      {"counter fields element by element, and a record formula reading SELF",
       [](RunState& s) {
         s.formula.accumulators[3] = 0.125;
         s.formula.accumulators[4] = 40;
         s.definitions.Tfiltergrid.Set(2, kCrosswalkFormula, "RZP(@SCT3),LZP(@SUM4)");
         s.definitions.Tfiltergrid.Set(3, kCrosswalkBeforeCommit, "LOWER(SELF)");
       }},
  };
  // Afresh, with the caches, and with the caches and a memo per element.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    std::string targets[3];
    for (const int way : {0, 1, 2}) {
      SetUp();
      if (way == 0) DropTargetCaches(*state_);
      useMemos_ = way == 2;
      Row("N1/N1", "N101", "N1", "N101");
      Row("N1/N1", "N102", "N1", "N102,N103", "UPPER(SELF),LZP");
      Row("N1/N1", "N103", "N1", "N103", "", "Y");
      for (const char* value : {"a", "bbbb"}) {
        Map("N1", "N1", "N101", value);
        Map("N1", "N1", "N102", value);
        if (std::string(value) != "a") c.apply(*state_);
        Map("N1", "N1", "N103", value);
      }
      // The second record again, collected in another order.
      Map("N1", "N1", "N102", "c");
      Map("N1", "N1", "N101", "c");
      Map("N1", "N1", "N103", "c");
      targets[way] = Target();
    }
    EXPECT_FALSE(targets[0].empty());
    EXPECT_EQ(targets[1], targets[0]);
    EXPECT_EQ(targets[2], targets[0]);
  }
}

// With the target caches each crosswalk row is found through the index and
// applied by the plan read from it once; without them every row is
// searched and read afresh at each application. Whatever the rows do to
// themselves and to the collected values, both give the same target and
// leave the same state.
TEST_F(Crosswalk, RowsAppliedByPlanReadAsRowsAppliedAfresh) {
  struct Map3 {
    const char* loop;
    const char* segment;
    const char* element;
    const char* value;
  };
  // The cells of a crosswalk row, as Row takes them.
  using Cells = std::vector<std::string>;
  struct Case {
    const char* rows;
    std::vector<Cells> define;
    std::vector<Map3> maps;
  };
  const Case cases[] = {
      {"values collected and committed",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1,NX", "(N102),(NX02)", "UPPER(SELF)", "Y"}},
       {{"N1", "N1", "N101", "a"}, {"N1", "N1", "N102", "b"}, {"N1", "N1", "N102", "c"}}},
      {"a header row, once",
       {{"N1/N1", "N101", "N1", "N101", "", "H"}, {"N1/N1", "N102", "NX", "NX01", "", "Y"}},
       {{"N1", "N1", "N101", "a"}, {"N1", "N1", "N102", "b"}, {"N1", "N1", "N101", "c"}}},
      {"a SKIP for one application",
       {{"N1/N1", "N101", "N1", "N101", "KEEP1=IF@SELF=NULL:SKIP", "Y"},
        {"N1/N1", "N101", "NX", "NX01", "", "Y"}},
       {{"N1", "N1", "N101", ""}, {"N1", "N1", "N101", "a"}, {"N1", "N1", "N101", ""}}},
      {"statements only, BEFORE and AFTER COMMIT",
       {{"N1/N1", "N101", "N1", "N101", "!KEEP2"},
        {"N1/N1", "N102", "N1", "N102", "KEEP3", "Y", "KEEP@IF@SELF=N1*a*b*~:N1*x~", "SCT4"}},
       {{"N1", "N1", "N101", "a"},
        {"N1", "N1", "N102", "b"},
        {"N1", "N1", "N101", "c"},
        {"N1", "N1", "N102", "d"}}},
      {"repeated records",
       {{"N1/N1", "N101", "N1_*", "N101", "", "", "REPEAT"},
        {"N1/N1", "N102", "N1_*", "N102"},
        {"SE", "SE01", "N1_*", "", "", "Y"}},
       {{"N1", "N1", "N101", "ST"},
        {"N1", "N1", "N102", "A"},
        {"N1", "N1", "N101", "BY"},
        {"N1", "N1", "N102", "B"},
        {"", "SE", "SE01", "5"}}},
      {"kept records and a flush",
       {{"N1/N1", "N101", "N1", "N101", "", "KM"},
        {"N1/N1", "N102", "NX", "NX01", "", "T"},
        {"N1/N1", "N103", "", "", "", ""}},
       {{"N1", "N1", "N101", "a"}, {"N1", "N1", "N102", "b"}, {"N1", "N1", "N103", "c"}}},
      {"rows that name KEEP variables between planned rows",
       {{"N1/N1", "N101", "N1", "N101", "KEEP3"},
        {"N1/N1", "N101", "@KEEP3", "NX01"},
        {"N1/N1", "N102", "N1,NX", "(N102),(NX02)", "", "Y"}},
       {{"N1", "N1", "N101", "NX"},
        {"N1", "N1", "N102", "b"},
        {"N1", "N1", "N101", "N1"},
        {"N1", "N1", "N102", "c"}}},
      {"collected values cleaned by the formulas",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1", "N102", "RESET(CLEAN-N101)"},
        {"N1/N1", "N103", "N1", "N103", "", "YX RESET(CLEANTEMP)"}},
       {{"N1", "N1", "N101", "a"},
        {"N1", "N1", "N102", "b"},
        {"N1", "N1", "N103", "c"},
        {"N1", "N1", "N101", "d"},
        {"N1", "N1", "N103", "e"}}},
      {"SKIP in the first of two rows, each applied several times",
       {{"N1/N1", "N101", "N1", "N101", "IF@SELF=NULL:SKIP", "Y"},
        {"N1/N1", "N101", "NX", "NX01", "UPPER(SELF)", "Y"},
        {"N1/N1", "N102", "N1", "N102", "", "Y"}},
       {{"N1", "N1", "N101", "a"},
        {"N1", "N1", "N101", "b"},
        {"N1", "N1", "N101", ""},
        {"N1", "N1", "N102", "c"},
        {"N1", "N1", "N101", "d"},
        {"N1", "N1", "N101", "e"}}},
      {"lists with empty names",
       {{"N1/N1", "N101", ",N1,,NX", "(),(N101),(),(NX01)"},
        {"N1/N1", "N102", "N1,NX,", "(N102),(NX02),()", "", "Y"}},
       {{"N1", "N1", "N101", "a"},
        {"N1", "N1", "N102", "b"},
        {"N1", "N1", "N101", "c"},
        {"N1", "N1", "N102", "d"}}},
      {"a repeated name beside plain ones",
       {{"N1/N1", "N101", "N1_*,NX", "(N101),(NX01)", "", "", "REPEAT"},
        {"N1/N1", "N102", "NX,,N1_*", "(NX02),(),(N102)"},
        {"SE", "SE01", "N1_*,NX", "", "", "Y"}},
       {{"N1", "N1", "N101", "ST"},
        {"N1", "N1", "N102", "A"},
        {"N1", "N1", "N101", "BY"},
        {"N1", "N1", "N102", "B"},
        {"", "SE", "SE01", "5"}}},
      {"rows of other loops and segments",
       {{"N1/N1", "N101", "N1", "N101", "", "Y"},
        {"N2/N1", "N101", "NX", "NX01", "", "Y"},
        {"N1", "N101", "NX", "NX02", "", "Y"}},
       {{"N1", "N1", "N101", "a"},
        {"N2", "N1", "N101", "b"},
        {"", "N1", "N101", "c"},
        {"N3", "N1", "N101", "d"}}},
  };
  // Rows of another file, run before: the same record names, their slots
  // made in another order.
  const std::vector<Cells> otherFile = {{"N1/N1", "N109", "NX", "NX02"},
                                        {"N1/N1", "N109", "N1", "N103"},
                                        {"N1/N1", "N109", "N1,NX", "(N102),(NX01)"},
                                        {"N1/N1", "N109", "N1", "N101", "", "Y"}};
  // The caches with a memo per source element (as the element loop keeps
  // them), the caches alone, and neither; and the rows of a file read once
  // for every run that reads it, in the first run, in the next run on the
  // same file after a run that changed rows (a header fired, a SKIP), and
  // after a run on another file.
  enum class Way { Memos, Caches, Afresh, File, FileAgain, AfterOtherFile };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::string outcomes[6];
    for (const Way way : {Way::Memos, Way::Caches, Way::Afresh, Way::File, Way::FileAgain,
                          Way::AfterOtherFile}) {
      SCOPED_TRACE(static_cast<int>(way));
      SetUp();
      if (way == Way::Afresh) DropTargetCaches(*state_);
      if (way == Way::FileAgain || way == Way::AfterOtherFile) {
        useMemos_ = true;
        if (way == Way::FileAgain) {
          StoredRows("x.fil", c.define);
          for (const Map3& map : c.maps) Map(map.loop, map.segment, map.element, map.value);
        } else {
          StoredRows("y.fil", otherFile);
          for (const char* value : {"a", "b"}) Map("N1", "N1", "N109", value);
        }
        FinishTargetRecords(*state_);
        SetUp();
      }
      if (way == Way::File || way == Way::FileAgain || way == Way::AfterOtherFile) {
        StoredRows("x.fil", c.define);
      } else {
        for (Cells cells : c.define) {
          cells.resize(8);
          Row(cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
        }
      }
      useMemos_ = way == Way::Memos || way == Way::File || way == Way::FileAgain ||
                  way == Way::AfterOtherFile;
      for (const Map3& map : c.maps) Map(map.loop, map.segment, map.element, map.value);
      FinishTargetRecords(*state_);
      std::string& outcome = outcomes[static_cast<size_t>(way)];
      outcome = Target() + "|";
      for (const TableRow& row : state_->target.TempValues()) {
        for (const std::string& cell : row) outcome += cell + ",";
        outcome += ";";
      }
      for (const TableRow& row : state_->definitions.Tfiltergrid) {
        outcome += row[kCrosswalkCommit] + row[kCrosswalkHeaderMarker] + ";";
      }
      for (const std::string& entry : state_->target.OutputBuffer) outcome += entry + ";";
      outcome += "|" + BuildKeepListText(*state_) + std::to_string(state_->target.COUNTREC) + " " +
                 std::to_string(state_->formula.accumulators[4]);
    }
    EXPECT_FALSE(outcomes[0].empty());
    for (size_t way = 1; way < std::size(outcomes); ++way) {
      EXPECT_EQ(outcomes[way], outcomes[0]) << "way " << way;
    }
  }
}

// Crosswalk applications the element loop sees, counted: the elements it
// hands to the crosswalk rather than applying their rows itself.
int handedToCrosswalk = 0;

// The elements of records recognized as a run recognizes them, each handed
// on by the element loop: rows that only collect, and commit at most at the
// end, are applied by the loop itself; the rest, and every element once the
// loop is told not to, by the crosswalk. Both ways give the same target,
// values, variables and rows, record by record, whatever the rows ask for
// and however they change.
TEST_F(Crosswalk, ElementsAppliedByTheElementLoopReadAsElementsAppliedByTheCrosswalk) {
  // An X12 source: BEG, REF, a name loop, an item loop with its own REF,
  // CTT.
  const std::string definition =
      fuzz::DefinitionText("X12",
                           {
                               {"010", "BEG", "*", "O", "name", "9", "3"},
                               {"020", "REF", "*", "O", "name", "9", "2"},
                               {"300", "N1", "", "O", "loop", "9", "", "", "", "", "L"},
                               {"310", "N1", "*", "O", "name", "1", "2", "", "N1"},
                               {"400", "PO1", "", "O", "loop", "99", "", "", "", "", "L"},
                               {"410", "PO1", "*", "O", "name", "1", "3", "", "PO1"},
                               {"420", "REF", "*", "O", "name", "9", "2", "", "PO1"},
                               {"900", "CTT", "*", "O", "name", "1", "1"},
                           },
                           {
                               {"BEG", "1", "BEG01", "", "*"},
                               {"BEG", "2", "BEG02", "", "*"},
                               {"BEG", "3", "BEG03", "", "*"},
                               {"REF", "1", "REF01", "", "*"},
                               {"REF", "2", "REF02", "", "*"},
                               {"N1", "1", "N101", "", "*"},
                               {"N1", "2", "N102", "", "*"},
                               {"PO1", "1", "PO101", "", "*"},
                               {"PO1", "2", "PO102", "", "*"},
                               {"PO1", "3", "PO103", "", "*"},
                               {"CTT", "1", "CTT01", "", "*"},
                           });
  const std::vector<std::string> records = {
      "BEG*a*1*x", "REF*DP*r1", "N1*ST*ship", "N1*BY*buy", "PO1*1*5*w", "REF*LN*r2", "PO1*2*6*v",
      "REF*LN*r3", "CTT*2",     "BEG*b*2*y",  "N1*SF*fr",  "PO1*3*7*u", "PO1*4*8*t", "REF*LN*r4",
      "CTT*2",     "BEG*s*3*z", "PO1*5*s*q",  "PO1*6*9*p", "CTT*2",
  };
  // A cell of the rows set by hand before the record at index before.
  struct Change {
    size_t before;
    size_t row;
    size_t cell;
    const char* text;
  };
  using Cells = std::vector<std::string>;
  struct Case {
    const char* rows;
    std::vector<Cells> define;
    std::vector<Change> changes;
    std::vector<size_t> cachesAnew;  // the target caches built again before these records
  };
  const Case cases[] = {
      {"collecting rows with statements on variables, a commit at the end",
       {{"BEG", "BEG01", "N1", "N101", "KEEP1|SCT2|KEYWORD"},
        {"BEG", "BEG02", "N1", "N102", "SUM1|LZP"},
        {"BEG", "BEG03", "N1", "N103", "UPPER(SELF)", "Y"},
        {"N1/N1", "N101", "NX", "NX01", "KEEP@IF@SELF=ST:KEEP3(SHIP),IF@SELF=BY:KEEP3"},
        {"N1/N1", "N102", "NX", "NX02", "!KEEP2", "Y"},
        {"PO1/PO1", "PO101", "N1,NX", "(N101),(NX01)", "KEEP4|SUM3"},
        {"PO1/PO1", "PO102", "N1", "N102"},
        {"PO1/PO1", "PO103", "N1", "N103", "", "Y  RESET(KEEP4,SUM3)"},
        {"CTT", "CTT01", "NX", "NX01", "", "Y"}},
       {},
       {}},
      {"statements that skip or evaluate",
       {{"BEG", "BEG01", "N1", "N101", "KEEP4=IF@SELF=s:SKIP"},
        {"BEG", "BEG02", "N1", "N102"},
        {"BEG", "BEG03", "N1", "N103", "", "Y"},
        {"PO1/PO1", "PO101", "NX", "NX01", "KEEP@IF@EVAL(1+1)=2:KEEP5"},
        {"PO1/PO1", "PO102", "NX", "NX02", "IF@SELF=s:SKIP", "Y"},
        {"PO1/PO1", "PO103", "N1", "N101", "KEEP5"}},
       {},
       {}},
      {"a commit before another row of its element, a header row",
       {{"BEG", "BEG01", "N1", "N101", "", "H"},
        {"BEG", "BEG02", "N1", "N102", "", "KM"},
        {"BEG", "BEG02", "NX", "NX01"},
        {"PO1/PO1", "PO101", "NX", "NX02", "", "Y"},
        {"PO1/PO1", "PO102", "NX", "NX02"}},
       {},
       {}},
      {"kept records waiting for a flush, a trailing line with a running total",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1", "N102", "", "KM"},
        {"PO1/PO1", "PO101", "NX", "NX01", "SUM1"},
        {"PO1/PO1", "PO102", "NX", "NX01,NX02", "LZP,@SUM1", "T"},
        {"PO1/PO1", "PO103", "NX", "NX01"},
        {"CTT", "CTT01", "N1", "N103", "", "K"}},
       {},
       {}},
      {"one element in two loops",
       {{"REF", "REF01", "N1", "N101", "KEEP6"},
        {"REF", "REF02", "N1", "N102", "", "Y"},
        {"PO1/REF", "REF01", "NX", "NX01", "LZP"},
        {"PO1/REF", "REF02", "NX", "NX02", "", "Y"},
        {"PO1/PO1", "PO101", "N1", "N103"}},
       {},
       {}},
      {"an element with rows in one loop only",
       {{"REF", "REF01", "N1", "N101"},
        {"REF", "REF02", "N1", "N102", "", "Y"},
        {"PO1/PO1", "PO101", "NX", "NX01"},
        {"PO1/PO1", "PO103", "NX", "NX02", "UPPER(SELF)"}},
       {},
       {}},
      {"repeated records and a KEEP reference",
       {{"N1/N1", "N101", "N1_*", "N101", "", "", "REPEAT"},
        {"N1/N1", "N102", "N1_*", "N102"},
        {"BEG", "BEG01", "NX", "NX01", "KEEP3"},
        {"BEG", "BEG02", "@KEEP3", "NX02"},
        {"CTT", "CTT01", "N1_*,NX", "", "", "Y"}},
       {},
       {}},
      {"values asked for as the table",
       {{"BEG", "BEG01", "N1", "N101"},
        {"BEG", "BEG02", "N1", "N102"},
        {"BEG", "BEG03", "N1", "N103", "", "YX RESET(CLEAN-N101)"},
        {"PO1/PO1", "PO101", "N1", "N101"},
        {"PO1/PO1", "PO102", "N1", "N102", "", "Y"}},
       {},
       {}},
      {"rows changed by hand, the caches built again",
       {{"BEG", "BEG01", "N1", "N101", "LZP"},
        {"BEG", "BEG02", "N1", "N102"},
        {"BEG", "BEG03", "N1", "N103", "", "Y"},
        {"PO1/PO1", "PO101", "NX", "NX01"},
        {"PO1/PO1", "PO102", "NX", "NX02", "", "Y"}},
       {{4, 1, kCrosswalkFormula, "KEEP2"},
        {6, 4, kCrosswalkDestElement, "NX02"},
        {8, 4, kCrosswalkCommit, "Y"},
        {10, 2, kCrosswalkDestSegment, "NX"},
        {12, 3, kCrosswalkSourceElement, "BEG02"},
        {14, 1, kCrosswalkCommit, "Y"}},
       {5, 17}},
  };
  for (const bool stored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.rows) + (stored ? ", rows of a file" : ", rows set by hand"));
      std::string outcomes[2];
      int handed[2] = {0, 0};
      for (const bool inLoop : {true, false}) {
        SetUp();
        if (stored) {
          StoredRows("x.fil", c.define);
        } else {
          for (Cells cells : c.define) {
            cells.resize(8);
            Row(cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
          }
        }
        RunState& state = *state_;
        engine_test::WriteFile(Path("source.for"), definition);
        state.settings.SourceMapFile = Path("source.for");
        LoadSourceMap(state);
        state.source.separators.x12ElementSeparator = '*';
        state.source.separators.segmentTerminator = '~';
        BuildRecognitionCaches(state);
        BuildTargetCaches(state);
        InstallTargetActions(state);
        state.target.targetActions.applyCrosswalk = [](RunState& run, const TableRow& row,
                                                       CrosswalkMemo* memo) {
          ++handedToCrosswalk;
          ApplyCrosswalk(run, row, memo);
        };
        state.target.collectInElementLoop = inLoop;
        handedToCrosswalk = 0;
        std::string& outcome = outcomes[inLoop ? 0 : 1];
        for (size_t at = 0; at < records.size(); ++at) {
          for (const Change& change : c.changes) {
            if (change.before == at)
              state.definitions.Tfiltergrid.Set(change.row, change.cell, change.text);
          }
          if (std::find(c.cachesAnew.begin(), c.cachesAnew.end(), at) != c.cachesAnew.end()) {
            BuildTargetCaches(state);
          }
          ++state.source.RecordCount;
          state.source.SetRecord(records[at]);
          state.formula.exitFlag = true;
          if (RecognizeSegment(state)) ProcessSegmentElements(state);
          outcome +=
              records[at] + ": " + state.target.currentDestSegment + " " +
              std::to_string(state.target.currentFilterRow) + " " +
              std::to_string(state.formula.exitFlag) + " " + std::to_string(state.target.COUNTREC) +
              " " + std::to_string(state.formula.accumulators[1]) + " " +
              std::to_string(state.formula.accumulators[2]) + " " + state.formula.KeywordValues +
              " " + std::to_string(state.target.OutputBuffer.size()) + "\n" +
              BuildKeepListText(state);
        }
        FinishTargetRecords(state);
        handed[inLoop ? 0 : 1] = handedToCrosswalk;
        outcome += Target() + "|";
        for (const TableRow& row : state.target.TempValues()) {
          for (const std::string& cell : row) outcome += cell + ",";
          outcome += ";";
        }
        for (const TableRow& row : state.definitions.Tfiltergrid) {
          outcome += row[kCrosswalkCommit] + row[kCrosswalkHeaderMarker] + ";";
        }
        outcome += "|" + ErrorFile();
      }
      EXPECT_EQ(outcomes[0], outcomes[1]);
      EXPECT_NE(outcomes[0].find('~'), std::string::npos) << outcomes[0];
      EXPECT_LT(handed[0], handed[1]);
    }
  }
}

// The values of a file's rows wait in slots numbered as read once with the
// rows; a row changed while values wait collects into a slot beyond those,
// or into the slot of another row, and the values already collected stay.
// A row changed before the first value makes the run number its slots
// itself, the unchanged rows' too. The run gives what the same rows set by
// hand give, with and without the target caches.
TEST_F(Crosswalk, ARowChangedWhileValuesWaitCollectsAsRowsSetByHand) {
  struct Change {
    size_t cell;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Change> changes;  // of row 1
  };
  const Case cases[] = {
      {"fields no row names", {{kCrosswalkDestElement, "N103"}}},
      {"fields of another row", {{kCrosswalkDestElement, "N102"}}},
      {"a record no row names", {{kCrosswalkDestSegment, "NX"}, {kCrosswalkDestElement, "NX01"}}},
      {"a list with a record of another row",
       {{kCrosswalkDestSegment, "N1,NX"}, {kCrosswalkDestElement, "(N101),(NX02)"}}},
  };
  const std::vector<std::vector<std::string>> rows = {
      {"N1/N1", "N101", "N1", "N101"},
      {"N1/N1", "N102", "N1", "N102"},
      {"N1/N1", "N103", "N1,NX", "(N103),(NX02)", "", "Y"}};
  enum class Way { File, ByHand, Afresh };
  for (const bool first : {false, true}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (first ? ", before the first value" : ""));
    std::string outcomes[3];
    for (const Way way : {Way::File, Way::ByHand, Way::Afresh}) {
      SCOPED_TRACE(static_cast<int>(way));
      SetUp();
      useMemos_ = way != Way::Afresh;
      if (way == Way::File) {
        StoredRows("x.fil", rows);
      } else {
        if (way == Way::Afresh) DropTargetCaches(*state_);
        for (std::vector<std::string> cells : rows) {
          cells.resize(8);
          Row(cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
        }
      }
      const auto change = [&] {
        for (const Change& cell : c.changes) {
          state_->definitions.Tfiltergrid.Set(1, cell.cell, cell.text);
        }
      };
      if (first) change();
      Map("N1", "N1", "N101", "a");
      Map("N1", "N1", "N102", "b");
      if (!first) change();
      Map("N1", "N1", "N101", "c");
      Map("N1", "N1", "N102", "d");
      Map("N1", "N1", "N103", "e");
      Map("N1", "N1", "N101", "f");
      std::string& outcome = outcomes[static_cast<size_t>(way)];
      for (const TableRow& row : state_->target.TempValues()) {
        for (const std::string& cell : row) outcome += cell + ",";
        outcome += ";";
      }
      FinishTargetRecords(*state_);
      outcome = Target() + "|" + outcome;
    }
    EXPECT_NE(outcomes[0].find("N1*"), std::string::npos) << outcomes[0];
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
  }
  }
}

// What a run read once from the rows of a file serves the next run only
// while the file still holds those rows: a rewritten file is read as it now
// stands.
TEST_F(Crosswalk, AFileRewrittenBetweenRunsIsReadAsItNowStands) {
  StoredRows("x.fil", {{"N1/N1", "N101", "N1", "N101", "UPPER(SELF)", "Y"}});
  Map("N1", "N1", "N101", "a");
  EXPECT_EQ(Target(), "N1*A~\r\n");
  SetUp();
  StoredRows("x.fil", {{"N1/N1", "N101", "N1", "N102", "", "Y"}, {"N1/N1", "N102", "NX", "NX01"}});
  Map("N1", "N1", "N101", "b");
  Map("N1", "N1", "N102", "c");
  FinishTargetRecords(*state_);
  EXPECT_EQ(Target(), "N1**b~\r\n");
  EXPECT_EQ(state_->target.TempValues(), (Table{{"NX", "NX01", "c", "", "", ""},
                                                {"", "", "", "", "", ""}}));
}

// Values collected by planned rows wait in slots until someone asks for the
// table: asked for, it lists them in the order they were first collected,
// each with the formula of the row that collected it first and the value
// collected last.
TEST_F(Crosswalk, TheTableMadeFromSlotsListsValuesInTheOrderFirstCollected) {
  Row("N1/N1", "N101", "N1", "N102", "UPPER(SELF)");
  Row("N1/N1", "N102", "NX", "NX01");
  Row("N1/N1", "N103", "N1", "N102", "LOWER(SELF)");
  Map("N1", "N1", "N101", "a");
  Map("N1", "N1", "N102", "b");
  Map("N1", "N1", "N103", "c");
  EXPECT_TRUE(state_->target.collected.InSlots());
  EXPECT_EQ(state_->target.TempValues(), (Table{{"N1", "N102", "c", "UPPER(SELF)", "", ""},
                                                {"NX", "NX01", "b", "", "", ""},
                                                {"", "", "", "", "", ""}}));
  EXPECT_FALSE(state_->target.collected.InSlots());
  // A value after the table was asked for goes to the table.
  Map("N1", "N1", "N102", "d");
  EXPECT_EQ(state_->target.TempValues()[1][kTempValue], "d");
}

// The same rows and elements give the same target and leave the same
// collected values whether the values wait in slots all the way, the table
// is asked for after every element (so that the values go back and forth
// between slots and table), or every row is read afresh without the target
// caches.
TEST_F(Crosswalk, ValuesInSlotsReadAsValuesInTheTable) {
  struct Map3 {
    std::string element;
    std::string value;
  };
  using Cells = std::vector<std::string>;
  struct Case {
    const char* rows;
    std::vector<Cells> define;
    std::vector<Map3> maps;
  };
  std::vector<Map3> skipped;
  for (int n = 0; n < 40; ++n) skipped.push_back({"N101", n % 2 == 0 ? "" : "a"});
  skipped.push_back({"N102", "b"});
  // Values of many lengths collected again and again before one commit.
  std::vector<Map3> refilled;
  for (int n = 0; n < 3000; ++n) {
    refilled.push_back({n % 3 == 0 ? "N102" : "N101", std::string(n % 97, 'a' + n % 26)});
  }
  refilled.push_back({"N103", "c"});
  const Case cases[] = {
      {"two records committed twice",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "NX", "NX01,NX02", "LOWER(SELF),UPPER(SELF)"},
        {"N1/N1", "N103", "N1,NX", "(N103),(NX02)", "", "Y"}},
       {{"N101", "a"}, {"N102", "b"}, {"N103", "c"}, {"N102", "d"}, {"N103", "e"}}},
      {"one record and fields from two rows",
       {{"N1/N1", "N101", "N1", "N102", "UPPER(SELF)"},
        {"N1/N1", "N102", "N1", "N102", "LOWER(SELF)"},
        {"N1/N1", "N103", "N1", "N101", "", "Y"}},
       {{"N102", "b"}, {"N101", "a"}, {"N102", "B"}, {"N103", "c"}, {"N102", "x"}}},
      {"a record at the second place of a list",
       {{"N1/N1", "N101", "N1", "N101"}, {"N1/N1", "N102", "NX,N1", "(NX01),(N102)", "", "Y"}},
       {{"N101", "a"}, {"N102", "b"}, {"N101", "c"}, {"N102", "d"}}},
      {"a header row read again while its value waits",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1", "N102", "", "HX"},
        {"N1/N1", "N103", "N1", "N103", "", "Y"}},
       {{"N101", "a"}, {"N102", "b"}, {"N101", "c"}, {"N102", "d"}, {"N103", "e"}}},
      {"a row read again at every application",
       {{"N1/N1", "N101", "N1", "N101", "KEEP1=IF@SELF=NULL:SKIP"},
        {"N1/N1", "N102", "N1", "N102", "", "Y"}},
       skipped},
      {"values collected again and again",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1", "N102"},
        {"N1/N1", "N103", "N1", "N103", "", "Y"}},
       refilled},
      {"repeated records beside plain ones",
       {{"N1/N1", "N101", "N1_*,NX", "N101", "", "", "REPEAT"},
        {"N1/N1", "N102", "N1_*", "N102"},
        {"N1/N1", "N103", "N1_*,NX", "(N103),(NX02)", "", "Y"}},
       {{"N101", "a"}, {"N102", "b"}, {"N101", "c"}, {"N103", "d"}}},
      {"a row that names a KEEP variable among planned rows",
       {{"N1/N1", "N101", "N1", "N101", "KEEP3"},
        {"N1/N1", "N101", "@KEEP3", "NX01"},
        {"N1/N1", "N102", "N1,NX", "(N102),(NX01)", "", "Y"}},
       {{"N101", "NX"}, {"N102", "b"}, {"N101", "N1"}, {"N102", "c"}}},
      {"values cleaned by a formula and by a commit",
       {{"N1/N1", "N101", "N1", "N101"},
        {"N1/N1", "N102", "N1", "N102", "RESET(CLEAN-N101)"},
        {"N1/N1", "N103", "N1", "N103", "", "YX RESET(CLEANTEMP)"}},
       {{"N101", "a"}, {"N102", "b"}, {"N103", "c"}, {"N101", "d"}, {"N103", "e"}}},
  };
  enum class Way { Slots, TableAskedForEveryElement, NoCaches };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::string outcomes[3];
    for (const Way way : {Way::Slots, Way::TableAskedForEveryElement, Way::NoCaches}) {
      SetUp();
      if (way == Way::NoCaches) DropTargetCaches(*state_);
      for (Cells cells : c.define) {
        cells.resize(8);
        Row(cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6], cells[7]);
      }
      for (const Map3& map : c.maps) {
        Map("N1", "N1", map.element, map.value);
        if (way == Way::TableAskedForEveryElement) state_->target.TempValues();
      }
      std::string& outcome = outcomes[static_cast<int>(way)];
      outcome = Target() + "|";
      for (const TableRow& row : state_->target.TempValues()) {
        for (const std::string& cell : row) outcome += cell + ",";
        outcome += ";";
      }
    }
    EXPECT_NE(outcomes[0].find('~'), std::string::npos) << outcomes[0];
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_EQ(outcomes[2], outcomes[0]);
  }
}

class CrosswalkTranslation : public ::testing::TestWithParam<const char*> {};

TEST_P(CrosswalkTranslation, TargetMatchesGoldenFile) {
  const std::string name = GetParam();
  const auto dir = OwnDirectory();
  const auto data = [](const std::string& file) {
    return engine_test::DataFile("crosswalk/" + file);
  };
  RunSettings settings;
  settings.mapSwitch = 1;
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.SourceFile = data("orders.txt");
  settings.SourceMapFile = data("orders.for");
  if (std::filesystem::exists(data(name + ".for"))) settings.DestMapFile = data(name + ".for");
  settings.FilterFile = data(name + ".fil");
  settings.DestFile = (dir / "target.out").string();
  settings.JobNum = "0";
  settings.IsaNum = "0";
  Engine engine;
  EXPECT_EQ(engine.Translate(settings), "0/7/0////");
  EXPECT_EQ(ReadFile(settings.DestFile), ReadFile(data(name + ".golden")));
}

INSTANTIATE_TEST_SUITE_P(Golden, CrosswalkTranslation,
                         ::testing::Values("x12", "flat", "edit", "simple", "xml"),
                         [](const auto& info) { return std::string(info.param); });

// One engine translating with definitions and crosswalks it has read
// before, in turn with others, gives every run the target a first
// translation gives.
TEST(CrosswalkTranslationReused, OneEngineForManyRunsGivesEveryRunItsGoldenTarget) {
  const auto dir = OwnDirectory();
  const auto data = [](const std::string& file) {
    return engine_test::DataFile("crosswalk/" + file);
  };
  Engine engine;
  for (int round = 0; round < 3; ++round) {
    for (const std::string name : {"x12", "flat", "edit", "simple", "xml", "x12"}) {
      SCOPED_TRACE(name + " in round " + std::to_string(round));
      RunSettings settings = engine_test::RunSettingsIn(dir);
      settings.SourceFile = data("orders.txt");
      settings.SourceMapFile = data("orders.for");
      settings.DestMapFile =
          std::filesystem::exists(data(name + ".for")) ? data(name + ".for") : std::string();
      settings.FilterFile = data(name + ".fil");
      settings.DestFile = (dir / "target.out").string();
      EXPECT_EQ(engine.Translate(settings), "0/7/0////");
      EXPECT_EQ(ReadFile(settings.DestFile), ReadFile(data(name + ".golden")));
    }
  }
}

// The order file ends with END01, which this crosswalk does not name: the
// line kept back by the last LIN and the party's open closing tag still go
// out before the trailer.
TEST(CrosswalkTranslationEnd, TrailingLinesAndTheClosingTagFollowAnUnmappedLastElement) {
  const auto dir = OwnDirectory();
  const auto data = [](const std::string& file) {
    return engine_test::DataFile("crosswalk/" + file);
  };
  std::string filter = "FILTER+NOEDIT\r\nFILTER1+test\r\nFILTER2+orders.for\r\nFILTER3+xml.for\r\n";
  const std::vector<std::vector<std::string>> rows = {
      {"HDR", "HDR01", "<order>", "no", "", ""},
      {"HDR", "HDR02", "<order>", "<date>", "", "Y"},
      {"N1/N1", "N101", "<party>", "code", "", ""},
      {"N1/N1", "N102", "<party>", "<Value>", "", "Y"},
      {"LIN", "LIN01", "<line>", "<item>", "", ""},
      {"LIN", "LIN02", "<line>", "<qty>", "", "T C"},
  };
  for (const auto& row : rows) {
    for (const std::string& cell : row) filter += "MAP+" + cell + "\r\n";
    filter += "MAP+\r\nMAP+\r\n";  // no BEFORE COMMIT, no post-action
  }
  engine_test::WriteFile(dir / "trailing.fil", filter);

  RunSettings settings = engine_test::RunSettingsIn(dir);
  settings.SourceFile = data("orders.txt");
  settings.SourceMapFile = data("orders.for");
  settings.DestMapFile = data("xml.for");
  settings.FilterFile = (dir / "trailing.fil").string();
  settings.DestFile = (dir / "target.out").string();
  Engine engine;
  EXPECT_EQ(engine.Translate(settings), "0/7/0////");
  EXPECT_EQ(ReadFile(settings.DestFile),
            "<order no=\"PO-1\"><date>20240105</date>\r\n"
            "<party code=\"ST\">ACME &amp; SONS\r\n</party>\r\n"
            "<party code=\"BY\">BETA &lt;CO&gt;\r\n</party>\r\n"
            "<party code=\"SF\">GAMMA &quot;G&quot;\r\n</party>\r\n"
            "<line><item>GADGET</item><qty></qty>\r\n</line>\r\n"
            "</order>\r\n");
}

// The element loop compares the list in hand with a collect's DEST SEGMENT
// cell through the collect's copy of the cell's head; it tells what a
// comparison of the texts tells, also where the list in hand is a longer or
// shorter list with the same start, or its buffer still holds a longer list
// it had before.
TEST(CrosswalkCollects, TheDestSegmentComparedByItsHeadIsTheTextComparison) {
  struct Case {
    const char* before;  // what the list in hand held first
    const char* inHand;
    const char* cell;
    bool same;
  };
  const Case cases[] = {
      {"", "N1", "N1", true},
      {"", "N1", "N2", false},
      {"N1,NX", "N1", "N1,NX", false},
      {"", "N1,NX", "N1", false},
      {"N1", "", "", true},
      {"N1", "", "N1", false},
      {"", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", true},
      {"", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", false},
      {"", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ", true},
      {"", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPR", false},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "N1", "N1", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "N1", "N1,NX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.inHand) + " / " + c.cell);
    std::string inHand = c.before;
    inHand = c.inHand;
    const std::string cell = c.cell;
    PlannedCollect collect;
    collect.SetDestSegment(cell);
    EXPECT_EQ(SameDestSegment(inHand, collect), c.same);
    EXPECT_EQ(run_text::Same(inHand, cell), c.same);
  }
}

// A committing row whose RESET list must run after the row's records, also
// when the row builds no record (its destination names no target segment,
// or holds no values): KEEP variables, counters and accumulators the analyst
// resets there must not carry their old values into later records.
TEST_F(Crosswalk, CommitResetRunsWhenTheRowBuildsNoRecord) {
  Row("BEG", "BEG01", "NOREC", "F1", "", "Y  RESET(KEEP7,COUNT,SUM2)");
  state_->formula.KeepVars[7] = "from the previous order";
  state_->formula.accumulators[2] = 5;
  state_->target.COUNT = 9;
  Map("", "BEG", "BEG01", "x");
  EXPECT_EQ(state_->formula.KeepVars[7], "");
  EXPECT_EQ(state_->formula.accumulators[2], 0.0);
  EXPECT_EQ(state_->target.COUNT, 1);
}

}  // namespace
}  // namespace norq
