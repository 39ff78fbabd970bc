#include "runner/logs/run_logs.h"

#include <sys/stat.h>

#include <array>
#include <stdexcept>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "platform/base/text.h"
#include "platform/odbc/db_error.h"
#include "runner/loading/passwords.h"
#include "runner/logs/job_counter.h"
#include "runner/logs/job_files.h"
#include "runner/logs/run_database.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Fields 4 and 8 of a run-log line (from 1): the source and target file.
constexpr std::size_t kRunLogSourceField = 3;
constexpr std::size_t kRunLogTargetField = 7;

struct AckShortForm {
  std::string_view marker;
  std::string_view shortForm;
};
constexpr std::array<AckShortForm, 4> kAckShortForms = {{
    {"RCVDMSGACK", "(I/M)"},
    {"SENTACK", "(O/A)"},
    {"SENTMSGACK", "(O/M)"},
    {"RCVDACK", "(I/A)"},
}};

// The error-log lines an acknowledgement input file takes: the engine's
// acknowledgment lines and the runner's "TRANSLATION STARTED: " and
// "TRANSLATION ENDED: ".
constexpr std::array<std::string_view, 8> kAckLinePrefixes = {"EDI", "AK1", "AK2", "AK3",
                                                              "AK4", "AK5", "AK9", "TRA"};

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Header(const RunnerState& state, const std::string& now) {
  const ScenarioHolder& s = state.scenario;
  const std::array<std::string, 12> lines = {
      base::ToUpperAscii(state.ProdName) + " ERROR LOG",
      "",
      "SCENARIO FILE           : " + s.BatchEdit,
      "SOURCE DATA LINK        : " + s.DBedit,
      "SOURCE FILE             : " + s.FileEdit,
      "SOURCE MAP              : " + s.FormatEdit,
      "CROSSWALK               : " + s.FIlterEdit,
      "TARGET MAP              : " + s.destformatedit,
      "TARGET FILE             : " + s.DestFileEdit,
      "TARGET DATA LINK        : " + s.DestDbEdit,
      "",
      "TRANSLATION STARTED: " + now,
  };
  std::string header;
  for (const std::string& line : lines) {
    header += line;
    header += kLineEnd;
  }
  return header;
}

std::string OneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string CsvField(std::string_view field) {
  if (field.find_first_of(",\"") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

// The lock beside the run log is the workbench's purge's too: the file is
// opened only once it is held, since the purge replaces it.
void AppendRunLogLine(const std::string& runLogPath, const std::string& line) {
  const base::FileLock lock(runLogPath + ".lock", runLogPath);
  base::AppendFile runLog;
  runLog.Open(runLogPath, base::AppendFile::Start::AtEnd);
  runLog.Write(line);
  runLog.Close();
}

std::vector<std::string> RunLogRowValues(const RunnerState& state, const std::string& now,
                                         const std::string& sourceReference,
                                         const std::string& lastReference) {
  const ScenarioHolder& s = state.scenario;
  const TranslationValues& t = state.translation;
  // The job number, the time and the counts are the runner's own numbers,
  // never masked.
  std::vector<std::string> values = {state.job.jobNumber, now};
  for (const std::string* field :
       {&s.BatchEdit, &s.DBedit, &s.FileEdit, &s.FormatEdit, &s.FIlterEdit, &s.destformatedit,
        &s.DestFileEdit, &s.DestDbEdit}) {
    values.push_back(MaskPasswords(state, base::FileNamePart(*field)));
  }
  values.push_back(MaskPasswords(state, state.BusinessPartner));
  for (const int count :
       {t.sourceRecordCount, t.sourceErrorCount, t.targetRecordCount, t.errorCount}) {
    values.push_back(std::to_string(count));
  }
  values.push_back(MaskPasswords(state, sourceReference));
  values.push_back(MaskPasswords(state, lastReference));
  return values;
}

// Flushed with the job's other rewrites (FlushDeferredWrites): a kill
// before that leaves it whole or absent, and the job journal makes it again.
void WriteAckInputFile(RunnerState& state, const std::string& ackInputPath,
                       const std::string& errorLogPath) {
  const std::optional<std::string> errorLog = base::ReadWholeFileIfPresent(errorLogPath);
  base::WriteFileAtomic(ackInputPath, AckInputText(errorLog.value_or(std::string())), 0644,
                        base::Rewrite::UseMode, base::Links::WriteThrough, base::Flush::Later);
  state.unflushed.insert(base::DirectoryPart(ackInputPath));
}

// Whether the run log holds the line already (its last field, the job's
// error log, is the job's own).
bool RunLogHolds(const std::string& runLogPath, const std::string& line) {
  const base::FileLock lock(runLogPath + ".lock", runLogPath);
  const std::optional<std::string> runLog = base::ReadWholeFileIfPresent(runLogPath);
  if (!runLog) return false;
  const std::size_t at = runLog->find(line);
  return at != std::string::npos && (at == 0 || (*runLog)[at - 1] == '\n');
}

}  // namespace

void openlog(RunnerState& state) { OpenJobFor(state, ""); }

bool OpenJobFor(RunnerState& state, const std::string& source) {
  EndJob(state);
  const std::string directory = ErrorLogDirectory(state);
  if (!IsDirectory(directory)) {
    throw SettingsError("Error log directory not found: " + directory, directory);
  }
  if (!jobcounter(state, source)) return false;
  JobValues& job = state.job;
  // A job whose error log cannot be made has no files: no later line goes
  // to a log it never had.
  job.errorLogPath.clear();
  job.mappingFilePath.clear();
  job.runLogFields.clear();
  try {
    const std::string now = state.NowText();
    const std::string errorLogPath = ErrorLogPath(state, job.jobNumber);
    job.errorLog.Open(errorLogPath, base::AppendFile::Start::Empty);
    job.errorLog.Write(MaskPasswords(state, Header(state, now)));
    const ScenarioHolder& s = state.scenario;
    job.errorLogPath = errorLogPath;
    job.mappingFilePath = SourceMappingPath(state, job.jobNumber);
    job.runLogFields = {now,          s.BatchEdit,   s.DBedit,         s.FileEdit,
                        s.FormatEdit, s.FIlterEdit,  s.destformatedit, s.DestFileEdit,
                        s.DestDbEdit, s.Scenarioedit};
  } catch (...) {
    EndJob(state);
    throw;
  }
  base::StepPoint("job opened");
  return true;
}

void errorline(RunnerState& state) { WriteErrorLogLine(state, state.translation.errorLine); }

void WriteErrorLogLine(RunnerState& state, std::string_view text) {
  JobValues& job = state.job;
  if (job.errorLogPath.empty()) throw std::logic_error("No job's error log to write to");
  if (!job.errorLog.IsOpen()) job.errorLog.Open(job.errorLogPath, base::AppendFile::Start::AtEnd);
  job.errorLog.Write(MaskPasswords(state, OneLine(text)) + std::string(kLineEnd));
}

void CloseErrorLog(RunnerState& state) { state.job.errorLog.Close(); }

void ReopenErrorLog(RunnerState& state) {
  JobValues& job = state.job;
  if (job.errorLogPath.empty()) throw std::logic_error("No job's error log to reopen");
  if (!job.errorLog.IsOpen()) job.errorLog.Open(job.errorLogPath, base::AppendFile::Start::AtEnd);
}

JobLogs BuildJobLogs(RunnerState& state) {
  const JobValues& job = state.job;
  if (job.runLogFields.empty()) throw std::logic_error("No job to write the run logs of");
  const TranslationValues& t = state.translation;
  JobLogs logs;
  logs.jobNumber = job.jobNumber;
  logs.errorLogPath = ErrorLogPath(state, job.jobNumber);
  const std::string sourceReference = AckReference(t.sourceAckMarkers);
  const std::string lastReference = AckReference(t.ackMarkers);

  std::vector<std::string> fields = job.runLogFields;
  // The job was opened before its own files were known (the first one
  // while the source was still the mask, a later one while the target was
  // still the previous job's): the line names the files the job took and
  // wrote, as its run-database row does.
  fields[kRunLogSourceField] = state.scenario.FileEdit;
  fields[kRunLogTargetField] = state.scenario.DestFileEdit;
  // The counts are the runner's own numbers: a short password must not
  // mask a count that happens to equal it.
  for (std::string& field : fields) field = MaskPasswords(state, field);
  for (const int count : {t.sourceRecordCount, t.targetRecordCount, t.errorCount}) {
    fields.push_back(std::to_string(count));
  }
  fields.push_back(MaskPasswords(state, lastReference));
  fields.push_back(MaskPasswords(state, logs.errorLogPath));
  logs.runLogPath = RunLogPath(state);
  logs.runLogLine = RunLogLine(fields);
  if (!state.partner.Value(Key::ServerConnection).empty()) {
    logs.runLogRow = RunLogRowValues(state, state.NowText(), sourceReference, lastReference);
  }
  if (!state.partner.Value(Key::AckScenario).empty() &&
      !state.partner.Value(Key::AckDataDir).empty()) {
    logs.ackInputPath = AckInputPath(state, job.jobNumber);
  }
  return logs;
}

void WriteJobLogs(RunnerState& state, const JobLogs& logs, bool again) {
  // A job finished after a kill may have written some of its logs already:
  // each is written once.
  if (!again || !RunLogHolds(logs.runLogPath, logs.runLogLine)) {
    AppendRunLogLine(logs.runLogPath, logs.runLogLine);
  }
  base::StepPoint("run log written");

  if (!logs.runLogRow.empty()) {
    // The driver's message alone ("the connection lost") would not say which
    // database or what was lost with it.
    try {
      odbc::Connection& database = OpenRunDatabase(state);
      if (!again || !HasRunLogRow(database, logs.jobNumber, state.BusinessPartner)) {
        InsertRunLogRow(database, logs.runLogRow);
      }
    } catch (const odbc::DbError& e) {
      throw odbc::DbError("The run database of " + state.BusinessPartner +
                              " did not take the run log row of job " + logs.jobNumber + ": " +
                              e.what(),
                          e.diagnostics());
    }
  }
  if (!logs.ackInputPath.empty() && (!again || !base::FileExists(logs.ackInputPath))) {
    WriteAckInputFile(state, logs.ackInputPath, logs.errorLogPath);
  }
}

void writelogs(RunnerState& state) { WriteJobLogs(state, BuildJobLogs(state), false); }

std::string AckReference(std::string_view markers) {
  const std::size_t bar = markers.find('_');
  const std::string_view marker = markers.substr(0, bar);
  const std::string_view value =
      bar == std::string_view::npos ? std::string_view() : markers.substr(bar + 1);
  std::string reference(value);
  reference += ' ';
  std::string_view form = marker;
  for (const AckShortForm& entry : kAckShortForms) {
    if (entry.marker == marker) form = entry.shortForm;
  }
  reference.append(form);
  return reference;
}

std::string RunLogLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += CsvField(fields[i]);
  }
  line += kLineEnd;
  return line;
}

std::string AckInputText(std::string_view errorLogText) {
  std::string text;
  std::size_t start = 0;
  while (start < errorLogText.size()) {
    const std::size_t lineFeed = errorLogText.find('\n', start);
    std::size_t end = lineFeed == std::string_view::npos ? errorLogText.size() : lineFeed;
    if (lineFeed != std::string_view::npos && end > start && errorLogText[end - 1] == '\r') --end;
    const std::string_view line = errorLogText.substr(start, end - start);
    for (const std::string_view prefix : kAckLinePrefixes) {
      if (line.starts_with(prefix)) {
        text.append(line);
        text.append(kLineEnd);
        break;
      }
    }
    if (lineFeed == std::string_view::npos) break;
    start = lineFeed + 1;
  }
  return text;
}

}  // namespace runner
