// Numbering jobs: the partner file's JOBCNT+ or the run database's
// EDI_Counters row, advanced under the partner's job lock, so that two
// runners never hand out one number.
#include "runner/logs/job_counter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_database_test_support.h"
#include "runner/logs/job_files.h"
#include "runner/logs/run_logs.h"
#include "runner_test_support.h"

namespace runner {
namespace {

using testing::FileBytes;
using testing::MessageOf;
using testing::PutFile;
using testing::Scenario;

// Whether another process could take the lock now.
bool LockIsFree(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
  EXPECT_GE(fd, 0);
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  EXPECT_TRUE(free || errno == EWOULDBLOCK);
  ::close(fd);
  return free;
}

class JobCounterTest : public testing::RunnerHomeTest {
 protected:
  void SetUp() override {
    RunnerHomeTest::SetUp();
    WriteConfiguration(DirectoryTable{});
    MakeDirectory("logs");
  }

  // A partner file with its error logs in logs/ and the given lines.
  void WritePartner(const std::string& name, const std::string& lines) {
    PutFile(Path(name), "DESC+" + name + "\r\nELOG+" + Path("logs") + "\r\n" + lines);
  }

  std::unique_ptr<RunnerState> Loaded(const std::string& partnerFile) {
    auto state = NewState(WriteScenario(partnerFile + ".bat", Scenario(partnerFile)));
    LoadScenario(*state);
    return state;
  }

  // The job number of the next job of the state's partner.
  static std::string NextJob(RunnerState& state) {
    openlog(state);
    EndJob(state);
    return state.job.jobNumber;
  }

  std::string SqliteDatabase() {
    const std::string connection = testing::SqliteConnectionString(Path("run.db"));
    odbc::Connection database(connection);
    testing::CreateRunTables(database, "sqlite.sql");
    return connection;
  }
};

TEST_F(JobCounterTest, TheJobIsJobcntPlusOneAndOnlyTheCounterLineChanges) {
  WritePartner("P.ini", "ISACNT+7\r\nJOBCNT+41\r\nWEFM+Y\r\nUSRSEC+Y\r\n");
  const std::string before = FileBytes(Path("P.ini"));
  auto state = Loaded("P.ini");
  openlog(*state);
  EXPECT_EQ(state->job.jobNumber, "42");
  EXPECT_EQ(state->job.interchangeCounter, "7");
  EXPECT_EQ(state->partner.Value(Key::JobCounter), "42");
  // While the call runs the file holds the block of numbers it took ahead;
  // at its end, the last number it used.
  EXPECT_EQ(ReadPartnerFile(Path("P.ini")).Value(Key::JobCounter), "141");
  ReturnUntakenJobNumbers(*state);

  std::string expected = before;
  expected.replace(expected.find("JOBCNT+41"), 9, "JOBCNT+42");
  EXPECT_EQ(FileBytes(Path("P.ini")), expected);
}

// The counter rewrites of a job are flushed with its other files at the end
// of the scenario; the counter marks, flushed ahead of them, are what a power
// cut cannot take back. After a restart (marks of another boot) the
// counters go on from the marks when the partner file lags behind them.
TEST_F(JobCounterTest, AfterARestartTheCountersGoOnFromTheirMarks) {
  struct Case {
    const char* name;
    const char* marks;
    const char* job;
    const char* interchange;
  };
  const Case cases[] = {
      {"marks of an earlier boot ahead of the file", "JOB+500\nISA+900\nBOOT+an-earlier-boot\n",
       "501", "900"},
      {"marks of an earlier boot behind the file", "JOB+5\nISA+3\nBOOT+an-earlier-boot\n", "42",
       "7"},
      {"no marks yet", nullptr, "42", "7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePartner("P.ini", "ISACNT+7\r\nJOBCNT+41\r\n");
    std::filesystem::remove_all(Path("logs"));  // the jobs of the case before
    MakeDirectory("logs");
    std::filesystem::remove(Path(".~kalmora-marks_P.ini"));
    if (c.marks != nullptr) PutFile(Path(".~kalmora-marks_P.ini"), c.marks);
    auto state = Loaded("P.ini");
    EXPECT_EQ(NextJob(*state), c.job);
    EXPECT_EQ(state->job.interchangeCounter, c.interchange);
    // The marks now cover this boot's next numbers.
    const std::string marks = FileBytes(Path(".~kalmora-marks_P.ini"));
    EXPECT_EQ(marks.find("an-earlier-boot"), std::string::npos) << marks;
    EXPECT_GT(std::stol(marks.substr(marks.find("JOB+") + 4)), std::stol(c.job)) << marks;
    // Within the same boot the file is exact: the next job follows it.
    EXPECT_EQ(NextJob(*state), std::to_string(std::stol(c.job) + 1));
  }
}

TEST_F(JobCounterTest, EmptyOrMissingCountersCountAsZero) {
  struct Case {
    const char* name;
    const char* lines;
    const char* interchange;
  };
  const std::vector<Case> cases = {
      {"no counter lines", "", "0"},
      {"empty counters", "ISACNT+\r\nJOBCNT+\r\n", "0"},
  };
  for (const Case& c : cases) {
    // error1.log of the case before would make job 1 another job's.
    std::filesystem::remove_all(Path("logs"));
    MakeDirectory("logs");
    WritePartner("P.ini", c.lines);
    auto state = Loaded("P.ini");
    EXPECT_EQ(NextJob(*state), "1") << c.name;
    EXPECT_EQ(state->job.interchangeCounter, c.interchange) << c.name;
    ReturnUntakenJobNumbers(*state);
    EXPECT_EQ(ReadPartnerFile(Path("P.ini")).Value(Key::JobCounter), "1") << c.name;
  }
}

TEST_F(JobCounterTest, AJobcntThatIsNoNumberEndsTheCallAndChangesNothing) {
  WritePartner("P.ini", "JOBCNT+4x\r\n");
  const std::string before = FileBytes(Path("P.ini"));
  auto state = Loaded("P.ini");
  EXPECT_EQ(MessageOf([&] { openlog(*state); }), "'4x' is not a valid integer value");
  EXPECT_EQ(FileBytes(Path("P.ini")), before);
  EXPECT_TRUE(LockIsFree(JobLockPath(*state)));
  EXPECT_FALSE(state->job.errorLog.IsOpen());
  EXPECT_TRUE(std::filesystem::is_empty(Path("logs")));
}

TEST_F(JobCounterTest, AJobCounterAtItsLimitFailsNamingThePartnerFileAndStoresNothing) {
  WritePartner("P.ini", "JOBCNT+2147483646\r\n");
  auto state = Loaded("P.ini");
  EXPECT_EQ(NextJob(*state), "2147483647");
  const std::string before = FileBytes(Path("P.ini"));
  EXPECT_EQ(MessageOf([&] { openlog(*state); }),
            "The job counter of " + Path("P.ini") + " cannot pass 2147483647");
  EXPECT_EQ(FileBytes(Path("P.ini")), before);
  EXPECT_TRUE(LockIsFree(JobLockPath(*state)));
}

TEST_F(JobCounterTest, AHugeCounterIsQuotedCutInItsMessage) {
  WritePartner("P.ini", "JOBCNT+" + std::string(1 << 20, '9') + "\r\n");
  auto state = Loaded("P.ini");
  EXPECT_EQ(MessageOf([&] { openlog(*state); }),
            "'" + std::string(200, '9') + "...' is not a valid integer value");
}

// A partner file of another system's line ends keeps counting where it
// stands, its counter line changed in place.
TEST_F(JobCounterTest, ACrOnlyPartnerFileCountsOnAndKeepsItsLines) {
  PutFile(Path("P.ini"),
          "\xEF\xBB\xBF"
          "DESC+P\rELOG+" +
              Path("logs") + "\rJOBCNT+41\rISACNT+7\r");
  auto state = Loaded("P.ini");
  EXPECT_EQ(NextJob(*state), "42");
  ReturnUntakenJobNumbers(*state);  // as the end of the scenario does
  EXPECT_EQ(FileBytes(Path("P.ini")),
            "\xEF\xBB\xBF"
            "DESC+P\rELOG+" +
                Path("logs") + "\rJOBCNT+42\rISACNT+7\r");
}

TEST_F(JobCounterTest, APartnerFileTurnedToJunkIsRefusedAndNotWritten) {
  WritePartner("P.ini", "JOBCNT+41\r\n");
  auto state = Loaded("P.ini");
  const std::string junk = "\x01\x02 binary \xFF\xFE junk";
  PutFile(Path("P.ini"), junk);
  EXPECT_EQ(MessageOf([&] { openlog(*state); }),
            "File " + Path("P.ini") + " holds none of the settings of a partner file");
  EXPECT_EQ(FileBytes(Path("P.ini")), junk);
  EXPECT_TRUE(LockIsFree(JobLockPath(*state)));
}

// A number whose files exist belongs to another job (a partner sharing the
// directory, a counter set back by hand): the job takes the next one.
struct TakenFileCase {
  const char* name;
  std::string file;  // in logs/ or acks/
};

TEST_F(JobCounterTest, ANumberNamingAnExistingFileIsPassedOver) {
  MakeDirectory("acks");
  const std::vector<TakenFileCase> cases = {
      {"error log", "logs/error42.log"},
      {"source mapping file", "logs/Source_Mapping42.xls"},
      {"destination mapping file", "logs/Destination_Mapping42.xls"},
      {"acknowledgement input file", "acks/997_42.inp"},
  };
  for (const TakenFileCase& c : cases) {
    std::filesystem::remove_all(Path("logs"));
    MakeDirectory("logs");
    std::filesystem::remove_all(Path("acks"));
    MakeDirectory("acks");
    WritePartner("P.ini", "JOBCNT+41\r\nFACD+ACK.bat\r\nFADD+" + Path("acks") + "\r\n");
    PutFile(Path(c.file), "another job's");
    auto state = Loaded("P.ini");
    EXPECT_EQ(NextJob(*state), "43") << c.name;
    EXPECT_EQ(FileBytes(Path(c.file)), "another job's") << c.name;
    ReturnUntakenJobNumbers(*state);  // as the end of the scenario does
    EXPECT_NE(FileBytes(Path("P.ini")).find("JOBCNT+43\r\n"), std::string::npos) << c.name;
  }
}

TEST_F(JobCounterTest, AThousandTakenNumbersFailTheCallNamingTheFile) {
  WritePartner("P.ini", "JOBCNT+0\r\n");
  for (int job = 1; job <= 1000; ++job) {
    PutFile(Path("logs/error" + std::to_string(job) + ".log"), "x");
  }
  auto state = Loaded("P.ini");
  EXPECT_EQ(MessageOf([&] { openlog(*state); }),
            "No free job number after 1000 numbers taken: the file " + Path("logs/error1000.log") +
                " exists already");
  EXPECT_TRUE(LockIsFree(JobLockPath(*state)));
  EXPECT_FALSE(state->job.errorLog.IsOpen());
}

TEST_F(JobCounterTest, ALineEditedIntoThePartnerFileDuringAJobSurvivesTheCounterStore) {
  WritePartner("P.ini", "JOBCNT+41\r\n");
  auto state = Loaded("P.ini");
  openlog(*state);
  // The workbench saves the partner while the job runs.
  const std::string edited = FileBytes(Path("P.ini")) + "ERROTO+ops@example.com\r\n";
  PutFile(Path("P.ini"), edited);
  EndJob(*state);

  openlog(*state);
  EXPECT_EQ(state->job.jobNumber, "43");
  ReturnUntakenJobNumbers(*state);
  std::string expected = edited;
  expected.replace(expected.find("JOBCNT+141"), 10, "JOBCNT+43");
  EXPECT_EQ(FileBytes(Path("P.ini")), expected);
}

TEST_F(JobCounterTest, TheJobLockIsHeldFromTheCounterStepUntilTheJobEnds) {
  WritePartner("P.ini", "");
  auto state = Loaded("P.ini");
  const std::string lock = JobLockPath(*state);
  EXPECT_EQ(lock, Path("P.ini") + ".job.lock");
  openlog(*state);
  EXPECT_FALSE(LockIsFree(lock));
  // The next job of the same call takes the lock over from the last one.
  openlog(*state);
  EXPECT_FALSE(LockIsFree(lock));
  EndJob(*state);
  EXPECT_TRUE(LockIsFree(lock));

  openlog(*state);
  state->Release();
  EXPECT_TRUE(LockIsFree(lock));
}

TEST_F(JobCounterTest, TwoPartnersCountIndependently) {
  const std::string database = SqliteDatabase();
  struct Case {
    const char* name;
    std::string server;
  };
  for (const Case& c : {Case{"partner file", ""}, Case{"run database", database}}) {
    const std::string server = c.server.empty() ? "" : "DBSERV+" + c.server + "\r\n";
    WritePartner("A.ini", server + "JOBCNT+41\r\n");
    WritePartner("B.ini", server + "JOBCNT+7\r\n");
    auto a = Loaded("A.ini");
    auto b = Loaded("B.ini");
    const std::string a1 = NextJob(*a);
    const std::string b1 = NextJob(*b);
    const std::string a2 = NextJob(*a);
    if (c.server.empty()) {
      EXPECT_EQ(a1 + " " + b1 + " " + a2, "42 8 43") << c.name;
    } else {
      // The run database keeps its own counters: both partners start there,
      // and since they share one log directory, each passes over the
      // numbers whose error logs the other one wrote.
      EXPECT_EQ(a1 + " " + b1 + " " + a2, "1 2 3") << c.name;
    }
  }
}

TEST_F(JobCounterTest, AWholeRunDatabasePartnerStartsAtJobOneAndItsFileStaysByteForByte) {
  const std::string database = SqliteDatabase();
  WritePartner("P.ini", "DBSERV+" + database + "\r\nJOBCNT+41\r\nISACNT+7\r\n");
  const std::string before = FileBytes(Path("P.ini"));
  auto state = Loaded("P.ini");
  openlog(*state);
  EXPECT_EQ(state->job.jobNumber, "1");
  EXPECT_EQ(state->job.interchangeCounter, "0");
  CloseErrorLog(*state);
  writelogs(*state);
  EndJob(*state);
  EXPECT_EQ(NextJob(*state), "2");

  odbc::Connection check(database);
  EXPECT_EQ(testing::Rows(check,
                          "SELECT BusinessPartner, TransactionCount, ISACount "
                          "FROM EDI_Counters"),
            std::vector<std::string>{"P|2|0"});
  EXPECT_EQ(FileBytes(Path("P.ini")), before);
  // The partner holder keeps the file's counters.
  EXPECT_EQ(state->partner.Value(Key::JobCounter), "41");
}

TEST_F(JobCounterTest, AnExistingRowIsAdvancedAndItsInterchangeCounterRead) {
  const std::string database = SqliteDatabase();
  {
    odbc::Connection setup(database);
    setup.ExecuteCommand("INSERT INTO EDI_Counters VALUES ('O''Brien', 41, 5)");
  }
  WritePartner("O'Brien.ini", "DBSERV+" + database + "\r\n");
  auto state = Loaded("O'Brien.ini");
  EXPECT_EQ(state->BusinessPartner, "O'Brien");
  openlog(*state);
  EXPECT_EQ(state->job.jobNumber, "42");
  EXPECT_EQ(state->job.interchangeCounter, "5");
  EndJob(*state);
  odbc::Connection check(database);
  EXPECT_EQ(testing::Rows(check, "SELECT TransactionCount FROM EDI_Counters"),
            std::vector<std::string>{"42"});
}

TEST_F(JobCounterTest, AnUnreachableRunDatabaseFailsNamingTheCauseWithoutThePassword) {
  const std::string server = "Provider=MSDASQL.1;Password=s3cret;Extended Properties=\"Driver=" +
                             Path("no-such-driver.so") + "\"";
  WritePartner("P.ini", "DBSERV+" + server + "\r\n");
  auto state = Loaded("P.ini");
  const std::string message = MessageOf([&] { openlog(*state); });
  EXPECT_NE(message.find("Cannot connect with"), std::string::npos) << message;
  EXPECT_NE(message.find("no-such-driver.so"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
  EXPECT_TRUE(LockIsFree(JobLockPath(*state)));
  EXPECT_TRUE(std::filesystem::is_empty(Path("logs")));
}

// Two processes open 200 jobs each on one partner, each job with its run-log
// line: every job gets a number of its own and a whole line.
class ConcurrentJobsTest : public JobCounterTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcurrentJobsTest, TwoProcessesOpening200JobsEachGet400DistinctNumbers) {
  const bool runDatabase = GetParam();
  const std::string server = runDatabase ? "DBSERV+" + SqliteDatabase() + "\r\n" : "";
  WritePartner("P.ini", server + "JOBCNT+0\r\n");
  const std::string batch = WriteScenario("P.bat", Scenario("P.ini"));

  pid_t children[2];
  for (int n = 0; n < 2; ++n) {
    children[n] = ::fork();
    ASSERT_GE(children[n], 0);
    if (children[n] == 0) {
      int rc = 0;
      try {
        RunnerState state("Kalmora", batch, "kalmora.ini", Home(), testing::FixedClock());
        LoadScenario(state);
        std::ofstream numbers(Path("jobs" + std::to_string(n)));
        for (int i = 0; i < 200; ++i) {
          openlog(state);
          CloseErrorLog(state);
          writelogs(state);
          EndJob(state);
          numbers << state.job.jobNumber << "\n";
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "process %d: %s\n", n, e.what());
        rc = 1;
      }
      ::_exit(rc);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::set<int> jobs;
  for (int n = 0; n < 2; ++n) {
    std::ifstream numbers(Path("jobs" + std::to_string(n)));
    for (int job; numbers >> job;) jobs.insert(job);
  }
  ASSERT_EQ(jobs.size(), 400u);
  EXPECT_EQ(*jobs.begin(), 1);
  EXPECT_EQ(*jobs.rbegin(), 400);

  // One whole line of 15 fields per job, each naming its own error log.
  std::istringstream runLog(FileBytes(Path("logs/edilog.csv")));
  std::set<std::string> errorLogs;
  for (std::string line; std::getline(runLog, line);) {
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
    errorLogs.insert(line.substr(line.rfind(',') + 1));
  }
  EXPECT_EQ(errorLogs.size(), 400u);
}

INSTANTIATE_TEST_SUITE_P(Counters, ConcurrentJobsTest, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("RunDatabase") : std::string("PartnerFile");
});

}  // namespace
}  // namespace runner
