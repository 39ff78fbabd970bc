// The logs of a job: the error log's header, the run-log line, the
// acknowledgement input file and the run database's rows, with passwords
// masked wherever a line could show one.
#include "runner/logs/run_logs.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/append_file.h"
#include "run_database_test_support.h"
#include "runner/logs/job_counter.h"
#include "runner/logs/job_files.h"
#include "runner/logs/run_database.h"
#include "runner_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::MessageOf;
using testing::PutFile;
using testing::Scenario;

// The golden files write the test's home directory as "{HOME}".
std::string Golden(const std::string& name) {
  return FileBytes(std::string(RUNNER_GOLDEN_DIR) + "/" + name);
}

std::string WithHomeMarked(std::string text, const std::string& home) {
  for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
    text.replace(at, home.size(), "{HOME}");
  }
  return text;
}

std::set<std::string> Names(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RunLogsTest : public testing::RunnerHomeTest {
 protected:
  void SetUp() override {
    RunnerHomeTest::SetUp();
    DirectoryTable table;
    table.SetRow(DirectoryKind::Message, "*.for", Path("maps"));
    table.SetRow(DirectoryKind::CrossWalk, "*.fil", Path("maps"));
    table.SetRow(DirectoryKind::Source, "*.*", Path("in"));
    table.SetRow(DirectoryKind::DataLink, "*.lik", Path("links"));
    WriteConfiguration(table);
    MakeDirectory("logs");
    MakeDirectory("in");
    MakeDirectory("links");
  }

  // Partner P with its logs in logs/ and the given lines; the scenario reads
  // in/orders.txt into an AUTO target.
  std::unique_ptr<RunnerState> Loaded(const std::string& partnerLines,
                                      ScenarioLine line = Scenario("P.ini")) {
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n" + partnerLines);
    line[ScenarioArgument::SourceFile] = "orders.txt";
    if (line[ScenarioArgument::TargetFile] == "out.txt")
      line[ScenarioArgument::TargetFile] = "AUTO";
    auto state = NewState(WriteScenario("S.bat", line));
    LoadScenario(*state);
    return state;
  }

  // What the pipeline leaves after a translation: counts and markers.
  static void Translated(RunnerState& state, int sr, int tr, int e, const std::string& markers) {
    state.translation.sourceRecordCount = sr;
    state.translation.targetRecordCount = tr;
    state.translation.errorCount = e;
    state.translation.sourceErrorCount = e;
    state.translation.ackMarkers = markers;
    state.translation.sourceAckMarkers = markers;
  }
};

TEST_F(RunLogsTest, TheErrorLogOpensWithItsTwelveHeaderLines) {
  // golden/error_log_header.golden: the product word in upper case, the
  // scenario's eight fields under their padded labels, and the start line.
  auto state = Loaded("");
  openlog(*state);
  EXPECT_TRUE(state->job.errorLog.IsOpen());
  EXPECT_EQ(state->job.errorLogPath, Path("logs/error1.log"));
  EXPECT_EQ(state->job.mappingFilePath, Path("logs/Source_Mapping1.xls"));
  EXPECT_EQ(WithHomeMarked(FileBytes(Path("logs/error1.log")), Home()),
            Golden("error_log_header.golden"));
}

TEST_F(RunLogsTest, RunLogLinesHaveFifteenFieldsAndQuoteOnlyAFieldHoldingAComma) {
  // golden/edilog.golden: a job whose last translation sent an
  // acknowledgment ("123 (O/A)"), then a job whose source file name holds
  // "," (that field alone in quotes) and which had no markers (one blank).
  auto state = Loaded("");
  openlog(*state);
  Translated(*state, 12, 11, 0, "SENTACK_123");
  CloseErrorLog(*state);
  writelogs(*state);
  EndJob(*state);

  state->scenario.FileEdit = Path("in/a,b.txt");
  openlog(*state);
  Translated(*state, 3, 0, 2, "");
  CloseErrorLog(*state);
  writelogs(*state);
  EndJob(*state);

  EXPECT_EQ(WithHomeMarked(FileBytes(Path("logs/edilog.csv")), Home()), Golden("edilog.golden"));
  EXPECT_TRUE(std::filesystem::exists(Path("logs/edilog.csv.lock")));
}

TEST_F(RunLogsTest, AnAcknowledgementInputFileWithoutAkLinesHoldsTheTwoTranslationLines) {
  // golden/997_translation_lines_only.golden: the start line of the header
  // and the end line of the pipeline; no other line of the log.
  auto state = Loaded("FACD+ACK.bat\r\nFADD+" + Path("ack") + "\r\n");
  MakeDirectory("ack");
  openlog(*state);
  WriteErrorLogLine(*state, "SOURCE FILE             : " + state->scenario.FileEdit);
  WriteErrorLogLine(*state, std::string("TRANSLATION ENDED: ") + testing::kFixedNow);
  CloseErrorLog(*state);
  writelogs(*state);
  EXPECT_EQ(FileBytes(Path("ack/997_1.inp")), Golden("997_translation_lines_only.golden"));
  // No lock and no temporary file in the acknowledgement directory.
  EXPECT_EQ(Names(Path("ack")), std::set<std::string>{"997_1.inp"});
}

TEST(AckInputTextTest, OnlyLinesBeginningWithTheEightPrefixesAreTaken) {
  const std::string errorLog =
      "KALMORA ERROR LOG\r\n"
      "TRANSLATION STARTED: 05/03/2024 14:07:09\r\n"
      "START: 05/03/2024 14:07:09\r\n"
      "EDI ACKNOWLEDGMENT\r\n"
      "AK1*PO*5\n"
      "AK2*850*0001\r\n"
      "AK3*BEG*2**8\r\n"
      "AK4*2**353*1\r\n"
      "AK5*R\r\n"
      "AK9*R*1*1*0\r\n"
      " AK1*indented\r\n"
      "ak1*lower\r\n"
      "AK6*none\r\n"
      "TRANSLATION ENDED: 05/03/2024 14:07:10";
  EXPECT_EQ(AckInputText(errorLog),
            "TRANSLATION STARTED: 05/03/2024 14:07:09\r\n"
            "EDI ACKNOWLEDGMENT\r\n"
            "AK1*PO*5\r\n"
            "AK2*850*0001\r\n"
            "AK3*BEG*2**8\r\n"
            "AK4*2**353*1\r\n"
            "AK5*R\r\n"
            "AK9*R*1*1*0\r\n"
            "TRANSLATION ENDED: 05/03/2024 14:07:10\r\n");
}

TEST(AckReferenceTest, TheValueABlankAndTheMarkersShortForm) {
  struct Case {
    const char* markers;
    const char* reference;
  };
  const std::vector<Case> cases = {
      {"SENTACK_123", "123 (O/A)"}, {"RCVDMSGACK_9", "9 (I/M)"},  {"SENTMSGACK_4", "4 (O/M)"},
      {"RCVDACK_77", "77 (I/A)"},   {"OTHERACK_5", "5 OTHERACK"}, {"", " "},
      {"SENTACK_", " (O/A)"},       {"SENTACK_1_2", "1_2 (O/A)"},
  };
  for (const Case& c : cases) EXPECT_EQ(AckReference(c.markers), c.reference) << c.markers;
}

TEST(RunLogLineTest, AFieldHoldingACommaOrAQuoteIsQuotedAndNothingElse) {
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"plain fields", {"a", "", " ", "b c"}, "a,, ,b c\r\n"},
      {"a comma", {"a", "/in/a,b.txt", "c"}, "a,\"/in/a,b.txt\",c\r\n"},
      {"a quote, doubled inside", {"say \"hi\"", "x"}, "\"say \"\"hi\"\"\",x\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunLogLine(c.fields), c.line) << c.name;
}

TEST_F(RunLogsTest, NoLogLineShowsAPassword) {
  PutFile(Path("links/mail.lik"), "SDBLNK+N\r\nSMTPPW+smtp-pw\r\nFTPPAS+ftp-pw\r\n");
  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::TargetLink] = "mail.lik";
  auto state = Loaded("ERROPW+notify-pw\r\n", line);
  state->scenario.FileEdit =
      "ADOINS|Provider=MSDASQL.1;Password=db-pw;Data Source=orders|7|" + Path("in/a.txt") + "|";
  openlog(*state);
  state->translation.errorLine = "Error - login refused for smtp-pw and notify-pw";
  errorline(*state);
  CloseErrorLog(*state);
  writelogs(*state);

  for (const std::string& file : {Path("logs/error1.log"), Path("logs/edilog.csv")}) {
    const std::string bytes = FileBytes(file);
    for (const char* password : {"smtp-pw", "ftp-pw", "notify-pw", "db-pw"}) {
      EXPECT_EQ(bytes.find(password), std::string::npos) << password << " in " << file;
    }
    EXPECT_NE(bytes.find("Password=***"), std::string::npos) << file;
  }
  EXPECT_NE(FileBytes(Path("logs/error1.log")).find("Error - login refused for *** and ***\r\n"),
            std::string::npos);
}

// Beyond the password fields: the password of a URL's user part, and whole
// values only, so a one-letter password leaves the letters of other words
// alone.
TEST_F(RunLogsTest, UrlPasswordsAreMaskedAndPasswordsOnlyAsWholeValues) {
  PutFile(Path("links/web.lik"),
          "SDBLNK+N\r\nHTPURL+http://bob:s3cret@127.0.0.1/in\r\nFTPPAS+p\r\n");
  ScenarioLine line = Scenario("P.ini");
  line[ScenarioArgument::TargetLink] = "web.lik";
  auto state = Loaded("", line);
  openlog(*state);
  state->translation.errorLine =
      "Error - HTTP send to http://bob:s3cret@127.0.0.1/in failed (s3cret); "
      "response p; proxy ftp://eve:other@host/x";
  errorline(*state);
  const std::string log = FileBytes(state->job.errorLogPath);
  EXPECT_TRUE(
      log.ends_with("\r\nError - HTTP send to http://bob:***@127.0.0.1/in failed (***); "
                    "response ***; proxy ftp://eve:***@host/x\r\n"))
      << log;
}

TEST_F(RunLogsTest, ErrorLinesAreOneLineEachAndFollowWhatTheTranslatorAppended) {
  auto state = Loaded("");
  openlog(*state);
  CloseErrorLog(*state);
  // The translator appends to the job's error log while the runner has it
  // closed.
  base::AppendFile translator;
  translator.Open(state->job.errorLogPath, base::AppendFile::Start::AtEnd);
  translator.Write("START: 05/03/2024 14:07:09\r\nERRORS = 0\r\n");
  translator.Close();
  state->translation.errorLine = "Error - a message\nover two lines";
  errorline(*state);
  EXPECT_TRUE(state->job.errorLog.IsOpen());
  const std::string log = FileBytes(state->job.errorLogPath);
  EXPECT_TRUE(log.ends_with("ERRORS = 0\r\nError - a message over two lines\r\n")) << log;
}

TEST_F(RunLogsTest, AMissingErrorLogDirectoryFailsBeforeTheCounterMoves) {
  PutFile(Path("P.ini"), "ELOG+" + Path("nowhere") + "\r\nJOBCNT+41\r\n");
  auto state = NewState(WriteScenario("S.bat", Scenario("P.ini")));
  LoadScenario(*state);
  const std::string before = FileBytes(Path("P.ini"));
  EXPECT_EQ(MessageOf([&] { openlog(*state); }),
            "Error log directory not found: " + Path("nowhere"));
  EXPECT_EQ(FileBytes(Path("P.ini")), before);
  EXPECT_FALSE(state->job.errorLog.IsOpen());
  EXPECT_FALSE(state->job.jobLock.held());
  EXPECT_THROW(errorline(*state), std::logic_error);
}

TEST_F(RunLogsTest, AnEmptyErrorLogDirectoryIsTheHomeDirectory) {
  PutFile(Path("P.ini"), "FACD+ACK.bat\r\nFADD+ack\r\n");
  MakeDirectory("ack");
  auto state = NewState(WriteScenario("S.bat", Scenario("P.ini")));
  LoadScenario(*state);
  openlog(*state);
  CloseErrorLog(*state);
  writelogs(*state);
  EXPECT_EQ(state->job.errorLogPath, Path("error1.log"));
  EXPECT_EQ(state->job.mappingFilePath, Path("Source_Mapping1.xls"));
  EXPECT_EQ(DestinationMappingPath(*state, "1"), Path("Destination_Mapping1.xls"));
  EXPECT_TRUE(std::filesystem::exists(Path("error1.log")));
  EXPECT_TRUE(std::filesystem::exists(Path("edilog.csv")));
  // A relative FADD+ lies in the home directory too.
  EXPECT_TRUE(std::filesystem::exists(Path("ack/997_1.inp")));
}

TEST(KeywordItemsTest, ItemsEndAtTheFirstEmptyOne) {
  EXPECT_EQ(KeywordItems("A|B||C|"), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(KeywordItems("A|B"), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(KeywordItems("").empty());
  EXPECT_TRUE(KeywordItems("|A|").empty());
}

TEST(ErrorRecordItemsTest, SixItemsAnErrorUntilAnEmptyRecordNumber) {
  const std::vector<ErrorItems> errors =
      ErrorRecordItems("4|D1||BEG|353|O'Brien/Sons|7|S7|||||||||||9|T4|");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], (ErrorItems{"4", "D1", "", "BEG", "353", "O'Brien/Sons"}));
  EXPECT_EQ(errors[1], (ErrorItems{"7", "S7", "", "", "", ""}));
  EXPECT_EQ(ErrorRecordItems("5|T4||SE|"),
            (std::vector<ErrorItems>{{"5", "T4", "", "SE", "", ""}}));
}

class RunDatabaseLogsTest : public RunLogsTest {
 protected:
  void SetUp() override {
    RunLogsTest::SetUp();
    connection_ = testing::SqliteConnectionString(Path("run.db"));
    odbc::Connection database(connection_);
    testing::CreateRunTables(database, "sqlite.sql");
  }
  std::vector<std::string> Rows(const std::string& sql) {
    odbc::Connection database(connection_);
    return testing::Rows(database, sql);
  }

  std::string connection_;
};

TEST_F(RunDatabaseLogsTest, AJobLeavesItsEdiLogRowWithFileNamesOnly) {
  auto state = Loaded("DBSERV+" + connection_ + "\r\n");
  openlog(*state);
  Translated(*state, 12, 11, 0, "SENTACK_123");
  state->translation.sourceAckMarkers = "RCVDACK_5";
  state->translation.sourceErrorCount = 1;
  CloseErrorLog(*state);
  writelogs(*state);
  EXPECT_EQ(Rows("SELECT * FROM Edi_Log"),
            std::vector<std::string>{"1|05/03/2024 14:07:09|S.bat|@|orders.txt|IN.for|MAP.fil|"
                                     "OUT.for|AUTO|@|P|12|1|11|0|5 (I/A)|123 (O/A)"});
}

TEST_F(RunDatabaseLogsTest, KeywordsAndErrorsAreStoredVerbatimWithTheirSide) {
  auto state = Loaded("DBSERV+" + connection_ + "\r\n");
  openlog(*state);
  state->translation.recordSide = "S";
  state->translation.keywordValues = "A|B||C|";
  state->translation.errorRecords = "4|D1|N1|BEG|353|O'Brien/Sons|";
  savekeywords(*state);
  saveerrors(*state);
  state->translation.recordSide = "T";
  state->translation.keywordValues = "x'); DROP TABLE EDI_Keywords; --|";
  savekeywords(*state);

  EXPECT_EQ(
      Rows("SELECT * FROM EDI_Keywords ORDER BY ST, KeywordValue"),
      (std::vector<std::string>{"P|1|S|A", "P|1|S|B", "P|1|T|x'); DROP TABLE EDI_Keywords; --"}));
  EXPECT_EQ(Rows("SELECT * FROM EDI_Errors"),
            std::vector<std::string>{"P|1|S|4|D1|N1|BEG|353|O'Brien/Sons"});
}

TEST_F(RunDatabaseLogsTest, WithoutARunDatabaseNothingIsStored) {
  auto state = Loaded("");
  openlog(*state);
  state->translation.keywordValues = "A|";
  state->translation.errorRecords = "4|D1||BEG|353||";
  savekeywords(*state);
  saveerrors(*state);
  EXPECT_EQ(state->runDatabase, nullptr);
  EXPECT_TRUE(Rows("SELECT * FROM EDI_Keywords").empty());
  EXPECT_TRUE(Rows("SELECT * FROM EDI_Errors").empty());
}

TEST_F(RunDatabaseLogsTest, TheInterchangeCounterIsStoredWhereTheJobCounterIs) {
  auto database = Loaded("DBSERV+" + connection_ + "\r\nISACNT+3\r\n");
  openlog(*database);
  StoreInterchangeCounter(*database, "8");
  EXPECT_EQ(Rows("SELECT ISACount FROM EDI_Counters"), std::vector<std::string>{"8"});
  EXPECT_EQ(ReadPartnerFile(Path("P.ini")).Value(Key::InterchangeCounter), "3");
  EndJob(*database);

  auto file = Loaded("ISACNT+3\r\nJOBCNT+41\r\n");
  openlog(*file);
  StoreInterchangeCounter(*file, "4");
  ReturnUntakenJobNumbers(*file);  // as the end of the scenario does
  const SettingsRecord stored = ReadPartnerFile(Path("P.ini"));
  EXPECT_EQ(stored.Value(Key::InterchangeCounter), "4");
  EXPECT_EQ(stored.Value(Key::JobCounter), "42");
}

}  // namespace
}  // namespace runner
