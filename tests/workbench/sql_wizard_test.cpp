// The SQL wizard headless against SQLite files in a small home: DB link
// files opened, saved and created, statements executed one by one through
// the engine, tables and fields listed, and messages made from a table or
// a result.
#include "workbench/editors/model/sql_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/odbc/connection.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/object_operations.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;
using Lines = std::vector<std::string>;

// SQLITE_ODBC_DRIVER comes from the build as a string; when it is empty, the driver name "SQLite3"
// is used instead, so the connection string never has an empty Driver= key.
std::string SqliteDriver() {
  const std::string driver = SQLITE_ODBC_DRIVER;
  return driver.empty() ? "SQLite3" : driver;
}

// Each test gets a fresh Home with a "datalink" folder and a connection string to wizard.db in it.
// A wizard is wired to the answering prompt, a framework and a fixed clock, so boxes can be read
// back and new file names are predictable.
class SqlWizardTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the wizard already holds the datalink path here;
  // the folder and the wizard's connection string are set only now.
  SqlWizardTest() {
    home.MakeFolder("datalink");
    connection = "Driver=" + SqliteDriver() + ";Database=" + (home / "wizard.db");
    wizard.ConnectionString = connection;
  }

  // Each call opens its own connection outside the wizard, so tests can build or change data
  // behind the wizard's back.
  void Sql(const std::string& statement) {
    odbc::Connection db(connection);
    db.ExecuteCommand(statement);
  }
  // The texts of the boxes shown since the last call.
  Lines Shown() {
    // A moved-from vector is valid but its content is unspecified, so clear() makes sure the next
    // call starts from an empty list.
    Lines shown = std::move(prompt.shown);
    prompt.shown.clear();
    return shown;
  }
  // The result the grid shows, row by row, NULL as "<null>".
  std::vector<Lines> Result() const {
    // With no grid the result is empty. Otherwise row 0 holds the column names and each later row
    // holds one record's cells in column order.
    std::vector<Lines> rows;
    if (!wizard.DBGrid1) return rows;
    rows.push_back(wizard.DBGrid1->columns);
    for (const odbc::Row& row : wizard.DBGrid1->rows) {
      Lines cells;
      // Cells are optional values; a missing value stands for SQL NULL and is shown as "<null>" so
      // it can be told apart from an empty string.
      for (const odbc::Value& value : row) cells.push_back(value.value_or("<null>"));
      rows.push_back(cells);
    }
    return rows;
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  std::string connection;
  // The wizard is declared last because it refers to prompt, frameWork and home, which must be
  // built first. With the clock at 10, 20, 30, a new file is named New_SQL102030.sql.
  editors::SqlWizard wizard{prompt, frameWork, home / "datalink", shell_test::ClockAt(10, 20, 30)};
};

// ---------------------------------------------------------------- Statements

TEST(SqlStatements, LinesHoldingOnlyASemicolonCutTheText) {
  // A cut is a line made of ";" and nothing else. "b;" and " ;" in the third case are ordinary
  // text, so that text is one statement with no tail.
  const struct {
    const char* what;
    Lines text;
    std::vector<Lines> statements;
    Lines tail;
  } kCases[] = {
      {"two statements, both ended",
       {"SELECT 1", ";", "SELECT 2", ";"},
       {{"SELECT 1"}, {"SELECT 2"}},
       {}},
      {"the last one not ended is left over",
       {"SELECT 1", ";", "SELECT 2"},
       {{"SELECT 1"}},
       {"SELECT 2"}},
      {"without a cut the whole text is one",
       {"SELECT a,", "b;", " ;", "FROM t"},
       {{"SELECT a,", "b;", " ;", "FROM t"}},
       {}},
      {"a statement of several lines", {"SELECT a", "FROM t", ";"}, {{"SELECT a", "FROM t"}}, {}},
  };
  for (const auto& each : kCases) {
    // SplitStatements returns the statements ended by a cut, each as its lines, plus the lines
    // after the last cut as the tail.
    const editors::SqlStatements split = editors::SplitStatements(each.text);
    EXPECT_EQ(split.statements, each.statements) << each.what;
    EXPECT_EQ(split.tail, each.tail) << each.what;
  }
}

// All three statements run in order on one text. The grid ends up showing only the last SELECT,
// with no box and status "Done".
TEST_F(SqlWizardTest, EveryEndedStatementRunsInTurnAndTheGridShowsTheLast) {
  wizard.Memo1 = {"CREATE TABLE parts (ID INTEGER, NAME TEXT)",
                  ";",
                  "UPDATE parts SET NAME = 'x'",
                  ";",
                  "SELECT 2 AS two",
                  ";"};
  // The shown boxes are printed on failure, so a database message explains why the run stopped.
  ASSERT_TRUE(wizard.BitBtn1Click()) << testing::PrintToString(prompt.shown);
  EXPECT_EQ(Result(), (std::vector<Lines>{{"two"}, {"2"}}));
  EXPECT_EQ(wizard.StatusText, "Done");
  EXPECT_TRUE(Shown().empty());
  odbc::Connection db(connection);
  // parts was made by the first statement; Execute throws DbError when the table does not exist,
  // so a plain pass here proves the CREATE ran.
  EXPECT_TRUE(db.Execute("SELECT * FROM parts")) << "the first statement ran";
}

// The statement after the last cut is the tail. It must not run, and the status must say so
// instead of a plain "Done".
TEST_F(SqlWizardTest, LinesAfterTheLastCutDoNotRunAndTheStatusSaysSo) {
  wizard.Memo1 = {"SELECT 1 AS one", ";", "CREATE TABLE never (x INTEGER)"};
  ASSERT_TRUE(wizard.BitBtn1Click());
  EXPECT_EQ(Result(), (std::vector<Lines>{{"one"}, {"1"}}));
  EXPECT_EQ(wizard.StatusText, "Done - lines after the last ';' were not executed");
  odbc::Connection db(connection);
  EXPECT_THROW(db.Execute("SELECT * FROM never"), odbc::DbError);
}

// A SELECT with no rows counts as a failure. It shows one box, leaves the empty result with only
// its header row in the grid, and stops the CREATE after it. The same query with rows later
// succeeds silently.
TEST_F(SqlWizardTest, AQueryWithoutRowsStopsTheRestAndALaterOneWithRowsIsNoError) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  wizard.Memo1 = {"SELECT ID FROM parts", ";", "CREATE TABLE never (x INTEGER)", ";"};
  EXPECT_FALSE(wizard.BitBtn1Click());
  EXPECT_EQ(Shown(), Lines{"No records matched your criteria"});
  EXPECT_EQ(Result(), (std::vector<Lines>{{"ID"}})) << "the empty result is shown";
  odbc::Connection db(connection);
  EXPECT_THROW(db.Execute("SELECT * FROM never"), odbc::DbError);

  Sql("INSERT INTO parts VALUES (1, 'bolt'), (2, 'nut')");
  wizard.Memo1 = {"SELECT ID, NAME FROM parts ORDER BY ID"};
  EXPECT_TRUE(wizard.BitBtn1Click());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Result(), (std::vector<Lines>{{"ID", "NAME"}, {"1", "bolt"}, {"2", "nut"}}));
  EXPECT_EQ(wizard.StatusText, "Done");

  // Two rows give record numbers 0 and 1. Next at the last row stays at 1 rather than moving past
  // the end, and First goes back to 0.
  wizard.Last();
  EXPECT_EQ(wizard.RecNo, 1);
  wizard.Next();
  EXPECT_EQ(wizard.RecNo, 1) << "the last row is the end";
  wizard.First();
  EXPECT_EQ(wizard.RecNo, 0);
}

// A statement that fails shows exactly one box starting with "INSERT ERROR ", and nothing after it
// runs, so the table "never" must not exist.
TEST_F(SqlWizardTest, AFailingInsertIsAnErrorThatStopsTheRest) {
  wizard.Memo1 = {"INSERT INTO nowhere VALUES (", "A", ";", "CREATE TABLE never (x INTEGER)", ";"};
  EXPECT_FALSE(wizard.BitBtn1Click());
  const Lines shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  // rfind with start position 0 can only match at the beginning, so a result of 0 means the text
  // starts with the prefix.
  EXPECT_EQ(shown[0].rfind("INSERT ERROR ", 0), 0u) << shown[0];
  odbc::Connection db(connection);
  EXPECT_THROW(db.Execute("SELECT * FROM never"), odbc::DbError);
}

// Refresh fails while no result is shown, such as after a CREATE. Once a query is shown, Refresh
// re-reads that query and does not re-run the memo.
TEST_F(SqlWizardTest, RefreshReadsTheShownResultAgainAndRepeatsNoStatement) {
  wizard.Memo1 = {"CREATE TABLE parts (ID INTEGER)"};
  ASSERT_TRUE(wizard.BitBtn1Click());
  EXPECT_FALSE(wizard.Refresh()) << "no result is shown";
  EXPECT_TRUE(Shown().empty());

  // The second SELECT is an unended tail and never runs, so the shown result is the COUNT.
  wizard.Memo1 = {"SELECT COUNT(*) AS n FROM parts", ";", "SELECT 'not shown'"};
  ASSERT_TRUE(wizard.BitBtn1Click());
  Sql("INSERT INTO parts VALUES (7)");
  wizard.Memo1 = {"SELECT 'typed since'"};
  // The row inserted behind the wizard makes the refreshed count 1. The "typed since" memo is
  // ignored because Refresh repeats no statement.
  ASSERT_TRUE(wizard.Refresh());
  EXPECT_EQ(Result(), (std::vector<Lines>{{"n"}, {"1"}}));
}

// The same password appears in three shapes: a PWD key, a failing driver, and the Password key of
// a Provider string with the real connection inside Extended Properties. No box may contain the
// password, and the memo and connection string must come back unchanged.
TEST_F(SqlWizardTest, DatabaseErrorsAreShownWithoutPasswordsAndTheTextStays) {
  // SQLite takes no password, so the driver copies what it gets into its
  // messages: a table named like the password shows whether it is masked.
  wizard.ConnectionString = connection + ";PWD=Sekr1tWord";
  const struct {
    const char* what;
    std::string connection;
    Lines text;
  } kCases[] = {
      {"a failing statement", wizard.ConnectionString, {"SELECT * FROM Sekr1tWord"}},
      {"a failing connection", "Driver=NoSuchDriverAnywhere;PWD=Sekr1tWord", {"SELECT 1"}},
      {"the stored form",
       "Provider=MSDASQL.1;Password=Sekr1tWord;Extended Properties=\"Driver=" + SqliteDriver() +
           ";Database=" + (home / "wizard.db") + "\"",
       {"SELECT * FROM Sekr1tWord"}},
  };
  for (const auto& each : kCases) {
    // ConnectionString is reset per case, so the check afterwards shows that a failing run never
    // rewrites what the user typed.
    wizard.ConnectionString = each.connection;
    wizard.Memo1 = each.text;
    EXPECT_FALSE(wizard.BitBtn1Click()) << each.what;
    const Lines shown = Shown();
    ASSERT_EQ(shown.size(), 1u) << each.what;
    EXPECT_EQ(shown[0].find("Sekr1tWord"), std::string::npos) << each.what << ": " << shown[0];
    EXPECT_EQ(wizard.Memo1, each.text) << each.what;
    EXPECT_EQ(wizard.ConnectionString, each.connection) << each.what;
  }
  // Listing tables with BitBtn2Click goes through its own connection path, so masking is checked
  // there as well.
  wizard.ConnectionString = "Driver=NoSuchDriverAnywhere;PWD=Sekr1tWord";
  EXPECT_FALSE(wizard.BitBtn2Click());
  const Lines shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].find("Sekr1tWord"), std::string::npos) << shown[0];
}

// ---------------------------------------------------------------- Files

TEST_F(SqlWizardTest, ALinkFileInTheWindowsOrderOpensAndSavesUnchanged) {
  // The link file holds key+value lines: the connection, user, password and one STORPROC line per
  // parameter, with comma-separated fields. Lines that start with no key are the SQL. All lines
  // end with CRLF.
  const std::string text =
      "DATABASE+DSN=orders;UID=scott\r\n"
      "USERNAME+scott\r\n"
      "PASSWORD+tiger\r\n"
      "STORPROC+amount,,ftInteger,,,,,pdInput,,,,\r\n"
      "STORPROC+note,,ftString,O'Brien,,,,,,,,\r\n"
      "EXECUTE PROCEDURE calctax (KEEP1,KEEP2)\r\n";
  home.Write("datalink/calctax.sql", text);
  // prompt.files answers the file dialog that ToolButton1Click opens.
  prompt.files = {home / "datalink/calctax.sql"};
  ASSERT_TRUE(wizard.ToolButton1Click());
  EXPECT_EQ(wizard.ConnectionString, "DSN=orders;UID=scott");
  EXPECT_EQ(wizard.Memo1, Lines{"EXECUTE PROCEDURE calctax (KEEP1,KEEP2)"});
  // Row 0 holds titles, rows 1 and 2 are the two STORPROC lines, and row 3 is an empty row of 11
  // cells left for typing a new parameter.
  ASSERT_EQ(wizard.StringGrid1.cells.size(), 4u) << "titles, two rows and one to type into";
  EXPECT_EQ(wizard.StringGrid1.cells[0][0], "Paramater");
  // "note,,ftString,O'Brien,..." splits at commas into note, "", ftString, O'Brien, so the value
  // lands in column 3 of the second parameter row. The quote is kept as written.
  EXPECT_EQ(wizard.StringGrid1.cells[2][3], "O'Brien");
  EXPECT_EQ(wizard.StringGrid1.cells[3], Lines(11));

  ASSERT_TRUE(wizard.ToolButton2Click());
  EXPECT_EQ(wizard.StatusText, "Changes Saved");
  // Saving with no edits must write back byte for byte, including the empty STORPROC fields and
  // the CRLF endings.
  EXPECT_EQ(home.Read("datalink/calctax.sql"), text);
}

// New (ToolButton7Click) creates an empty file holding only CRLF and makes it current. The next
// save goes there and carries the opened file's connection along, while a.sql stays as it was.
TEST_F(SqlWizardTest, NewThenSaveWritesTheNewFileAndLeavesTheOpenedOneAlone) {
  const std::string opened = "DATABASE+DSN=a\r\nSELECT 1\r\n";
  home.Write("datalink/a.sql", opened);
  ASSERT_TRUE(wizard.Open(home / "datalink/a.sql"));

  ASSERT_TRUE(wizard.ToolButton7Click());
  const std::string created = base::JoinPath(home / "datalink", "New_SQL102030.sql");
  EXPECT_EQ(wizard.StatusText, "File " + created + " created");
  EXPECT_EQ(home.Read("datalink/New_SQL102030.sql"), "\r\n");

  wizard.Memo1 = {"SELECT 2"};
  ASSERT_TRUE(wizard.ToolButton2Click());
  EXPECT_EQ(home.Read("datalink/New_SQL102030.sql"), "DATABASE+DSN=a\r\nSELECT 2\r\n");
  EXPECT_EQ(home.Read("datalink/a.sql"), opened);
}

// When New's name is already taken, an overwrite question is asked. Answering No returns false,
// keeps the existing text and leaves no file current.
TEST_F(SqlWizardTest, ANewFileNeverReplacesAnotherSilently) {
  home.Write("datalink/New_SQL102030.sql", "SELECT kept\r\n");
  prompt.answers = {shell::Answer::No};
  EXPECT_FALSE(wizard.ToolButton7Click());
  EXPECT_EQ(Shown(), Lines{"OK to overwrite " + (home / "datalink/New_SQL102030.sql")});
  EXPECT_EQ(home.Read("datalink/New_SQL102030.sql"), "SELECT kept\r\n");
  EXPECT_TRUE(wizard.FileName.empty());
}

// Saving with no file name, and opening a missing file, each give one box (the second naming the
// file). Memo, connection and file name stay as they were.
TEST_F(SqlWizardTest, FileFaultsAreMessagesAndTheWindowKeepsItsContent) {
  wizard.Memo1 = {"SELECT unsaved"};
  EXPECT_FALSE(wizard.ToolButton2Click());
  EXPECT_EQ(Shown(), Lines{"Save file name must be specified"});

  EXPECT_FALSE(wizard.Open(home / "datalink/nowhere.sql"));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(Shown()[0].find("nowhere.sql"), std::string::npos);
  EXPECT_EQ(wizard.Memo1, Lines{"SELECT unsaved"});
  EXPECT_EQ(wizard.ConnectionString, connection);
  EXPECT_TRUE(wizard.FileName.empty());
}

// STORPROC fields are split at commas, so a cell holding "1,5" would read back as two fields. Save
// refuses it, quotes the cell in the box and leaves the file and status untouched.
TEST_F(SqlWizardTest, AParameterCellHoldingACommaIsRefusedAndTheFileKept) {
  const std::string text = "DATABASE+DSN=a\r\nSTORPROC+rate,,ftString,,,,,,,,,\r\nSELECT 1\r\n";
  home.Write("datalink/a.sql", text);
  ASSERT_TRUE(wizard.Open(home / "datalink/a.sql"));
  wizard.StringGrid1.cells[1][3] = "1,5";
  EXPECT_FALSE(wizard.ToolButton2Click());
  const Lines shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("\"1,5\""), std::string::npos) << shown[0];
  EXPECT_EQ(home.Read("datalink/a.sql"), text);
  EXPECT_NE(wizard.StatusText, "Changes Saved");
}

// On reading, a line starting with a key, even after blanks, is taken as that key and not as SQL.
// Save refuses such SQL lines and names the key in quotes.
TEST_F(SqlWizardTest, AnSqlLineTheFileWouldReadAsAKeyIsRefusedAndTheFileKept) {
  const std::string text = "DATABASE+DSN=a\r\nSELECT 1\r\n";
  home.Write("datalink/a.sql", text);
  const struct {
    const char* what;
    Lines sql;
    std::string key;
  } kCases[] = {
      {"a data-link key", {"UPDATE users SET", "PASSWORD = 'x'"}, "PASSWORD"},
      {"the connection key after blanks", {"SELECT 1", "  DATABASE"}, "DATABASE"},
  };
  for (const auto& each : kCases) {
    // The file is reopened each case, so each refusal is checked against the same unchanged text.
    ASSERT_TRUE(wizard.Open(home / "datalink/a.sql"));
    wizard.Memo1 = each.sql;
    EXPECT_FALSE(wizard.ToolButton2Click()) << each.what;
    const Lines shown = Shown();
    ASSERT_EQ(shown.size(), 1u) << each.what;
    EXPECT_NE(shown[0].find("\"" + each.key + "\""), std::string::npos) << shown[0];
    EXPECT_EQ(home.Read("datalink/a.sql"), text) << each.what;
  }
}

// Add inserts an empty row at the current row, pushing "first" down to row 2. Delete
// (RefreshParametersButtonClick) then removes row 2, which now holds "first".
TEST_F(SqlWizardTest, ParameterRowsAreAddedAndDeletedAtTheCurrentRow) {
  wizard.StringGrid1.cells[1][0] = "first";
  wizard.StringGrid1.cells.push_back(Lines(11));
  wizard.StringGrid1.cells[2][0] = "second";
  wizard.parameterGrid.Row = 1;
  wizard.AddParameterButtonClick();
  const auto names = [this] {
    Lines column;
    for (const Lines& row : wizard.StringGrid1.cells) column.push_back(row[0]);
    return column;
  };
  EXPECT_EQ(names(), (Lines{"Paramater", "", "first", "second"}));
  wizard.parameterGrid.Row = 2;
  wizard.RefreshParametersButtonClick();
  EXPECT_EQ(names(), (Lines{"Paramater", "", "second"}));
  // The grid has 11 columns, so index 10 is the last title.
  EXPECT_EQ(wizard.StringGrid1.cells[0][10], "Long");
}

// ---------------------------------------------------------------- Tables and messages

class SqlWizardMessages : public SqlWizardTest {
 protected:
  // Each message test starts from a message skeleton written to the home and loaded into an
  // editor. The wizard then fills that editor.
  SqlWizardMessages() {
    home.Write("New_Message1.for", shell::SkeletonOf('M').text);
    editor.FileName = home / "New_Message1.for";
    EXPECT_TRUE(editor.loadmessage());
  }
  // The factory counts how often the wizard asks for a new message and always hands back the same
  // editor. An asked count of 0 proves no message was started.
  std::function<editors::MessageEditor*()> NewMessage() {
    return [this] {
      ++asked;
      return &editor;
    };
  }
  // The element rows of the saved message: name, length and separator.
  std::vector<Lines> Elements() {
    editors::MessageModel model;
    model.Load(home / "New_Message1.for");
    std::vector<Lines> rows;
    for (std::size_t r = 1; r < model.StringGrid3.cells.size(); ++r) {
      const Lines& row = model.StringGrid3.cells[r];
      // Rows with an empty column 2 are blank rows. Each kept row is reduced to columns 0, 2, 3, 4
      // and 10.
      if (row[2].empty()) continue;
      rows.push_back({row[0], row[2], row[3], row[4], row[10]});
    }
    return rows;
  }

  shell::FrameWork editorFrameWork;
  editors::MessageEditor editor{prompt, editorFrameWork};
  int asked = 0;
  int closed = 0;
};

// A table's fields become one element each under segment SQL, with "0", "+" and "D" in the checked
// columns. The segment row gets SQL, "+" and "S". The closing callback runs exactly once.
TEST_F(SqlWizardMessages, ATablesFieldsBecomeTheElementsOfSegmentSql) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  ASSERT_TRUE(wizard.BitBtn2Click()) << testing::PrintToString(prompt.shown);
  EXPECT_EQ(wizard.ListBox2, Lines{"parts"});
  ASSERT_TRUE(wizard.ListBox2Click(0));
  EXPECT_EQ(wizard.ListBox3, (Lines{"ID", "NAME"}));

  ASSERT_TRUE(wizard.BitBtn4Click(NewMessage(), [this] { ++closed; }))
      << testing::PrintToString(prompt.shown);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Elements(),
            (std::vector<Lines>{{"SQL", "ID", "0", "+", "D"}, {"SQL", "NAME", "0", "+", "D"}}));
  editors::MessageModel model;
  model.Load(home / "New_Message1.for");
  EXPECT_EQ(model.StringGrid2.cells[1][1], "SQL");
  EXPECT_EQ(model.StringGrid2.cells[1][2], "+");
  EXPECT_EQ(model.StringGrid2.cells[1][10], "S");
}

// The columns of a shown result become elements the same way a table's fields do.
TEST_F(SqlWizardMessages, AResultsColumnsBecomeTheElementsToo) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  Sql("INSERT INTO parts VALUES (1, 'bolt')");
  wizard.Memo1 = {"SELECT ID, NAME FROM parts"};
  ASSERT_TRUE(wizard.BitBtn1Click());
  ASSERT_TRUE(wizard.BitBtn5Click(NewMessage()));
  EXPECT_EQ(Elements(),
            (std::vector<Lines>{{"SQL", "ID", "0", "+", "D"}, {"SQL", "NAME", "0", "+", "D"}}));
}

// With no table chosen and no result shown, each button gives its own box and the factory is never
// called.
TEST_F(SqlWizardMessages, NothingToUseIsAMessageAndNoMessageIsStarted) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  EXPECT_FALSE(wizard.BitBtn4Click(NewMessage()));
  EXPECT_FALSE(wizard.BitBtn5Click(NewMessage()));
  EXPECT_EQ(Shown(),
            (Lines{"There are no columns in the table you selected.  Please choose another table",
                   "The SQL statement did not return any results - Please excute SQL again"}));
  EXPECT_EQ(asked, 0);
}

// An empty database gives one box and also clears the field list, including the left-over entry
// set before.
TEST_F(SqlWizardMessages, AnEmptyDatabaseHasNoTablesToChoose) {
  wizard.ListBox3 = {"left over"};
  EXPECT_FALSE(wizard.BitBtn2Click());
  EXPECT_EQ(Shown(),
            Lines{"There are no tables in the alias you selected.  Please choose another"});
  EXPECT_TRUE(wizard.ListBox2.empty());
  EXPECT_TRUE(wizard.ListBox3.empty());
}

// BitBtn3Click closes the database. Choosing the second table afterwards must still succeed and
// list SKU, not the fields of the first table.
TEST_F(SqlWizardMessages, ATableChosenAfterTheDatabaseWasClosedListsItsOwnFields) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  Sql("CREATE TABLE stock (SKU TEXT)");
  ASSERT_TRUE(wizard.BitBtn2Click());
  ASSERT_EQ(wizard.ListBox2, (Lines{"parts", "stock"}));
  ASSERT_TRUE(wizard.ListBox2Click(0));
  wizard.BitBtn3Click();
  EXPECT_TRUE(wizard.ListBox2Click(1)) << testing::PrintToString(prompt.shown);
  EXPECT_EQ(wizard.ListBox3, Lines{"SKU"});
}

TEST_F(SqlWizardMessages, ATableNamedLikeSqlIsOnlyAName) {
  Sql("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
  // Inside a quoted identifier a doubled quote stands for one, so this table is named with a
  // quote, a semicolon and a DROP statement as plain text.
  Sql("CREATE TABLE \"p\"\";DROP TABLE parts;--\" (CODE TEXT)");
  ASSERT_TRUE(wizard.BitBtn2Click());
  const auto odd =
      std::find(wizard.ListBox2.begin(), wizard.ListBox2.end(), "p\";DROP TABLE parts;--");
  ASSERT_NE(odd, wizard.ListBox2.end()) << testing::PrintToString(wizard.ListBox2);
  // The position found in ListBox2 is passed as the row index.
  ASSERT_TRUE(wizard.ListBox2Click(static_cast<int>(odd - wizard.ListBox2.begin())));
  EXPECT_EQ(wizard.ListBox3, Lines{"CODE"});
  odbc::Connection db(connection);
  // parts still exists, so the odd name was only ever used as a name and not run as SQL.
  EXPECT_TRUE(db.Execute("SELECT * FROM parts")) << "nothing ran";
}

}  // namespace
