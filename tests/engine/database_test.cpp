// The database side of the engine against the embedded SQLite ODBC driver:
// DB link files, the record actions STP, EXECSQL, INS and SQL, and database
// sources and targets in whole translations. Each test has a database file
// of its own.
#include "engine/database/database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database_test_support.h"
#include "engine/core/engine_error.h"
#include "engine/database/db_link.h"
#include "engine/formula/formula.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/regional.h"
#include "platform/odbc/connection.h"
#include "run_settings_support.h"

namespace norq {
namespace {

using database_test::Crosswalk;
using database_test::Definition;
using database_test::Rows;
using database_test::Select;
using engine_test::DataFile;
using engine_test::OpenDescriptorCount;
using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

// An empty driver macro falls back to the driver name SQLite3; the database is the given file.
std::string SqliteConnection(const std::filesystem::path& file) {
  const std::string driver = SQLITE_ODBC_DRIVER;
  return "Driver=" + (driver.empty() ? std::string("SQLite3") : driver) +
         ";Database=" + file.string();
}

// ---------------------------------------------------------------- DB link file

TEST(DbLinkFile, ReadsTheConnectionTheParameterRowsAndTheSqlLines) {
  const auto dir = OwnDirectory();
  // The text mixes CRLF and LF endings, blank and whitespace-only lines, leading blanks and tabs,
  // keyed lines, and parameter rows shorter and longer than eleven cells.
  WriteFile(dir / "link.sql",
            "  DATABASE+Driver=x;Database=a.db\r\n"
            "\r\n"
            "\t STORPROC+amount,,ftInteger,,,,,pdInput,,,,\r\n"
            "STORPROC+note,,ftString\n"
            "STORPROC+a,b,c,d,e,f,g,h,i,j,k,l,m,\r\n"
            "USERNAME+scott\r\nPASSWORD+tiger\r\nCACHESIZ+100\r\nMAXRECOR+0\r\n"
            "CTIMEOUT+30\r\nSAVERS+Y\r\nSAVERS+N\r\n"
            "   \t \r\n"
            "SELECT name\r\n"
            "    FROM partners\r\n"
            "WHERE id = :par1");
  const DbLink link = ReadDbLinkFile((dir / "link.sql").string());
  EXPECT_EQ(link.ConnectionString, "Driver=x;Database=a.db");
  // A short row is filled with empty cells and a long one keeps only its first eleven, so cells l
  // and m are dropped.
  const std::vector<DbLinkParameterRow> rows = {
      {"amount", "", "ftInteger", "", "", "", "", "pdInput", "", "", ""},
      {"note", "", "ftString", "", "", "", "", "", "", "", ""},
      {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}};
  EXPECT_EQ(link.parameterRows, rows);
  // Keyed lines are left out of the SQL lines, and leading whitespace is trimmed from each SQL
  // line.
  EXPECT_EQ(link.sqlLines,
            (std::vector<std::string>{"SELECT name", "FROM partners", "WHERE id = :par1"}));
}

TEST(DbLinkFile, WritesWhatItReadsAndKeepsItPrivate) {
  const auto dir = OwnDirectory();
  DbLink link;
  link.ConnectionString = "Driver=x;PWD=secret";
  link.parameterRows = {{"p1", "", "ftString", "", "", "", "", "", "", "", ""}};
  link.sqlLines = {"EXECUTE PROCEDURE calctax (KEEP1)"};
  const std::string path = (dir / "out.sql").string();
  WriteDbLinkFile(path, link);
  // The writer uses CRLF endings, puts DATABASE first and the parameter rows next, and ends each
  // STORPROC row with a comma after its eleven cells.
  EXPECT_EQ(ReadFile(path),
            "DATABASE+Driver=x;PWD=secret\r\nSTORPROC+p1,,ftString,,,,,,,,,\r\n"
            "EXECUTE PROCEDURE calctax (KEEP1)\r\n");
  const auto permissions = std::filesystem::status(path).permissions();
  // The file holds a connection string that may carry a password, so group and other users get no
  // permission bits.
  EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  const DbLink again = ReadDbLinkFile(path);
  EXPECT_EQ(again.ConnectionString, link.ConnectionString);
  EXPECT_EQ(again.parameterRows, link.parameterRows);
  EXPECT_EQ(again.sqlLines, link.sqlLines);
}

TEST(DbLinkFile, DataLinkKeyLinesArePassedOverButKeptForAnEditor) {
  const auto dir = OwnDirectory();
  WriteFile(dir / "keys.sql",
            "DATABASE+DSN=x\r\nUSERNAME+scott\r\n  PASSWORD+tiger\r\nSELECT 1\r\nSAVERS+Y\r\n");
  DbLink link = ReadDbLinkFile((dir / "keys.sql").string());
  EXPECT_EQ(link.sqlLines, std::vector<std::string>{"SELECT 1"});
  // Leading blanks are trimmed from keyed lines, which keep their order apart from the SQL lines.
  EXPECT_EQ(link.dataLinkLines,
            (std::vector<std::string>{"USERNAME+scott", "PASSWORD+tiger", "SAVERS+Y"}));
  const std::string path = (dir / "again.sql").string();
  WriteDbLinkFile(path, link);
  // On writing, the keyed lines follow DATABASE and come before the SQL, wherever they stood when
  // read.
  EXPECT_EQ(ReadFile(path),
            "DATABASE+DSN=x\r\nUSERNAME+scott\r\nPASSWORD+tiger\r\nSAVERS+Y\r\nSELECT 1\r\n");
}

TEST(DbLinkFile, AMissingFileEndsTheRunNamingIt) {
  const auto dir = OwnDirectory();
  const std::string path = (dir / "nowhere.sql").string();
  try {
    ReadDbLinkFile(path);
    FAIL() << "read";
  } catch (const EngineError& error) {
    // The error message must contain the full path of the missing file.
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
}

TEST(DbLinkFile, TheFirstSqlLineDecidesTheKind) {
  struct Case {
    std::vector<std::string> lines;
    DbSqlKind kind;
  };
  // Only the first line counts, in any letter case; "PROCEDUREX" lacks the space after the keyword
  // and so falls back to a query, and so does DROP and an empty list.
  const Case cases[] = {
      {{"execute procedure calctax (1)"}, DbSqlKind::StoredProcedure},
      {{"EXECUTE PROCEDURE X (1)", "ignored"}, DbSqlKind::StoredProcedure},
      {{"EXECUTE PROCEDUREX (1)"}, DbSqlKind::Query},
      {{"Insert into t (a) values (", "A"}, DbSqlKind::Insert},
      {{"create table t (a text)"}, DbSqlKind::Statement},
      {{"DELETE FROM t"}, DbSqlKind::Statement},
      {{"update t set a = 1"}, DbSqlKind::Statement},
      {{"SELECT 1"}, DbSqlKind::Query},
      {{"DROP TABLE t"}, DbSqlKind::Query},
      {{}, DbSqlKind::Query},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqlKindOf(c.lines), c.kind) << (c.lines.empty() ? "(no line)" : c.lines[0]);
  }
}

TEST(DbLinkFile, ProcedureCallsAreCutByPosition) {
  struct Case {
    std::string line;
    std::string name;
    std::vector<std::string> values;
  };
  // The name ends two characters before "(": in "CALCTAX (" the blank is dropped, but in
  // "TIGHT(1)" the T is; values are split on commas and never trimmed.
  const Case cases[] = {
      {"EXECUTE PROCEDURE CALCTAX (KEEP1,KEEP2)", "CALCTAX", {"KEEP1", "KEEP2"}},
      {"execute procedure calctax (1, 2 ,x)", "calctax", {"1", " 2 ", "x"}},
      {"EXECUTE PROCEDURE sch.proc ()", "sch.proc", {""}},
      // The character before "(" is never part of the name.
      {"EXECUTE PROCEDURE TIGHT(1)", "TIGH", {"1"}},
      {"EXECUTE PROCEDURE NOARGS", "NOARGS", {}},
  };
  for (const Case& c : cases) {
    const ProcedureCall call = ParseProcedureCall(c.line);
    EXPECT_EQ(call.name, c.name) << c.line;
    EXPECT_EQ(call.values, c.values) << c.line;
  }
}

TEST(DbLinkFile, ProcedureParametersTakeTheCallsValuesByTheirTypeCell) {
  const auto row = [](const std::string& name, const std::string& type) {
    return DbLinkParameterRow{name, "", type, "", "", "", "", "", "", "", ""};
  };
  const std::vector<DbLinkParameterRow> rows = {
      row("amount", "ftInteger"), row("", "ftString"),  // a row without a name takes no value
      row("label", "ftString"),   row("day", "ftDate"),    row("plain", ""),
      row("odd", "ftNoSuchType"), row("extra", "ftString")};
  // Only KEEP2 resolves to "007"; a call value that names no KEEP variable is expected back
  // unchanged, as O'Brien shows.
  const auto keep = [](const std::string& name) { return name == "KEEP2" ? "007" : "kept"; };
  const std::vector<odbc::ProcedureParameter> parameters =
      BuildProcedureParameters(rows, {"KEEP2", "O'Brien", "2024-03-05", "text", "9"}, keep);

  using odbc::ParameterType;
  struct Expected {
    std::string name;
    ParameterType type;
    odbc::Value value;
  };
  // The unnamed row yields no parameter; the other six keep their order, an empty type cell gives
  // Text and an unknown one Integer.
  const std::vector<Expected> expected = {
      {"amount", ParameterType::Integer, "7"},  // KEEP2 read as a whole number
      {"label", ParameterType::Text, "O'Brien"},
      {"day", ParameterType::Date, std::nullopt},  // typed, but given no value
      {"plain", ParameterType::Text, std::nullopt},
      {"odd", ParameterType::Integer, std::nullopt},
      {"extra", ParameterType::Text, std::nullopt},  // no value left in the call
  };
  ASSERT_EQ(parameters.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parameters[i].name, expected[i].name);
    EXPECT_EQ(parameters[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(parameters[i].value, expected[i].value) << expected[i].name;
    // Each parameter is an input, even though no row here has "pdInput" in its direction cell.
    EXPECT_EQ(parameters[i].direction, odbc::ParameterDirection::Input) << expected[i].name;
  }
  // A value that is not a whole number for an ftInteger row stops the build with an EngineError.
  EXPECT_THROW(BuildProcedureParameters({row("n", "ftInteger")}, {"12x"}, keep), EngineError);
}

TEST(DbLinkFile, InsertStatementsBindEveryFieldTheTypeLineTakes) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::string record;
    std::string separator;
    std::string sql;
    std::vector<odbc::Value> values;
  };
  const std::string head = "INSERT INTO t (a, b) VALUES (";
  // Each bound field adds "\n?," after the head and the last one closes with "\n?);"; an X field
  // adds no placeholder and binds no value.
  const Case cases[] = {
      {"text and number", {head, "AN"}, "A1|B|", "|", head + "\n?,\n?);", {"A1", "B"}},
      {"left-out last field closes the statement",
       {head, "AX"},
       "A1|B|",
       "|",
       head + "\n?);",
       {"A1"}},
      {"left-out first field", {head, "XA"}, "A1|B|", "|", head + "\n?);", {"B"}},
      {"empty number becomes 0", {head, "AN"}, "A1||", "|", head + "\n?,\n?);", {"A1", "0"}},
      {"record without its final separator",
       {head, "AN"},
       "A1|B",
       "|",
       head + "\n?,\n?);",
       {"A1", "B"}},
      {"quotes are data",
       {head, "AA"},
       "O'Brien|x'); DROP TABLE t; --|",
       "|",
       head + "\n?,\n?);",
       {"O'Brien", "x'); DROP TABLE t; --"}},
      {"other letters and fields past the type line pass as written",
       {head, "D"},
       "1|2|3|",
       "|",
       head + "\n?,\n?,\n?);",
       {"1", "2", "3"}},
      {"continuation lines",
       {"INSERT INTO t", "-(a, b)", "-VALUES (", "AN"},
       "x\ty\t",
       "\t",
       "INSERT INTO t\n(a, b)\nVALUES (\n?,\n?);",
       {"x", "y"}},
      {"three continuation lines at most",
       {"H", "-1", "-2", "-3", "-AN"},
       "x|y|z|",
       "|",
       "H\n1\n2\n3\n?,\n?,\n?);",
       {"x", "y", "z"}},
  };
  // Example: head with type line "AN" and record "A1||" gives two placeholders, binding "A1" as
  // text and the empty number as "0".
  for (const Case& c : cases) {
    const InsertStatement statement = BuildInsertStatement(c.lines, c.record, c.separator);
    EXPECT_EQ(statement.sql, c.sql) << c.name;
    EXPECT_EQ(statement.values, c.values) << c.name;
  }
  // The record is given its final separator when it lacks one.
  EXPECT_EQ(BuildInsertStatement({head, "AN"}, "A1|B", "|").record, "A1|B|");
}

// ------------------------------------------------------------- record actions

// Formula steps run through the workbench's formula session: a run state
// whose error file the test reads.
class DatabaseActions : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    RunSettings settings;
    settings.SepVal = "|";
    // Every test gets a session whose error file is in its own directory.
    session_ = std::make_unique<FormulaSession>(settings, Path("error.log"));
    // The test's own SQLite file, shared by the formulas' connection string and the direct
    // connection db_.
    connection_ = SqliteConnection(dir_ / "test.db");
    db_ = std::make_unique<odbc::Connection>(connection_);
    db_->ExecuteCommand("CREATE TABLE partners (name TEXT, qty INTEGER, note TEXT)");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  RunState& state() { return session_->state(); }
  std::string& Keep(int n) { return state().formula.KeepVars[static_cast<size_t>(n)]; }

  std::string Link(const std::string& name, const std::vector<std::string>& sqlLines,
                   const std::string& connection = "") {
    DbLink link;
    // Without a connection string of its own a link file uses the test database.
    link.ConnectionString = connection.empty() ? connection_ : connection;
    link.sqlLines = sqlLines;
    WriteDbLinkFile(Path(name), link);
    return Path(name);
  }
  // Ends the session, so that its error file is complete.
  std::string ErrorFileText() {
    session_.reset();
    return ReadFile(Path("error.log"));
  }

  std::filesystem::path dir_;
  std::unique_ptr<FormulaSession> session_;
  std::string connection_;
  std::unique_ptr<odbc::Connection> db_;
};

TEST_F(DatabaseActions, InsertStoresTheTargetRecordsFieldsVerbatim) {
  const std::string link =
      Link("ins.sql", {"INSERT INTO partners (name, qty, note) VALUES (", "ANA"});
  // A stored path may be written with backslashes as well.
  std::string windowsLink = link;
  // Both spellings of the path must open the same link file.
  std::replace(windowsLink.begin(), windowsLink.end(), '/', '\\');
  // The first record's note holds quotes, a semicolon and a comment marker, which must be stored
  // as written; the second has empty qty and note fields.
  for (const auto& [record, file] :
       {std::pair<std::string, std::string>{"O'Brien|12|x'); DROP TABLE partners; --", link},
        {"Smith|||", windowsLink}}) {
    state().target.DestRecord = record;
    session_->Evaluate("INS(" + file + ")");
    EXPECT_EQ(state().reporting.ErrorCount, 0) << state().reporting.LogLine;
  }
  // typeof shows that N fields are bound as integers, the empty one as 0, while an empty A field
  // is stored as an empty text.
  EXPECT_EQ(Select(*db_, "SELECT name, qty, typeof(qty), note FROM partners ORDER BY rowid"),
            (Rows{{"O'Brien", "12", "integer", "x'); DROP TABLE partners; --"},
                  {"Smith", "0", "integer", ""}}));
}

TEST_F(DatabaseActions, SqlBindsParValuesAndMovesTheFirstRowIntoKeepVariables) {
  db_->ExecuteCommand("INSERT INTO partners VALUES ('O''Brien', 12, 'Cork'), ('Smith', 7, NULL)");
  // Placeholders are matched in any letter case; ordering by qty makes Smith (7) the first row,
  // before O'Brien (12).
  const std::string link = Link("query.sql", {"SELECT qty, note, name FROM partners",
                                              "WHERE name = :par1 OR qty = :PAR2 ORDER BY qty"});
  Keep(1) = "O'Brien";
  Keep(2) = "7";
  // KEEP1 and KEEP2 bind :par1 and :PAR2; the first row's three fields go into KEEP3 to KEEP5.
  session_->Evaluate("SQL(KEEP1~KEEP2@" + link + "@KEEP3~KEEP4~KEEP5)");
  EXPECT_EQ(Keep(3), "7");
  EXPECT_EQ(Keep(4), "");  // NULL
  EXPECT_EQ(Keep(5), "Smith");
  // A step that finds a row leaves the result message empty.
  EXPECT_EQ(Form(state()).DbResultMsg, "");

  // Without a value list the values of the last one are used again.
  Keep(2) = "-1";
  // KEEP2 now holds -1, yet the result is still 7, so the values bound by the last call are reused
  // rather than read again.
  session_->Evaluate("SQL(@" + link + "@KEEP6)");
  EXPECT_EQ(Keep(6), "7");

  // A value is never SQL: this one matches no name.
  Keep(1) = "x' OR '1'='1";
  // The quotes are bound as part of the name, so no row matches.
  session_->Evaluate("SQL(KEEP1~KEEP2@" + link + "@KEEP3~KEEP4~KEEP5)");
  EXPECT_EQ(Keep(3), "");
  EXPECT_EQ(Keep(5), "");
  // No match empties the target KEEP variables, sets this message and is not counted as an error.
  EXPECT_EQ(Form(state()).DbResultMsg, "No records matched your criteria");
  EXPECT_EQ(state().reporting.ErrorCount, 0);
}

TEST_F(DatabaseActions, SqlRunsStatementsWithParValues) {
  db_->ExecuteCommand("INSERT INTO partners VALUES ('O''Brien', 12, 'Cork')");
  const std::string link =
      Link("update.sql", {"UPDATE partners", "SET note = :par2 WHERE name = :par1"});
  Keep(1) = "O'Brien";
  Keep(2) = "Dublin's";
  // An UPDATE returns no row, so the list after the second "@" is empty.
  session_->Evaluate("SQL(KEEP1~KEEP2@" + link + "@)");
  EXPECT_EQ(state().reporting.ErrorCount, 0);
  EXPECT_EQ(Select(*db_, "SELECT note FROM partners"), (Rows{{"Dublin's"}}));
}

TEST_F(DatabaseActions, ExecSqlRunsTheTextOfAKeepVariableOnTheConnectionOfAnother) {
  Keep(1) = connection_;
  for (const char* sql : {"CREATE TABLE made AS SELECT 'a' AS v UNION SELECT 'b'",
                          "DELETE FROM made WHERE v = 'b'", "UPDATE made SET v = v || v"}) {
    // The statements run in turn: a table with a and b, then b deleted, then a doubled to aa.
    Keep(2) = sql;
    session_->Evaluate("EXECSQL(KEEP1~KEEP2)");
  }
  EXPECT_EQ(Select(*db_, "SELECT v FROM made"), (Rows{{"aa"}}));
}

TEST_F(DatabaseActions, TheConnectionIsReusedWhileItsStringStaysTheSame) {
  // A temporary table lives only as long as the connection that made it.
  Keep(1) = connection_;
  // The link file uses the same connection string as KEEP1, so the query can see the temporary
  // table only if the connection is shared.
  Keep(2) = "CREATE TEMP TABLE scratch AS SELECT 'x' AS v";
  session_->Evaluate("EXECSQL(KEEP1~KEEP2)");
  session_->Evaluate("SQL(@" + Link("count.sql", {"SELECT count(*) FROM scratch"}) + "@KEEP9)");
  EXPECT_EQ(Keep(9), "1");
  EXPECT_EQ(state().reporting.ErrorCount, 0);
}

TEST_F(DatabaseActions, FailedActionsAreLoggedAndCountedWithoutThePassword) {
  // A file in a directory that does not exist, plus a password, so each action fails to connect
  // and its message can be checked for masking.
  const std::string lost = SqliteConnection(dir_ / "missing" / "x.db") + ";PWD=s3cret";
  struct Case {
    const char* name;
    std::string formula;
    std::string linePrefix;
  };
  // The record lacks its final separator, which the logged record must have.
  state().target.DestRecord = "A|B";
  Keep(7) = "unchanged";
  const Case cases[] = {
      {"insert",
       "INS(" + Link("ins.sql", {"INSERT INTO partners (name) VALUES (", "AX"}, lost) + ")",
       "INSERT ERROR Cannot connect with "},
      {"query", "SQL(@" + Link("query.sql", {"SELECT * FROM partners"}, lost) + "@KEEP7)",
       "SQL ERROR: Cannot connect with "},
      {"stored procedure",
       "STP(" + Link("proc.sql", {"EXECUTE PROCEDURE calctax (1)"}, lost) + "@KEEP7)",
       "STORED PROCEDURE ERROR: Cannot connect with "},
      {"bad sql", "SQL(@" + Link("bad.sql", {"SELECT * FROM nothere"}) + "@KEEP7)", "SQL ERROR: "},
      {"insert into a missing table",
       "INS(" + Link("ins2.sql", {"INSERT INTO nothere (a) VALUES (", "A"}) + ")", "INSERT ERROR "},
      {"parameter without a value",
       "SQL(@" + Link("param.sql", {"SELECT * FROM partners WHERE name = :par3"}) + "@KEEP7)",
       "SQL ERROR: Parameter par3 has no value"},
  };
  int64_t errors = 0;
  // Each case must return an empty value, add exactly one error, log a line with its prefix and
  // keep the password out of it.
  for (const Case& c : cases) {
    EXPECT_EQ(session_->Evaluate(c.formula), "") << c.name;
    EXPECT_EQ(state().reporting.ErrorCount, ++errors) << c.name;
    EXPECT_EQ(state().reporting.LogLine.rfind(c.linePrefix, 0), 0u) << c.name << ": " << state().reporting.LogLine;
    EXPECT_EQ(state().reporting.LogLine.find("s3cret"), std::string::npos) << c.name;
  }
  EXPECT_EQ(Keep(7), "unchanged");
  // These failures add no error records.
  EXPECT_EQ(state().reporting.ErrorRecords, "");
  const std::string log = ErrorFileText();
  EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
  // The connection string is logged with its password replaced by asterisks.
  EXPECT_NE(log.find("PWD=***"), std::string::npos) << log;
  // The failed INSERT names the record it could not store.
  EXPECT_NE(log.find(" A|B|\r\n"), std::string::npos) << log;
}

TEST_F(DatabaseActions, StoredProceduresNeedADatabaseThatHasThem) {
  // SQLite has no stored procedures: the call fails, is counted, and the
  // step's value stays empty.
  const std::string link = Link("proc.sql", {"EXECUTE PROCEDURE calctax (KEEP1)"});
  Keep(1) = "5";
  // The call fails, the error is counted and the message starts with the stored procedure prefix.
  EXPECT_EQ(session_->Evaluate("STP(" + link + "@KEEP3)"), "");
  EXPECT_EQ(state().reporting.ErrorCount, 1);
  EXPECT_EQ(Form(state()).DbResultMsg.rfind("STORED PROCEDURE ERROR: ", 0), 0u);
}

TEST_F(DatabaseActions, RunEndingFailures) {
  // Unlike the failures in FailedActionsAreLoggedAndCountedWithoutThePassword, each step below
  // throws and ends the run.
  Keep(1) = SqliteConnection(dir_ / "missing" / "x.db") + ";PWD=s3cret";
  Keep(2) = "CREATE TABLE t (a TEXT)";
  try {
    // EXECSQL on a connection that cannot be opened throws rather than counting an error, and the
    // thrown message must not show the password.
    session_->Evaluate("EXECSQL(KEEP1~KEEP2)");
    FAIL() << "EXECSQL on a lost connection went on";
  } catch (const EngineError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
  // More KEEP variables than the result has fields.
  EXPECT_THROW(session_->Evaluate("SQL(@" + Link("one.sql", {"SELECT 1"}) + "@KEEP1~KEEP2)"),
               EngineError);
  // A missing link file ends the run.
  EXPECT_THROW(session_->Evaluate("INS(" + Path("nowhere.sql") + ")"), EngineError);
}

// ---------------------------------------------------------- whole translations

class DatabaseTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    // Regional settings are reset before each translation test.
    base::Regional() = base::RegionalSettings();
    connection_ = SqliteConnection(dir_ / "edi.db");
    db_ = std::make_unique<odbc::Connection>(connection_);
    db_->ExecuteCommand(database_test::kHeaderTable);
    db_->ExecuteCommand(database_test::kDetailsTable);
    settings_ = engine_test::RunSettingsIn(dir_);
    settings_.SourceMapFile = DataFile("orders.for");
    settings_.StdTabDir = dir_.string();
    // JobNum gives the transaction id when a database source names none, and SaveEMemo gives the
    // business partner of the header and detail rows.
    settings_.JobNum = "12";
    settings_.SaveEMemo = "ACME";
    settings_.SepVal = "\t";
    WriteFile(Path("source.txt"), "HDR\tPO-1\t\r\nLIN\tO'Brien\t7\r\n\r\nLIN\tBOLT\t12\r\n");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  Rows Details() {
    // Rows in insertion order, so the checks see the order the run wrote them in.
    return Select(*db_,
                  "SELECT BusinessPartner, TransactionID, ST, LineNumber, ElementPosition, LoopID, "
                  "SegmentID, ElementID, ElementValue FROM EDI_Trans_Details ORDER BY rowid");
  }

  std::filesystem::path dir_;
  std::string connection_;
  std::unique_ptr<odbc::Connection> db_;
  RunSettings settings_;
  Engine engine_;
};

TEST_F(DatabaseTranslation, PostActionInsertsEveryWrittenRecord) {
  DbLink link;
  link.ConnectionString = connection_;
  link.sqlLines = {"INSERT INTO lines (item, qty) VALUES (", "XAN"};
  WriteDbLinkFile(Path("lines.sql"), link);
  db_->ExecuteCommand("CREATE TABLE lines (item TEXT, qty INTEGER)");
  WriteFile(
      Path("lines.fil"),
      Crosswalk({{"LIN", "ITEM", "LIN", "ITEM", "", "", "", ""},
                 {"LIN", "QTY", "LIN", "QTY", "", "Y", "", "INS(" + Path("lines.sql") + ")"}}));
  settings_.SourceFile = Path("source.txt");
  settings_.DestMapFile = DataFile("orders.for");
  settings_.FilterFile = Path("lines.fil");
  settings_.DestFile = Path("target.txt");
  // Four records are read, counting the empty line; the target and the table both get the two LIN
  // records.
  EXPECT_EQ(engine_.Translate(settings_), "0/4/0////");
  EXPECT_EQ(ReadFile(Path("target.txt")), "LIN\tO'Brien\t7\t\r\nLIN\tBOLT\t12\t\r\n");
  EXPECT_EQ(Select(*db_, "SELECT item, qty FROM lines ORDER BY rowid"),
            (Rows{{"O'Brien", "7"}, {"BOLT", "12"}}));

  // Without the table every insert fails: each is an error of the run, and
  // the translation goes on.
  db_->ExecuteCommand("DROP TABLE lines");
  // The first number is the error count, two failed inserts, while the translation still reads all
  // four records.
  EXPECT_EQ(engine_.Translate(settings_), "2/4/0////");
  const std::string log = ReadFile(settings_.ErrorFile);
  EXPECT_NE(log.find("INSERT ERROR "), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nINSERT ERROR "), std::string::npos) << log;
  // The log line names the failed record as written, with its tab separators and CRLF.
  EXPECT_NE(log.find("no such table: lines (1) LIN\tBOLT\t12\t\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ERRORS = 2"), std::string::npos) << log;
}

TEST_F(DatabaseTranslation, RecordedSourceWritesTheHeaderAndOneRowPerElementValue) {
  // The empty id field makes the transaction id come from JobNum, 12.
  settings_.SourceFile = "ADOINS|" + connection_ + "||" + Path("source.txt") + "|";
  EXPECT_EQ(engine_.Translate(settings_), "0/4/0////");
  EXPECT_EQ(Select(*db_, "SELECT * FROM EDI_Trans_Header"),
            (Rows{{"ACME", "12", "S", "orders.for"}}));
  // Empty values leave no row but keep their position.
  EXPECT_EQ(Details(), (Rows{{"ACME", "12", "S", "1", "1", "", "HDR", "ORDERNO", "PO-1"},
                             {"ACME", "12", "S", "2", "1", "", "LIN", "ITEM", "O'Brien"},
                             {"ACME", "12", "S", "2", "2", "", "LIN", "QTY", "7"},
                             {"ACME", "12", "S", "4", "1", "", "LIN", "ITEM", "BOLT"},
                             {"ACME", "12", "S", "4", "2", "", "LIN", "QTY", "12"}}));
}

TEST_F(DatabaseTranslation, TheTransactionIdAndSideComeFromTheField) {
  struct Case {
    const char* name;
    std::string source;
    bool mappingLog;
    Rows header;
    size_t detailRows;
  };
  const Case cases[] = {
      {"checked target",
       "ADOTRG|" + connection_ + "|55|" + Path("source.txt") + "|",
       true,
       {{"ACME", "55", "T", "orders.for"}},
       5},
      {"mapping log off",
       "ADOINS|" + connection_ + "|56|" + Path("source.txt") + "|",
       false,
       {{"ACME", "56", "S", "orders.for"}},
       0},
  };
  for (const Case& c : cases) {
    db_->ExecuteCommand("DELETE FROM EDI_Trans_Header");
    db_->ExecuteCommand("DELETE FROM EDI_Trans_Details");
    settings_.SourceFile = c.source;
    settings_.mappingLog = c.mappingLog;
    engine_.Translate(settings_);
    EXPECT_EQ(Select(*db_, "SELECT * FROM EDI_Trans_Header"), c.header) << c.name;
    const Rows details = Details();
    EXPECT_EQ(details.size(), c.detailRows) << c.name;
    // Every detail row carries the same side as the header row.
    for (const auto& row : details) EXPECT_EQ(row[2], c.header[0][2]) << c.name;
  }
}

TEST_F(DatabaseTranslation, DatabaseTargetWritesTheQueryResultsFileWhenNoFileIsNamed) {
  settings_.SourceFile = "ADOINS|" + connection_ + "||" + Path("source.txt") + "|";
  settings_.DestMapFile = DataFile("orders.for");
  settings_.FilterFile = DataFile("orders.fil");
  // An ADOTRG target with an empty file field writes its records to ADODB.out in the test
  // directory.
  settings_.DestFile = "ADOTRG|" + connection_ + "|77||";
  engine_.Translate(settings_);
  EXPECT_EQ(ReadFile(Path("ADODB.out")), "LIN\t7\t7\t\r\nLIN\t12\t12\t\r\n");
  // The target field clears the side the source set: the header row is
  // written, the element rows are not.
  EXPECT_EQ(Select(*db_, "SELECT * FROM EDI_Trans_Header"),
            (Rows{{"ACME", "12", "S", "orders.for"}}));
  EXPECT_TRUE(Details().empty());
}

TEST_F(DatabaseTranslation, MapSourceReadsTheRecordedRowsOfOneTransactionInOrder) {
  db_->ExecuteCommand(
      "INSERT INTO EDI_Trans_Details VALUES "
      "('ACME', '71', 'S', 10, 1, '', 'LIN', 'ITEM', 'O''Brien'),"
      "('ACME', '71', 'S', 9, 2, '', 'HDR', 'ORDERDATE', '31012024'),"
      "('ACME', '71', 'T', 1, 1, '', 'HDR', 'ORDERNO', 'other side'),"
      "('OTHER', '71', 'S', 1, 1, '', 'HDR', 'ORDERNO', 'other partner'),"
      "('ACME', '72', 'S', 1, 1, '', 'HDR', 'ORDERNO', 'other transaction'),"
      "('ACME', '71', 'S', 9, 1, '', 'HDR', 'ORDERNO', 'PO-1')");
  WriteFile(Path("rows.for"), database_test::RecordedRowsDefinition("|"));
  WriteFile(Path("value.for"), Definition("TAB", {{"VAL", "\t", {"ID", "V"}}}));
  WriteFile(Path("rows.fil"), Crosswalk({{"SQL", "ElementID", "VAL", "ID", "", "", "", ""},
                                         {"SQL", "ElementValue", "VAL", "V", "", "Y", "", ""}}));
  settings_.SourceFile = "ADOMAP|" + connection_ + "|71S||";
  settings_.SourceMapFile = Path("rows.for");
  settings_.DestMapFile = Path("value.for");
  settings_.FilterFile = Path("rows.fil");
  settings_.DestFile = Path("target.txt");
  settings_.SepVal = "|";
  // START, three rows in place of RUN, the empty record after them, END.
  EXPECT_EQ(engine_.Translate(settings_), "0/6/0////");
  EXPECT_EQ(ReadFile(Path("ADODB.out")), "START|\r\nRUN|\r\nEND|\r\n");
  // Rows come out by line and then element position, (9,1), (9,2), (10,1), whatever order they
  // were inserted in.
  EXPECT_EQ(ReadFile(Path("target.txt")),
            "VAL\tORDERNO\tPO-1\t\r\nVAL\tORDERDATE\t31012024\t\r\nVAL\tITEM\tO'Brien\t\r\n");
}

TEST_F(DatabaseTranslation, RecordActionsWriteWhileTheSourceQueryIsOpen) {
  // The source rows are read one by one while the post-action writes to the
  // same database through the same connection.
  db_->ExecuteCommand(
      "INSERT INTO EDI_Trans_Details VALUES "
      "('ACME', '12', 'S', 1, 1, '', 'HDR', 'ORDERNO', 'PO-1'),"
      "('ACME', '12', 'S', 2, 1, '', 'LIN', 'ITEM', 'BOLT')");
  db_->ExecuteCommand("CREATE TABLE copied (id TEXT, v TEXT)");
  DbLink link;
  link.ConnectionString = connection_;
  // X leaves out the record's VAL field, and the ID and V fields are bound as text.
  link.sqlLines = {"INSERT INTO copied (id, v) VALUES (", "XAA"};
  WriteDbLinkFile(Path("copy.sql"), link);
  WriteFile(Path("rows.for"), database_test::RecordedRowsDefinition("|"));
  WriteFile(Path("value.for"), Definition("TAB", {{"VAL", "|", {"ID", "V"}}}));
  WriteFile(Path("rows.fil"), Crosswalk({{"SQL", "ElementID", "VAL", "ID", "", "", "", ""},
                                         {"SQL", "ElementValue", "VAL", "V", "", "Y", "",
                                          "INS(" + Path("copy.sql") + ")"}}));
  settings_.SourceFile = "ADOMAP|" + connection_ + "|S||";  // the id is JobNum
  settings_.SourceMapFile = Path("rows.for");
  settings_.DestMapFile = Path("value.for");
  settings_.FilterFile = Path("rows.fil");
  settings_.SepVal = "|";
  // Five records: START, the two recorded rows, the empty record and END.
  EXPECT_EQ(engine_.Translate(settings_), "0/5/0////");
  EXPECT_EQ(Select(*db_, "SELECT id, v FROM copied ORDER BY rowid"),
            (Rows{{"ORDERNO", "PO-1"}, {"ITEM", "BOLT"}}));
}

TEST_F(DatabaseTranslation, DatabaseFailuresEndTheRunWithoutThePassword) {
  const std::string lost = SqliteConnection(dir_ / "missing" / "x.db") + ";PWD=s3cret";
  // The count of open descriptors before the runs, compared after both failures.
  const int descriptors = OpenDescriptorCount();
  for (const std::string& source :
       {"ADOINS|" + lost + "||" + Path("source.txt") + "|", "ADOMAP|" + lost + "|71S||"}) {
    settings_.SourceFile = source;
    try {
      engine_.Translate(settings_);
      ADD_FAILURE() << source << ": translated";
    } catch (const EngineError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
      EXPECT_NE(message.find("PWD=***"), std::string::npos) << message;
    }
  }
  // A failed run must leave no descriptor open.
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(DatabaseTranslation, DatabaseRowsNeedASourceQuery) {
  settings_.SourceFile = Path("source.txt");
  // Database rows with a plain file source end the run.
  settings_.databaseRows = 1;
  EXPECT_THROW(engine_.Translate(settings_), EngineError);
}

}  // namespace
}  // namespace norq
