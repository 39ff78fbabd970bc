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

JobCounters AdvancePartnerFileCounter(RunnerState& state) {
  JobCounters counters;
  std::string interchange;
  UpdatePartnerCounter(
      state.partnerFile, Key::JobCounter,
      [&](const SettingsRecord& current) {
        interchange = current.Value(Key::InterchangeCounter);
        const int64_t stored = CounterValue(current.Value(Key::JobCounter), state.partnerFile);
        const int64_t job = NumbersAfterRestart(state, stored, interchange) + 1;
        counters.jobNumber = std::to_string(job);
        return counters.jobNumber;
      },
      state.ProjectCode, base::Flush::Later);
  state.unflushed.insert(base::DirectoryPart(AtHome(state.HomeDir, state.partnerFile)));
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

void FlushDeferredWrites(RunnerState& state) noexcept {
  for (const std::string& directory : state.unflushed) base::FlushFileSystemOf(directory);
  state.unflushed.clear();
}

void EndJob(RunnerState& state) {
  state.job.errorLog.Close();
  state.job.jobLock.Release();
}

}  // namespace runner
