// The translation pipeline of one source file, and its delivery-only twin.
//
// `translatefile` takes the scenario's source file from the raw file to its
// delivered target, in this order: the source database query (a database
// source link), the line-break cleaning of the source, the source
// translation with its keyword values and error records stored (side "S"),
// the mapping-error stop (ERRMGO+Y), the target check (a whole-scenario run
// translates the target once more against the target definition, after
// cleaning it and wrapping a ".rnm" target; side "T"; not with NOERDE+Y),
// "TRANSLATION ENDED: ", the error stop (ERROGO+Y), delivery by FTP, HTTP
// and mail, the moves of the processed files (PROC+, PROCBX+), and the
// insert of the target into the target link's database. Then, always: the
// run logs, and the error-log notification (NOTIAL+Y, or NOTIER+Y after
// errors or a failure).
//
// A stop is an orderly end: its line is in the error log and the final
// steps run. A failure of any step (the translator missing or failing, a
// result that is no number, a file that cannot be rewritten, a transport or
// database step) ends the file's processing with an "Error - " line; an
// input-output failure first shows the "Clearing I/O Error" box through the
// UI hook, which headless is a line in the error log. The run then goes on
// with the next file: the source stays where it is unless a stop or the
// processed-file move put it elsewhere, and no count claims success. A file
// that cannot be moved stays where it was, with a line naming it and the
// cause, and counts as an error of the job (E); a move never replaces a
// file already there.
//
// Both routines run within a job that `openlog` opened, write to its error
// log and end it: the log is closed and the partner's job lock released. A
// failure of the run logs themselves raises and ends the call; a failure of
// the notification is a line in the error log.
#pragma once

#include <string_view>

#include "runner/loading/runner_state.h"
#include "runner/pipeline/pipeline_seams.h"

namespace runner {

// The beginning of the line a failed step leaves in the job's error log.
constexpr std::string_view kFailureLine = "Error - ";

// One source file of the scenario, the job's translation values starting
// anew. The crosswalk switch (0 for a source-only run, 1 for a whole
// scenario) says whether the target check runs.
void translatefile(RunnerState& state, const PipelineSeams& seams);

// The delivery of the scenario's existing target file (FTP, HTTP, mail, the
// target link's database insert) and the final steps; nothing is
// translated, checked or moved. E and SE are the call's: no translation.
void sendfiles(RunnerState& state, const PipelineSeams& seams);

// A job that failed before its file could be translated (its source
// directory cannot be read): the "Error - " line with the cause, E = -1 and
// the result "-1/-1/-1/-1", then the final steps as for a failed file (run
// logs, NOTIER+ notification, the job ended).
void FailJob(RunnerState& state, const PipelineSeams& seams, std::string_view cause);

// The notification of the job, composed from the partner's settings and the
// state; a port that is no whole number raises SettingsError.
NotificationMail NotificationFor(const RunnerState& state);

}  // namespace runner
