#include "runner/pipeline/pipeline.h"

#include <unistd.h>

#include <array>
#include <exception>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/errors.h"
#include "platform/base/file_move.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "platform/base/ui_hook.h"
#include "platform/base/work_files.h"
#include "runner/logs/job_counter.h"
#include "runner/logs/job_files.h"
#include "runner/logs/job_journal.h"
#include "runner/logs/run_database.h"
#include "runner/logs/run_logs.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"
#include "runner/targets/target_files.h"
#include "runner/translator_call/translator_call.h"

namespace runner {

namespace {

constexpr std::string_view kMappingErrorStop = "PROCESS INTERRUPTED - MAPPING ERRORS NOT ALLOWED: ";
constexpr std::string_view kCheckStart = "CHECK DESTINATION FILE START: ";
constexpr std::string_view kTranslationEnded = "TRANSLATION ENDED: ";
constexpr std::string_view kErrorStop = "PROCESS INTERRUPTED - ERRORS NOT ALLOWED: ";
constexpr std::string_view kProcessedCopied = "PROCESSED FILE COPIED TO DIRECTORY : ";
constexpr std::string_view kIoErrorBox = "Clearing I/O Error";
constexpr std::string_view kIoErrorLine = "Clearing I/O Error (no dialog shown)";
constexpr std::string_view kNoSourceRows = "NO ROWS FROM THE SOURCE DATABASE - NOT TRANSLATED: ";
constexpr std::string_view kNotificationFailed = "ERROR LOG NOTIFICATION NOT SENT: ";
constexpr std::string_view kNotificationSubject = " Error Log Notification(";

constexpr std::string_view kSourceMode = "SOURCE";
constexpr std::string_view kTargetMode = "DEST";
constexpr std::string_view kSourceSide = "S";
constexpr std::string_view kTargetSide = "T";
// The acknowledgment side the partner reader records: "S" for FASD+Source,
// "D" for FASD+Target.
constexpr std::string_view kAckOnSource = "S";
constexpr std::string_view kAckOnTarget = "D";

constexpr std::string_view kEnvelopeExtension = ".rnm";

bool IsDatabaseLink(const std::optional<DataLink>& link) { return link && link->databaseLink; }

bool HasNoLink(const std::string& link) { return link.empty() || link == "@"; }

// The extension of a file name: from its last "." on, or nothing.
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator)) {
    return {};
  }
  return path.substr(dot);
}

void WriteLine(RunnerState& state, std::string_view head, std::string_view tail) {
  std::string line(head);
  line.append(tail);
  WriteErrorLogLine(state, line);
}

// 1 when the translation of this side builds acknowledgment lines: the
// partner acknowledges (FACD+ and FADD+) on this side.
int AcknowledgmentSwitch(const RunnerState& state, std::string_view side) {
  const SettingsRecord& partner = state.partner;
  return !partner.Value(Key::AckScenario).empty() && !partner.Value(Key::AckDataDir).empty() &&
                 state.AckSide == side
             ? 1
             : 0;
}

// 1 when the engine is to read the source rows from the database itself:
// the source link is a database link that does not save its query's rows
// to the source file.
int SourceRowsSwitch(const RunnerState& state) {
  const ScenarioHolder& s = state.scenario;
  if (HasNoLink(s.DBedit) || !IsDatabaseLink(s.sourceLink)) return 0;
  return s.sourceLink->database.saveResults ? 0 : 1;
}

// One translation with the error log closed, since the translator appends
// to it; its keyword values and error records stored with the side.
void TranslateWithLogClosed(RunnerState& state, int rowsSwitch, std::string_view side) {
  TranslationValues& t = state.translation;
  CloseErrorLog(state);
  t.databaseRowsSwitch = rowsSwitch;
  runtranslator(state);
  if (!t.keywordValues.empty()) {
    t.recordSide = side;
    savekeywords(state);
  }
  if (!t.errorRecords.empty()) {
    t.recordSide = side;
    saveerrors(state);
  }
  ReopenErrorLog(state);
  base::StepPoint(side == kSourceSide ? "source stored" : "target check stored");
}

using Move = std::pair<std::string, std::string>;  // from, to

// The move of the file into the directory as its name, "." and the job
// number.
Move MoveIntoDirectory(const RunnerState& state, const std::string& file,
                       const std::string& directory) {
  const std::string source = base::NormalizePath(file);
  return {source, base::JoinPath(AtHome(state.HomeDir, directory),
                                 base::FileNamePart(source) + "." + state.job.jobNumber)};
}

// The moves of a job, recorded in the partner's job journal first: a kill
// between two of them, or before the run logs, is finished by the next call.
// A file that cannot be moved stays where it is, and the line says why; it
// is an error of the job (E), so the run log shows it and NOTIER+ tells.
void MakeMoves(RunnerState& state, const std::vector<Move>& moves) {
  if (moves.empty()) return;
  RecordJobMoves(state, moves);
  for (const auto& [source, destination] : moves) {
    if (base::StepHandlerInstalled()) base::StepPoint("move " + base::FileNamePart(source));
    try {
      base::MoveToNewFile(source, destination);
    } catch (const base::FileError& e) {
      WriteErrorLogLine(state, e.what());
      TranslationValues& t = state.translation;
      if (t.errorCount >= 0) ++t.errorCount;
    }
  }
}

// A stop: its line, the file moved into the partner's directory for it when
// one is named.
void Stop(RunnerState& state, std::string_view line, const std::string& file, Key directory) {
  state.translation.errorLine = std::string(line) + state.NowText();
  errorline(state);
  const std::string& into = state.partner.Value(directory);
  if (!into.empty() && !file.empty()) MakeMoves(state, {MoveIntoDirectory(state, file, into)});
}

// A target "AUTO" that the source side alone leaves unbuilt (GetData): the
// translator, which opens every target it is given, writes into a work file
// of the runner's reserved name in the home instead, removed once the
// translation is over; a kill in between leaves it to the sweep of the next job. From then
// on the job has no target file: nothing of it is delivered, inserted or
// moved, and no stray "AUTO" is left for a later mask to take. The logs
// still name the target as the scenario gives it.
class UnbuiltTargetAside {
 public:
  explicit UnbuiltTargetAside(RunnerState& state) : state_(state) {
    if (!state.unbuiltTarget) return;
    std::string& target = state.scenario.DestFileEdit;
    named_ = target;
    workFile_ = base::WorkFileFor(AtHome(state.HomeDir, "AUTO"));
    target = state.unbuiltTarget->first + workFile_ + state.unbuiltTarget->second;
  }
  UnbuiltTargetAside(const UnbuiltTargetAside&) = delete;
  UnbuiltTargetAside& operator=(const UnbuiltTargetAside&) = delete;
  ~UnbuiltTargetAside() {
    if (!Active()) return;
    Discard();
    state_.scenario.DestFileEdit = named_;
  }

  bool Active() const { return !workFile_.empty(); }

  // After the translation: the work file goes, the job goes on without a
  // target file.
  void Discard() {
    if (!Active()) return;
    ::unlink(workFile_.c_str());
    state_.scenario.DestFileEdit.clear();
  }

 private:
  RunnerState& state_;
  std::string named_;
  std::string workFile_;
};

// The target check translates the target as a source of the target
// definition alone. The scenario's seven settings are put back however the
// check ends, so a failed check leaves the next file its scenario.
class TargetAsSource {
 public:
  explicit TargetAsSource(ScenarioHolder& scenario) : scenario_(scenario) {
    for (std::size_t i = 0; i < kSettings.size(); ++i) saved_[i] = scenario.*kSettings[i];
    scenario.FileEdit = scenario.DestFileEdit;
    scenario.FormatEdit = scenario.destformatedit;
    for (auto cleared :
         {&ScenarioHolder::DBedit, &ScenarioHolder::FIlterEdit, &ScenarioHolder::DestFileEdit,
          &ScenarioHolder::destformatedit, &ScenarioHolder::DestDbEdit}) {
      (scenario.*cleared).clear();
    }
  }
  TargetAsSource(const TargetAsSource&) = delete;
  TargetAsSource& operator=(const TargetAsSource&) = delete;
  ~TargetAsSource() {
    for (std::size_t i = 0; i < kSettings.size(); ++i) scenario_.*kSettings[i] = saved_[i];
  }

 private:
  static constexpr std::array<std::string ScenarioHolder::*, 7> kSettings = {
      &ScenarioHolder::FileEdit,   &ScenarioHolder::FormatEdit,   &ScenarioHolder::DBedit,
      &ScenarioHolder::FIlterEdit, &ScenarioHolder::DestFileEdit, &ScenarioHolder::destformatedit,
      &ScenarioHolder::DestDbEdit};
  ScenarioHolder& scenario_;
  std::array<std::string, kSettings.size()> saved_;
};

void CheckTarget(RunnerState& state) {
  TranslationValues& t = state.translation;
  state.job.mappingFilePath = DestinationMappingPath(state, state.job.jobNumber);
  t.sideFlag = 1;
  cleancrlf(state);
  if (ExtensionOf(state.scenario.DestFileEdit) == kEnvelopeExtension) writernm(state);
  WriteLine(state, kCheckStart, state.NowText());

  const TargetAsSource check(state.scenario);
  state.crosswalkSwitch = 0;
  t.ackSwitch = AcknowledgmentSwitch(state, kAckOnTarget);
  if (!state.partner.Flag(Key::NoDestinationCheck)) {
    TranslateWithLogClosed(state, 0, kTargetSide);
  }
  t.targetRecordCount = t.recordCount;
}

// Delivery by the target link: FTP upload, HTTP send, mail. The mail's
// attachments are the link's own and, with SMTPDX+Y, this file's target,
// listed anew for each send.
// withTarget false: the job has no target file (UnbuiltTargetAside), so
// the upload and the HTTP send, which carry nothing else, are left out, and
// the mail goes with the link's own attachments only.
void Deliver(RunnerState& state, Transports& transports, bool withTarget = true) {
  const ScenarioHolder& s = state.scenario;
  if (!s.targetLink) return;
  const DataLink& link = *s.targetLink;
  if (withTarget && link.Flag(LinkKey::FtpSend)) transports.UploadByFtp(state, s.DestFileEdit);
  if (withTarget && link.Flag(LinkKey::HttpSend)) transports.SendByHttp(state, s.DestFileEdit);
  if (link.Flag(LinkKey::SmtpSend)) {
    std::vector<std::string> attachments = link.attachments;
    if (withTarget && link.Flag(LinkKey::SmtpAttachTarget)) attachments.push_back(s.DestFileEdit);
    transports.SendMail(state, attachments);
  }
}

void MoveProcessedFiles(RunnerState& state) {
  const std::string& processed = state.partner.Value(Key::ProcessedDir);
  if (processed.empty()) return;
  // The paths as they stand now: the moves of a stop have not happened.
  const std::string source = state.scenario.FileEdit;
  const std::string target = state.scenario.DestFileEdit;
  std::vector<Move> moves;
  if (MovesSourceToProcessed(state.partner)) {
    moves.push_back(MoveIntoDirectory(state, source, processed));
  }
  // A job without a target file has none to move.
  if (MovesTargetToProcessed(state.partner) && !target.empty()) {
    moves.push_back(MoveIntoDirectory(state, target, processed));
  }
  MakeMoves(state, moves);
  WriteLine(state, kProcessedCopied, processed);
}

bool StillPlaceholder(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::string head(kDatabaseRowsPlaceholder.size() + 1, '\0');
  file.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head == kDatabaseRowsPlaceholder;
}

// A failed statement or record of the database steps is an error of the
// translation it feeds or follows; a translation that failed keeps E = -1.
void CountDatabaseErrors(TranslationValues& t) {
  if (t.errorCount >= 0) t.errorCount += t.databaseErrors;
  t.databaseErrors = 0;
}

void InsertTarget(RunnerState& state, DatabaseSteps& database) {
  if (!IsDatabaseLink(state.scenario.targetLink)) return;
  database.CloseConnection(state);
  state.databaseMode = kTargetMode;
  database.RunStatements(state);
  CountDatabaseErrors(state.translation);
}

// Steps 1 to 15 of one source file; a stop returns early.
void TranslateAndDeliver(RunnerState& state, const PipelineSeams& seams) {
  const ScenarioHolder& s = state.scenario;
  const SettingsRecord& partner = state.partner;
  TranslationValues& t = state.translation;

  // Before any target can carry the job's interchange number.
  RecordJobStart(state);
  if (IsDatabaseLink(s.sourceLink)) {
    state.databaseMode = kSourceMode;
    seams.database.RunStatements(state);
    // The placeholder is no document: with no rows or a failed first
    // statement there is nothing to translate or deliver.
    if (StillPlaceholder(s.FileEdit)) {
      WriteLine(state, kNoSourceRows, s.FileEdit);
      return;
    }
  }
  t.sideFlag = 0;
  cleancrlf(state);
  t.ackSwitch = AcknowledgmentSwitch(state, kAckOnSource);
  UnbuiltTargetAside unbuilt(state);
  TranslateWithLogClosed(state, SourceRowsSwitch(state), kSourceSide);
  unbuilt.Discard();
  CountDatabaseErrors(t);

  if (t.errorCount != 0 && partner.Flag(Key::NoMappingErrors)) {
    Stop(state, kMappingErrorStop, s.FileEdit, Key::ErrorSourceDir);
    return;
  }
  t.sourceErrorCount = t.errorCount;
  t.sourceAckMarkers = t.ackMarkers;
  t.sourceRecordCount = t.recordCount;
  t.targetRecordCount = 0;

  if (state.crosswalkSwitch == 1 && !s.DestFileEdit.empty() && !s.destformatedit.empty()) {
    CheckTarget(state);
  }
  WriteLine(state, kTranslationEnded, state.NowText());

  // The source stays where it is, to be translated again once the
  // definitions are mended.
  if ((t.errorCount != 0 || t.sourceErrorCount != 0) && partner.Flag(Key::NoTranslationErrors)) {
    Stop(state, kErrorStop, s.DestFileEdit, Key::ErrorTargetDir);
    return;
  }
  // The database target link is a delivery too: it runs before the
  // processed files move, so a kill between them repeats it at the next run
  // instead of losing it, and it still finds the target where the scenario
  // names it when PROCBX+ moves the target away.
  Deliver(state, seams.transports, !unbuilt.Active());
  InsertTarget(state, seams.database);
  base::StepPoint("delivered");
  MoveProcessedFiles(state);
  base::StepPoint("processed moved");
}

void ClearingIoError(RunnerState& state) {
  base::BoxRequest box;
  box.kind = "io error";
  box.caption = std::string(kIoErrorBox);
  box.text = std::string(kIoErrorBox);
  box.buttons = {base::BoxAnswer::Ok};
  if (!base::HasUiHook()) {
    WriteErrorLogLine(state, kIoErrorLine);
    return;
  }
  base::AskUser(box);
}

// Runs the steps; a failure becomes the "Error - " line. Returns whether
// the steps ran to their end or to a stop.
template <typename Steps>
bool RunLogged(RunnerState& state, bool ioErrorBox, Steps steps) {
  try {
    steps();
    return true;
  } catch (const std::exception& e) {
    if (ioErrorBox && dynamic_cast<const base::FileError*>(&e) != nullptr) ClearingIoError(state);
    state.translation.errorLine = std::string(kFailureLine) + e.what();
    errorline(state);
    return false;
  }
}

bool NotificationDue(const RunnerState& state, bool failed) {
  const SettingsRecord& partner = state.partner;
  const TranslationValues& t = state.translation;
  if (partner.Flag(Key::NotifyAlways)) return true;
  return partner.Flag(Key::NotifyOnErrors) &&
         (t.errorCount > 0 || t.sourceErrorCount > 0 || failed);
}

// The final steps of a job: the run logs, the notification, the job ended.
void FinishJob(RunnerState& state, Transports& transports, bool failed) {
  struct JobEnd {
    RunnerState& state;
    ~JobEnd() { EndJob(state); }
  } jobEnd{state};

  CloseErrorLog(state);
  writelogs(state);
  ClearJobRecord(state);
  if (!NotificationDue(state, failed)) return;
  try {
    transports.SendNotification(state, NotificationFor(state));
  } catch (const std::exception& e) {
    WriteLine(state, kNotificationFailed, e.what());
  }
}

}  // namespace

void translatefile(RunnerState& state, const PipelineSeams& seams) {
  state.translation = TranslationValues{};
  const bool ended = RunLogged(state, true, [&] { TranslateAndDeliver(state, seams); });
  FinishJob(state, seams.transports, !ended);
  base::StepPoint("job ended");
}

void sendfiles(RunnerState& state, const PipelineSeams& seams) {
  const bool ended = RunLogged(state, false, [&] {
    Deliver(state, seams.transports);
    InsertTarget(state, seams.database);
  });
  FinishJob(state, seams.transports, !ended);
}

void FailJob(RunnerState& state, const PipelineSeams& seams, std::string_view cause) {
  state.translation = TranslationValues{};
  state.translation.resultString = std::string(kNoResult);
  state.translation.errorLine = std::string(kFailureLine) + std::string(cause);
  errorline(state);
  FinishJob(state, seams.transports, true);
}

NotificationMail NotificationFor(const RunnerState& state) {
  const SettingsRecord& partner = state.partner;
  const std::string errorLog = ErrorLogPath(state, state.job.jobNumber);
  NotificationMail mail;
  mail.host = partner.Value(Key::NotifyHost);
  mail.port = ReadInteger(partner.Value(Key::NotifyPort), state.partnerFile);
  mail.user = partner.Value(Key::NotifyUserId);
  mail.password = partner.Value(Key::NotifyPassword);
  mail.authentication = state.NotifyAuthKind;
  mail.senderName = state.ProdName;
  mail.senderAddress = partner.Value(Key::NotifyUserId);
  mail.recipients = partner.Value(Key::NotifyTo);
  mail.subject =
      state.ProdName + std::string(kNotificationSubject) + base::FileNamePart(errorLog) + ")";
  mail.attachment = errorLog;
  return mail;
}

}  // namespace runner
