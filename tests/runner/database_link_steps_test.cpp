// A scenario's database links through the pipeline, on SQLite files: the
// query-results file a source query writes, the ";" split of the SQL text,
// file inserts of the target with their type letters, and the steps that
// fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pipeline_test_support.h"
#include "run_database_test_support.h"
#include "runner/database/statement_runner.h"
#include "runner/driver/run_driver.h"
#include "runner/pipeline/pipeline.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::LinesOf;
using testing::PutFile;
using testing::RecordingSeams;
using testing::RunnerLines;
using Lines = std::vector<std::string>;

// Reads the file in binary mode, so the CRLF bytes compare exactly; if the file is missing, the
// test fails and the result is empty.
std::string Golden(const std::string& name) {
  std::ifstream in(std::string(RUNNER_GOLDEN_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << "no golden file " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds a database link: SDBLNK+Y, the connection string, any extra key lines as given, and then
// each SQL line ended by CRLF.
std::string LinkText(const std::string& connectionString, const Lines& sql,
                     const std::string& keys = "") {
  std::string text = "SDBLNK+Y\r\nDATABASE+" + connectionString + "\r\n" + keys;
  for (const std::string& line : sql) text += line + "\r\n";
  return text;
}

// Each test gets a fresh SQLite file: items has two rows, one with a NULL note; seen collects
// inserts; and t's CHECK on n lets a case make one record fail.
class DatabaseLinkTest : public testing::PipelineHomeTest {
 protected:
  void SetUp() override {
    PipelineHomeTest::SetUp();
    database_ = Path("link.db");
    odbc::Connection db(Link());
    db.ExecuteCommand("CREATE TABLE items (id INTEGER, name TEXT, note TEXT)");
    db.ExecuteCommand("INSERT INTO items VALUES (1, 'bolt', NULL), (2, 'nut', 'M6')");
    db.ExecuteCommand("CREATE TABLE seen (n INTEGER)");
    db.ExecuteCommand("CREATE TABLE t (k TEXT, a TEXT, n INTEGER CHECK (n < 100), r TEXT)");
  }

  std::string Link() const { return testing::SqliteConnectionString(database_); }

  Lines Rows(const std::string& sql) {
    odbc::Connection db(Link());
    return testing::Rows(db, sql);
  }

  // A job of the orders scenario with a source link (a query's rows become
  // in/rows.txt) or a target link, each "@" when empty.
  std::unique_ptr<RunnerState> LinkJob(const std::string& sourceLink, const std::string& targetLink,
                                       const std::string& partnerLines = "") {
    // "@" means no link. A source link also makes rows.txt the source file, starting as
    // kDatabaseRowsPlaceholder for the query step to replace.
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::SourceLink] = "@";
    line[ScenarioArgument::TargetLink] = "@";
    if (!sourceLink.empty()) {
      PutFile(Path("links/source.lik"), sourceLink);
      line[ScenarioArgument::SourceLink] = "source.lik";
      line[ScenarioArgument::SourceFile] = "rows.txt";
      PutFile(Path("in/rows.txt"), std::string(kDatabaseRowsPlaceholder));
    }
    if (!targetLink.empty()) {
      PutFile(Path("links/target.lik"), targetLink);
      line[ScenarioArgument::TargetLink] = "target.lik";
    }
    return Job(partnerLines, line);
  }

  // The seams wrap the same members on every call, so the recorded calls build up across steps.
  PipelineSeams Seams() { return PipelineSeams{links_, recorded_}; }

  LinkStatements links_;
  RecordingSeams recorded_;
  std::string database_;
};

// query_results_saved.golden: START, the first query's rows under "SQL"
// (a NULL as empty text), the second's under "SQ1", END and no RUN line.
// query_results_not_saved.golden: START, RUN and END only, the engine then
// reading the rows itself.
TEST_F(DatabaseLinkTest, TwoQueriesWriteTheQueryResultsFile) {
  // Two queries, each ended by a ";" line; the saved golden file shows the second one under "SQ1".
  const Lines queries = {"SELECT id, name, note FROM items ORDER BY id", ";",
                         "select name from items where id = 2", ";"};
  struct ResultsCase {
    const char* name;
    const char* keys;
    const char* golden;
  };
  // The SQL is the same in both cases; only the SAVERS switch differs.
  for (const ResultsCase& c :
       {ResultsCase{"rows saved", "SAVERS+Y\r\n", "query_results_saved.golden"},
        ResultsCase{"rows left to the engine", "SAVERS+N\r\n", "query_results_not_saved.golden"}}) {
    auto state = LinkJob(LinkText(Link(), queries, c.keys), "");
    translatefile(*state, Seams());
    EXPECT_EQ(FileBytes(Path("in/rows.txt")), Golden(c.golden)) << c.name;
  }
}

// With MAXRECOR+1, only "bolt", the first row by id, reaches the file.
TEST_F(DatabaseLinkTest, TheBlockReadSizeLimitsTheRowsOfAQuery) {
  auto state = LinkJob(
      LinkText(Link(), {"SELECT name FROM items ORDER BY id"}, "SAVERS+Y\r\nMAXRECOR+1\r\n"), "");
  translatefile(*state, Seams());
  EXPECT_EQ(FileBytes(Path("in/rows.txt")), "START+\r\nSQL+bolt+\r\nEND+\r\n");
}

// The INSSQL statement comes first and still runs, so seen gets 1. With SAVERS+Y the results file
// then cannot be opened, so the error is logged and nothing is translated to out/b.txt.
TEST_F(DatabaseLinkTest, AQueryAfterAStatementThatIsNoQueryHasNoResultsFile) {
  auto state =
      LinkJob(LinkText(Link(), {"INSSQL INTO seen VALUES (1)", ";", "SELECT name FROM items", ";"},
                       "SAVERS+Y\r\n"),
              "");
  translatefile(*state, Seams());
  EXPECT_EQ(RunnerLines(ErrorLog()).back(),
            "Error - Query Results Save File is not open: the first statement was not a query");
  EXPECT_EQ(Rows("SELECT n FROM seen"), Lines{"1"});
  EXPECT_FALSE(fs::exists(Path("out/b.txt")));
}

// The SQL text of a target link, run after the delivery of the orders
// scenario's translation.
struct SplitCase {
  const char* name;
  Lines sql;
  Lines seen;      // the rows of table seen afterwards
  Lines logLines;  // the runner's lines after the translation ended
  int errors;      // E of the job's run-log line
};

// The cases show how the ";" lines split the text. With no ";" line, the whole text is one
// statement. Text after the last ";" line is logged and not run. A failing statement is logged and
// counted, and the next one still runs. An UPDATE that matches no rows logs nothing.
TEST_F(DatabaseLinkTest, TheTargetLinksTextIsCutAtSemicolonLines) {
  const std::vector<SplitCase> cases = {
      {"no ';' line: one statement", {"INSSQL INTO seen", "VALUES (1)"}, {"1"}, {}, 0},
      {"text after the last ';' line is logged, not run",
       {"INSSQL INTO seen VALUES (1)", ";", "INSSQL INTO seen VALUES (2)"},
       {"1"},
       {"SQL AFTER THE LAST ';' LINE NOT RUN: INSSQL INTO seen VALUES (2)"},
       0},
      {"a failing statement is logged and the next one runs",
       {"INSSQL INTO missing VALUES (1)", ";", "insSQL INTO seen VALUES (2)", ";"},
       {"2"},
       {"SQL ERROR: "},
       1},
      {"an update passes silently", {"UPDATE items SET note = 'x' WHERE id = 0", ";"}, {}, {}, 0},
  };
  for (const SplitCase& c : cases) {
    // The table and the logs are cleared for each case, so the rows and log lines checked are that
    // case's own.
    odbc::Connection(Link()).ExecuteCommand("DELETE FROM seen");
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    auto state = LinkJob("", LinkText(Link(), c.sql));
    translatefile(*state, Seams());

    EXPECT_EQ(Rows("SELECT n FROM seen ORDER BY n"), c.seen) << c.name;
    Lines lines = RunnerLines(ErrorLog());
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_TRUE(lines.front().starts_with("CHECK DESTINATION FILE START: ")) << c.name;
    // The first two lines come from the translation; the rest come from the link.
    lines.erase(lines.begin(), lines.begin() + 2);  // the check and the translation's end
    ASSERT_EQ(lines.size(), c.logLines.size()) << c.name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.logLines[i])) << c.name << ": " << lines[i];
    }
    EXPECT_TRUE(fs::exists(Path("out/b.txt"))) << c.name;
    ASSERT_EQ(RunLogLines().size(), 1u) << c.name;
    // In "3,3,E", the orders scenario fixes both 3s, and E counts the statements that failed.
    EXPECT_EQ(Counts(RunLogLines()[0]), "3,3," + std::to_string(c.errors)) << c.name;
  }
}

// A file insert of out/b.txt, the target that PostData delivers.
struct InsertCase {
  const char* name;
  const char* partnerLines;
  Lines sql;
  std::string data;
  Lines rows;      // k|a|n|r in insertion order
  Lines logLines;  // the runner's lines
};

// The first SQL line is the statement head and the last is one type letter per field; lines
// starting with "-" continue the head. The cases cover these rules. "@H" keeps only H records, and
// X skips a field. An empty N value becomes 0, and an empty value of another letter takes NULLDF.
// The quote and the SQL text in the data arrive as plain values. A record that breaks the CHECK is
// logged and counted, and the next one is still inserted.
TEST_F(DatabaseLinkTest, FileInsertsBindEveryDocumentValue) {
  const std::vector<InsertCase> cases = {
      {"a filter takes the H records",
       "",
       {"INSERT@H INTO t (k, a) VALUES (", "AA"},
       "H+1+\r\nD+2+\r\nH+3+\r\n",
       {"H|1|<null>|<null>", "H|3|<null>|<null>"},
       {"INSERT STATEMENT LOG ( INSERT@H INTO t )", "0 Records out of 2 not Inserted"}},
      {"A, N and X with NULLDF+ for an empty value of another letter",
       "NULLDF+NULL\r\n",
       {"INSERT INTO t (a, n, r) VALUES (", "XANR"},
       "skip+O'Brien+++\r\nskip+x+5+'); DROP TABLE t; --+\r\n",
       {"<null>|O'Brien|0|<null>", "<null>|x|5|'); DROP TABLE t; --"},
       {"INSERT STATEMENT LOG ( INSERT INTO t )", "0 Records out of 2 not Inserted"}},
      {"a last X field closes the statement after the field before it",
       "",
       {"INSERT INTO t (k, a) VALUES (", "AAX"},
       "K+v+dropped+\r\n",
       {"K|v|<null>|<null>"},
       {"INSERT STATEMENT LOG ( INSERT INTO t )", "0 Records out of 1 not Inserted"}},
      {"continuation lines, another separator and a record without the last one",
       "SELSEP+|\r\n",
       {"INSERT INTO t", "-(k,", "-n)", "-VALUES (", "AN"},
       "a|7\r\nb||\r\n",
       {"a|<null>|7|<null>", "b|<null>|0|<null>"},
       {"INSERT STATEMENT LOG ( INSERT INTO t)", "0 Records out of 2 not Inserted"}},
      {"a failing record is logged and the next one inserted",
       "",
       {"INSERT INTO t (k, n) VALUES (", "AN"},
       "big+500+\r\nsmall+5+\r\n",
       {"small|<null>|5|<null>"},
       {"INSERT STATEMENT LOG ( INSERT INTO t )", "INSERT ERROR ",
        "1 Records out of 2 not Inserted"}},
  };
  // Each case starts from an empty t and fresh logs, then writes its own target data before
  // sendfiles delivers it.
  for (const InsertCase& c : cases) {
    odbc::Connection(Link()).ExecuteCommand("DELETE FROM t");
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    auto state = LinkJob("", LinkText(Link(), c.sql), c.partnerLines);
    PutFile(Path("out/b.txt"), c.data);
    sendfiles(*state, Seams());

    // Ordering by rowid gives insertion order; Rows shows NULL as "<null>".
    EXPECT_EQ(Rows("SELECT k, a, n, r FROM t ORDER BY rowid"), c.rows) << c.name;
    const Lines lines = RunnerLines(ErrorLog());
    ASSERT_EQ(lines.size(), c.logLines.size()) << c.name << ": " << ErrorLog();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(c.logLines[i])) << c.name << ": " << lines[i];
    }
  }
}

// The target link delivers the target before the processed files move, so
// a target that PROCBX+ moves away is still inserted, from where the
// scenario names it.
TEST_F(DatabaseLinkTest, TheTargetIsInsertedBeforeItMovesToTheProcessedDirectory) {
  // Both PROCBX values move the target to done/b.txt.1, yet all 3 records are still inserted,
  // because the insert runs before the move.
  for (const char* applyTo : {"Target", "Both"}) {
    SCOPED_TRACE(applyTo);
    odbc::Connection(Link()).ExecuteCommand("DELETE FROM t");
    fs::remove_all(Path("done"));
    MakeDirectory("done");
    fs::remove_all(Path("logs"));
    MakeDirectory("logs");
    auto state = LinkJob("", LinkText(Link(), {"INSERT INTO t (k) VALUES (", "A"}),
                         "PROC+done\r\nPROCBX+" + std::string(applyTo) + "\r\n");
    translatefile(*state, Seams());

    EXPECT_EQ(Rows("SELECT count(*) FROM t"), Lines{"3"}) << ErrorLog();
    EXPECT_TRUE(fs::exists(Path("done/b.txt.1"))) << ErrorLog();
  }
}

// A target "AUTO" that GetData and PostData leave unnamed: GetData builds
// nothing of it and so inserts nothing, PostData inserts the home's AUTO and
// never one from the caller's working directory.
TEST_F(DatabaseLinkTest, AnUnnamedAutoTargetIsInsertedOnlyFromTheHome) {
  // The scenario names the target file AUTO and has no source link.
  const std::string batchFile = [&] {
    ScenarioLine line = OrdersScenario();
    line[ScenarioArgument::TargetFile] = "AUTO";
    line[ScenarioArgument::SourceLink] = "@";
    line[ScenarioArgument::TargetLink] = "target.lik";
    return WriteScenario("S.bat", line);
  }();
  PutFile(Path("links/target.lik"), LinkText(Link(), {"INSERT INTO t (k, a) VALUES (", "AA"}));
  PutFile(Path("P.ini"), "ELOG+" + Path("logs") + "\r\nPROC+done\r\nPROCBX+Both\r\n");
  MakeDirectory("done");
  // A decoy AUTO in the caller's directory that must never be inserted or changed.
  PutFile(MakeDirectory("caller") + "/AUTO", "C+from the caller+\r\n");
  // Called from a working directory of the caller's own.
  const auto call = [&](RunMethod method) {
    // Restores the working directory when the lambda ends, even if RunCall throws.
    struct Back {
      fs::path saved = fs::current_path();
      ~Back() { fs::current_path(saved); }
    } back;
    fs::current_path(Path("caller"));
    RunCall(method, RunInputs{"Kalmora", batchFile, "kalmora.ini", Home()}, Seams(),
            testing::FixedClock());
  };

  // The GetData run inserts nothing and logs no Error line. It creates no AUTO in the home, moves
  // a.txt to done, and leaves no AUTO.1 there.
  call(RunMethod::GetData);
  EXPECT_EQ(Rows("SELECT count(*) FROM t"), Lines{"0"});
  for (const std::string& line : RunnerLines(ErrorLog("1"))) {
    EXPECT_FALSE(line.starts_with("Error - ")) << line;
  }
  EXPECT_FALSE(fs::exists(Path("AUTO")));
  EXPECT_TRUE(fs::exists(Path("done/a.txt.1")));
  EXPECT_FALSE(fs::exists(Path("done/AUTO.1")));

  // With no AUTO in the home, PostData reports the file missing by its home path instead of using
  // the caller's AUTO.
  call(RunMethod::PostData);
  EXPECT_EQ(Rows("SELECT count(*) FROM t"), Lines{"0"});
  EXPECT_EQ(RunnerLines(ErrorLog("2")).back(), "Error - File not found: " + Path("AUTO"));

  // Once the home has an AUTO, its record is inserted and the caller's file keeps its bytes.
  PutFile(Path("AUTO"), "H+from the home+\r\n");
  call(RunMethod::PostData);
  EXPECT_EQ(Rows("SELECT k, a FROM t"), Lines{"H|from the home"});
  EXPECT_EQ(FileBytes(Path("caller/AUTO")), "C+from the caller+\r\n");
}

// "^rows.dat" in the head line names a data file, found in the home here, whose record is inserted
// instead of the target's. DestFileEdit still names out/b.txt.
TEST_F(DatabaseLinkTest, ADataFileNamedInTheHeadLineIsInsertedInsteadOfTheTarget) {
  PutFile(Path("rows.dat"), "K+from the data file+\r\n");
  auto state = LinkJob("", LinkText(Link(), {"INSERT^rows.dat INTO t (k, a) VALUES (", "AA"}));
  PutFile(Path("out/b.txt"), "T+from the target+\r\n");
  sendfiles(*state, Seams());

  EXPECT_EQ(Rows("SELECT k, a FROM t"), Lines{"K|from the data file"});
  EXPECT_EQ(state->scenario.DestFileEdit, Path("out/b.txt"));
}

// A query with no rows logs two lines and leaves the placeholder as it was. Nothing is translated,
// and the target link's statement never runs.
TEST_F(DatabaseLinkTest, ASourceQueryWithoutRowsTranslatesAndDeliversNothing) {
  auto state = LinkJob(LinkText(Link(), {"SELECT name FROM items WHERE id = 0"}, "SAVERS+Y\r\n"),
                       LinkText(Link(), {"INSSQL INTO seen VALUES (1)"}));
  translatefile(*state, Seams());

  EXPECT_EQ(RunnerLines(ErrorLog()),
            (Lines{"SQL ERROR: No records matched your criteria",
                   "NO ROWS FROM THE SOURCE DATABASE - NOT TRANSLATED: " + Path("in/rows.txt")}));
  EXPECT_EQ(FileBytes(Path("in/rows.txt")), std::string(kDatabaseRowsPlaceholder));
  EXPECT_FALSE(fs::exists(Path("out/b.txt")));
  EXPECT_TRUE(Rows("SELECT n FROM seen").empty());
}

// The driver does not exist, so the connection fails; the step ends with an "Error - " line, and
// the log never shows the password.
TEST_F(DatabaseLinkTest, AConnectionThatFailsEndsTheStepWithoutItsPassword) {
  const std::string link =
      "Provider=MSDASQL.1;Password=Secret-77;Extended Properties=\""
      "Driver=NoSuchDriver;Database=" +
      database_ + "\"";
  auto state = LinkJob("", LinkText(link, {"INSSQL INTO seen VALUES (1)"}));
  translatefile(*state, Seams());

  const std::string last = RunnerLines(ErrorLog()).back();
  EXPECT_TRUE(last.starts_with("Error - ")) << last;
  EXPECT_EQ(ErrorLog().find("Secret-77"), std::string::npos);
}

}  // namespace
}  // namespace runner
