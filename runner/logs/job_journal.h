// The job journal of a partner: what the next call needs to finish or undo
// a job that a kill ended half way. It is one small file beside the partner
// file (".~kalmora-job_<partner file name>", a reserved name that no mask
// matches), written only while the partner's job lock is held, and read by
// the next job of the partner under the same lock before that job reads any
// source.
//
// A job records in it, each time before the step it guards (a kill leaves
// the page cache, which holds the record; against a power cut it is flushed
// with the job's other files, see FlushDeferredWrites):
// - before its source translation: its number, the interchange number its
//   translations may write into a target (the counter as read plus one, the
//   value the runner stores after a translation that used it), and its
//   target file;
// - before its first move (the processed files, or the file of a stop): the
//   moves it is about to make and its run logs as writelogs would write
//   them.
// The record is emptied once the job's run logs are written.
//
// The next job (RecoverInterruptedJob) then, for a job that
// - recorded its moves: makes every move still to be made and writes each
//   of its run logs that is not there yet, so the job ends as if never cut
//   off (its delivery is not made again);
// - recorded only its start: removes the target it may have begun when the
//   partner moves targets away (PROCBX+ Target or Both); the source is still
//   in place and is translated again;
// and in both cases stores the reserved interchange number when the counter
// is still below it, so no number a target may carry is handed out again.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "runner/loading/runner_state.h"
#include "runner/logs/run_logs.h"

namespace runner {

struct JobJournal {
  std::string jobNumber;
  std::string reservedInterchange;
  std::string target;        // the job's target file, or empty
  bool movesTarget = false;  // PROCBX+ Target or Both
  // Recorded before the first move: the moves, each from and to, in order.
  std::vector<std::pair<std::string, std::string>> moves;
  bool hasLogs = false;
  JobLogs logs;
};

std::string JobJournalPath(const RunnerState& state);

// Records the start of the state's job, before its source translation.
void RecordJobStart(RunnerState& state);
// Records the moves about to be made and the job's run logs as they stand.
void RecordJobMoves(RunnerState& state,
                    const std::vector<std::pair<std::string, std::string>>& moves);
// Empties the record: the job's run logs are written.
void ClearJobRecord(RunnerState& state);

// Under the partner's job lock, after the job counter step: finishes or
// undoes the job a killed call left recorded (see above), and removes the
// work files that killed writers left in the directories of the home and
// the partner. job.interchangeCounter is raised to a stored reservation.
void RecoverInterruptedJob(RunnerState& state);

}  // namespace runner
