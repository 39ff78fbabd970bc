// Not written yet: sources and targets are files only.
#include "engine/database.h"

namespace norq {

void SetUpDatabaseEnds(RunState& state) {}

void ReopenDatabaseSource(RunState& state) {}

void WriteDatabaseMapRows(RunState& state) {}

void ReleaseDatabase(RunState& state) noexcept {}

}  // namespace norq

namespace norq {

// Post-actions of written target records: no database yet, so they do nothing.
void RunInsertAction(RunState& state, const std::string& cell) {}

void RunSqlAction(RunState& state, const std::string& cell) {}

void RunStoredProcedureAction(RunState& state, const std::string& cell) {}

}  // namespace norq

namespace norq {

// Record actions of formula steps: no database yet, so they do nothing and
// a stored procedure gives no output field.
void RunSqlKeyword(RunState& state, const std::string& step) {}

void RunInsertKeyword(RunState& state, const std::string& step) {}

void RunExecSqlKeyword(RunState& state, const std::string& step) {}

std::string RunStoredProcKeyword(RunState& state, const std::string& step) { return std::string(); }

}  // namespace norq
