// The logs of a job: its error log, the run log "edilog.csv" and, for
// partners that acknowledge, the acknowledgement input file.
//
// The error log is shared: `openlog` writes its header, the pipeline, the
// database steps and the transports add lines through `errorline` and
// WriteErrorLogLine, and the translator appends its own lines while the
// runner has the file closed (CloseErrorLog, ReopenErrorLog). Lines end
// with CR LF and never show a password.
//
// The run log gets one line per job, of 15 fields separated by ",": a field
// holding "," or a double quote is written in double quotes with inner
// quotes doubled, every other field as it is. Each line is appended in one
// write while the lock file "edilog.csv.lock" beside the run log is held,
// the lock the workbench's log purge holds while it replaces the file, so
// no line is interleaved with another or lost.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/loading/runner_state.h"

namespace runner {

// Opens a new job: releases what the previous job still held, numbers the
// job (jobcounter: the partner's job lock is held from here until EndJob),
// sets the paths of its error log and source mapping file, creates the
// error log anew with its 12 header lines and keeps it open, and takes the
// first ten fields of its run-log line: the date and time, then the
// scenario file, the source link, the source file, the source message, the
// crosswalk, the target message, the target file, the target link and the
// partner file as the scenario holder has them now.
//
// A missing ELOG+ directory raises SettingsError "Error log directory not
// found: <directory>" before the counter moves; any failure leaves no job
// lock held and no file open.
void openlog(RunnerState& state);
// openlog for a job of one source file: once the partner's job lock is
// held, and before a number is taken, the source is looked for; when
// another runner has taken it away meanwhile, no job is opened and false
// is returned.
bool OpenJobFor(RunnerState& state, const std::string& source);

// Writes the state's error line as one line to the job's error log.
void errorline(RunnerState& state);
// Writes text as one line (line breaks inside become blanks) to the job's
// error log, reopening it for appending when the runner had closed it.
void WriteErrorLogLine(RunnerState& state, std::string_view text);
// Around a translation, which appends to the same file.
void CloseErrorLog(RunnerState& state);
void ReopenErrorLog(RunnerState& state);

// The end of a job's logs: appends the job's run-log line (its source and
// target file as the scenario holder has them now, the files of this job;
// its last five fields SR, TR, E, the acknowledgment reference of the last
// translation and the error log path); with "DBSERV+" inserts its `Edi_Log` row; with
// FACD+ and FADD+ both set writes FADD+/997_<job>.inp anew from the error
// log's lines that begin with one of "EDI", "AK1", "AK2", "AK3", "AK4",
// "AK5", "AK9", "TRA".
void writelogs(RunnerState& state);

// What writelogs writes for the job, built from the state as it stands: a
// job's journal carries it while the job's files move, so that the next call
// can write it for a job that a kill ended there.
struct JobLogs {
  std::string jobNumber;
  std::string errorLogPath;
  std::string runLogPath;
  std::string runLogLine;              // with its CR LF
  std::vector<std::string> runLogRow;  // the Edi_Log values; none without a run database
  std::string ackInputPath;            // none when the partner does not acknowledge
};
JobLogs BuildJobLogs(RunnerState& state);
// Writes the logs; again: a second try for a job that a kill ended, which
// writes only what is not there yet.
void WriteJobLogs(RunnerState& state, const JobLogs& logs, bool again);

// The acknowledgment reference of a translation's markers "<marker>_<value>":
// the value, a blank and the marker's short form ("SENTACK_123" gives
// "123 (O/A)"); a marker of no short form stays as it is, and no markers
// give one blank.
std::string AckReference(std::string_view markers);

// A run-log line of the fields, with its CR LF.
std::string RunLogLine(const std::vector<std::string>& fields);

// The acknowledgement input file's text from an error log's text.
std::string AckInputText(std::string_view errorLogText);

}  // namespace runner
