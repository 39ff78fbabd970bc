#include "runner/logs/job_counter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/counter_marks.h"
#include "runner/logs/job_files.h"
#include "runner/logs/job_journal.h"
#include "runner/logs/run_database.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

// How many job numbers a call takes from the partner file at once: one
// flushed rewrite of the file per block instead of one per job. The numbers
// of a block that a kill leaves untaken are skipped, never handed out twice;
// a call that ends normally gives them back (ReturnUntakenJobNumbers).
constexpr int64_t kJobNumbersAhead = 100;
constexpr int64_t kLargestJobNumber = std::numeric_limits<int32_t>::max();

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
        // A number the next reading could not take would stop every later
        // call of the partner: nothing is stored.
        if (job > kLargestJobNumber) {
          throw SettingsError("The job counter of " + state.partnerFile + " cannot pass " +
                                  std::to_string(kLargestJobNumber),
                              state.partnerFile);
        }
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
    // Before this job reads any source: what a killed job of the partner
    // left is finished or undone, and its interchange number kept.
    RecoverInterruptedJob(state);
  } catch (...) {
    job.jobLock.Release();
    throw;
  }
  return true;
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
