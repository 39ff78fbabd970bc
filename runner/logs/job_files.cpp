/*
 * Builds the paths of a job's files from the partner's settings and the job number. The error log,
 * mapping files and run log lie in the partner's ELOG+ directory, and the acknowledgement input in
 * FADD+. The job lock and the partner's work files sit beside the partner file.
 */
#include "runner/logs/job_files.h"

#include "platform/base/paths.h"
#include "platform/base/work_files.h"

namespace runner {

namespace {

constexpr std::string_view kErrorLog = "error";
constexpr std::string_view kErrorLogExtension = ".log";
constexpr std::string_view kSourceMapping = "Source_Mapping";
constexpr std::string_view kDestinationMapping = "Destination_Mapping";
constexpr std::string_view kMappingExtension = ".xls";
constexpr std::string_view kRunLog = "edilog.csv";
constexpr std::string_view kAckInput = "997_";
constexpr std::string_view kAckInputExtension = ".inp";
constexpr std::string_view kJobLock = ".job.lock";

std::string InErrorLogDirectory(const RunnerState& state, std::string_view name) {
  return base::JoinPath(ErrorLogDirectory(state), name);
}

// Stem, job number, extension: ("error", "42", ".log") gives "error42.log".
std::string Named(std::string_view stem, std::string_view job, std::string_view extension) {
  std::string name(stem);
  name.append(job);
  name.append(extension);
  return name;
}

}  // namespace

std::string ErrorLogDirectory(const RunnerState& state) {
  return AtHome(state.HomeDir, state.partner.Value(Key::ErrorLogDir));
}

std::string ErrorLogPath(const RunnerState& state, std::string_view job) {
  return InErrorLogDirectory(state, Named(kErrorLog, job, kErrorLogExtension));
}

std::string SourceMappingPath(const RunnerState& state, std::string_view job) {
  return InErrorLogDirectory(state, Named(kSourceMapping, job, kMappingExtension));
}

std::string DestinationMappingPath(const RunnerState& state, std::string_view job) {
  return InErrorLogDirectory(state, Named(kDestinationMapping, job, kMappingExtension));
}

// One run log per directory, shared by every job, so its name carries no job number.
std::string RunLogPath(const RunnerState& state) { return InErrorLogDirectory(state, kRunLog); }

std::string AckInputPath(const RunnerState& state, std::string_view job) {
  return base::JoinPath(AtHome(state.HomeDir, state.partner.Value(Key::AckDataDir)),
                        Named(kAckInput, job, kAckInputExtension));
}

std::string JobLockPath(const RunnerState& state) {
  // The partner file's full path with ".job.lock" appended, such as "acme.ini.job.lock".
  return AtHome(state.HomeDir, state.partnerFile) + std::string(kJobLock);
}

std::string PartnerWorkFilePath(const RunnerState& state, std::string_view stem) {
  const std::string partner = AtHome(state.HomeDir, state.partnerFile);
  // Within the partner file's directory, the work-file prefix and stem go before the partner
  // file's own name.
  return base::DirectoryPart(partner) + std::string(base::kWorkFilePrefix) + std::string(stem) +
         base::FileNamePart(partner);
}

}  // namespace runner
