// "Manage SQL's and Stored Procedures" without its window: a DB link file
// edited (connection string, parameter rows, SQL text), tried against its
// database statement by statement, and a message made from a table's fields
// or from the columns of the last result.
//
// Files go through the engine's DB link reader and writer, execution
// through the engine's RunDbLinkSql on a run state of the wizard's own, and
// messages through the wizards' one pipeline. Every message and status line
// has the passwords of the connection strings used masked.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database/db_link.h"
#include "platform/odbc/connection.h"
#include "workbench/editors/model/message_editor.h"
#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/prompt.h"

namespace norq {
struct RunState;
}

namespace editors {

inline constexpr std::string_view kNoTables =
    "There are no tables in the alias you selected.  Please choose another";
inline constexpr std::string_view kNoTableColumns =
    "There are no columns in the table you selected.  Please choose another table";
inline constexpr std::string_view kNoResultColumns =
    "The SQL statement did not return any results - Please excute SQL again";
inline constexpr std::string_view kNoSaveFile = "Save file name must be specified";
inline constexpr std::string_view kSqlFilter = "SQL Files|*.sql|All Files (*.*)|*.*";
inline constexpr std::string_view kExecuted = "Done";
inline constexpr std::string_view kExecutedWithTail =
    "Done - lines after the last ';' were not executed";
inline constexpr std::string_view kSaved = "Changes Saved";

// Titles of the parameter grid; the first is spelt "Paramater".
inline constexpr std::array<std::string_view, norq::kDbLinkCells> kParameterTitles = {
    "Paramater", "Name",      "Type",     "Value",  "Scale", "Precision",
    "Size",      "Direction", "Nullable", "Signed", "Long"};

// The statements of an SQL text: cut at every line that holds only ";" (a
// statement is the lines between two such lines). Without such a line the
// whole text is one statement; with one, the lines after the last are left
// over and returned in tail.
struct SqlStatements {
  std::vector<std::vector<std::string>> statements;
  std::vector<std::string> tail;
};
SqlStatements SplitStatements(const std::vector<std::string>& lines);

class SqlWizard {
 public:
  // The most rows of a result kept for the grid.
  static constexpr size_t kShownRows = 10000;

  SqlWizard(shell::Prompt& prompt, shell::FrameWork& frameWork, std::string dataLinkDir,
            shell::Clock clock = shell::SystemClock());
  ~SqlWizard();
  SqlWizard(const SqlWizard&) = delete;
  SqlWizard& operator=(const SqlWizard&) = delete;

  // ---- Window contents
  std::string ConnectionString;
  std::vector<std::string> Memo1;  // the SQL text, one line each
  shell::Control StringGrid1;      // row 0 the titles, 11 columns
  shell::StringGrid parameterGrid{StringGrid1};
  std::vector<std::string> ListBox2;       // tables
  std::vector<std::string> ListBox3;       // fields of the chosen table
  std::optional<odbc::ResultSet> DBGrid1;  // the last result
  int RecNo = 0;                           // the navigator's row in it
  std::string StatusText;
  std::string FileName;  // the current DB link file; empty when none
  // Data-link key lines of the file opened, written back after its
  // connection string.
  std::vector<std::string> dataLinkLines;

  void FormCreate() { paraminit(); }
  // The grid back to its title row and one empty row.
  void paraminit();
  // Every content emptied: what a caller does as it opens the window (a
  // later activation, an error box or a dialog leaves it as it is).
  void Clear();

  // "Create New File": New_SQL + the time + ".sql" in the data-link
  // directory, one empty line, and it becomes the current file. False
  // after a message when nothing was created.
  bool ToolButton7Click();
  // "Open File": the file dialog, then Open.
  bool ToolButton1Click();
  // Reads a DB link file into the window; the window keeps its content when
  // the file cannot be read.
  bool Open(const std::string& path);
  // "Save Current File": the window into the current file.
  bool ToolButton2Click();

  // "Open Database": connects and lists the tables.
  bool BitBtn2Click();
  // "Close Database".
  void BitBtn3Click();
  bool DatabaseOpen() const { return connection_ != nullptr; }
  // A table chosen: its fields into ListBox3.
  bool ListBox2Click(int index);
  // "...": closes the database and lets edit change the connection string.
  void SpeedButton9Click(const std::function<std::optional<std::string>(const std::string&)>& edit);

  // "Execute SQL": every statement in turn; false after the message of the
  // first that failed or left a result message (the rest not run).
  bool BitBtn1Click();

  // Message creation; newMessage gives the editor holding the New Message
  // skeleton, close runs once the message is saved.
  bool BitBtn4Click(const std::function<MessageEditor*()>& newMessage,
                    const std::function<void()>& close = {});
  bool BitBtn5Click(const std::function<MessageEditor*()>& newMessage,
                    const std::function<void()>& close = {});

  // "Add" and "Delete" of the parameter grid, at its current row.
  void AddParameterButtonClick();
  void RefreshParametersButtonClick();

  // The navigator.
  void First();
  void Prior();
  void Next();
  void Last();
  // Runs the statement of the result shown again.
  bool Refresh();

  // text with every password of the connection strings used masked, and
  // those of typed (a connection string not yet taken into the window).
  std::string Masked(const std::string& text, const std::string& typed = {}) const;

 private:
  void Remember(const std::string& connectionString);
  void Fail(const std::string& text);
  bool RunStatement(const std::vector<std::string>& lines);
  bool MakeMessage(const std::vector<std::string>& fields, std::string_view none,
                   const std::function<MessageEditor*()>& newMessage,
                   const std::function<void()>& close);

  shell::Prompt& prompt_;
  shell::FrameWork& frameWork_;
  std::string dataLinkDir_;
  shell::Clock clock_;
  std::unique_ptr<odbc::Connection> connection_;  // for the table and field lists
  std::unique_ptr<norq::RunState> runState_;      // executions
  std::vector<std::string> secrets_;
  std::vector<std::string> lastStatement_;
};

}  // namespace editors
