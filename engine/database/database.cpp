#include "engine/database/database.h"

#include <algorithm>
#include <string_view>

#include "engine/core/engine_error.h"
#include "engine/reporting/error_log.h"
#include "engine/state/variables.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/odbc/connection_string.h"
#include "platform/text/line_reader.h"

namespace norq {

// Reads a database source: the query-results file line by line, with the
// rows of the source query in place of its "RUN" line. After the last row
// one empty record is handed out (it is skipped like any empty record), and
// reading goes on in the file.
class DatabaseSourceRows {
 public:
  DatabaseSourceRows(const std::string& path, bool titled, std::string separator,
                     std::shared_ptr<odbc::Connection> connection, odbc::Query query)
      : lines_(base::NormalizePath(path)),
        titlePending_(titled),
        separator_(std::move(separator)),
        connection_(std::move(connection)),
        query_(std::move(query)) {}

  bool Next(std::string& record) {
    if (!fromQuery_) {
      if (!lines_.ReadLine(record)) return false;
      if (titlePending_) {
        titlePending_ = false;
        if (!lines_.ReadLine(record)) return false;
      }
      if (!base::StartsWith(record, "RUN")) return true;
      fromQuery_ = true;
    }
    record.clear();
    if (!query_.Next(row_)) {
      fromQuery_ = false;
      return true;
    }
    record = "SQL" + separator_;
    for (const odbc::Value& value : row_) {
      if (value) record += *value;
      record += separator_;
    }
    return true;
  }

 private:
  text::LineReader lines_;
  bool titlePending_;
  std::string separator_;
  // The query reads through the connection: it goes first.
  std::shared_ptr<odbc::Connection> connection_;
  odbc::Query query_;
  odbc::Row row_;
  bool fromQuery_ = false;
};

namespace {

constexpr std::string_view kNoRecords = "No records matched your criteria";
constexpr std::string_view kProcedureError = "STORED PROCEDURE ERROR: ";

constexpr std::string_view kHeaderInsert =
    "Insert into EDI_Trans_Header (BusinessPartner,TransactionID,ST,MessageID) Values "
    "(?,?,?,?)";
constexpr std::string_view kDetailsInsert =
    "Insert into EDI_Trans_Details (BusinessPartner,TransactionID,ST,LineNumber,"
    "ElementPosition,LoopID,SegmentID,ElementID,ElementValue) Values (?,?,?,?,?,?,?,?,?)";
constexpr std::string_view kDetailsQuery =
    "Select * from EDI_Trans_Details where BusinessPartner = ? and TransactionID = ? and "
    "ST = ? order by linenumber,elementposition";

using base::StartsWith;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return items;
    start = end + 1;
  }
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The text between "<keyword>(" and the step's last character.
std::string Argument(const std::string& text, std::string_view keyword) {
  const size_t start = keyword.size() + 1;
  if (text.size() <= start) return std::string();
  return text.substr(start, text.size() - start - 1);
}

// Every password the run has been given in a connection string: masked in
// whatever line the database work writes.
std::string Masked(RunState& state, const std::string& text) {
  std::vector<std::string> secrets = odbc::ConnectionPasswords(state.database.connectionString);
  if (state.database.form) {
    const DatabaseForm& form = *state.database.form;
    for (const std::string* connection :
         {&form.link.ConnectionString, &form.sourceConnectionString}) {
      for (std::string& secret : odbc::ConnectionPasswords(*connection)) {
        secrets.push_back(std::move(secret));
      }
    }
  }
  return odbc::MaskSecrets(text, secrets);
}

[[noreturn]] void RaiseDatabaseFailure(RunState& state, const odbc::DbError& error) {
  throw EngineError(Masked(state, error.what()));
}

// A failed database action is an error of the translation: one line in the
// error file, counted, and the run goes on.
void LogDatabaseError(RunState& state, const std::string& line) {
  std::string pending = std::move(state.reporting.PendingErrorRecord);
  state.reporting.PendingErrorRecord.clear();
  state.reporting.LogLine = Masked(state, line);
  if (state.files.errorLog.IsOpen()) WriteErrorLog(state);
  state.reporting.PendingErrorRecord = std::move(pending);
  ++state.reporting.ErrorCount;
}

// The SQL text with its ":name" markers turned into "?" and the values of
// those names in marker order.
std::string BindNamedValues(const DatabaseForm& form, const std::string& sql,
                            std::vector<odbc::Value>& values) {
  std::vector<std::string> names;
  std::string positional = odbc::PositionalSql(sql, names);
  values.clear();
  for (const std::string& name : names) {
    const auto found = std::find_if(
        form.queryParameters.begin(), form.queryParameters.end(),
        [&](const auto& parameter) { return base::EqualsNoCase(parameter.first, name); });
    if (found == form.queryParameters.end()) {
      throw odbc::DbError("Parameter " + name + " has no value");
    }
    values.emplace_back(found->second);
  }
  return positional;
}

std::shared_ptr<odbc::Connection> LinkConnection(DatabaseForm& form) {
  return form.connections.Get(form.link.ConnectionString);
}

void RunProcedure(RunState& state, DatabaseForm& form) {
  const ProcedureCall call = ParseProcedureCall(form.link.sqlLines.front());
  // Argument errors (a KEEP name without a number, a value that is no whole
  // number) are not database failures: they end the run.
  std::vector<odbc::ProcedureParameter> parameters = BuildProcedureParameters(
      form.link.parameterRows, call.values,
      [&state](const std::string& name) { return KeepNamed(state, name); });
  try {
    // A procedure without a result set has no fields; that is no failure.
    form.procedureResult = LinkConnection(form)->CallProcedure(call.name, parameters);
  } catch (const odbc::DbError& error) {
    form.DbResultMsg = std::string(kProcedureError) + error.what();
    form.lastRunFailed = true;
    LogDatabaseError(state, form.DbResultMsg);
  }
}

void RunQuery(DatabaseForm& form) {
  std::vector<odbc::Value> values;
  const std::string sql = BindNamedValues(form, Joined(form.link.sqlLines), values);
  odbc::Query query = LinkConnection(form)->Run(sql, values);
  // Only the record the query stands on after opening is ever read.
  if (!query.HasResultSet()) return;
  odbc::ResultSet result;
  result.columns = query.Columns();
  odbc::Row row;
  if (query.Next(row)) {
    result.rows.push_back(std::move(row));
    while (result.rows.size() < form.queryRowLimit && query.Next(row)) {
      result.rows.push_back(std::move(row));
    }
  } else {
    form.DbResultMsg = kNoRecords;
  }
  query.Close();
  form.queryResult = std::move(result);
}

void RunStatement(DatabaseForm& form) {
  std::vector<odbc::Value> values;
  const std::string sql = BindNamedValues(form, Joined(form.link.sqlLines), values);
  LinkConnection(form)->ExecuteCommand(sql, values);
}

// Field i of a result (from 0) goes into the i-th KEEP variable of the
// "~"-separated list. A list longer than the result is wide ends the run.
void MoveFields(RunState& state, const std::string& keepList,
                const std::optional<odbc::ResultSet>& result, std::string_view what) {
  if (keepList.empty()) return;
  const std::vector<std::string> items = Split(keepList, '~');
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].empty()) continue;
    if (!result || i >= result->columns.size()) {
      throw EngineError("The " + std::string(what) + " has no field " + std::to_string(i) +
                        " for " + items[i]);
    }
    std::string value;
    if (!result->rows.empty() && i < result->rows.front().size()) {
      value = result->rows.front()[i].value_or(std::string());
    }
    const std::string_view name = items[i];
    KeepVar(state, name.substr(std::min<size_t>(4, name.size()))) = std::move(value);
  }
}

std::string FirstField(const std::optional<odbc::ResultSet>& result) {
  if (!result || result->rows.empty() || result->rows.front().empty()) return std::string();
  return result->rows.front().front().value_or(std::string());
}

// A database field after its marker: the connection string, the transaction
// id and the file, each followed by "|". The id and the file are taken from
// the end, so a "|" inside the connection string stays part of it.
struct DatabaseField {
  std::string connection;
  std::string id;
  std::string file;
};

DatabaseField ParseDatabaseField(const std::string& field, std::string_view marker) {
  std::string body = field.substr(marker.size());
  if (!body.empty() && body.back() == '|') body.pop_back();
  DatabaseField parsed;
  const auto takeLast = [&body]() {
    const size_t bar = body.rfind('|');
    if (bar == std::string::npos) {
      std::string all = std::move(body);
      body.clear();
      return all;
    }
    std::string last = body.substr(bar + 1);
    body.erase(bar);
    return last;
  };
  parsed.file = takeLast();
  parsed.id = takeLast();
  parsed.connection = std::move(body);
  return parsed;
}

std::string QueryResultsFile(const RunState& state) {
  return base::JoinPath(state.settings.StdTabDir, "ADODB.out");
}

// A source that is recorded as it is translated: the header row now, the
// element rows as the segments are read.
void RecordTranslation(RunState& state, const DatabaseField& field, const std::string& st) {
  DatabaseState& database = state.database;
  database.st = st;
  database.connectionString = field.connection;
  database.transactionId = field.id.empty() ? state.settings.JobNum : field.id;
  state.settings.SourceFile = field.file.empty() ? QueryResultsFile(state) : field.file;
  try {
    Form(state)
        .connections.Get(database.connectionString)
        ->ExecuteCommand(kHeaderInsert, {database.partner, database.transactionId, database.st,
                                         base::FileNamePart(state.settings.SourceMapFile)});
  } catch (const odbc::DbError& error) {
    RaiseDatabaseFailure(state, error);
  }
}

void SetUpMapSource(RunState& state, const DatabaseField& field) {
  // The id field ends with the ST value of the rows to read.
  std::string id = field.id;
  std::string st;
  if (!id.empty()) {
    st = id.substr(id.size() - 1);
    id.pop_back();
  }
  if (id.empty()) id = state.settings.JobNum;

  RunSettings& settings = state.settings;
  settings.SourceFile = QueryResultsFile(state);
  OutputFile results;
  results.Create(settings.SourceFile, "query-results file");
  for (const char* tag : {"START", "RUN", "END"}) results.WriteLine(tag + settings.SepVal);
  results.Close();
  settings.databaseRows = 1;

  DatabaseForm& form = Form(state);
  form.sourceConnectionString = field.connection;
  form.sourceSql = kDetailsQuery;
  form.sourceParameters = {state.database.partner, id, st};
}

// Where the lines of a segment's mapping lines stand: the record number and
// segment id of the positions line, the loop of the values line, and the
// element id / value pairs in order.
struct MappedSegment {
  std::string lineNumber;
  std::string segmentId;
  std::string loopId;
  std::vector<std::string> elementIds;
  std::vector<std::string> values;
};

MappedSegment ReadMapLines(const std::string& positions, const std::string& valuesLine) {
  MappedSegment segment;
  // "#" n TAB segment TAB separator, then per element TAB id TAB separator;
  // a TAB separator closes its own cell, so every cell splits into an id
  // and a separator part.
  const std::vector<std::string> cells = Split(positions, '\t');
  segment.lineNumber = cells[0].substr(1);
  if (cells.size() > 1) segment.segmentId = cells[1];
  for (size_t i = 3; i < cells.size(); i += 2) segment.elementIds.push_back(cells[i]);

  // TAB "(" loop ")" (with step dialogs: and the counts) in front of one
  // TAB and value per element.
  size_t valuesStart = 0;
  if (StartsWith(valuesLine, "\t(")) {
    const size_t close = valuesLine.find(')', 2);
    if (close != std::string::npos) {
      segment.loopId = valuesLine.substr(2, close - 2);
      valuesStart = valuesLine.find('\t', close);
      if (valuesStart == std::string::npos) valuesStart = valuesLine.size();
    }
  }
  if (valuesStart < valuesLine.size()) {
    std::vector<std::string> values = Split(valuesLine.substr(valuesStart + 1), '\t');
    segment.values = std::move(values);
  }
  return segment;
}

}  // namespace

DatabaseForm& Form(RunState& state) {
  if (!state.database.form) state.database.form = std::make_shared<DatabaseForm>();
  return *state.database.form;
}

// ---------------------------------------------------------------------------
// Database sources and targets

void SetUpDatabaseEnds(RunState& state) {
  RunSettings& settings = state.settings;
  if (StartsWith(settings.SourceFile, "ADOMAP|")) {
    SetUpMapSource(state, ParseDatabaseField(settings.SourceFile, "ADOMAP|"));
  }
  if (StartsWith(settings.SourceFile, "ADOINS|")) {
    RecordTranslation(state, ParseDatabaseField(settings.SourceFile, "ADOINS|"), "S");
  }
  if (StartsWith(settings.DestFile, "ADOTRG|")) {
    const DatabaseField field = ParseDatabaseField(settings.DestFile, "ADOTRG|");
    state.database.st.clear();
    state.database.connectionString = field.connection;
    state.database.transactionId = field.id.empty() ? settings.JobNum : field.id;
    settings.DestFile = field.file.empty() ? QueryResultsFile(state) : field.file;
  }
  if (StartsWith(settings.SourceFile, "ADOTRG|")) {
    RecordTranslation(state, ParseDatabaseField(settings.SourceFile, "ADOTRG|"), "T");
  }
}

void ReopenDatabaseSource(RunState& state) {
  DatabaseForm& form = Form(state);
  if (form.sourceSql.empty()) {
    throw EngineError("Source rows are to come from a database, but no source query is set up");
  }
  form.sourceRows.reset();
  try {
    std::shared_ptr<odbc::Connection> connection =
        form.connections.Get(form.sourceConnectionString);
    odbc::Query query = connection->Run(form.sourceSql, form.sourceParameters);
    form.sourceRows = std::make_shared<DatabaseSourceRows>(
        state.source.sourcePath, state.definitions.sourceFormatInfo.titled, state.settings.SepVal,
        std::move(connection), std::move(query));
  } catch (const odbc::DbError& error) {
    RaiseDatabaseFailure(state, error);
  }
  std::shared_ptr<DatabaseSourceRows> rows = form.sourceRows;
  state.files.sourceReader.OpenRows(state.definitions.sourceFormatInfo, state.source.separators,
                                    [rows](std::string& record) { return rows->Next(record); });
}

void SaveTransDetails(RunState& state) {
  const DatabaseState& database = state.database;
  if (!state.settings.mappingLog || database.st.empty()) return;
  if (!StartsWith(state.mapping.MapPositionsLine, "#")) return;
  const MappedSegment segment =
      ReadMapLines(state.mapping.MapPositionsLine, state.mapping.MapValuesLine);
  try {
    std::shared_ptr<odbc::Connection> connection =
        Form(state).connections.Get(database.connectionString);
    for (size_t i = 0; i < segment.elementIds.size(); ++i) {
      if (i >= segment.values.size() || segment.values[i].empty()) continue;
      connection->ExecuteCommand(kDetailsInsert,
                                 {database.partner, database.transactionId, database.st,
                                  segment.lineNumber, std::to_string(i + 1), segment.loopId,
                                  segment.segmentId, segment.elementIds[i], segment.values[i]});
    }
  } catch (const odbc::DbError& error) {
    RaiseDatabaseFailure(state, error);
  }
}

void ReleaseDatabase(RunState& state) noexcept { state.database.form.reset(); }

// ---------------------------------------------------------------------------
// DB link file routines

void LoadDbLinkFile(RunState& state) {
  DatabaseForm& form = Form(state);
  form.link = ReadDbLinkFile(form.DbLinkFile);
}

void RunDbLinkSql(RunState& state) {
  DatabaseForm& form = Form(state);
  form.DbResultMsg.clear();
  form.lastRunFailed = false;
  form.procedureResult.reset();
  form.queryResult.reset();
  switch (SqlKindOf(form.link.sqlLines)) {
    case DbSqlKind::StoredProcedure:
      RunProcedure(state, form);
      break;
    case DbSqlKind::Insert:
      InsertDbRecord(state);
      break;
    case DbSqlKind::Statement:
      RunStatement(form);
      break;
    case DbSqlKind::Query:
      if (Joined(form.link.sqlLines).find_first_not_of(" \t") == std::string::npos) {
        throw odbc::DbError("The DB link file " + form.DbLinkFile + " holds no SQL text");
      }
      RunQuery(form);
      break;
  }
}

void InsertDbRecord(RunState& state) {
  DatabaseForm& form = Form(state);
  const InsertStatement statement =
      BuildInsertStatement(form.link.sqlLines, state.target.DestRecord, state.settings.SepVal);
  try {
    LinkConnection(form)->ExecuteCommand(statement.sql, statement.values);
  } catch (const odbc::DbError& error) {
    form.lastRunFailed = true;
    LogDatabaseError(state, "INSERT ERROR " + std::string(error.what()) + " " + statement.record);
  }
}

// ---------------------------------------------------------------------------
// Record actions

std::string StoredProcAction(RunState& state, const std::string& text) {
  const std::string argument = Argument(text, "STP");
  const size_t at = argument.find('@');
  DatabaseForm& form = Form(state);
  form.DbLinkFile = argument.substr(0, at);
  LoadDbLinkFile(state);
  try {
    RunDbLinkSql(state);
  } catch (const odbc::DbError& error) {
    LogDatabaseError(state, std::string(kProcedureError) + error.what());
    return std::string();
  }
  if (form.lastRunFailed) return std::string();
  MoveFields(state, at == std::string::npos ? std::string() : argument.substr(at + 1),
             form.procedureResult, "stored procedure");
  return FirstField(form.procedureResult);
}

void ExecSqlAction(RunState& state, const std::string& text) {
  const std::string argument = Argument(text, "EXECSQL");
  const size_t tilde = argument.find('~');
  const std::string connectionName = argument.substr(0, tilde);
  const std::string sqlName =
      tilde == std::string::npos ? std::string() : argument.substr(tilde + 1);
  DatabaseForm& form = Form(state);
  form.link.ConnectionString = KeepNamed(state, connectionName);
  form.link.sqlLines = {KeepNamed(state, sqlName)};
  try {
    RunDbLinkSql(state);
  } catch (const odbc::DbError& error) {
    RaiseDatabaseFailure(state, error);
  }
}

void InsertAction(RunState& state, const std::string& text) {
  Form(state).DbLinkFile = Argument(text, "INS");
  LoadDbLinkFile(state);
  try {
    RunDbLinkSql(state);
  } catch (const odbc::DbError& error) {
    LogDatabaseError(state, "INSERT ERROR " + std::string(error.what()));
  }
}

void SqlAction(RunState& state, const std::string& text) {
  const std::string argument = Argument(text, "SQL");
  const size_t first = argument.find('@');
  const size_t second =
      first == std::string::npos ? std::string::npos : argument.find('@', first + 1);
  const std::string values = argument.substr(0, first);
  const std::string file =
      first == std::string::npos
          ? std::string()
          : argument.substr(first + 1,
                            second == std::string::npos ? std::string::npos : second - first - 1);
  const std::string targets =
      second == std::string::npos ? std::string() : argument.substr(second + 1);

  DatabaseForm& form = Form(state);
  if (!values.empty()) {
    form.queryParameters.clear();
    const std::vector<std::string> items = Split(values, '~');
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].empty()) continue;
      form.queryParameters.emplace_back("par" + std::to_string(i + 1), KeepNamed(state, items[i]));
    }
  }
  form.DbLinkFile = file;
  LoadDbLinkFile(state);
  try {
    RunDbLinkSql(state);
  } catch (const odbc::DbError& error) {
    LogDatabaseError(state, "SQL ERROR: " + std::string(error.what()));
    return;
  }
  if (form.lastRunFailed) return;
  MoveFields(state, targets, form.queryResult, "query");
}

}  // namespace norq
