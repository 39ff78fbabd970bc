#include "engine/reporting/error_log.h"

namespace norq {

void WriteErrorLog(RunState& state) {
  state.errorLog.WriteLine(state.LogLine);
  state.ErrorRecords += state.PendingErrorRecord;
  state.PendingErrorRecord.clear();
}

}  // namespace norq
