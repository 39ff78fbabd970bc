// Not written yet: sources and targets are files only.
#include "engine/database.h"

namespace norq {

void SetUpDatabaseEnds(RunState& state) {}

void ReopenDatabaseSource(RunState& state) {}

void WriteDatabaseMapRows(RunState& state) {}

void ReleaseDatabase(RunState& state) noexcept {}

}  // namespace norq
