// The run driver on small homes: which files a scenario takes, how many jobs
// they make, database file fields, automatic targets, scenario chains,
// receiving, and calls that fail. The real translator serves "norq.EDI"
// where a test looks at translations; a recording stand-in where it looks
// at what a translation was given.
#include "runner/driver/run_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "platform/base/work_files.h"
#include "runner/logs/job_files.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::kCleanOrder;
using testing::kFixedNow;
using testing::LinesOf;
using testing::MessageOf;
using testing::PutFile;
using testing::RecordingSeams;
using testing::RunnerLines;
using Lines = std::vector<std::string>;

const std::string kNow = kFixedNow;

class DriverTest : public testing::PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    fs::remove(Path("in/a.txt"));
  }
  void TearDown() override {
    unsetenv("RECORDING_TRANSLATOR_FILE");
    PipelineHomeTest::TearDown();
  }

  // The recording stand-in serves "norq.EDI" from here on.
  void RecordTranslations() {
    setenv("KALMORA_CLASSES", Path("recording-classes").c_str(), 1);
    automation::RegisterLibrary(RECORDING_TRANSLATOR_LIBRARY);
    setenv("RECORDING_TRANSLATOR_FILE", Path("inputs.txt").c_str(), 1);
  }
  // The values a translation input got, one per translation, in order.
  Lines Recorded(const std::string& input) const {
    Lines values;
    for (const std::string& line : LinesOf(FileBytes(Path("inputs.txt")))) {
      if (line.starts_with(input + "=")) values.push_back(line.substr(input.size() + 1));
    }
    return values;
  }

  void Partner(const std::string& lines = "") {
    PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\n" + lines);
  }

  // The orders scenario S.bat with its source file and target file.
  std::string Scenario(const std::string& source, const std::string& target = "b.txt",
                       const std::string& name = "S.bat", const std::string& next = "") {
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::SourceFile] = source;
    line[ScenarioArgument::TargetFile] = target;
    line[ScenarioArgument::NextScenario] = next;
    return WriteScenario(name, line);
  }

  RunOutputs Call(RunMethod method, const std::string& batchFile,
                  const std::string& prodName = "Kalmora") {
    return RunCall(method, RunInputs{prodName, batchFile, "kalmora.ini", Home()}, seams_.Seams(),
                   testing::FixedClock());
  }

  bool JobLockFree() const {
    const int fd = ::open((Path("P.ini") + ".job.lock").c_str(), O_RDWR | O_CREAT, 0644);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  }

  std::string ErrorLog(const std::string& job) const {
    return FileBytes(Path("logs/error" + job + ".log"));
  }
  // Field n (from 1) of each run-log line.
  Lines RunLogField(std::size_t n) const {
    Lines values;
    for (const std::string& line : RunLogLines()) {
      std::size_t start = 0;
      for (std::size_t i = 1; i < n; ++i) start = line.find(',', start) + 1;
      values.push_back(line.substr(start, line.find(',', start) - start));
    }
    return values;
  }

  RecordingSeams seams_;
};

// A state of the home for the file scan.
struct ScanCase {
  const char* name;
  const char* mask;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::vector<std::string> directories;
  Lines taken;
};

TEST_F(DriverTest, TheScanTakesRegularNonEmptyFilesOtherThanWorkFilesAndBackups) {
  const std::vector<ScanCase> cases = {
      {"empty file and directory skipped", "*.txt",
       {{"a.txt", ""}, {"b.txt", "0123456789"}},
       {"c.txt"},
       {"b.txt"}},
      {"letters without regard to case", "*.TXT", {{"a.txt", "x"}, {"b.edi", "x"}}, {}, {"a.txt"}},
      {"name order", "*.txt", {{"c.txt", "x"}, {"a.txt", "x"}, {"b.txt", "x"}}, {}, {"a.txt", "b.txt", "c.txt"}},
      {"star dot star takes names without a dot", "*.*", {{"order", "x"}, {"a.txt", "x"}}, {}, {"a.txt", "order"}},
      {"question mark is one character", "a?.txt", {{"a1.txt", "x"}, {"a12.txt", "x"}}, {}, {"a1.txt"}},
      {"one name", "b.txt", {{"a.txt", "x"}, {"b.txt", "x"}}, {}, {"b.txt"}},
      {"engine work files never",
       "*.*",
       {{"xmlfile.out", "x"}, {"unicodeline.inp", "x"}, {"x12_temp_split.txt", "x"},
        {"TEMPFILE.TMP", "x"}, {"a.txt", "x"}},
       {},
       {"a.txt"}},
      {"backups of any second never",
       "*.txt",
       {{"01_02_2023_10_11_12_a.txt", "x"}, {"05_03_2024_14_07_09_2_a.txt", "x"},
        {"01_02_2023_a.txt", "x"}, {"a.txt", "x"}},
       {},
       {"01_02_2023_a.txt", "a.txt"}},
      {"a rewrite or copy that a kill left never, however wide the mask", "*",
       {{".~kalmora4242_0", "the cleaned order"}, {".~kalmora-job_BUYERCO.ini", "x"},
        {"a.txt", "x"}},
       {},
       {"a.txt"}},
  };
  Partner();
  Scenario("a.txt");
  for (const ScanCase& c : cases) {
    fs::remove_all(Path("scan"));
    MakeDirectory("scan");
    for (const auto& [name, content] : c.files) PutFile(Path("scan/" + name), content);
    for (const std::string& directory : c.directories) MakeDirectory("scan/" + directory);
    RunnerState state("Kalmora", Path("S.bat"), "kalmora.ini", Home(), testing::FixedClock());
    EXPECT_EQ(SourceMatches(state, Path("scan/") + c.mask), c.taken) << c.name;
  }
}

TEST_F(DriverTest, ThreeMatchesGiveThreeJobsAndTheOutputsDescribeTheThird) {
  for (const char* name : {"c.txt", "a.txt", "b.txt"}) PutFile(Path("in/") + name, kCleanOrder);
  Partner("AUTONO+Y\r\nAUTOXT+out\r\n");
  const RunOutputs outputs = Call(RunMethod::CrossWalk, Scenario("*.txt", "AUTO"));

  // Each line names its own job's source and the target that job wrote,
  // though the first job was opened while the source was still the mask.
  EXPECT_EQ(RunLogField(4), (Lines{Path("in/a.txt"), Path("in/b.txt"), Path("in/c.txt")}));
  EXPECT_EQ(RunLogField(8), (Lines{Path("out/1.out"), Path("out/2.out"), Path("out/3.out")}));
  for (const std::string job : {"1", "2", "3"}) {
    const std::string source = std::string(1, "abc"[job[0] - '1']) + ".txt";
    EXPECT_EQ(RunnerLines(ErrorLog(job)),
              (Lines{"SOURCE FILE             : " + Path("in/" + source),
                     "AUTO - TARGET FILE             : " + Path("out/" + job + ".out"),
                     "CHECK DESTINATION FILE START: " + kNow, "TRANSLATION ENDED: " + kNow}))
        << job;
    EXPECT_TRUE(fs::exists(Path("out/" + job + ".out"))) << job;
  }
  EXPECT_EQ(outputs.Rslt.substr(0, 4), "0/3/");
  EXPECT_EQ(outputs.Coreci, "3");
  EXPECT_EQ(outputs.ErFileName, Path("logs/error3.log"));
  EXPECT_EQ(outputs.MapFileName, Path("logs/Destination_Mapping3.xls"));
  EXPECT_TRUE(JobLockFree());
}

TEST_F(DriverTest, AMaskMatchingNothingLeavesTheHeaderAndNoRunLogLine) {
  Partner();
  const RunOutputs outputs = Call(RunMethod::GetData, Scenario("*.txt"));

  EXPECT_EQ(LinesOf(ErrorLog("1")).size(), 12u);
  EXPECT_FALSE(fs::exists(Path("logs/edilog.csv")));
  EXPECT_EQ(outputs.Rslt, "");
  EXPECT_EQ(outputs.Coreci, "0");
  EXPECT_EQ(outputs.ErFileName, Path("logs/error1.log"));
  EXPECT_EQ(outputs.MapFileName, Path("logs/Source_Mapping1.xls"));
}

TEST_F(DriverTest, GetDataTranslatesTheSourceSideOnly) {
  PutFile(Path("in/a.txt"), kCleanOrder);
  Partner();
  const RunOutputs outputs = Call(RunMethod::GetData, Scenario("a.txt"));

  EXPECT_EQ(RunnerLines(ErrorLog("1")), Lines{"TRANSLATION ENDED: " + kNow});
  EXPECT_FALSE(fs::exists(Path("logs/Destination_Mapping1.xls")));
  EXPECT_EQ(outputs.Coreci, "3");
  EXPECT_EQ(outputs.MapFileName, Path("logs/Source_Mapping1.xls"));
}

// Source and target fields of database rows: what each translation is
// given as its source and target file.
struct FieldCase {
  const char* name;
  std::string source;
  std::string target;
  Lines sources;  // one per source translation
  Lines targets;
};

TEST_F(DriverTest, DatabaseFieldsAreRebuiltForEachMatch) {
  RecordTranslations();
  for (const char* name : {"a.txt", "b.txt"}) PutFile(Path("in/") + name, kCleanOrder);
  const std::string in = Path("in/");
  const std::vector<FieldCase> cases = {
      {"insert field rebuilt per match",
       "ADOINS|DSN=orders|7|" + in + "*.txt|",
       "b.txt",
       {"ADOINS|DSN=orders|7|" + in + "a.txt|", "ADOINS|DSN=orders|7|" + in + "b.txt|"},
       {Path("out/b.txt"), Path("out/b.txt")}},
      {"automatic name inside a target field",
       "a.txt",
       "ADOTRG|DSN=orders|7|AUTO|",
       {in + "a.txt"},
       {"ADOTRG|DSN=orders|7|" + Path("out/2.out") + "|"}},
      {"a map source translates once without a search",
       "ADOMAP|DSN=orders|7|*.txt|",
       "b.txt",
       {"ADOMAP|DSN=orders|7|*.txt|"},
       {Path("out/b.txt")}},
  };
  for (const FieldCase& c : cases) {
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    fs::remove(Path("inputs.txt"));
    Partner("AUTONO+Y\r\nAUTOXT+out\r\n");
    Call(RunMethod::GetData, Scenario(c.source, c.target));
    const Lines sources = Recorded("SourceFile");
    EXPECT_EQ(sources, c.sources) << c.name;
    EXPECT_EQ(RunLogLines().size(), c.sources.size()) << c.name;
    fs::remove(Path("inputs.txt"));
    Call(RunMethod::CrossWalk, Scenario(c.source, c.target));
    Lines targets = Recorded("DestFile");
    // The target check translates the target as a source: no DestFile.
    targets.erase(std::remove(targets.begin(), targets.end(), ""), targets.end());
    EXPECT_EQ(targets, c.targets) << c.name;
  }
  // No "XXXXX" file anywhere without a database source link.
  for (const auto& entry : fs::recursive_directory_iterator(Home())) {
    if (entry.is_regular_file()) {
      EXPECT_NE(FileBytes(entry.path()), "XXXXX\r\n") << entry.path();
    }
  }
}

TEST_F(DriverTest, ADatabaseSourceLinkTakesItsFileOnceAndRefusesAMask) {
  PutFile(Path("links/db.lik"), "SDBLNK+Y\r\n");
  Partner();
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceLink] = "db.lik";
  line[ScenarioArgument::SourceFile] = "*.txt";
  WriteScenario("S.bat", line);

  const std::string message = MessageOf([&] { Call(RunMethod::GetData, Path("S.bat")); });
  EXPECT_EQ(message, "A database source link takes one source file, not the file mask " +
                         Path("in/*.txt"));
  EXPECT_EQ(LinesOf(ErrorLog("1")).back(), "Error - " + message);
  EXPECT_FALSE(fs::exists(Path("in/*.txt")));
  EXPECT_TRUE(JobLockFree());

  line[ScenarioArgument::SourceFile] = "rows.txt";
  WriteScenario("S.bat", line);
  seams_.calls.clear();
  Call(RunMethod::GetData, Path("S.bat"));
  EXPECT_EQ(seams_.calls, (Lines{"RunStatements SOURCE", "CloseConnection"}));
  EXPECT_EQ(FileBytes(Path("in/rows.txt")), "XXXXX\r\n");
  EXPECT_EQ(RunLogField(4), Lines{Path("in/rows.txt")});
}

// Target fields and whether the runner names the target.
struct TargetCase {
  const char* name;
  std::string target;
  std::string written;  // the target file the translation wrote
  bool automatic;
};

TEST_F(DriverTest, OnlyATargetNamedExactlyAutoIsNamedByTheRunner) {
  MakeDirectory("AUTOPARTS");
  const std::vector<TargetCase> cases = {
      {"bare AUTO", "AUTO", Path("out/1.out"), true},
      {"AUTO in a directory", Path("AUTOPARTS/AUTO"), Path("AUTOPARTS/2.out"), true},
      {"a directory beginning with AUTO", Path("AUTOPARTS/x.txt"), Path("AUTOPARTS/x.txt"), false},
      {"a name beginning with AUTO", "AUTOMATIC.txt", Path("out/AUTOMATIC.txt"), false},
  };
  Partner("AUTONO+Y\r\nAUTOXT+out\r\n");
  int job = 0;
  for (const TargetCase& c : cases) {
    PutFile(Path("in/a.txt"), kCleanOrder);
    Call(RunMethod::CrossWalk, Scenario("a.txt", c.target));
    ++job;
    const Lines lines = RunnerLines(ErrorLog(std::to_string(job)));
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[1] == "AUTO - TARGET FILE             : " + c.written, c.automatic) << c.name;
    EXPECT_EQ(FileBytes(c.written), "HDR\tPO-1\t\t\r\nLIN\tWIDGET\t12\t\r\nLIN\tBOLT\t7\t\r\n")
        << c.name;
  }
}

// Scenario chains of CrossWalk: the scenarios that ran, in order.
struct ChainCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> scenarios;  // file, next
  Lines ran;
  std::string stopLine;  // in the last job's error log
};

TEST_F(DriverTest, CrossWalkFollowsTheChainAndStopsBeforeAScenarioThatRan) {
  const std::vector<ChainCase> cases = {
      {"one scenario", {{"A.bat", ""}}, {"A.bat"}, ""},
      {"A then B", {{"A.bat", "B.bat"}, {"B.bat", ""}}, {"A.bat", "B.bat"}, ""},
      {"A naming itself", {{"A.bat", "A.bat"}}, {"A.bat"}, "A.bat"},
      {"A, B and back to A", {{"A.bat", "B.bat"}, {"B.bat", "./A.bat"}}, {"A.bat", "B.bat"}, "A.bat"},
  };
  for (const ChainCase& c : cases) {
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    Partner();
    for (const auto& [file, next] : c.scenarios) {
      PutFile(Path("in/a.txt"), kCleanOrder);
      Scenario("a.txt", "b.txt", file, next);
    }
    PutFile(Path("in/a.txt"), kCleanOrder);
    Call(RunMethod::CrossWalk, c.scenarios.front().first);
    Lines ran;
    for (const std::string& scenario : c.ran) ran.push_back(Path(scenario));
    EXPECT_EQ(RunLogField(2), ran) << c.name;
    const std::string lastLog = ErrorLog(std::to_string(c.ran.size()));
    const std::string last = LinesOf(lastLog).back();
    if (c.stopLine.empty()) {
      EXPECT_EQ(last, "TRANSLATION ENDED: " + kNow) << c.name;
    } else {
      EXPECT_EQ(last, "SCENARIO ALREADY RUN IN THIS CALL - CHAIN STOPPED: " + Path(c.stopLine))
          << c.name;
    }
    EXPECT_TRUE(JobLockFree()) << c.name;
    fs::remove(Path("P.ini"));
  }
}

TEST_F(DriverTest, CrossWalkWithoutAScenarioRunsNothing) {
  Partner();
  const RunOutputs outputs = Call(RunMethod::CrossWalk, "");
  EXPECT_EQ(outputs.Rslt, "");
  EXPECT_EQ(outputs.Coreci, "0");
  EXPECT_EQ(outputs.ErFileName, "");
  EXPECT_EQ(outputs.MapFileName, "");
  EXPECT_TRUE(fs::is_empty(Path("logs")));
}

TEST_F(DriverTest, TheProductWordIsRestoredBeforeEachChainedScenario) {
  RecordTranslations();
  Partner();
  PutFile(Path("in/a.txt"), kCleanOrder);
  Scenario("a.txt", "b.txt", "A.bat", "B.bat");
  Scenario("a.txt", "b.txt", "B.bat");
  Call(RunMethod::CrossWalk, Path("A.bat"), "Kalmora@Y");

  // Each scenario cut "@Y" again: debugging on in all four translations,
  // and each title the product word alone.
  EXPECT_EQ(Recorded("DebugYN"), (Lines{"Y", "Y", "Y", "Y"}));
  EXPECT_EQ(LinesOf(ErrorLog("1")).front(), "KALMORA ERROR LOG");
  EXPECT_EQ(LinesOf(ErrorLog("2")).front(), "KALMORA ERROR LOG");
}

TEST_F(DriverTest, PostDataDeliversTheExistingTarget) {
  PutFile(Path("links/out.lik"), "SDBLNK+N\r\nFTPUGO+Y\r\n");
  PutFile(Path("out/b.txt"), kCleanOrder);
  Partner();
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::TargetLink] = "out.lik";
  WriteScenario("S.bat", line);
  const RunOutputs outputs = Call(RunMethod::PostData, Path("S.bat"));

  EXPECT_EQ(seams_.calls, Lines{"UploadByFtp " + Path("out/b.txt")});
  EXPECT_FALSE(fs::exists(Path("inputs.txt")));
  EXPECT_EQ(outputs.Rslt, "");
  EXPECT_EQ(outputs.ErFileName, Path("logs/error1.log"));
  EXPECT_EQ(outputs.MapFileName, Path("logs/Source_Mapping1.xls"));
  EXPECT_EQ(RunLogLines().size(), 1u);
}

// The receiving steps a source link asks for, in order.
struct ReceiveCase {
  const char* name;
  std::string link;
  Lines ftpListing;
  Lines calls;
};

TEST_F(DriverTest, ReceivingRunsTheStepsTheSourceLinkAsksFor) {
  const std::vector<ReceiveCase> cases = {
      {"nothing", "SDBLNK+N\r\n", {}, {}},
      {"POP3 then FTP then HTTP",
       "POP3GO+Y\r\nFTPDGO+Y\r\nHTTPRC+Y\r\n",
       {},
       {"ReceiveByPop3", "ReceiveByFtp", "DisconnectFtp", "ReceiveByHttp"}},
      {"FTP deletes each name the wildcard listed",
       "FTPDGO+Y\r\nFTPDDE+Y\r\nFTPDRF+/out/*.*\r\n",
       {"x.edi", "y.edi"},
       {"ReceiveByFtp", "DeleteByFtp x.edi", "DeleteByFtp y.edi", "DisconnectFtp"}},
      {"FTP deletes the one remote file",
       "FTPDGO+Y\r\nFTPDDE+Y\r\nFTPDRF+/out/x.edi\r\n",
       {"x.edi"},
       {"ReceiveByFtp", "DeleteByFtp /out/x.edi", "DisconnectFtp"}},
  };
  Partner();
  for (const ReceiveCase& c : cases) {
    PutFile(Path("links/in.lik"), c.link);
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::SourceLink] = "in.lik";
    line[ScenarioArgument::SourceFile] = "*.none";
    WriteScenario("S.bat", line);
    seams_.calls.clear();
    seams_.ftpListing = c.ftpListing;
    Call(RunMethod::GetData, Path("S.bat"));
    EXPECT_EQ(seams_.calls, c.calls) << c.name;
  }
}

TEST_F(DriverTest, AFailedReceiveIsLoggedInItsJobAndReleasesEverything) {
  PutFile(Path("links/in.lik"), "FTPDGO+Y\r\n");
  Partner();
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceLink] = "in.lik";
  WriteScenario("S.bat", line);
  PutFile(Path("in/a.txt"), kCleanOrder);
  seams_.failOn = "ReceiveByFtp";
  const std::string message = MessageOf([&] { Call(RunMethod::CrossWalk, Path("S.bat")); });

  EXPECT_EQ(message, "ReceiveByFtp refused");
  EXPECT_EQ(LinesOf(ErrorLog("1")).back(), "Error - ReceiveByFtp refused");
  EXPECT_EQ(seams_.calls, (Lines{"ReceiveByFtp", "DisconnectFtp"}));
  EXPECT_FALSE(fs::exists(Path("logs/edilog.csv")));
  EXPECT_TRUE(JobLockFree());

  // The next call of the process starts clean.
  seams_.failOn.clear();
  const RunOutputs outputs = Call(RunMethod::CrossWalk, Path("S.bat"));
  EXPECT_EQ(outputs.ErFileName, Path("logs/error2.log"));
  EXPECT_EQ(outputs.Coreci, "3");
}

TEST_F(DriverTest, ASourceTakenMeanwhileIsNotTranslated) {
  // The notification after the first file takes the second one away.
  struct TakingSeams : RecordingSeams {
    std::string taken;
    void SendNotification(RunnerState&, const NotificationMail&) override { fs::remove(taken); }
  } seams;
  seams.taken = Path("in/b.txt");
  for (const char* name : {"a.txt", "b.txt"}) PutFile(Path("in/") + name, kCleanOrder);
  Partner("NOTIAL+Y\r\n");
  RunCall(RunMethod::GetData,
          RunInputs{"Kalmora", Scenario("*.txt"), "kalmora.ini", Home()}, seams.Seams(),
          testing::FixedClock());

  // No job for it: no number spent, no error log, no run-log line.
  EXPECT_EQ(RunLogLines().size(), 1u);
  EXPECT_FALSE(fs::exists(Path("logs/error2.log")));
  EXPECT_NE(FileBytes(Path("P.ini")).find("JOBCNT+1\r\n"), std::string::npos);
  EXPECT_TRUE(JobLockFree());
}

// A source directory that cannot be listed is a failed job, never a quiet
// run that found nothing.
struct UnreadableCase {
  const char* name;
  std::string mask;
  std::string cause;
};

TEST_F(DriverTest, ASourceDirectoryThatCannotBeReadIsAFailedJob) {
  PutFile(Path("plain"), "a file, not a directory");
  const std::vector<UnreadableCase> cases = {
      {"missing", "missing/*.txt", "No such file or directory"},
      {"a file", "plain/*.txt", "Not a directory"},
  };
  for (const UnreadableCase& c : cases) {
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    Partner("NOTIER+Y\r\n");
    seams_.calls.clear();
    const RunOutputs outputs = Call(RunMethod::GetData, Scenario(Path(c.mask)));

    const std::string directory = Path(c.mask.substr(0, c.mask.find('/') + 1));
    EXPECT_EQ(LinesOf(ErrorLog("1")).back(),
              "Error - Cannot read source directory " + directory + ": " + c.cause)
        << c.name;
    EXPECT_EQ(RunLogField(13), Lines{"-1"}) << c.name;
    EXPECT_EQ(outputs.Rslt, "-1/-1/-1/-1") << c.name;
    EXPECT_EQ(seams_.calls, Lines{"SendNotification"}) << c.name;
    EXPECT_TRUE(JobLockFree()) << c.name;
  }
}

// A caller's working directory of its own, given back at the end.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) : saved_(fs::current_path()) {
    fs::current_path(directory);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  ~InDirectory() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

// GetData and PostData leave an AUTO target unnamed: the name lies in the
// home directory like every relative one, never in the caller's. GetData
// gives the translator a work file of the runner's in its place.
TEST_F(DriverTest, AnUnnamedAutoTargetLiesInTheHomeNeverInTheWorkingDirectory) {
  RecordTranslations();
  PutFile(Path("links/out.lik"), "SDBLNK+N\r\nFTPUGO+Y\r\n");
  PutFile(Path("in/a.txt"), kCleanOrder);
  Partner();
  MakeDirectory("caller");
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::TargetFile] = "AUTO";
  line[ScenarioArgument::TargetLink] = "out.lik";
  WriteScenario("S.bat", line);
  {
    const InDirectory caller(Path("caller"));
    Call(RunMethod::GetData, Path("S.bat"));
    Call(RunMethod::PostData, Path("S.bat"));
  }
  const Lines given = Recorded("DestFile");
  ASSERT_EQ(given.size(), 1u);
  EXPECT_TRUE(given[0].starts_with(Path(".~kalmora"))) << given[0];
  // GetData has no target to upload; PostData delivers the home's AUTO.
  EXPECT_EQ(seams_.calls, Lines{"UploadByFtp " + Path("AUTO")});
  EXPECT_EQ(RunLogField(8), (Lines{Path("AUTO"), Path("AUTO")}));
  EXPECT_TRUE(fs::is_empty(Path("caller")));
}

// GetData translates the source side alone: a target that only the whole
// run names is never built, so no file of it is left in the home, moved
// into the processed files or delivered, while a target named in full is
// written, delivered and moved as by every run.
TEST_F(DriverTest, GetDataLeavesNoFileForATargetOnlyTheWholeRunNames) {
  struct GetDataCase {
    const char* name;
    std::string target;
    Lines processed;  // what the processed directory holds afterwards
    Lines calls;
  };
  const std::vector<GetDataCase> cases = {
      {"bare AUTO", "AUTO", {"a.txt.1"}, {"SendMail /terms.pdf"}},
      {"AUTO of a database field",
       "ADOTRG|DSN=orders|7|AUTO|",
       {"a.txt.2"},
       {"SendMail /terms.pdf"}},
      {"a target named in full",
       "b.txt",
       {"a.txt.3", "b.txt.3"},
       {"UploadByFtp " + Path("out/b.txt"), "SendMail /terms.pdf " + Path("out/b.txt")}},
  };
  PutFile(Path("links/out.lik"),
          "SDBLNK+N\r\nFTPUGO+Y\r\nSMTPGO+Y\r\nSMTPDX+Y\r\nATT0+/terms.pdf\r\n");
  Partner("PROC+processed\r\nPROCBX+Both\r\n");
  MakeDirectory("caller");
  for (const GetDataCase& c : cases) {
    fs::remove_all(Path("processed"));
    MakeDirectory("processed");
    PutFile(Path("in/a.txt"), kCleanOrder);
    seams_.calls.clear();
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::TargetFile] = c.target;
    line[ScenarioArgument::TargetLink] = "out.lik";
    WriteScenario("S.bat", line);
    {
      const InDirectory caller(Path("caller"));
      Call(RunMethod::GetData, Path("S.bat"));
    }
    Lines processed;
    for (const auto& entry : fs::directory_iterator(Path("processed"))) {
      processed.push_back(entry.path().filename().string());
    }
    std::sort(processed.begin(), processed.end());
    EXPECT_EQ(processed, c.processed) << c.name;
    EXPECT_EQ(seams_.calls, c.calls) << c.name;
    for (const auto& entry : fs::recursive_directory_iterator(Home())) {
      const std::string file = entry.path().filename().string();
      EXPECT_FALSE(file.starts_with("AUTO")) << c.name << ": " << entry.path();
      // The work file the translator wrote in its place is gone too.
      EXPECT_EQ(base::WorkFileOwner(file), 0) << c.name << ": " << entry.path();
    }
    const std::string job = c.processed.front().substr(6);
    for (const std::string& logLine : RunnerLines(ErrorLog(job))) {
      EXPECT_FALSE(logLine.starts_with("Error - ")) << c.name << ": " << logLine;
    }
    EXPECT_TRUE(fs::is_empty(Path("caller"))) << c.name;
  }
}

TEST_F(DriverTest, ACallMadeWhileAnotherRunsFailsAtOnce) {
  struct NestingSeams : RecordingSeams {
    std::function<void()> secondCall;
    std::string nested;
    void ReceiveByHttp(RunnerState&) override { nested = MessageOf(secondCall); }
  } seams;
  seams.secondCall = [&] { Call(RunMethod::GetData, Path("S.bat")); };
  PutFile(Path("links/in.lik"), "HTTPRC+Y\r\n");
  Partner();
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::SourceLink] = "in.lik";
  WriteScenario("S.bat", line);
  RunCall(RunMethod::GetData, RunInputs{"Kalmora", Path("S.bat"), "kalmora.ini", Home()},
          seams.Seams(), testing::FixedClock());
  EXPECT_EQ(seams.nested, "Another scenario run is in progress in this process");
}

// Settings that cannot be read: the call fails naming the file and holds
// nothing afterwards.
struct BadSettingsCase {
  const char* name;
  std::string configuration;
  std::string scenario;
  std::string partner;
  std::string sourceLink;
  std::string message;
};

TEST_F(DriverTest, UnreadableSettingsFailTheCallNamingTheFile) {
  const std::vector<BadSettingsCase> cases = {
      {"configuration", "missing.ini", "S.bat", "P.ini", "@",
       "File not found: " + Path("missing.ini")},
      {"scenario", "kalmora.ini", "missing.bat", "P.ini", "@",
       "File not found: " + Path("missing.bat")},
      {"partner", "kalmora.ini", "S.bat", "missing.ini", "@",
       "File not found: " + Path("missing.ini")},
      {"source link", "kalmora.ini", "S.bat", "P.ini", "missing.lik",
       "File not found: " + Path("links/missing.lik")},
      {"configuration of random bytes", "junk.ini", "S.bat", "P.ini", "@",
       "File " + Path("junk.ini") + " holds none of the settings of a configuration file"},
      {"partner of random bytes", "kalmora.ini", "S.bat", "junk.ini", "@",
       "File " + Path("junk.ini") + " holds none of the settings of a partner file"},
  };
  PutFile(Path("junk.ini"), "\x01\x7F\xFE junk \xFF\x02");
  Partner();
  for (const BadSettingsCase& c : cases) {
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::BusinessPartner] = c.partner;
    line[ScenarioArgument::SourceLink] = c.sourceLink;
    WriteScenario("S.bat", line);
    const std::string message = MessageOf([&] {
      RunCall(RunMethod::CrossWalk, RunInputs{"Kalmora", c.scenario, c.configuration, Home()},
              seams_.Seams(), testing::FixedClock());
    });
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_TRUE(JobLockFree()) << c.name;
  }
  EXPECT_EQ(FileBytes(Path("junk.ini")), "\x01\x7F\xFE junk \xFF\x02");
  EXPECT_TRUE(fs::is_empty(Path("logs")));
}

}  // namespace
}  // namespace runner
