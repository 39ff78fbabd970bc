/*
 * Runs the SQL text of the data link that the database mode picks. SplitStatements cuts the text
 * at ";" lines, and RunStatements sends each statement, by its first line, to CallProcedure,
 * InsertStatement or Query. A failing statement or record goes to the error log and raises
 * state.translation.databaseErrors, while a failure to connect or to write the results file
 * escapes and fails the step. LinkStatements keeps one connection, which the insert path closes,
 * so CallProcedure and Query reconnect when it is not open. The results stream stays open across
 * one RunStatements call: SaveResults opens it for statement 1 and closes it at the last.
 */
#include "runner/database/statement_runner.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/database/db_link.h"
#include "platform/odbc/connection_string.h"
#include "runner/loading/passwords.h"
#include "runner/logs/run_logs.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kSourceMode = "SOURCE";
constexpr std::string_view kProcedureHead = "EXECUTE PROCEDURE ";
constexpr std::string_view kInsertHead = "INSERT";
constexpr std::string_view kInsertSqlHead = "INSSQL";

constexpr std::string_view kProcedureError = "STORED PROCEDURE ERROR: ";
constexpr std::string_view kSqlError = "SQL ERROR: ";
constexpr std::string_view kInsertError = "INSERT ERROR ";
constexpr std::string_view kInsertLog = "INSERT STATEMENT LOG ( ";
constexpr std::string_view kLeftoverLine = "SQL AFTER THE LAST ';' LINE NOT RUN: ";
// Thrown inside Query's try, so a query without rows is logged and counted like a failed one.
constexpr std::string_view kNoRecords = "No records matched your criteria";
constexpr std::string_view kNoResultsFile = "Query Results Save File must be specified";
constexpr std::string_view kResultsFileNotOpen =
    "Query Results Save File is not open: the first statement was not a query";

// Case-insensitive prefix test; the size check keeps std::equal inside text. "INSSQL ..." fails
// the "INSERT" test and so falls to Query.
bool BeginsWithLetters(std::string_view text, std::string_view head) {
  return text.size() >= head.size() &&
         std::equal(head.begin(), head.end(), text.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) ==
                  std::toupper(static_cast<unsigned char>(b));
         });
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

const DatabaseLink& ModeLink(const RunnerState& state) {
  // The mode must be exactly "SOURCE" to pick the source link; any other mode value picks the
  // target link.
  const std::optional<DataLink>& link =
      state.databaseMode == kSourceMode ? state.scenario.sourceLink : state.scenario.targetLink;
  if (!link || !link->databaseLink) {
    // Called outside the try blocks, so a missing link fails the whole step.
    throw std::runtime_error("The scenario has no database link for mode " + state.databaseMode);
  }
  return link->database;
}

// "Block Read Size": at most that many rows, 0 (or no whole number) all.
int64_t BlockReadSize(const std::optional<DataLink>& sourceLink) {
  if (!sourceLink) return 0;
  const std::string& text = sourceLink->database.maxRecords;
  int64_t rows = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
  // The whole text must parse: "100" gives 100, while "10x", "-5" or an empty text give 0.
  return error == std::errc() && end == text.data() + text.size() && rows > 0 ? rows : 0;
}

}  // namespace

// For the lines "SELECT 1", ";", "SELECT 2" the result is one statement ["SELECT 1"] and leftover
// ["SELECT 2"]; two ";" lines in a row yield an empty statement, and empty input yields one empty
// statement.
SplitSql SplitStatements(const std::vector<std::string>& sqlLines) {
  SplitSql split;
  std::vector<std::string> current;
  bool anyEnd = false;
  for (const std::string& line : sqlLines) {
    if (line == ";") {
      split.statements.push_back(std::move(current));
      current.clear();
      anyEnd = true;
    } else {
      current.push_back(line);
    }
  }
  if (!anyEnd) {
    split.statements.push_back(std::move(current));
  } else {
    split.leftover = std::move(current);
  }
  return split;
}

void LinkStatements::Connect(RunnerState& state) {
  // The old connection is closed before a new one replaces it; a failing Open throws out of the
  // calling step.
  if (connection_) connection_->Close();
  connection_ = std::make_unique<odbc::Connection>(ModeLink(state).connectionString,
                                                   state.scenario.linkConnection);
  connection_->Open();
}

void LinkStatements::CloseConnection(RunnerState&) {
  if (connection_) connection_->Close();
  connection_.reset();
}

void LinkStatements::RunStatements(RunnerState& state) {
  // Closes the results file on every way out, thrown or not, so a run that stops before its last
  // query leaves no stream open for the next call.
  struct ResultsClosed {
    std::ofstream& file;
    ~ResultsClosed() {
      if (file.is_open()) file.close();
    }
  } resultsClosed{results_};

  Connect(state);
  const SplitSql split = SplitStatements(ModeLink(state).sqlLines);
  const std::size_t count = split.statements.size();
  // j counts from 1 over all statements, whatever their kind, so SaveResults sees 1 for the first
  // statement and count for the last.
  for (std::size_t j = 1; j <= count; ++j) {
    const std::vector<std::string>& lines = split.statements[j - 1];
    const std::string first = lines.empty() ? std::string() : lines.front();
    if (BeginsWithLetters(first, kProcedureHead)) {
      CallProcedure(state, lines);
    } else if (BeginsWithLetters(first, kInsertHead)) {
      InsertStatement(state, lines);
    } else {
      Query(state, lines, j, count);
    }
  }
  if (!split.leftover.empty()) {
    WriteErrorLogLine(state, std::string(kLeftoverLine) + Joined(split.leftover));
  }
}

void LinkStatements::CallProcedure(RunnerState& state, const std::vector<std::string>& lines) {
  // A connection that cannot be opened fails the step, not the statement.
  if (!connection_ || !connection_->IsOpen()) Connect(state);
  try {
    const norq::ProcedureCall call = norq::ParseProcedureCall(lines.front());
    std::vector<norq::DbLinkParameterRow> rows;
    for (const ParameterRow& row : ModeLink(state).parameterRows) {
      norq::DbLinkParameterRow cells;
      std::copy(row.begin(), row.end(), cells.begin());
      rows.push_back(cells);
    }
    // The runner passes argument values as written: no keep variables.
    std::vector<odbc::ProcedureParameter> parameters = norq::BuildProcedureParameters(
        rows, call.values, [](const std::string& value) { return value; });
    connection_->CallProcedure(call.name, parameters);
  } catch (const std::exception& e) {
    WriteErrorLogLine(state, std::string(kProcedureError) + MaskPasswords(state, e.what()));
    ++state.translation.databaseErrors;
  }
}

void LinkStatements::InsertStatement(RunnerState& state, std::vector<std::string> lines) {
  // lines is a copy, so rewriting its first line leaves the link's SQL as it was.
  std::string& head = lines.front();
  std::string dataFile = state.scenario.DestFileEdit;
  // head[6] is the byte after "INSERT". "INSERT^data.txt INTO T (A,B)" takes data.txt in HomeDir
  // as the data file and leaves the head "INSERT  INTO T (A,B)", keeping the blank before INTO.
  if (head.size() > 6 && head[6] == '^') {
    const std::size_t blank = head.find(' ');
    dataFile = AtHome(state.HomeDir,
                      head.substr(7, blank == std::string::npos ? std::string::npos : blank - 7));
    head = "INSERT " + (blank == std::string::npos ? std::string() : head.substr(blank));
  }
  // The connection is closed here; InsertFile opens its own and closes it after the last record.
  if (connection_) connection_->Close();
  InsertFile(state, dataFile, std::move(lines));
}

void LinkStatements::InsertFile(RunnerState& state, const std::string& dataFile,
                                std::vector<std::string> lines) {
  // Without a data file the statement writes nothing, not even its log line.
  if (dataFile.empty()) return;
  std::string head = lines.front();
  // "INSERT INTO T (A,B)" logs "INSERT STATEMENT LOG ( INSERT INTO T )".
  WriteErrorLogLine(state, std::string(kInsertLog) + head.substr(0, head.find('(')) + ")");

  const std::vector<std::string> records = ReadDataFileLines(dataFile);
  std::string sql;
  std::size_t line = 1;
  std::vector<std::string> continuation;
  // Up to three following lines that start with "-" continue the statement without their dash; the
  // line after them gives one type letter per field.
  while (continuation.size() < 3 && line < lines.size() && lines[line].starts_with("-")) {
    continuation.push_back(lines[line++].substr(1));
  }
  const std::string typeLine = line < lines.size() ? lines[line] : std::string();

  std::string filter;
  bool filtered = false;
  if (head.size() > 6 && head[6] == '@') {
    const std::size_t blank = head.find(' ');
    const std::size_t end = blank == std::string::npos ? head.size() : blank;
    filter = head.substr(7, end - 7);
    filtered = true;
    // "INSERT@H INTO T" keeps only records whose first field is "H" and becomes "INSERT INTO T";
    // the log line above still shows the "@H".
    head.erase(6, end - 6);
  }
  sql = head;
  for (const std::string& part : continuation) sql += "\n" + part;

  Connect(state);
  const std::string separator = state.partner.Value(Key::ValuesSeparator).substr(0, 1);
  const std::string& nullDefault = state.partner.Value(Key::NullDefault);
  int counted = 0;
  int failed = 0;
  for (std::string record : records) {
    if (filtered && record.substr(0, record.find(separator)) != filter) continue;
    ++counted;
    // A trailing separator lets the field loop find an end for the last field: "a,b" becomes
    // "a,b," and gives the fields "a" and "b".
    if (separator.empty() || !record.ends_with(separator)) record += separator;

    // Each field's text in the statement and the values bound to it.
    std::vector<std::string> fieldLines;
    std::vector<odbc::Value> values;
    std::size_t start = 0;
    for (std::size_t k = 0; start < record.size(); ++k) {
      const std::size_t end = separator.empty() ? record.size() : record.find(separator, start);
      const std::string value = record.substr(start, end - start);
      start = end + separator.size();
      // Fields beyond the type line have no type and take the last branch.
      const char type = k < typeLine.size() ? typeLine[k] : '\0';
      if (type == 'X') continue;
      if (type == 'A') {
        fieldLines.push_back("?");
        values.emplace_back(value);
      } else if (type == 'N') {
        fieldLines.push_back("?");
        values.emplace_back(value.empty() ? std::string("0") : value);
      } else if (value.empty() && !nullDefault.empty()) {
        // The analyst's SQL, as the partner file writes it.
        fieldLines.push_back(nullDefault);
      } else {
        fieldLines.push_back("?");
        values.emplace_back(value);
      }
    }
    std::string statement = sql;
    for (std::size_t f = 0; f < fieldLines.size(); ++f) {
      // Each field goes on its own line. With type line "N", record "5,," and null default NULL,
      // the statement ends "\n?,\nNULL);" and binds only "5".
      statement += "\n" + fieldLines[f] + (f + 1 == fieldLines.size() ? ");" : ",");
    }
    try {
      connection_->ExecuteCommand(statement, values);
    } catch (const std::exception& e) {
      // A failing record is counted, and the loop goes on with the next one.
      ++failed;
      WriteErrorLogLine(state, std::string(kInsertError) + MaskPasswords(state, e.what()));
      ++state.translation.databaseErrors;
    }
  }
  connection_->Close();
  WriteErrorLogLine(state, std::to_string(failed) + " Records out of " + std::to_string(counted) +
                               " not Inserted");
}

void LinkStatements::Query(RunnerState& state, std::vector<std::string> lines, std::size_t j,
                           std::size_t count) {
  if (!lines.empty() && BeginsWithLetters(lines.front(), kInsertSqlHead)) {
    const std::size_t blank = lines.front().find(' ');
    lines.front() =
        "INSERT " + (blank == std::string::npos ? std::string() : lines.front().substr(blank));
  }
  if (!connection_ || !connection_->IsOpen()) Connect(state);
  odbc::ResultSet rows;
  try {
    // The source link's block read size limits the rows in both modes; its
    // cache size has no counterpart in row-by-row fetching and is ignored.
    odbc::Query query =
        connection_->Run(Joined(lines), {}, BlockReadSize(state.scenario.sourceLink));
    // A statement without a result set (an update, a delete) passes silently.
    if (!query.HasResultSet()) return;
    rows = query.ReadAll();
    if (rows.rows.empty()) throw std::runtime_error(std::string(kNoRecords));
  } catch (const std::exception& e) {
    WriteErrorLogLine(state, std::string(kSqlError) + MaskPasswords(state, e.what()));
    ++state.translation.databaseErrors;
    // A failed query writes nothing to the results file; if it was statement 1, a later query in
    // mode "SOURCE" throws kResultsFileNotOpen from SaveResults.
    return;
  }
  if (state.databaseMode != kSourceMode) return;
  // Thrown outside the try, so a missing results file fails the step.
  if (state.scenario.FileEdit.empty()) throw std::runtime_error(std::string(kNoResultsFile));
  SaveResults(state, rows, j, count);
}

void LinkStatements::SaveResults(RunnerState& state, const odbc::ResultSet& rows, std::size_t j,
                                 std::size_t count) {
  const std::string sep = state.partner.Value(Key::ValuesSeparator);
  // Reached only in mode "SOURCE", where ModeLink has already checked that the source link exists.
  const bool saveRows = state.scenario.sourceLink->database.saveResults;
  if (j == 1) {
    if (results_.is_open()) results_.close();
    results_.open(state.scenario.FileEdit, std::ios::binary | std::ios::trunc);
    if (!results_) throw std::runtime_error("Cannot write " + state.scenario.FileEdit);
    // Statement 1 truncates the file and writes START; later statements append to the same open
    // stream.
    results_ << "START" << sep << "\r\n";
  } else if (!results_.is_open()) {
    throw std::runtime_error(std::string(kResultsFileNotOpen));
  }
  if (saveRows) {
    // The tag follows the statement's position, not the count of queries: statement 1 writes
    // "SQL", statement 3 writes "SQ2".
    const std::string tag = j == 1 ? "SQL" : "SQ" + std::to_string(j - 1);
    for (const odbc::Row& row : rows.rows) {
      results_ << tag << sep;
      // A NULL is empty text.
      for (const odbc::Value& value : row) results_ << value.value_or("") << sep;
      results_ << "\r\n";
    }
  }
  if (j == count) {
    // RUN marks a run whose rows were not saved; END is written only when the last statement is a
    // query that gets here.
    if (!saveRows) results_ << "RUN" << sep << "\r\n";
    results_ << "END" << sep << "\r\n";
    results_.close();
    // Checked after close, so a write that fails on the final flush is also reported.
    if (results_.fail()) throw std::runtime_error("Cannot write " + state.scenario.FileEdit);
  }
}

}  // namespace runner
