#include "runner/logs/job_counter.h"

#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/paths.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/job_files.h"
#include "runner/logs/run_database.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

JobCounters AdvancePartnerFileCounter(RunnerState& state) {
  JobCounters counters;
  std::string interchange;
  UpdatePartnerCounter(
      state.partnerFile, Key::JobCounter,
      [&](const SettingsRecord& current) {
        const int64_t job = CounterValue(current.Value(Key::JobCounter), state.partnerFile) + 1;
        // A number the next reading could not take would stop every later
        // call of the partner: nothing is stored.
        if (job > std::numeric_limits<int32_t>::max()) {
          throw SettingsError("The job counter of " + state.partnerFile + " cannot pass " +
                                  std::to_string(std::numeric_limits<int32_t>::max()),
                              state.partnerFile);
        }
        counters.jobNumber = std::to_string(job);
        interchange = current.Value(Key::InterchangeCounter);
        return counters.jobNumber;
      },
      state.ProjectCode);
  state.partner.SetValue(Key::JobCounter, counters.jobNumber);
  state.partner.SetValue(Key::InterchangeCounter, interchange);
  counters.interchangeCounter = interchange.empty() ? "0" : interchange;
  return counters;
}

JobCounters AdvanceCounters(RunnerState& state) {
  return state.partner.Value(Key::ServerConnection).empty()
             ? AdvancePartnerFileCounter(state)
             : AdvanceJobCounter(OpenRunDatabase(state), state.BusinessPartner);
}

}  // namespace

std::optional<std::string> TakenJobFile(const RunnerState& state, const std::string& job) {
  std::vector<std::string> files = {ErrorLogPath(state, job), SourceMappingPath(state, job),
                                    DestinationMappingPath(state, job)};
  if (!state.partner.Value(Key::AckScenario).empty() &&
      !state.partner.Value(Key::AckDataDir).empty()) {
    files.push_back(AckInputPath(state, job));
  }
  for (const std::string& file : files) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) == 0) return file;
  }
  return std::nullopt;
}

bool jobcounter(RunnerState& state, const std::string& source) {
  JobValues& job = state.job;
  // Released first: a second lock of this state on the same file would
  // wait for the first one for ever.
  job.jobLock.Release();
  job.jobLock = base::FileLock(JobLockPath(state), state.partnerFile);
  try {
    // Another runner may have translated and moved the source between the
    // listing and this lock: it gets no job, and no number is spent on it.
    if (!source.empty() && !base::FileExists(source)) {
      job.jobLock.Release();
      return false;
    }
    JobCounters counters = AdvanceCounters(state);
    for (int taken = 1;; ++taken) {
      const std::optional<std::string> file = TakenJobFile(state, counters.jobNumber);
      if (!file) break;
      if (taken == kJobNumbersTried) {
        throw SettingsError("No free job number after " + std::to_string(kJobNumbersTried) +
                                " numbers taken: the file " + *file + " exists already",
                            *file);
      }
      counters = AdvanceCounters(state);
    }
    job.jobNumber = counters.jobNumber;
    job.interchangeCounter = counters.interchangeCounter;
  } catch (...) {
    job.jobLock.Release();
    throw;
  }
  return true;
}

void EndJob(RunnerState& state) {
  state.job.errorLog.Close();
  state.job.jobLock.Release();
}

}  // namespace runner
