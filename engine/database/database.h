// The database side of a translation: DB link files run by formula steps and
// crosswalk post-actions (STP, EXECSQL, INS, SQL), database sources (rows of
// an earlier run read back as the source) and the recording of translated
// messages in the tables EDI_Trans_Header and EDI_Trans_Details.
//
// One DatabaseForm per run holds the connections (one per connection string,
// reused while the string stays the same), the DB link file in hand and the
// last results; the run releases it at its end, also when the run fails.
//
// Values that come from documents, partners or result sets are always bound
// as parameters, and stored verbatim; SQL text an analyst wrote in a DB link
// file (or put in a KEEP variable for EXECSQL) runs as written. Messages
// never show a password.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/database/db_link.h"
#include "engine/state/run_state.h"
#include "platform/odbc/connection.h"
#include "platform/odbc/connection_cache.h"

namespace norq {

class DatabaseSourceRows;  // the rows of a database source, read as records

struct DatabaseForm {
  odbc::ConnectionCache connections;

  std::string DbLinkFile;  // the file LoadDbLinkFile reads
  DbLink link;             // what it read; EXECSQL replaces the string and the SQL
  // Result of the last RunDbLinkSql: empty, "No records matched your
  // criteria", or "STORED PROCEDURE ERROR: " and the database's message.
  std::string DbResultMsg;
  bool lastRunFailed = false;  // the last procedure call or INSERT failed (and was logged)

  // Named values for the ":name" markers of query and statement text: set
  // by the SQL action (par1, par2 ...), kept until it sets others.
  std::vector<std::pair<std::string, std::string>> queryParameters;
  std::optional<odbc::ResultSet> procedureResult;  // fields of the last procedure call
  std::optional<odbc::ResultSet> queryResult;      // fields of the last query
  // A run reads only the row a query stands on; a window that shows the
  // result asks for up to this many rows (0: only that one).
  size_t queryRowLimit = 0;

  // Database source: the query prepared at set-up, opened before the
  // records are read.
  std::string sourceConnectionString;
  std::string sourceSql;
  std::vector<odbc::Value> sourceParameters;
  std::shared_ptr<DatabaseSourceRows> sourceRows;
};

// The run's form, created on first use.
DatabaseForm& Form(RunState& state);

// ---- Database sources and targets

// SourceFile or DestFile holding a database field: "ADOMAP|", "ADOINS|" or
// "ADOTRG|", then the connection string, the transaction id and the file,
// each followed by "|". Prepares the source query, records the header row,
// and puts the file names in place of the fields. Raises EngineError when
// the database fails.
void SetUpDatabaseEnds(RunState& state);
// With the database-rows switch on: opens the source query and reads the
// source through it: the query-results file line by line, the line "RUN"
// replaced by the query's rows ("SQL" + SepVal, then each value + SepVal)
// and an empty record after the last row. Raises EngineError when no source
// query was set up or the database fails.
void ReopenDatabaseSource(RunState& state);
// The EDI_Trans_Details rows of the segment whose mapping lines are in
// hand, one per non-empty element value; only while a translation is being
// recorded and the mapping log is on.
void SaveTransDetails(RunState& state);
// Closes every query and connection of the run; never raises.
void ReleaseDatabase(RunState& state) noexcept;

// ---- DB link file routines of the form

// Reads DbLinkFile into the form's link.
void LoadDbLinkFile(RunState& state);
// Runs the link's SQL text by its kind (DbSqlKind). A failed procedure call
// and a failed INSERT are written to the error file and counted as errors;
// the run goes on. Any other database failure raises odbc::DbError.
void RunDbLinkSql(RunState& state);
// The INSERT of DestRecord split at SepVal (BuildInsertStatement).
void InsertDbRecord(RunState& state);

// ---- Record actions: the formula step or post-action cell, whole
//
// A failed STP, INS or SQL action (connection, query or statement failure,
// a failed procedure call or INSERT) is one line in the error file
// ("STORED PROCEDURE ERROR: ", "INSERT ERROR ", "SQL ERROR: " and the
// database's message) and one error of the run; the run goes on. A missing
// DB link file, a KEEP name without a number, and a KEEP list longer than
// the result is wide end the run (EngineError).

// STP(<file>@<KEEP list>): runs the file's procedure; its fields in order go
// into the "~"-separated KEEP variables. Returns the first field as text
// (empty when there is none).
std::string StoredProcAction(RunState& state, const std::string& text);
// EXECSQL(KEEP<a>~KEEP<b>): the connection string is KEEP<a>, the SQL text
// the single line KEEP<b>, run by its kind like a file's SQL text. A
// database failure other than a failed procedure call or INSERT ends the
// run.
void ExecSqlAction(RunState& state, const std::string& text);
// INS(<file>): runs the file (an INSERT of the target record).
void InsertAction(RunState& state, const std::string& text);
// SQL(<KEEP list>@<file>@<KEEP list>): the first list gives the values of
// par1, par2 ..., the file is run, and the query's fields go into the
// second list.
void SqlAction(RunState& state, const std::string& text);

}  // namespace norq
