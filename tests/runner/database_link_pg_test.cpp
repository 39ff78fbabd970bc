// Procedure calls of a database link on PostgreSQL, reached through
// psqlODBC: the server is the throwaway one that the database layer's
// fixture starts on 127.0.0.1; each test makes a database of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "run_database_test_support.h"
#include "runner/database/statement_runner.h"
#include "runner/pipeline/pipeline.h"
#include "tests/platform/odbc/pg_test_support.h"

namespace runner {
namespace {

using testing::PutFile;
using testing::RecordingSeams;
using testing::RunnerLines;
using Lines = std::vector<std::string>;

// Before each test, the fixture reads the server's port and password from files in the directory
// named by an environment variable. It then drops any database left over under the same name and
// creates a fresh one, with table pairs and a procedure that inserts its two arguments in that
// order.
class PostgresLinkTest : public testing::PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    const char* directory = std::getenv("KALMORA_TEST_PG_DIR");
    ASSERT_NE(directory, nullptr) << "no test server: run these tests through ctest, whose "
                                     "fixture starts PostgreSQL";
    port_ = pg_test::ReadLine(std::string(directory) + "/port");
    password_ = pg_test::ReadLine(std::string(directory) + "/password");
    ASSERT_FALSE(port_.empty()) << "the test server's port file is missing in " << directory;

    database_ = "link_" + pg_test::OwnDatabaseSuffix();
    odbc::Connection admin(ConnectionString("kalmora_test"));
    // WITH (FORCE) makes the drop succeed even while another session is still connected to the
    // database.
    admin.ExecuteCommand("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    admin.ExecuteCommand("CREATE DATABASE " + database_);
    odbc::Connection db(ConnectionString(database_));
    db.ExecuteCommand("CREATE TABLE pairs (seq SERIAL, v INTEGER)");
    db.ExecuteCommand(
        "CREATE PROCEDURE fill_pair(first_value INTEGER, second_value INTEGER) LANGUAGE SQL "
        "AS $$ INSERT INTO pairs (v) VALUES ($1), ($2) $$");
  }
  // The database is dropped only if SetUp got far enough to name it.
  void TearDown() override {
    if (!database_.empty()) {
      odbc::Connection admin(ConnectionString("kalmora_test"));
      admin.ExecuteCommand("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
    PipelineHomeTest::TearDown();
  }

  // In the stored form, with the server's password (it holds ";", "{", "}"
  // and "=").
  std::string ConnectionString(const std::string& database) const {
    // The driver name is a build definition; when it is empty, the name "PostgreSQL Unicode" is
    // used. The password goes through Quoted because it holds connection-string separators.
    const std::string driver = PSQL_ODBC_DRIVER;
    return "Provider=MSDASQL.1;Password=" + pg_test::Quoted(password_) +
           ";User ID=kalmora;Extended Properties=\"Driver={" +
           (driver.empty() ? "PostgreSQL Unicode" : driver) + "};Server=127.0.0.1;Port=" + port_ +
           ";Database=" + database + "\"";
  }

  std::string port_;
  std::string password_;
  std::string database_;
};

// The first call names a procedure that does not exist, and the second is written in lower case.
// The test expects one STORED PROCEDURE ERROR line naming the missing procedure, and then 5 and 7
// in pairs in insertion order, so the failure does not stop the next call. The password must not
// appear in the log.
TEST_F(PostgresLinkTest, AProcedureCallFillsTheNamedParameterRowsInOrder) {
  PutFile(Path("links/target.lik"),
          "SDBLNK+Y\r\nDATABASE+" + ConnectionString(database_) +
              "\r\nSTORPROC+first_value,,ftInteger\r\nSTORPROC+,,ftString\r\n"
              "STORPROC+second_value,,ftInteger,,,,,Input\r\n"
              "EXECUTE PROCEDURE no_such_procedure (1,2)\r\n;\r\n"
              "execute procedure fill_pair (5,7)\r\n;\r\n");
  ScenarioLine line = OrdersScenario();
  line[ScenarioArgument::TargetLink] = "target.lik";
  auto state = Job("", line);
  PutFile(Path("out/b.txt"), "delivered\r\n");
  LinkStatements links;
  RecordingSeams recorded;
  // sendfiles delivers out/b.txt through the target link, and that runs its SQL text.
  sendfiles(*state, PipelineSeams{links, recorded});

  odbc::Connection db(ConnectionString(database_));
  EXPECT_EQ(testing::Rows(db, "SELECT v FROM pairs ORDER BY seq"), (Lines{"5", "7"}));
  const Lines lines = RunnerLines(ErrorLog());
  ASSERT_EQ(lines.size(), 1u) << ErrorLog();
  EXPECT_TRUE(lines[0].starts_with("STORED PROCEDURE ERROR: ")) << lines[0];
  EXPECT_NE(lines[0].find("no_such_procedure"), std::string::npos) << lines[0];
  EXPECT_EQ(ErrorLog().find(password_), std::string::npos);
}

}  // namespace
}  // namespace runner
