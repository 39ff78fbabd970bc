// The run database on PostgreSQL, reached through psqlODBC: the server is
// the throwaway one that the database layer's fixture starts on 127.0.0.1.
// Each test makes a database of its own from the shipped definitions,
// since tests run at the same time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_database_test_support.h"
#include "runner/logs/job_counter.h"
#include "runner/logs/run_database.h"
#include "runner/logs/run_logs.h"
#include "runner_test_support.h"
#include "tests/platform/odbc/pg_test_support.h"

namespace runner {
namespace {

using testing::MessageOf;
using testing::PutFile;
using testing::Scenario;

// Each test makes a database named "runner_" plus its own suffix, working through the kalmora_test
// database, and drops it in TearDown; the run tables come from postgresql.sql.
class PostgresRunDatabaseTest : public testing::RunnerHomeTest {
 protected:
  void SetUp() override {
    RunnerHomeTest::SetUp();
    // The fixture's directory holds two files, "port" and "password", which are read in below.
    const char* directory = std::getenv("KALMORA_TEST_PG_DIR");
    ASSERT_NE(directory, nullptr) << "no test server: run these tests through ctest, whose "
                                     "fixture starts PostgreSQL";
    port_ = pg_test::ReadLine(std::string(directory) + "/port");
    password_ = pg_test::ReadLine(std::string(directory) + "/password");
    ASSERT_FALSE(port_.empty()) << "the test server's port file is missing in " << directory;

    database_ = "runner_" + pg_test::OwnDatabaseSuffix();
    odbc::Connection admin(ConnectionString("kalmora_test"));
    // Dropping first, with FORCE so open connections don't block it, clears any database of the
    // same name left behind.
    admin.ExecuteCommand("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    admin.ExecuteCommand("CREATE DATABASE " + database_);
    odbc::Connection run(ConnectionString(database_));
    testing::CreateRunTables(run, "postgresql.sql");

    // An empty directory table is used, since these tests reach only partner files, the run
    // database and logs/.
    WriteConfiguration(DirectoryTable{});
    MakeDirectory("logs");
  }
  void TearDown() override {
    // database_ stays empty if SetUp stopped before naming it, and then nothing is dropped.
    if (!database_.empty()) {
      odbc::Connection admin(ConnectionString("kalmora_test"));
      admin.ExecuteCommand("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
    RunnerHomeTest::TearDown();
  }

  // In the stored form, with the server's password (it holds ";", "{", "}"
  // and "=").
  std::string ConnectionString(const std::string& database, const std::string& port = "") const {
    // An empty PSQL_ODBC_DRIVER falls back to the driver name "PostgreSQL Unicode", and an empty
    // port means the test server's own port; the test on an unreachable server passes "1".
    const std::string driver = PSQL_ODBC_DRIVER;
    return "Provider=MSDASQL.1;Password=" + pg_test::Quoted(password_) +
           ";User ID=kalmora;Extended Properties=\"Driver={" +
           (driver.empty() ? "PostgreSQL Unicode" : driver) +
           "};Server=127.0.0.1;Port=" + (port.empty() ? port_ : port) + ";Database=" + database +
           "\"";
  }

  // Partner file name (in the home directory or a folder of it) with the
  // run database of this test.
  std::unique_ptr<RunnerState> Loaded(const std::string& partnerFile,
                                      const std::string& lines = "") {
    // DBSERV points the partner at this test's database and ELOG at logs/, and the caller's lines
    // follow these two.
    PutFile(Path(partnerFile),
            "DBSERV+" + ConnectionString(database_) + "\r\nELOG+" + Path("logs") + "\r\n" + lines);
    auto state = NewState(WriteScenario("S.bat", Scenario(Path(partnerFile))));
    LoadScenario(*state);
    return state;
  }

  std::vector<std::string> Rows(const std::string& sql) {
    odbc::Connection database(ConnectionString(database_));
    return testing::Rows(database, sql);
  }

  // Opens and ends one job and returns the job number openlog gave it, so repeated calls show the
  // counter advancing.
  static std::string NextJob(RunnerState& state) {
    openlog(state);
    EndJob(state);
    return state.job.jobNumber;
  }

  std::string port_;
  std::string password_;
  std::string database_;
};

// Trace: A draws 1 and then 2, and B draws 1. Each partner gets its own row on its first job, with
// ISACount 0, so the rows end as A|2|0 and B|1|0.
TEST_F(PostgresRunDatabaseTest, PartnersWithoutARowStartAtJobOneAndCountIndependently) {
  auto a = Loaded("A.ini");
  // A log directory of its own: in a shared one B would pass over the
  // numbers whose error logs A wrote.
  MakeDirectory("logs-b");
  auto b = Loaded("B.ini", "ELOG+" + Path("logs-b") + "\r\n");
  EXPECT_EQ(NextJob(*a), "1");
  EXPECT_EQ(a->job.interchangeCounter, "0");
  EXPECT_EQ(NextJob(*a), "2");
  EXPECT_EQ(NextJob(*b), "1");
  EXPECT_EQ(Rows("SELECT BusinessPartner, TransactionCount, ISACount FROM EDI_Counters "
                 "ORDER BY BusinessPartner"),
            (std::vector<std::string>{"A|2|0", "B|1|0"}));
}

// Trace: a stored TransactionCount of 41 gives job 42, which is written back. ISACount 17 becomes
// the interchange counter, and storing "18" replaces it. The partner name O'Brien, taken from the
// file name, checks that a quote gets through.
TEST_F(PostgresRunDatabaseTest, TransactionCount41GivesJob42AndStores42) {
  {
    odbc::Connection setup(ConnectionString(database_));
    setup.ExecuteCommand("INSERT INTO EDI_Counters VALUES ('O''Brien', 41, 17)");
  }
  auto state = Loaded("O'Brien.ini");
  EXPECT_EQ(NextJob(*state), "42");
  EXPECT_EQ(state->job.interchangeCounter, "17");
  StoreInterchangeCounter(*state, "18");
  EXPECT_EQ(Rows("SELECT TransactionCount, ISACount FROM EDI_Counters"),
            std::vector<std::string>{"42|18"});
}

TEST_F(PostgresRunDatabaseTest, KeywordsAndErrorsAreStoredVerbatim) {
  auto state = Loaded("P.ini");
  openlog(*state);
  // The side "T" and the job number 1 are stored in each keyword row and error row, right after
  // the partner.
  state->translation.recordSide = "T";
  state->translation.keywordValues = "A|B||C|";
  state->translation.errorRecords = "4|D1|N1|N1|N102|O'Brien/Sons|9|T4||SE|96|'/'|";
  savekeywords(*state);
  saveerrors(*state);
  state->translation.ackMarkers = "SENTMSGACK_7";
  CloseErrorLog(*state);
  writelogs(*state);

  EXPECT_EQ(Rows("SELECT * FROM EDI_Keywords ORDER BY KeywordValue"),
            (std::vector<std::string>{"P|1|T|A", "P|1|T|B"}));
  EXPECT_EQ(
      Rows("SELECT * FROM EDI_Errors ORDER BY RecordNumber"),
      (std::vector<std::string>{"P|1|T|4|D1|N1|N1|N102|O'Brien/Sons", "P|1|T|9|T4||SE|96|'/'"}));
  // The marker "SENTMSGACK_7" is logged as ACKRefTarget "7 (O/M)".
  EXPECT_EQ(Rows("SELECT TransactionID, SourceFile, BusinessPartner, ACKRefTarget FROM Edi_Log"),
            std::vector<std::string>{"1|in.txt|P|7 (O/M)"});
}

// Nothing listens on port 1. openlog must fail naming the cause but never the password, let go of
// the job lock, and leave logs/ empty, so no error log is opened.
TEST_F(PostgresRunDatabaseTest, AnUnreachableServerFailsNamingTheCauseWithoutThePassword) {
  PutFile(Path("P.ini"),
          "DBSERV+" + ConnectionString(database_, "1") + "\r\nELOG+" + Path("logs") + "\r\n");
  auto state = NewState(WriteScenario("S.bat", Scenario("P.ini")));
  LoadScenario(*state);
  const std::string message = MessageOf([&] { openlog(*state); });
  EXPECT_NE(message.find("Cannot connect with"), std::string::npos) << message;
  EXPECT_EQ(message.find(password_), std::string::npos) << message;
  EXPECT_FALSE(state->job.jobLock.held());
  EXPECT_TRUE(std::filesystem::is_empty(Path("logs")));
}

// Two processes draw 200 jobs each. 400 distinct numbers and a stored count of 400 show that no
// number was handed out twice.
TEST_F(PostgresRunDatabaseTest, TwoRunnersSharingOnePartnersRowNeverGetOneNumber) {
  // Two partner files of one name in two folders: their job locks differ, so
  // only the counter's transaction keeps the two processes apart.
  MakeDirectory("a");
  MakeDirectory("b");
  const std::vector<std::string> batches = {
      WriteScenario("A.bat", Scenario(Path("a/P.ini"))),
      WriteScenario("B.bat", Scenario(Path("b/P.ini"))),
  };
  for (const char* partner : {"a/P.ini", "b/P.ini"}) {
    PutFile(Path(partner),
            "DBSERV+" + ConnectionString(database_) + "\r\nELOG+" + Path("logs") + "\r\n");
  }

  pid_t children[2];
  for (int n = 0; n < 2; ++n) {
    children[n] = ::fork();
    ASSERT_GE(children[n], 0);
    // The child builds its own state and ends with _exit, so it never comes back into the test or
    // runs TearDown, which would drop the shared database.
    if (children[n] == 0) {
      int rc = 0;
      try {
        RunnerState state("Kalmora", batches[n], "kalmora.ini", Home(), testing::FixedClock());
        LoadScenario(state);
        std::ofstream numbers(Path("jobs" + std::to_string(n)));
        for (int i = 0; i < 200; ++i) numbers << NextJob(state) << "\n";
      } catch (const std::exception& e) {
        // A child that threw prints the cause on stderr and exits with 1, which fails the check
        // below.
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
    // The numbers go into a set, so any number given to both processes would appear only once and
    // bring the size below 400.
    for (int job; numbers >> job;) jobs.insert(job);
  }
  EXPECT_EQ(jobs.size(), 400u);
  EXPECT_EQ(Rows("SELECT TransactionCount FROM EDI_Counters"), std::vector<std::string>{"400"});
}

}  // namespace
}  // namespace runner
