// Database sources and targets of a translation.
#pragma once

#include <string>

#include "engine/run_state.h"

namespace norq {

// SourceFile or DestFile naming a database field: connect and prepare.
void SetUpDatabaseEnds(RunState& state);
// Source rows from a database query: rebuild the columns and reopen the query.
void ReopenDatabaseSource(RunState& state);
// The rows of the segment whose mapping lines were just written.
void WriteDatabaseMapRows(RunState& state);
// Releases the connections and queries of the run; never raises.
void ReleaseDatabase(RunState& state) noexcept;

}  // namespace norq

// Post-actions of a written target record: the AFTER COMMIT cell of the
// crosswalk row that wrote it, passed whole ("INS(...)", "SQL(...)",
// "STP(...)").
namespace norq {

void RunInsertAction(RunState& state, const std::string& cell);
void RunSqlAction(RunState& state, const std::string& cell);
void RunStoredProcedureAction(RunState& state, const std::string& cell);

}  // namespace norq

// Record actions of formula steps, the step passed whole ("SQL(...)",
// "INS(...)", "EXECSQL(...)", "STP(...)"). STP gives the first output field
// of the stored procedure as text; the keyword evaluator puts it in SELF.
namespace norq {

void RunSqlKeyword(RunState& state, const std::string& step);
void RunInsertKeyword(RunState& state, const std::string& step);
void RunExecSqlKeyword(RunState& state, const std::string& step);
std::string RunStoredProcKeyword(RunState& state, const std::string& step);

}  // namespace norq
