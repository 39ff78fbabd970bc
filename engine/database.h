// Database sources and targets of a translation.
#pragma once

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
