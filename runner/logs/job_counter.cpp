#include "runner/logs/job_counter.h"

#include <algorithm>
#include <optional>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/counter_marks.h"
#include "runner/logs/job_files.h"
#include "runner/logs/job_journal.h"
#include "runner/logs/run_database.h"

namespace runner {

namespace {

// How many job numbers a call takes from the partner file at once: one
// flushed rewrite of the file per block instead of one per job. The numbers
// of a block that a kill leaves untaken are skipped, never handed out twice;
// a call that ends normally gives them back (ReturnUntakenJobNumbers).
constexpr int64_t kJobNumbersAhead = 100;
constexpr int64_t kLargestJobNumber = 2147483647;

JobCounters AdvancePartnerFileCounter(RunnerState& state) {
  RunnerState::JobNumberBlock& block = state.jobNumbers;
  const std::string& file = state.partnerFile;
  int64_t job = 0;
  std::string interchange;
  MaybeUpdatePartnerCounter(
      file, Key::JobCounter,
      [&](const SettingsRecord& current) -> std::optional<std::string> {
        interchange = current.Value(Key::InterchangeCounter);
        const int64_t stored = CounterValue(current.Value(Key::JobCounter), file);
        if (block.partnerFile == file && block.next <= block.last) {
          // The interchange counter is read as the file has it now.
          NumbersAfterRestart(state, block.next - 1, interchange);
          job = block.next++;
          return std::nullopt;
        }
        job = NumbersAfterRestart(state, stored, interchange) + 1;
        const int64_t last = std::max(job, std::min(job - 1 + kJobNumbersAhead, kLargestJobNumber));
        block = {file, job + 1, last};
        return std::to_string(last);
      },
      state.ProjectCode);
  JobCounters counters;
  counters.jobNumber = std::to_string(job);
  state.partner.SetValue(Key::JobCounter, counters.jobNumber);
  state.partner.SetValue(Key::InterchangeCounter, interchange);
  counters.interchangeCounter = interchange.empty() ? "0" : interchange;
  return counters;
}

}  // namespace

void jobcounter(RunnerState& state) {
  JobValues& job = state.job;
  // Released first: a second lock of this state on the same file would
  // wait for the first one for ever.
  job.jobLock.Release();
  job.jobLock = base::FileLock(JobLockPath(state), state.partnerFile);
  try {
    const JobCounters counters =
        state.partner.Value(Key::ServerConnection).empty()
            ? AdvancePartnerFileCounter(state)
            : AdvanceJobCounter(OpenRunDatabase(state), state.BusinessPartner);
    job.jobNumber = counters.jobNumber;
    job.interchangeCounter = counters.interchangeCounter;
    // Before this job reads any source: what a killed job of the partner
    // left is finished or undone, and its interchange number kept.
    RecoverInterruptedJob(state);
  } catch (...) {
    job.jobLock.Release();
    throw;
  }
}

void ReturnUntakenJobNumbers(RunnerState& state) {
  const RunnerState::JobNumberBlock taken = state.jobNumbers;
  state.jobNumbers = {};
  if (taken.partnerFile.empty() || taken.next > taken.last) return;
  // The file holds the last number this call used again, unless another
  // runner has taken numbers after this call's block.
  MaybeUpdatePartnerCounter(
      taken.partnerFile, Key::JobCounter,
      [&](const SettingsRecord& current) -> std::optional<std::string> {
        if (CounterValue(current.Value(Key::JobCounter), taken.partnerFile) != taken.last) {
          return std::nullopt;
        }
        return std::to_string(taken.next - 1);
      },
      state.ProjectCode, base::Flush::Later);
  state.unflushed.insert(base::DirectoryPart(AtHome(state.HomeDir, taken.partnerFile)));
}

void FlushDeferredWrites(RunnerState& state) noexcept {
  for (const std::string& directory : state.unflushed) base::FlushFileSystemOf(directory);
  state.unflushed.clear();
}

void EndJob(RunnerState& state) {
  state.job.errorLog.Close();
  state.job.jobLock.Release();
}

}  // namespace runner
