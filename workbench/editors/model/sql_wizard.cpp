/*
 * Creates, opens and saves DB link files, each holding a connection string, SQL lines and a
 * parameter grid. The wizard also connects over ODBC to list tables and columns, runs the SQL one
 * statement at a time through an engine RunState, and turns table or result columns into a new
 * message through CreateMessage. Every failure goes through Fail, which masks the passwords of the
 * connection strings seen so far (secrets_) as well as the current one. connection_ serves only
 * the table and column lists; runs go through runState_, which is created on the first statement
 * and released in the destructor. StringGrid1 keeps a title row and ends in an empty row to type
 * into.
 */
#include "workbench/editors/model/sql_wizard.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "engine/database/database.h"
#include "engine/state/run_state.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/odbc/catalog.h"
#include "platform/odbc/connection_string.h"
#include "workbench/editors/model/message_model.h"
#include "workbench/editors/model/message_wizards.h"

namespace editors {

namespace {

// True for an empty line or one made only of spaces and tabs.
bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// Lines are split at lines that are exactly ";". {"a", ";", "b"} gives the statement {"a"} with
// "b" as the tail, which is not run. {"a", "b"} with no ";" gives one statement holding both lines
// and an empty tail.
SqlStatements SplitStatements(const std::vector<std::string>& lines) {
  SqlStatements split;
  std::vector<std::string> current;
  for (const std::string& line : lines) {
    if (line == ";") {
      split.statements.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(line);
    }
  }
  if (split.statements.empty()) {
    split.statements.push_back(std::move(current));
  } else {
    split.tail = std::move(current);
  }
  return split;
}

SqlWizard::SqlWizard(shell::Prompt& prompt, shell::FrameWork& frameWork, std::string dataLinkDir,
                     shell::Clock clock)
    : prompt_(prompt),
      frameWork_(frameWork),
      dataLinkDir_(std::move(dataLinkDir)),
      clock_(std::move(clock)) {
  FormCreate();
}

SqlWizard::~SqlWizard() {
  // frameWork_ is held by reference, so its CurrentGrid must not be left pointing at this wizard's
  // parameterGrid.
  if (frameWork_.CurrentGrid == &parameterGrid) frameWork_.CurrentGrid = nullptr;
  if (runState_) norq::ReleaseDatabase(*runState_);
}

void SqlWizard::paraminit() {
  // The title row and one empty row to type into, each with kDbLinkCells cells.
  StringGrid1.cells.assign(2, std::vector<std::string>(norq::kDbLinkCells));
  for (size_t c = 0; c < norq::kDbLinkCells; ++c) StringGrid1.cells[0][c] = kParameterTitles[c];
  StringGrid1.fixedRows = 1;
  parameterGrid.Row = 1;
  parameterGrid.Col = 0;
}

void SqlWizard::Clear() {
  ConnectionString.clear();
  Memo1.clear();
  ListBox2.clear();
  ListBox3.clear();
  DBGrid1.reset();
  RecNo = 0;
  lastStatement_.clear();
}

std::string SqlWizard::Masked(const std::string& text, const std::string& typed) const {
  // The copy keeps Masked const. It adds the passwords of the current and the typed connection
  // strings, which may not have been remembered yet.
  std::vector<std::string> secrets = secrets_;
  for (const std::string* connection : {&ConnectionString, &typed}) {
    for (std::string& secret : odbc::ConnectionPasswords(*connection)) {
      secrets.push_back(std::move(secret));
    }
  }
  return odbc::MaskSecrets(text, secrets);
}

void SqlWizard::Remember(const std::string& connectionString) {
  for (std::string& secret : odbc::ConnectionPasswords(connectionString)) {
    // Each password is kept once, and it stays masked after ConnectionString changes.
    if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end()) {
      secrets_.push_back(std::move(secret));
    }
  }
}

void SqlWizard::Fail(const std::string& text) { prompt_.Fail(Masked(text)); }

// ---------------------------------------------------------------- Files

bool SqlWizard::ToolButton7Click() {
  const std::tm now = shell::LocalNow(clock_);
  char time[16];
  // The time is six digits, HHMMSS: at 14:05:09 the file is "New_SQL140509.sql".
  std::snprintf(time, sizeof time, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
  const std::string path = base::JoinPath(dataLinkDir_, "New_SQL" + std::string(time) + ".sql");
  if (base::FileExists(path)) {
    // A second new file within the same second has the same name.
    std::string question(kOverwriteMessage);
    question.replace(question.find("%s"), 2, path);
    if (prompt_.Message(shell::MessageKind::Confirmation, question, shell::Buttons::YesNoCancel) !=
        shell::Answer::Yes) {
      return false;
    }
  }
  try {
    base::WriteFileAtomic(path, "\r\n", 0600);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  // FileName and the status change only once the file has been written.
  FileName = path;
  StatusText = "File " + path + " created";
  return true;
}

bool SqlWizard::ToolButton1Click() {
  const std::optional<std::string> path =
      prompt_.OpenFileName("Open", dataLinkDir_, std::string(kSqlFilter));
  return path && Open(*path);
}

bool SqlWizard::Open(const std::string& path) {
  norq::DbLink link;
  try {
    // The file is read in full before any field changes, so a failed read leaves the wizard as it
    // was.
    link = norq::ReadDbLinkFile(path);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  Memo1 = std::move(link.sqlLines);
  paraminit();
  for (const norq::DbLinkParameterRow& row : link.parameterRows) {
    // The same pattern as the rule list: each row fills the trailing empty row and a new empty row
    // is added after it.
    StringGrid1.cells.back().assign(row.begin(), row.end());
    StringGrid1.cells.emplace_back(norq::kDbLinkCells);
  }
  ConnectionString = std::move(link.ConnectionString);
  dataLinkLines = std::move(link.dataLinkLines);
  FileName = path;
  return true;
}

bool SqlWizard::ToolButton2Click() {
  if (FileName.empty()) {
    Fail(std::string(kNoSaveFile));
    return false;
  }
  norq::DbLink link;
  link.ConnectionString = ConnectionString;
  link.dataLinkLines = dataLinkLines;
  for (size_t r = 1; r < StringGrid1.cells.size(); ++r) {
    std::vector<std::string> cells = StringGrid1.cells[r];
    // The grid always ends in an empty row to type into; it is no row of
    // the file.
    if (r + 1 == StringGrid1.cells.size() && RowEmpty(cells)) break;
    // Short rows are padded with empty cells and long rows are cut, so the row fits the fixed-size
    // DbLinkParameterRow.
    cells.resize(norq::kDbLinkCells);
    // The file ends every cell with ","; a cell holding one would come back
    // cut in two, moving the rest of its row.
    for (const std::string& cell : cells) {
      if (cell.find(',') != std::string::npos) {
        Fail("The parameter cell \"" + cell +
             "\" holds a \",\", which a DB link file cannot store; nothing was saved");
        return false;
      }
    }
    norq::DbLinkParameterRow row;
    std::move(cells.begin(), cells.end(), row.begin());
    link.parameterRows.push_back(std::move(row));
  }
  // A line the reader would take for a key would leave the SQL text when
  // the file is read again.
  for (const std::string& line : Memo1) {
    if (const std::optional<std::string> key = norq::DbLinkKeyOf(line)) {
      Fail("The SQL line \"" + line + "\" begins with \"" + *key +
           "\", which a DB link file reads as a key, not as SQL; nothing was saved");
      return false;
    }
  }
  // Every check runs before the write, so a refused save leaves the file untouched.
  link.sqlLines = Memo1;
  try {
    norq::WriteDbLinkFile(FileName, link);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  StatusText = std::string(kSaved);
  return true;
}

// ---------------------------------------------------------------- Database

bool SqlWizard::BitBtn2Click() {
  // Any earlier connection is closed first. The password is remembered before connecting, so a
  // connection error that quotes it is masked.
  BitBtn3Click();
  Remember(ConnectionString);
  std::vector<std::string> tables;
  try {
    connection_ = std::make_unique<odbc::Connection>(ConnectionString);
    tables = odbc::TableNames(*connection_);
  } catch (const std::exception& e) {
    // On failure no half-open connection is kept, and ListBox2 keeps the tables it listed before.
    connection_.reset();
    Fail(e.what());
    return false;
  }
  ListBox2 = std::move(tables);
  // The old columns belonged to a table of the previous list.
  ListBox3.clear();
  if (ListBox2.empty()) {
    Fail(std::string(kNoTables));
    return false;
  }
  return true;
}

void SqlWizard::BitBtn3Click() {
  if (connection_) connection_->Close();
  connection_.reset();
}

bool SqlWizard::ListBox2Click(int index) {
  // An out-of-range index changes nothing.
  if (index < 0 || static_cast<size_t>(index) >= ListBox2.size()) return false;
  try {
    // Closed since the tables were listed ("Close Database", "..."): the
    // fields need it open again, or the fields of the table chosen before
    // would stay listed for this one.
    if (!connection_) {
      Remember(ConnectionString);
      connection_ = std::make_unique<odbc::Connection>(ConnectionString);
    }
    ListBox3 = odbc::ColumnNames(*connection_, ListBox2[static_cast<size_t>(index)]);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  return true;
}

void SqlWizard::SpeedButton9Click(
    const std::function<std::optional<std::string>(const std::string&)>& edit) {
  // The connection is closed before editing, so the next listing reconnects with the edited
  // string. An edit that returns nothing keeps the old string.
  BitBtn3Click();
  if (!edit) return;
  if (std::optional<std::string> edited = edit(ConnectionString)) {
    ConnectionString = std::move(*edited);
  }
}

bool SqlWizard::BitBtn1Click() {
  const SqlStatements split = SplitStatements(Memo1);
  // Statements run in order and the first failure stops the rest; statements already run stay run,
  // and StatusText is set only when all of them succeed.
  for (const std::vector<std::string>& statement : split.statements) {
    // An empty statement (two ";" lines in a row) has nothing to run.
    if (std::all_of(statement.begin(), statement.end(), Blank)) continue;
    if (!RunStatement(statement)) return false;
  }
  const bool tailLeft = !std::all_of(split.tail.begin(), split.tail.end(), Blank);
  StatusText = std::string(tailLeft ? kExecutedWithTail : kExecuted);
  return true;
}

bool SqlWizard::RunStatement(const std::vector<std::string>& lines) {
  if (!runState_) {
    // Created once and then reused for every later statement and for Refresh.
    runState_ = std::make_unique<norq::RunState>(norq::RunSettings{}, norq::Separators{});
  }
  norq::DatabaseForm& form = norq::Form(*runState_);
  form.queryRowLimit = kShownRows;
  form.DbLinkFile = FileName;
  form.link.ConnectionString = ConnectionString;
  form.link.sqlLines = lines;
  form.link.parameterRows.clear();
  // Every row after the titles is passed to the run, each resized to kDbLinkCells.
  for (size_t r = 1; r < StringGrid1.cells.size(); ++r) {
    std::vector<std::string> cells = StringGrid1.cells[r];
    cells.resize(norq::kDbLinkCells);
    norq::DbLinkParameterRow row;
    std::move(cells.begin(), cells.end(), row.begin());
    form.link.parameterRows.push_back(std::move(row));
  }
  Remember(ConnectionString);
  // Recorded before the run, for Refresh.
  lastStatement_ = lines;
  try {
    norq::RunDbLinkSql(*runState_);
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
  // The query result is shown if there is one, otherwise the procedure result. When neither exists
  // DBGrid1 is empty and navigation stays at record 0.
  DBGrid1 = form.queryResult ? form.queryResult : form.procedureResult;
  RecNo = 0;
  StatusText = std::string(kExecuted);
  // A result message counts as a failure even though the result and StatusText have already been
  // updated.
  if (!form.DbResultMsg.empty()) {
    Fail(form.DbResultMsg);
    return false;
  }
  // A failed INSERT leaves no result message: a run only logs it to the
  // error file, which the window has not got.
  if (form.lastRunFailed) {
    Fail(runState_->reporting.LogLine);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- Navigator

void SqlWizard::First() { RecNo = 0; }

// The record number never goes below 0.
void SqlWizard::Prior() { RecNo = std::max(RecNo - 1, 0); }

void SqlWizard::Next() {
  // The record number never moves past the last row, and it stays put when there is no result.
  if (DBGrid1 && RecNo + 1 < static_cast<int>(DBGrid1->rows.size())) ++RecNo;
}

void SqlWizard::Last() {
  // With no result, or an empty one, the last record is 0.
  RecNo = DBGrid1 && !DBGrid1->rows.empty() ? static_cast<int>(DBGrid1->rows.size()) - 1 : 0;
}

bool SqlWizard::Refresh() {
  // Only a result shown is read again; a statement without one is not
  // repeated behind the user's back.
  if (!DBGrid1 || lastStatement_.empty()) return false;
  // A copy is passed, so RunStatement's assignment to lastStatement_ never reads from its own
  // target.
  const std::vector<std::string> statement = lastStatement_;
  return RunStatement(statement);
}

// ---------------------------------------------------------------- Grid

void SqlWizard::AddParameterButtonClick() {
  // The framework is shared, so the parameter grid is made current before the row operation.
  frameWork_.CurrentGrid = &parameterGrid;
  frameWork_.insertrow();
}

void SqlWizard::RefreshParametersButtonClick() {
  frameWork_.CurrentGrid = &parameterGrid;
  // This removes the parameter grid's current row.
  frameWork_.deleterow();
}

// ---------------------------------------------------------------- Messages

bool SqlWizard::BitBtn4Click(const std::function<MessageEditor*()>& newMessage,
                             const std::function<void()>& close) {
  return MakeMessage(ListBox3, kNoTableColumns, newMessage, close);
}

bool SqlWizard::BitBtn5Click(const std::function<MessageEditor*()>& newMessage,
                             const std::function<void()>& close) {
  // With no result, the field list is empty and kNoResultColumns is reported.
  return MakeMessage(DBGrid1 ? DBGrid1->columns : std::vector<std::string>(), kNoResultColumns,
                     newMessage, close);
}

bool SqlWizard::MakeMessage(const std::vector<std::string>& fields, std::string_view none,
                            const std::function<MessageEditor*()>& newMessage,
                            const std::function<void()>& close) {
  // An empty field list reports the given message and asks for no editor.
  if (fields.empty()) {
    Fail(std::string(none));
    return false;
  }
  MessageEditor* editor = newMessage ? newMessage() : nullptr;
  // When newMessage is missing or returns no editor, nothing is reported and false is returned.
  if (editor == nullptr) return false;
  return CreateMessage(
      *editor, prompt_,
      [&fields](MessageModel& model) {
        // One segment row with "SQL" in its second cell, then one element row a field with "SQL"
        // first and the field name third.
        AddDefinitionRow(model.StringGrid2, {"", "SQL", "+", "", "", "", "", "", "", "", "S"});
        for (const std::string& field : fields) {
          AddDefinitionRow(model.StringGrid3,
                           {"SQL", "", field, "0", "+", "", "", "", "", "", "D"});
        }
      },
      close);
}

}  // namespace editors
