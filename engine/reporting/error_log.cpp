/*
 * Writes the waiting log line, then moves the waiting result record into ErrorRecords, leaving it
 * empty.
 */
#include "engine/reporting/error_log.h"

namespace norq {

void WriteErrorLog(RunState& state) {
  state.files.errorLog.WriteLine(state.reporting.LogLine);
  state.reporting.ErrorRecords += state.reporting.PendingErrorRecord;
  state.reporting.PendingErrorRecord.clear();
}

}  // namespace norq
