// The run driver: one call of the runner's automation class made into a
// scenario run. It loads the configuration, scenario, partner and data-link
// settings, receives source files, looks for the scenario's source files and
// runs the pipeline of one file for each match, every match after the first
// in a job of its own, and releases the scenario's holders at the end.
//
// Three entry routines, one per automation method: `rungetdata` (the source
// side only), `runpostdata` (delivery of the existing target) and
// `runcrosswalk` (the whole scenario and each next scenario it names). A
// failure inside one file's pipeline is that file's "Error - " line; any
// other failure (an unreadable settings file, the run database, a receive,
// a source mask with a database source link) ends the call. RunCall wraps
// an entry routine the way the automation class needs it: the failure's
// "Error - " line goes to the open job's error log, and every holder, file,
// lock and connection of the call is released before the failure is passed
// on, so the next call in the process starts clean.
//
// Source masks match as base::MatchesFileMask says: "*" and "?", letters
// without regard to case, "*.*" every name. Matches are taken in name order;
// only regular files of non-zero size count, never the translator's work
// files nor the runner's dated backup copies, which lie in the same source
// directory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/loading/runner_state.h"
#include "runner/pipeline/pipeline_seams.h"

namespace runner {

// Entry routines.
void rungetdata(RunnerState& state, const PipelineSeams& seams);
void runpostdata(RunnerState& state, const PipelineSeams& seams);
void runcrosswalk(RunnerState& state, const PipelineSeams& seams);

// `loadini`, then `loadscenario`.
void loadall(RunnerState& state);
// Fresh holders; the product word cut at its first "@" (anything after it
// turns on-line debugging on); then the scenario, partner and link files.
void loadscenario(RunnerState& state);
// Closes the error log, ends the job (its lock released), closes the
// database steps' connection and the run database, and frees both holders.
// Never fails: what is not open is passed over.
void closerun(RunnerState& state, const PipelineSeams& seams) noexcept;

// The scenario's source side (crosswalk switch 0) / the whole scenario
// (crosswalk switch 1) for every source file the scenario names.
void rundata(RunnerState& state, const PipelineSeams& seams);
void runbatch(RunnerState& state, const PipelineSeams& seams);

// POP3, FTP (with its remote delete steps) and HTTP receive, as the source
// link asks for them.
void receivefiles(RunnerState& state, const PipelineSeams& seams);

// The names in the directory of mask (the path up to its last "/" or "\")
// that a run takes as source files, in name order. A directory that cannot
// be read (missing, no permission) raises base::FileError "Cannot read
// source directory <directory>: <cause>"; the run makes that its job's
// failure (E = -1), never a quiet run that found nothing.
std::vector<std::string> SourceMatches(const RunnerState& state, const std::string& mask);

// The automation methods and their four inputs and four outputs.
enum class RunMethod { GetData, PostData, CrossWalk };

struct RunInputs {
  std::string ProdName;
  std::string BatchFile;
  std::string ProdIni;
  std::string HomeDir;
};

struct RunOutputs {
  std::string Rslt;         // the result string of the call's last translation
  std::string Coreci;       // its record count in decimal; "0" when none ran
  std::string ErFileName;   // the error log of the call's last job
  std::string MapFileName;  // the mapping file of its last translation
};

// One call: a RunnerState of its own, the method's routine, the outputs.
// Only one call runs in a process at a time; another one made meanwhile
// fails at once.
RunOutputs RunCall(RunMethod method, const RunInputs& inputs, const PipelineSeams& seams,
                   Clock clock = LocalClock());

}  // namespace runner
