// The database steps of a scenario's data links: the SQL text of the link
// that the state's database mode names, run against that link's database.
//
// The text is cut into statements at lines that are exactly ";" (any
// number of them); without such a line the whole text is one statement,
// and text after the last one is not run but logged. A statement's first
// line says its kind:
//  - "EXECUTE PROCEDURE name (a,b)" (any case): a procedure call whose
//    arguments go, in order, to the link's named parameter rows;
//  - "INSERT..." (any case): every record of a data file inserted with the
//    statement as template ("INSERT^file" names the data file, else the
//    scenario's target file; "INSERT@H" takes only records whose first
//    field is H), every document value bound as a parameter;
//  - anything else: a query ("INSSQL" is written "INSERT "); in mode
//    "SOURCE" its rows are written to the scenario's source file, the
//    query-results file the translator reads.
// A statement or record that fails writes its line to the job's error log
// and the next one runs; a connection that cannot be opened fails the step.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"
#include "runner/pipeline/pipeline_seams.h"

namespace runner {

// The statements of SQL text, each its lines, and the lines after the last
// ";" line, which are not run.
struct SplitSql {
  std::vector<std::vector<std::string>> statements;
  std::vector<std::string> leftover;
};
SplitSql SplitStatements(const std::vector<std::string>& sqlLines);

class LinkStatements : public DatabaseSteps {
 public:
  void RunStatements(RunnerState& state) override;
  void CloseConnection(RunnerState& state) override;

 private:
  void Connect(RunnerState& state);
  void CallProcedure(RunnerState& state, const std::vector<std::string>& lines);
  void InsertStatement(RunnerState& state, std::vector<std::string> lines);
  void InsertFile(RunnerState& state, const std::string& dataFile, std::vector<std::string> lines);
  void Query(RunnerState& state, std::vector<std::string> lines, std::size_t j, std::size_t count);
  void SaveResults(RunnerState& state, const odbc::ResultSet& rows, std::size_t j,
                   std::size_t count);

  std::unique_ptr<odbc::Connection> connection_;
  std::ofstream results_;  // the query-results file, open between statements
};

}  // namespace runner
