// Numbering a job. Every job of a partner (one source file, or one delivery
// of an existing target) takes the next number of the partner's job
// counter, and runs under the partner's job lock: from the counter step
// until the job's pipeline ends, no other runner, in this process or
// another, counts or runs a job of the same partner. So no two jobs get one
// number, and no interchange number is handed out twice.
#pragma once

#include <optional>
#include <string>

#include "runner/loading/runner_state.h"

namespace runner {

// Takes the partner's job lock, then advances the job counter and reads the
// interchange counter: without "DBSERV+" in the partner file (JOBCNT+ and
// ISACNT+, read under the file's lock as the file is now, only the JOBCNT+
// line rewritten, once per block of numbers taken ahead; the partner holder
// takes both values), with it in the
// run database's `EDI_Counters`. Sets the job number and the interchange
// counter of the state's job.
//
// A job never replaces another job's files: while the number just taken
// names a file that exists (TakenJobFile: two partners sharing one log or
// acknowledgement directory, a counter set back by hand), the counter
// advances again; after kJobNumbersTried numbers the call fails naming the
// file. When source is given, it is looked for once the lock is held and
// before the counter moves: a source that another runner took away
// meanwhile opens no job (false, the lock released, nothing counted).
//
// A JOBCNT+ that is no whole number raises SettingsError "'<text>' is not a
// valid integer value"; an empty one counts as 0; one that would pass
// 2147483647 raises SettingsError naming the partner file before anything is
// stored. A failure releases the job lock and leaves the job values as they
// were.
bool jobcounter(RunnerState& state, const std::string& source = "");

inline constexpr int kJobNumbersTried = 1000;

// The first file named by the job number that exists already (error log,
// mapping files, acknowledgement input file of a partner that
// acknowledges), or nothing.
std::optional<std::string> TakenJobFile(const RunnerState& state, const std::string& job);

// The end of a scenario: the partner file's JOBCNT+ holds the last number
// the call used again, instead of the last one it took ahead, unless
// another runner has taken numbers since.
void ReturnUntakenJobNumbers(RunnerState& state);

// Flushes the file systems of the rewrites the call's jobs left unflushed.
void FlushDeferredWrites(RunnerState& state) noexcept;

// The job's pipeline has ended: its error log is closed and the partner's
// job lock released.
void EndJob(RunnerState& state);

}  // namespace runner
