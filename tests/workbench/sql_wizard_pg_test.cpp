// The SQL wizard's stored procedures against the PostgreSQL server that the
// database layer's fixture starts on 127.0.0.1. Tests may run at the same
// time, so each one makes functions of its own, named after the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"
#include "tests/platform/odbc/pg_test_support.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/model/sql_wizard.h"

namespace {

using Lines = std::vector<std::string>;

// Each test gets a new PostgreSQL function with one integer input parameter, made in SetUp and
// dropped in TearDown, and a wizard whose connection string points at the test server.
class SqlWizardProcedures : public testing::Test {
 protected:
  void SetUp() override {
    const char* directory = std::getenv("KALMORA_TEST_PG_DIR");
    // ctest sets this directory; it holds the server's port and password in files.
    ASSERT_NE(directory, nullptr) << "no test server: run these tests through ctest";
    const std::string port = pg_test::ReadLine(std::string(directory) + "/port");
    password = pg_test::ReadLine(std::string(directory) + "/password");
    ASSERT_FALSE(port.empty());
    const std::string driver = PSQL_ODBC_DRIVER;
    // The password goes through pg_test::Quoted; the driver defaults to "PostgreSQL Unicode" when
    // PSQL_ODBC_DRIVER is empty.
    wizard.ConnectionString = "Provider=MSDASQL.1;Password=" + pg_test::Quoted(password) +
                              ";User ID=kalmora;Extended Properties=\"Driver={" +
                              (driver.empty() ? "PostgreSQL Unicode" : driver) +
                              "};Server=127.0.0.1;Port=" + port + ";Database=kalmora_test\"";
    function = "wizard_" + pg_test::OwnDatabaseSuffix();
    odbc::Connection db(wizard.ConnectionString);
    // The function returns total = 2 × amount and label = 'x' followed by amount, and raises an
    // error for a negative amount.
    db.ExecuteCommand("CREATE OR REPLACE FUNCTION " + function +
                      "(amount integer, OUT total integer, OUT label text) LANGUAGE plpgsql AS "
                      "$$ BEGIN IF amount < 0 THEN RAISE EXCEPTION 'negative amount %', amount; "
                      "END IF; total := amount * 2; label := 'x' || amount; END $$");
    // Parameter row 1 declares amount as an integer input, 11 cells wide, followed by an empty
    // 11-cell row.
    wizard.StringGrid1.cells[1] = {"amount", "",        "ftInteger", "", "", "",
                                   "",       "pdInput", "",          "", ""};
    wizard.StringGrid1.cells.emplace_back(11);
  }
  void TearDown() override {
    odbc::Connection db(wizard.ConnectionString);
    // IF EXISTS lets the drop succeed even when SetUp failed before creating the function.
    db.ExecuteCommand("DROP FUNCTION IF EXISTS " + function);
  }

  shell_test::Home home;
  shell_test::AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::SqlWizard wizard{prompt, frameWork, home.path()};
  std::string password;
  std::string function;
};

TEST_F(SqlWizardProcedures, AProceduresFieldsAreShown) {
  // With 21 the function returns total 42 and label "x21".
  wizard.Memo1 = {"EXECUTE PROCEDURE " + function + " (21)"};
  ASSERT_TRUE(wizard.BitBtn1Click()) << testing::PrintToString(prompt.shown);
  ASSERT_TRUE(wizard.DBGrid1);
  EXPECT_EQ(wizard.DBGrid1->columns, (Lines{"total", "label"}));
  ASSERT_EQ(wizard.DBGrid1->rows.size(), 1u);
  EXPECT_EQ(wizard.DBGrid1->rows[0], (odbc::Row{"42", "x21"}));
  EXPECT_EQ(wizard.StatusText, "Done");
}

TEST_F(SqlWizardProcedures, AFailingProcedureIsAnErrorThatStopsTheRestWithoutThePassword) {
  // The CREATE TABLE after the failing call must never run, which the DbError at the end confirms.
  wizard.Memo1 = {"EXECUTE PROCEDURE " + function + " (-5)", ";",
                  "CREATE TABLE " + function + "_never (x integer)", ";"};
  EXPECT_FALSE(wizard.BitBtn1Click());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].rfind("STORED PROCEDURE ERROR: ", 0), 0u) << prompt.shown[0];
  EXPECT_NE(prompt.shown[0].find("negative amount -5"), std::string::npos) << prompt.shown[0];
  EXPECT_EQ(prompt.shown[0].find(password), std::string::npos);
  odbc::Connection db(wizard.ConnectionString);
  EXPECT_THROW(db.Execute("SELECT * FROM " + function + "_never"), odbc::DbError);
}

TEST_F(SqlWizardProcedures, ARefusedLoginNeverShowsThePassword) {
  const std::string right = pg_test::Quoted(password);
  // The wrong password contains ';' and '}', so only quoting keeps it a single value in the
  // connection string.
  wizard.ConnectionString.replace(wizard.ConnectionString.find(right), right.size(),
                                  pg_test::Quoted("Wr0ng;pw}x"));
  wizard.Memo1 = {"EXECUTE PROCEDURE " + function + " (1)"};
  EXPECT_FALSE(wizard.BitBtn1Click());
  EXPECT_FALSE(wizard.BitBtn2Click());
  ASSERT_EQ(prompt.shown.size(), 2u);
  for (const std::string& shown : prompt.shown) {
    EXPECT_NE(shown.find("password authentication failed"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Wr0ng"), std::string::npos) << shown;
  }
  // The right password is put back so TearDown can connect and drop the function.
  wizard.ConnectionString.replace(wizard.ConnectionString.find(pg_test::Quoted("Wr0ng;pw}x")),
                                  pg_test::Quoted("Wr0ng;pw}x").size(), right);
}

}  // namespace
