// The files of one job, named by its job number: the error log, the two
// mapping files of its translations, the run log that every job adds a line
// to, and the acknowledgement input file that a later scenario reads as its
// source. The workbench finds a job's files through the run log, whose last
// field is the path of the job's error log, so these names are fixed.
//
// A relative or empty ELOG+ or FADD+ directory lies in HomeDir; paths are
// joined with "/".
#pragma once

#include <string>
#include <string_view>

#include "runner/loading/runner_state.h"

namespace runner {

// The partner's ELOG+ directory, which holds a job's error log
// "error<job>.log", its mapping files "Source_Mapping<job>.xls" and
// "Destination_Mapping<job>.xls", and the run log "edilog.csv".
std::string ErrorLogDirectory(const RunnerState& state);
std::string ErrorLogPath(const RunnerState& state, std::string_view job);
std::string SourceMappingPath(const RunnerState& state, std::string_view job);
std::string DestinationMappingPath(const RunnerState& state, std::string_view job);
std::string RunLogPath(const RunnerState& state);

// "997_<job>.inp" in the partner's FADD+ directory.
std::string AckInputPath(const RunnerState& state, std::string_view job);

// The lock file of the partner's jobs, beside the partner file: no runner
// counts or runs a job of the partner while another holds it.
std::string JobLockPath(const RunnerState& state);

// A reserved file of the partner's own beside the partner file (the job
// journal, the counter marks): the work-file prefix, stem, then the partner
// file's name, so no file mask takes it for data.
std::string PartnerWorkFilePath(const RunnerState& state, std::string_view stem);

}  // namespace runner
