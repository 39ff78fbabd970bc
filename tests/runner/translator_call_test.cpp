// The translator call: the inputs a translation gets, the split of its
// result, and the interchange counter it advances.
#include "runner/translator_call/translator_call.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "run_database_test_support.h"
#include "runner/logs/job_counter.h"
#include "runner/pipeline/pipeline.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::LinesOf;
using testing::MessageOf;
using testing::PutFile;
using Lines = std::vector<std::string>;

TEST(TranslationResultTest, FieldsAreSplitAtTheirSlashesAndTheLastKeepsItsOwn) {
  struct Case {
    const char* result;
    int errors;
    int records;
    const char* interchange;
    const char* markers;
    const char* keywords;
    const char* errorRecords;
  };
  // Fields split at slashes in the order errors, records, interchange, ack markers, keyword values
  // and error records. The last field takes everything left, inner slashes included, and loses
  // only its final slash. A slash inside the keyword values ends that field, and the rest goes to
  // the error records. Missing trailing fields are empty, as with 1/3/.
  const Case cases[] = {
      {"0/12/0////", 0, 12, "0", "", "", ""},
      {"-1/-1/-1/-1", -1, -1, "-1", "", "", ""},
      {"2/5/42/SENTACK_7/A|B|/3|D5||LIN|QTY|1/2|/", 2, 5, "42", "SENTACK_7", "A|B|",
       "3|D5||LIN|QTY|1/2|"},
      {"1/3/", 1, 3, "", "", "", ""},
      {"0/4/0//31/01/2024|/", 0, 4, "0", "", "31", "01/2024|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    const ResultFields fields = SplitTranslationResult(c.result);
    EXPECT_EQ(fields.errorCount, c.errors);
    EXPECT_EQ(fields.recordCount, c.records);
    EXPECT_EQ(fields.interchangeNumber, c.interchange);
    EXPECT_EQ(fields.ackMarkers, c.markers);
    EXPECT_EQ(fields.keywordValues, c.keywords);
    EXPECT_EQ(fields.errorRecords, c.errorRecords);
  }
}

TEST(TranslationResultTest, ErrorsAndRecordsMustBeNumbers) {
  struct Case {
    const char* result;
    const char* message;
  };
  // The first two fields must be whole numbers; an empty one fails with ''. 1/3 fails while 1/3/
  // passes, so the record count is read only up to a following slash.
  const Case cases[] = {
      {"x/12/0////", "'x' is not a valid integer value"},
      {"0/twelve/0////", "'twelve' is not a valid integer value"},
      {"/12/0////", "'' is not a valid integer value"},
      {"0", "'' is not a valid integer value"},
      {"1/3", "'' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf([&] { SplitTranslationResult(c.result); }), c.message) << c.result;
  }
}

// The recorded seams stand in for the calls a translation makes outward, and the test reads them
// back after the run.
class TranslatorCallTest : public testing::PipelineHomeTest {
 protected:
  testing::RecordingSeams seams_;
};

TEST_F(TranslatorCallTest, TheCounterStepStoresTheJobsCounterPlusOne) {
  struct Case {
    const char* field3;
    const char* stored;  // nothing: the partner file stays as it was
  };
  // The job's counter is 41. Any number above it stores 41 + 1 = 42, so 45 also stores 42. The
  // values -1 and 41 leave the partner file byte for byte as it was.
  const Case cases[] = {{"42", "42"}, {"45", "42"}, {"-1", nullptr}, {"41", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field3);
    auto state = Job("ISACNT+41\r\n");
    const std::string before = FileBytes(Path("P.ini"));
    InterchangeCounterStep(*state, c.field3);
    if (c.stored != nullptr) {
      EXPECT_EQ(ReadPartnerFile(Path("P.ini")).Value(Key::InterchangeCounter), c.stored);
    } else {
      EXPECT_EQ(FileBytes(Path("P.ini")), before);
    }
    // The job's own counter keeps its loaded value whatever was stored.
    EXPECT_EQ(state->job.interchangeCounter, "41");
    // Each case ends its job before the next case opens a new one.
    EndJob(*state);
  }
  // A stored counter that is not a whole number makes the step fail before it compares anything.
  auto state = Job("ISACNT+4x\r\n");
  EXPECT_EQ(MessageOf([&] { InterchangeCounterStep(*state, "5"); }),
            "'4x' is not a valid integer value");
}

// The crosswalk's items take the next interchange number: field 3 of the
// source translation is the counter plus one.
TEST_F(TranslatorCallTest, ARaisedInterchangeNumberIsStoredInThePartnerFile) {
  // With ISACNT 41 and JOBCNT 3 the run stores 42 as the interchange counter. After the untaken
  // job numbers are returned the job counter reads 4.
  auto state = Job("ISACNT+41\r\nJOBCNT+3\r\n");
  translatefile(*state, seams_.Seams());
  ReturnUntakenJobNumbers(*state);  // as the end of the scenario does
  const SettingsRecord partner = ReadPartnerFile(Path("P.ini"));
  EXPECT_EQ(partner.Value(Key::InterchangeCounter), "42");
  EXPECT_EQ(partner.Value(Key::JobCounter), "4");
  EXPECT_EQ(state->translation.interchangeAfterRun, "41");  // the check, without a crosswalk
  EXPECT_EQ(state->job.interchangeCounter, "41");
}

TEST_F(TranslatorCallTest, WithARunDatabaseTheCounterGoesToThePartnersRow) {
  const std::string database = testing::SqliteConnectionString(Path("run.db"));
  {
    odbc::Connection setup(database);
    testing::CreateRunTables(setup, "sqlite.sql");
    setup.ExecuteCommand(
        "INSERT INTO EDI_Counters (BusinessPartner, TransactionCount, ISACount) "
        "VALUES ('O''Brien', 5, 41)");
    // A second partner with the same counts shows that only the running partner's row changes.
    setup.ExecuteCommand(
        "INSERT INTO EDI_Counters (BusinessPartner, TransactionCount, ISACount) "
        "VALUES ('Other', 9, 41)");
  }
  ScenarioLine line = OrdersScenario();
  // The apostrophe in the partner name checks that the name reaches SQL quoted; its row is keyed
  // by the name without .ini.
  line[ScenarioArgument::BusinessPartner] = "O'Brien.ini";
  PutFile(Path("O'Brien.ini"), "ELOG+" + Path("logs") + "\r\nDBSERV+" + database + "\r\n");
  auto state = NewState(WriteScenario("S.bat", line));
  LoadScenario(*state);
  state->crosswalkSwitch = 1;
  openlog(*state);
  translatefile(*state, seams_.Seams());

  odbc::Connection check(database);
  // Only O'Brien's row moves: 5 becomes 6 and 41 becomes 42, while Other keeps 9 and 41.
  EXPECT_EQ(testing::Rows(check,
                          "SELECT BusinessPartner, TransactionCount, ISACount FROM EDI_Counters "
                          "ORDER BY BusinessPartner"),
            (Lines{"O'Brien|6|42", "Other|9|41"}));
}

// The translator's inputs, put by name in order, as a stand-in registered
// under "norq.EDI" records them.
class TranslatorInputsTest : public testing::PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    // The classes directory is set before the library is registered; the recording file names
    // where each call writes its inputs.
    setenv("KALMORA_CLASSES", Path("recording-classes").c_str(), 1);
    automation::RegisterLibrary(RECORDING_TRANSLATOR_LIBRARY);
    setenv("RECORDING_TRANSLATOR_FILE", Path("inputs.txt").c_str(), 1);
  }
  void TearDown() override {
    // Both variables are removed so later tests do not record or get a canned result.
    unsetenv("RECORDING_TRANSLATOR_FILE");
    unsetenv("RECORDING_TRANSLATOR_RESULT");
    PipelineHomeTest::TearDown();
  }

  Lines Recorded() const { return LinesOf(FileBytes(Path("inputs.txt"))); }

  testing::RecordingSeams seams_;
};

TEST_F(TranslatorInputsTest, ASourceTranslationAndATargetCheckGetTheirInputsInOrder) {
  DirectoryTable table;
  table.SetRow(DirectoryKind::Message, "*.for", Path("maps"));
  table.SetRow(DirectoryKind::CrossWalk, "*.fil", Path("maps"));
  table.SetRow(DirectoryKind::Source, "*.*", Path("in"));
  table.SetRow(DirectoryKind::Target, "*.*", Path("out"));
  // The translation directory is given as the relative "tables", and the expected input below is
  // the full path under the home.
  table.SetRow(DirectoryKind::Translation, "*.tra", "tables");
  table.SetRow(DirectoryKind::Validation, "*.csv", Path("codes"));
  WriteConfiguration(table, "PC");
  MakeDirectory("ack");
  auto state =
      Job("JOBCNT+6\r\nISACNT+17\r\nEXTCHS+Y\r\nEXCR+~\r\nSELSEP+;\r\nUSADAT+Y\r\nIGNBLN+Y\r\n"
          "EPAR+EP1\r\nSAVMAP+N\r\nFACD+ACK.bat\r\nFADD+" +
          Path("ack") + "\r\nFASD+Target\r\n");
  translatefile(*state, seams_.Seams());

  const std::string log = Path("logs/error7.log");
  const auto inputs = [&](const std::string& mapping, const std::string& ack,
                          const std::string& map, const std::string& source,
                          const std::string& sourceMessage, const std::string& crosswalk,
                          const std::string& targetMessage, const std::string& target) {
    return Lines{"AckSwitch=" + ack,
                 "MapSwitch=" + map,
                 "AutoMapFile=" + mapping,
                 "ErrorFile=" + log,
                 "SourceFile=" + source,
                 "SourceMapFile=" + sourceMessage,
                 "FilterFile=" + crosswalk,
                 "DestMapFile=" + targetMessage,
                 "DestFile=" + target,
                 "TrnTabDir=" + Path("tables"),
                 "StdTabDir=" + Path("codes"),
                 "ExtSet=Y",
                 "DBgridUse=0",
                 "ExtChar=~",
                 "JobNum=7",
                 "SepVal=;",
                 "IsaNum=17",
                 "USdate=Y",
                 "TBlanks=Y",
                 "LZeros=N",
                 "DebugYN=N",
                 "SaveEMemo=P",
                 "ViewTLog=Y",
                 "SaveTlog=N",
                 "ePartner=EP1",
                 "ProjectCode=PC",
                 "BatFileDir=" + Home(),
                 "DBrunType=",
                 "transdll"};
  };
  // The first call is the source translation, with AckSwitch 0, MapSwitch 1 and the mapping file
  // Source_Mapping7.xls. JobNum is 7 because JOBCNT was 6, and the error log is error7.log.
  Lines expected =
      inputs(Path("logs/Source_Mapping7.xls"), "0", "1", Path("in/a.txt"), Path("maps/in.for"),
             Path("maps/map.fil"), Path("maps/out.for"), Path("out/b.txt"));
  // The check on the target reads the target file against the target message, with AckSwitch 1,
  // MapSwitch 0 and no crosswalk, target message or target file.
  const Lines check = inputs(Path("logs/Destination_Mapping7.xls"), "1", "0", Path("out/b.txt"),
                             Path("maps/out.for"), "", "", "");
  expected.insert(expected.end(), check.begin(), check.end());
  EXPECT_EQ(Recorded(), expected);
  // The scenario is as it was after the check.
  EXPECT_EQ(state->scenario.FileEdit, Path("in/a.txt"));
  EXPECT_EQ(state->scenario.DestFileEdit, Path("out/b.txt"));
  EXPECT_EQ(state->scenario.FIlterEdit, Path("maps/map.fil"));
}

TEST_F(TranslatorInputsTest, UnicodeSourcesPutTheSourceFileTwice) {
  auto state = Job("UNICOD+Y\r\n", OrdersScenario(), 0);
  translatefile(*state, seams_.Seams());
  Lines sourceFiles;
  for (const std::string& line : Recorded()) {
    if (line.starts_with("SourceFile=")) sourceFiles.push_back(line);
  }
  // A Unicode source is put twice, the second time with @UNICODE appended.
  EXPECT_EQ(sourceFiles, (Lines{"SourceFile=" + Path("in/a.txt"),
                                "SourceFile=" + Path("in/a.txt") + "@UNICODE"}));
  const Lines recorded = Recorded();
  ASSERT_GE(recorded.size(), 6u);
  // The @UNICODE entry comes right after the plain SourceFile line and before SourceMapFile.
  EXPECT_EQ(recorded[5], "SourceFile=" + Path("in/a.txt") + "@UNICODE");
  EXPECT_EQ(recorded[6], "SourceMapFile=" + Path("maps/in.for"));
}

TEST_F(TranslatorInputsTest, AResultThatIsNoNumberIsALineAndClaimsNothing) {
  struct Case {
    const char* result;
    std::string line;    // after "TRANSLATION STARTED"
    const char* counts;  // SR, TR, E
  };
  // A count that is not a number ends the log with an Error line and counts 0,0,-1. An empty
  // result ends it with TRANSLATION ENDED and counts -1,0,-1.
  const Case cases[] = {
      {"x/3/0////", "Error - 'x' is not a valid integer value", "0,0,-1"},
      {"0/y/0////", "Error - 'y' is not a valid integer value", "0,0,-1"},
      // No result at all is no failure, and no success either.
      {"", "TRANSLATION ENDED: " + std::string(testing::kFixedNow), "-1,0,-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    setenv("RECORDING_TRANSLATOR_RESULT", c.result, 1);
    // Each case gets its own seams, so the notification count covers that case alone.
    testing::RecordingSeams seams;
    auto state = Job("NOTIER+Y\r\n", OrdersScenario(), 0);
    translatefile(*state, seams.Seams());
    const Lines log = LinesOf(FileBytes(state->job.errorLogPath));
    EXPECT_EQ(log.back(), c.line);
    EXPECT_EQ(Counts(LinesOf(FileBytes(Path("logs/edilog.csv"))).back()), c.counts);
    // E is -1 whichever way: NOTIER+Y sends nothing for it unless the file failed.
    EXPECT_EQ(seams.notifications.size(), c.line.starts_with("Error - ") ? 1u : 0u);
  }
}

}  // namespace
}  // namespace runner
