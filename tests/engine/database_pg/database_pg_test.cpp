// The engine's database actions against a PostgreSQL server on 127.0.0.1,
// started for the test run by the database layer's fixture and reached
// through psqlODBC. Tests may run at the same time, so each one makes its
// own functions and tables, named after the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database_test_support.h"
#include "engine/database/database.h"
#include "engine/database/db_link.h"
#include "engine/formula/formula.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"
#include "platform/odbc/connection.h"
#include "tests/platform/odbc/pg_test_support.h"

namespace norq {
namespace {

using database_test::Crosswalk;
using database_test::Definition;
using database_test::Rows;
using database_test::Select;
using engine_test::DataFile;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

using pg_test::Quoted;
using pg_test::ReadLine;

class PostgresActions : public ::testing::Test {
 protected:
  // Each assertion here ends SetUp, so the test body never runs without a server; the port and
  // password are read from files in the directory that the environment variable names.
  void SetUp() override {
    const char* directory = std::getenv("KALMORA_TEST_PG_DIR");
    ASSERT_NE(directory, nullptr) << "no test server: run these tests through ctest, whose "
                                     "fixture starts PostgreSQL";
    port_ = ReadLine(std::string(directory) + "/port");
    password_ = ReadLine(std::string(directory) + "/password");
    ASSERT_FALSE(port_.empty()) << "the test server's port file is missing in " << directory;
    ASSERT_FALSE(password_.empty());

    // Every file the test writes lives in its own directory, and the suffix names its database
    // objects, so tests running at the same time never share either.
    dir_ = OwnDirectory();
    suffix_ = pg_test::OwnDatabaseSuffix();
    RunSettings settings;
    // INS splits the target record on this separator, so the records in
    // InsertAndQueryBindTextIntoTypedColumns are written with "|".
    settings.SepVal = "|";
    // The session writes its error file here; the log checks in
    // FailedProcedureIsCountedAndTheErrorFileShowsNoPassword read it only after the session is
    // reset.
    session_ = std::make_unique<FormulaSession>(settings, Path("error.log"));
    // A direct connection of the test, used to create and inspect tables and functions apart from
    // the engine's own connections.
    db_ = std::make_unique<odbc::Connection>(ConnectionString());
  }

  // In the stored form, with the server's password (it holds ";", "{", "}"
  // and "=").
  std::string ConnectionString() const {
    // An empty driver macro falls back to the driver name "PostgreSQL Unicode".
    const std::string driver = PSQL_ODBC_DRIVER;
    // The driver, server, port and database sit inside the double-quoted Extended Properties
    // value, after the quoted password and the fixed user.
    return "Provider=MSDASQL.1;Password=" + Quoted(password_) +
           ";User ID=kalmora;Extended Properties=\"Driver={" +
           (driver.empty() ? "PostgreSQL Unicode" : driver) + "};Server=127.0.0.1;Port=" + port_ +
           ";Database=kalmora_test\"";
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // An object name of this test only.
  std::string Own(const std::string& name) const { return name + "_" + suffix_; }
  RunState& state() { return session_->state(); }
  // Keep(n) is the variable that formulas name KEEPn, so Keep(1) = "100" is what KEEP1 yields in a
  // call.
  std::string& Keep(int n) { return state().formula.KeepVars[static_cast<size_t>(n)]; }

  std::string Link(const std::string& name, const std::vector<DbLinkParameterRow>& rows,
                   const std::vector<std::string>& sqlLines) {
    // The link file holds the connection string, so every call through it reaches this test's
    // server with the real password.
    DbLink link;
    link.ConnectionString = ConnectionString();
    link.parameterRows = rows;
    link.sqlLines = sqlLines;
    WriteDbLinkFile(Path(name), link);
    return Path(name);
  }

  static DbLinkParameterRow Parameter(const std::string& name, const std::string& type) {
    // The name goes in the first of the eleven cells, the type in the third and "pdInput" in the
    // eighth; the rest stay empty.
    return {name, "", type, "", "", "", "", "pdInput", "", "", ""};
  }

  std::string port_;
  std::string password_;
  std::string suffix_;
  std::filesystem::path dir_;
  std::unique_ptr<FormulaSession> session_;
  std::unique_ptr<odbc::Connection> db_;
};

TEST_F(PostgresActions, StoredProcedureFieldsGoIntoKeepVariablesAndTheFirstIntoSelf) {
  const std::string function = Own("engine_calctax");
  // With two OUT parameters the call returns one row of two fields: amount 100 at rate 7 gives 100
  // + 100 * 7 / 100 = 107 and the label "tax 7%".
  db_->ExecuteCommand("CREATE OR REPLACE FUNCTION " + function +
                      "(amount integer, rate integer, OUT total integer, OUT label text) "
                      "LANGUAGE sql AS $$ SELECT amount + amount * rate / 100, "
                      "'tax ' || rate || '%' $$");
  const std::vector<DbLinkParameterRow> rows = {Parameter("amount", "ftInteger"),
                                                Parameter("rate", "ftInteger")};
  // The procedure keyword is matched in upper and lower case alike, so both spellings must call
  // the function.
  for (const char* words : {"EXECUTE PROCEDURE ", "execute procedure "}) {
    SCOPED_TRACE(words);
    const std::string link =
        Link("calctax.sql", rows, {std::string(words) + function + " (KEEP1,KEEP2)"});
    // The KEEP variables are reset on each pass, so the second spelling cannot pass on values left
    // by the first.
    Keep(1) = "100";
    Keep(2) = "7";
    Keep(3).clear();
    Keep(4).clear();
    // The fields go into KEEP3 and KEEP4 in order, and the step's own value is the first field.
    EXPECT_EQ(session_->Evaluate("STP(" + link + "@KEEP3~KEEP4)"), "107");
    EXPECT_EQ(Keep(3), "107");
    EXPECT_EQ(Keep(4), "tax 7%");
  }
  EXPECT_EQ(state().reporting.ErrorCount, 0) << state().reporting.LogLine;
}

TEST_F(PostgresActions, ProcedureWithInputOutputParametersReturnsThemAsFields) {
  const std::string procedure = Own("engine_scale");
  // INOUT parameters come back as fields in the procedure's order: amount 14 times factor 3 gives
  // 42, and note becomes "O'Brien x3".
  db_->ExecuteCommand("CREATE OR REPLACE PROCEDURE " + procedure +
                      "(IN factor integer, INOUT amount integer, INOUT note text) "
                      "LANGUAGE plpgsql AS $$ BEGIN amount := amount * factor; "
                      "note := note || ' x' || factor; END $$");
  const std::string link = Link("scale.sql",
                                {Parameter("factor", "ftInteger"), Parameter("amount", "ftInteger"),
                                 Parameter("note", "ftString")},
                                {"EXECUTE PROCEDURE " + procedure + " (3,KEEP1,O'Brien)"});
  Keep(1) = "14";
  // The assignment stores the step's value, the first field, in KEEP5 as well as in KEEP6.
  EXPECT_EQ(session_->Evaluate("KEEP5=STP(" + link + "@KEEP6~KEEP7)"), "42");
  EXPECT_EQ(Keep(5), "42");
  EXPECT_EQ(Keep(6), "42");
  EXPECT_EQ(Keep(7), "O'Brien x3");
  EXPECT_EQ(state().reporting.ErrorCount, 0) << state().reporting.LogLine;
}

TEST_F(PostgresActions, FailedProcedureIsCountedAndTheErrorFileShowsNoPassword) {
  // No function of this name exists, so the call fails on the server rather than on the
  // connection.
  const std::string link = Link("missing.sql", {Parameter("x", "ftInteger")},
                                {"EXECUTE PROCEDURE " + Own("engine_no_such") + " (1)"});
  Keep(3) = "unchanged";
  // A failed call yields an empty value, adds one to the error count and leaves the KEEP variable
  // as it was.
  EXPECT_EQ(session_->Evaluate("STP(" + link + "@KEEP3)"), "");
  EXPECT_EQ(state().reporting.ErrorCount, 1);
  EXPECT_EQ(Keep(3), "unchanged");
  EXPECT_EQ(state().reporting.LogLine.rfind("STORED PROCEDURE ERROR: ", 0), 0u)
      << state().reporting.LogLine;
  EXPECT_NE(state().reporting.LogLine.find(Own("engine_no_such")), std::string::npos)
      << state().reporting.LogLine;

  // A refused login names the connection string with its password masked.
  DbLink refused = ReadDbLinkFile(link);
  // Only the quoted password is replaced; the new one holds ";" and "}" so that masking must cover
  // quoted values with those characters.
  refused.ConnectionString.replace(refused.ConnectionString.find(Quoted(password_)),
                                   Quoted(password_).size(), Quoted("wrong;pw}"));
  WriteDbLinkFile(Path("refused.sql"), refused);
  session_->Evaluate("STP(" + Path("refused.sql") + "@KEEP3)");
  EXPECT_EQ(state().reporting.ErrorCount, 2);
  // Resetting the session ends it, so the error file is complete before it is read.
  session_.reset();
  const std::string log = ReadFile(Path("error.log"));
  EXPECT_NE(log.find("password authentication failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Password=***"), std::string::npos) << log;
  // Neither the real password nor the wrong one may appear anywhere in the log.
  EXPECT_EQ(log.find(password_), std::string::npos) << log;
  EXPECT_EQ(log.find("wrong;pw"), std::string::npos) << log;
}

TEST_F(PostgresActions, InsertAndQueryBindTextIntoTypedColumns) {
  const std::string table = Own("engine_lines");
  db_->ExecuteCommand("DROP TABLE IF EXISTS " + table);
  // Typed columns show that text from the record is bound as integer and numeric values on the
  // server.
  db_->ExecuteCommand("CREATE TABLE " + table + " (item text, qty integer, price numeric(9,2))");
  const std::string insert =
      Link("ins.sql", {}, {"INSERT INTO " + table + " (item, qty, price)", "-VALUES (", "XANN"});
  // The second record has an empty qty, which is stored as 0, and an item with quotes, a semicolon
  // and a comment marker, which must be stored as written.
  for (const char* record : {"LIN|O'Brien|7|1.25|", "LIN|x'); DROP TABLE x; --||2|"}) {
    state().target.DestRecord = record;
    session_->Evaluate("INS(" + insert + ")");
  }
  EXPECT_EQ(state().reporting.ErrorCount, 0) << state().reporting.LogLine;
  // Sorting by qty descending puts 7 before 0; the price "2" comes back as "2.00" from
  // numeric(9,2).
  EXPECT_EQ(Select(*db_, "SELECT item, qty, price FROM " + table + " ORDER BY qty DESC"),
            (Rows{{"O'Brien", "7", "1.25"}, {"x'); DROP TABLE x; --", "0", "2.00"}}));

  const std::string query =
      Link("query.sql", {}, {"SELECT item, price FROM " + table + " WHERE qty = :par1"});
  Keep(1) = "7";
  session_->Evaluate("SQL(KEEP1@" + query + "@KEEP2~KEEP3)");
  EXPECT_EQ(Keep(2), "O'Brien");
  EXPECT_EQ(Keep(3), "1.25");
  EXPECT_EQ(state().reporting.ErrorCount, 0) << state().reporting.LogLine;
}

// The only test that uses the fixed table names of the recorded translations.
TEST_F(PostgresActions, RecordsATranslationAndReadsItBack) {
  // The tables are dropped first, because their fixed names may still hold rows of an earlier run.
  db_->ExecuteCommand("DROP TABLE IF EXISTS EDI_Trans_Header, EDI_Trans_Details");
  db_->ExecuteCommand(database_test::kHeaderTable);
  db_->ExecuteCommand(database_test::kDetailsTable);
  // Regional settings are reset to their defaults before the translation runs.
  base::Regional() = base::RegionalSettings();
  WriteFile(Path("source.txt"), "HDR\tPO-1\t\r\nLIN\tO'Brien\t7\r\n");
  RunSettings settings;
  settings.ErrorFile = Path("run.log");
  settings.AutoMapFile = Path("map.txt");
  settings.SourceMapFile = DataFile("orders.for");
  // ADOINS names the connection, the transaction id 90 and the tab-separated source file, each
  // between "|" separators.
  settings.SourceFile = "ADOINS|" + ConnectionString() + "|90|" + Path("source.txt") + "|";
  settings.StdTabDir = dir_.string();
  settings.IsaNum = "0";
  settings.SaveEMemo = "ACME";
  settings.SepVal = "\t";
  Engine engine;
  // The first number of the result is the error count; the same run records one header row and one
  // row per element value.
  EXPECT_EQ(engine.Translate(settings), "0/2/0////");
  // The header holds the memo, the id, the side S and the name of the source map file.
  EXPECT_EQ(Select(*db_, "SELECT * FROM EDI_Trans_Header"),
            (Rows{{"ACME", "90", "S", "orders.for"}}));

  EXPECT_EQ(Select(*db_,
                   "SELECT LineNumber, ElementPosition, SegmentID, ElementID, ElementValue "
                   "FROM EDI_Trans_Details ORDER BY LineNumber, ElementPosition"),
            (Rows{{"1", "1", "HDR", "ORDERNO", "PO-1"},
                  {"2", "1", "LIN", "ITEM", "O'Brien"},
                  {"2", "2", "LIN", "QTY", "7"}}));

  // Read back as the source of another translation, in line and element
  // order.
  WriteFile(Path("rows.for"), database_test::RecordedRowsDefinition("|"));
  WriteFile(Path("value.for"), Definition("TAB", {{"VAL", "\t", {"ID", "V"}}}));
  WriteFile(Path("rows.fil"), Crosswalk({{"SQL", "ElementID", "VAL", "ID", "", "", "", ""},
                                         {"SQL", "ElementValue", "VAL", "V", "", "Y", "", ""}}));
  // ADOMAP reads the recorded rows back, with "90S" giving the transaction id 90 and the side S.
  settings.SourceFile = "ADOMAP|" + ConnectionString() + "|90S||";
  settings.SourceMapFile = Path("rows.for");
  settings.DestMapFile = Path("value.for");
  settings.FilterFile = Path("rows.fil");
  settings.DestFile = Path("target.txt");
  settings.mapSwitch = 1;
  settings.SepVal = "|";
  // Six records: START, the three rows in place of RUN, the empty record after them, and END.
  EXPECT_EQ(engine.Translate(settings), "0/6/0////");
  EXPECT_EQ(ReadFile(Path("target.txt")),
            "VAL\tORDERNO\tPO-1\t\r\nVAL\tITEM\tO'Brien\t\r\nVAL\tQTY\t7\t\r\n");
  // The tables are dropped at the end so that a later run starts without these rows.
  db_->ExecuteCommand("DROP TABLE EDI_Trans_Header, EDI_Trans_Details");
}

}  // namespace
}  // namespace norq
