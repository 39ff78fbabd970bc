#include "runner/driver/run_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/file_mask.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "runner/loading/passwords.h"
#include "runner/loading/settings_loading.h"
#include "runner/logs/job_counter.h"
#include "runner/logs/run_logs.h"
#include "runner/pipeline/pipeline.h"
#include "runner/settings/settings_io.h"
#include "runner/targets/target_files.h"

namespace runner {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSourceRows = "ADOINS|";
constexpr std::string_view kTargetRows = "ADOTRG|";
constexpr std::string_view kMapRows = "ADOMAP|";
constexpr std::string_view kAutomatic = "AUTO";

constexpr std::string_view kSourceFileLine = "SOURCE FILE             : ";
constexpr std::string_view kAutoTargetLine = "AUTO - TARGET FILE             : ";
constexpr std::string_view kSourceGoneLine = "SOURCE FILE NO LONGER PRESENT - NOT TRANSLATED: ";
constexpr std::string_view kNoFileLine = "SOURCE IS NO REGULAR FILE - NOT TRANSLATED: ";
constexpr std::string_view kChainStoppedLine =
    "SCENARIO ALREADY RUN IN THIS CALL - CHAIN STOPPED: ";

// The translator's work files, which it writes beside the sources.
constexpr std::array<std::string_view, 4> kEngineWorkFiles = {"xmlfile.out", "unicodeline.inp",
                                                              "x12_temp_split.txt", "tempfile.tmp"};

bool Holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The start of the fourth "|"-separated part of a database file field (the
// file name), or npos when the field has fewer parts.
std::size_t FilePartStart(std::string_view field) {
  std::size_t start = 0;
  for (int part = 1; part < 4; ++part) {
    const std::size_t bar = field.find('|', start);
    if (bar == std::string_view::npos) return std::string_view::npos;
    start = bar + 1;
  }
  return start;
}

std::string FilePart(std::string_view field, std::size_t start) {
  const std::size_t end = field.find('|', start);
  return std::string(field.substr(start, end == std::string_view::npos ? end : end - start));
}

bool IsEngineWorkFile(std::string_view name) {
  return std::any_of(kEngineWorkFiles.begin(), kEngineWorkFiles.end(),
                     [&](std::string_view work) { return SameLetters(name, work); });
}

// A backup copy is named by the stamp of the second it was made and "_":
// any stamp of the same shape as the one of now (digits where it has
// digits, its separators elsewhere).
bool IsBackupCopy(std::string_view name, std::string_view stampOfNow) {
  if (name.size() <= stampOfNow.size() || name[stampOfNow.size()] != '_') return false;
  for (std::size_t i = 0; i < stampOfNow.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(stampOfNow[i])) != 0;
    if (digit ? std::isdigit(static_cast<unsigned char>(name[i])) == 0 : name[i] != stampOfNow[i]) {
      return false;
    }
  }
  return true;
}

const DataLink* SourceLinkOf(const RunnerState& state) {
  const std::optional<DataLink>& link = state.scenario.sourceLink;
  return link ? &*link : nullptr;
}

// The source file of one match: the mask's directory and the match's name,
// inside the kept database field when there is one.
std::string SourceFileOf(const RunnerState& state, const std::string& mask,
                         const std::string& name) {
  const std::string path = base::DirectoryPart(mask) + name;
  return state.sourcePrefix.empty() ? path : state.sourcePrefix + path + "|";
}

// What the name of a listed source holds when its job opens.
enum class SourceNow { File, Gone, NoFile };

// Opened without waiting, as anything put under the name since the listing
// (a fifo, a device) would hold the call, and the partner's job lock with it.
SourceNow LookAtSource(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? SourceNow::Gone : SourceNow::NoFile;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? SourceNow::File : SourceNow::NoFile;
}

// The partner's job lock is held from here on: a file that another runner
// took meanwhile is not translated again, nor is a name that no longer
// holds a regular file.
bool SourceStillThere(RunnerState& state, const std::string& path) {
  const SourceNow now = LookAtSource(path);
  if (now == SourceNow::File) return true;
  WriteErrorLogLine(state,
                    std::string(now == SourceNow::Gone ? kSourceGoneLine : kNoFileLine) + path);
  EndJob(state);
  return false;
}

// The automatic target of this match; returns its log line.
std::string AutomaticTarget(RunnerState& state, const std::string& target) {
  ScenarioHolder& s = state.scenario;
  // Inside a database field the name is built as for a bare "AUTO", so the
  // field's connection never counts as a directory.
  s.DestFileEdit = state.targetPrefix.empty() ? target : std::string(kAutomatic);
  autofilename(state);
  const std::string name = s.DestFileEdit;
  if (!state.targetPrefix.empty()) s.DestFileEdit = state.targetPrefix + name + "|";
  return std::string(kAutoTargetLine) + name;
}

// The target field around an "AUTO" that the method leaves unbuilt (GetData
// translates the source side only, PostData delivers what is there): a bare
// "AUTO", or the file part of a database field; nothing for any other field.
std::optional<std::pair<std::string, std::string>> AroundUnbuiltName(const std::string& target) {
  if (target == kAutomatic) return std::pair<std::string, std::string>();
  if (!Holds(target, kTargetRows)) return std::nullopt;
  const std::size_t fileStart = FilePartStart(target);
  if (fileStart == std::string::npos || FilePart(target, fileStart) != kAutomatic) {
    return std::nullopt;
  }
  return std::pair(target.substr(0, fileStart), target.substr(fileStart + kAutomatic.size()));
}

// An unbuilt "AUTO" is still a name that the delivery opens and the logs
// show: like every relative name it lies in HomeDir, never in the caller's
// working directory. Returns the field around it, or nothing.
std::optional<std::pair<std::string, std::string>> AnchorUnbuiltTarget(RunnerState& state) {
  std::string& target = state.scenario.DestFileEdit;
  std::optional<std::pair<std::string, std::string>> around = AroundUnbuiltName(target);
  if (around) target = around->first + AtHome(state.HomeDir, kAutomatic) + around->second;
  return around;
}

// The steps `rundata` and `runbatch` share; wholeScenario marks the second.
void RunScenarioFiles(RunnerState& state, const PipelineSeams& seams, bool wholeScenario) {
  loadall(state);
  openlog(state);
  receivefiles(state, seams);
  base::StepPoint("received");

  ScenarioHolder& s = state.scenario;
  std::string mask = s.FileEdit;
  const std::string target = s.DestFileEdit;
  const int crosswalkSwitch = wholeScenario ? 1 : 0;

  state.sourcePrefix.clear();
  if (Holds(mask, kSourceRows)) {
    const std::size_t fileStart = FilePartStart(mask);
    if (fileStart != std::string::npos) {
      state.sourcePrefix = mask.substr(0, fileStart);
      mask = AtHome(state.HomeDir, FilePart(mask, fileStart));
    }
  }

  bool automatic = false;
  state.targetPrefix.clear();
  // The source side alone builds no target that only the whole run names:
  // the pipeline gives the translator none to leave behind (see
  // translatefile).
  state.unbuiltTarget.reset();
  if (!wholeScenario) state.unbuiltTarget = AnchorUnbuiltTarget(state);
  if (wholeScenario) {
    if (Holds(target, kTargetRows)) {
      const std::size_t fileStart = FilePartStart(target);
      if (fileStart != std::string::npos && FilePart(target, fileStart) == kAutomatic) {
        state.targetPrefix = target.substr(0, fileStart);
        automatic = true;
      }
    } else {
      automatic = !target.empty() && base::FileNamePart(target) == kAutomatic;
    }
  }

  if (Holds(mask, kMapRows)) {
    state.crosswalkSwitch = crosswalkSwitch;
    translatefile(state, seams);
    return;
  }

  const DataLink* sourceLink = SourceLinkOf(state);
  if (sourceLink != nullptr && sourceLink->databaseLink) {
    if (base::FileNamePart(mask).find_first_of("*?") != std::string::npos) {
      throw SettingsError("A database source link takes one source file, not the file mask " + mask,
                          mask);
    }
    base::WriteFileAtomic(mask, std::string(kDatabaseRowsPlaceholder));
  }

  std::vector<std::string> matches;
  try {
    matches = SourceMatches(state, mask);
  } catch (const base::FileError& e) {
    // Nothing found because nothing could be looked at is no quiet run.
    FailJob(state, seams, e.what());
    return;
  }
  base::StepPoint("files listed");
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const std::string path = base::DirectoryPart(mask) + matches[i];
    s.FileEdit = SourceFileOf(state, mask, matches[i]);
    state.crosswalkSwitch = crosswalkSwitch;
    // The first job was opened before the listing, under the job lock;
    // each later one only for a source that is still there.
    if (i > 0 && !OpenJobFor(state, path)) continue;
    if (!SourceStillThere(state, path)) continue;
    if (wholeScenario) {
      const std::string autoLine = automatic ? AutomaticTarget(state, target) : std::string();
      base::StepPoint("target named");
      WriteErrorLogLine(state, std::string(kSourceFileLine) + s.FileEdit);
      if (automatic) WriteErrorLogLine(state, autoLine);
    }
    translatefile(state, seams);
  }
}

std::atomic<bool> callRunning{false};

class OneCallAtATime {
 public:
  OneCallAtATime() {
    if (callRunning.exchange(true)) {
      throw std::runtime_error("Another scenario run is in progress in this process");
    }
  }
  OneCallAtATime(const OneCallAtATime&) = delete;
  OneCallAtATime& operator=(const OneCallAtATime&) = delete;
  ~OneCallAtATime() { callRunning = false; }
};

bool JobOpen(const RunnerState& state) {
  return state.job.jobLock.held() && !state.job.errorLogPath.empty();
}

void RunMethodRoutine(RunMethod method, RunnerState& state, const PipelineSeams& seams) {
  switch (method) {
    case RunMethod::GetData:
      rungetdata(state, seams);
      return;
    case RunMethod::PostData:
      runpostdata(state, seams);
      return;
    case RunMethod::CrossWalk:
      runcrosswalk(state, seams);
      return;
  }
}

}  // namespace

void loadall(RunnerState& state) {
  loadini(state);
  loadscenario(state);
}

void loadscenario(RunnerState& state) {
  state.StartScenario();
  const std::size_t at = state.ProdName.find('@');
  if (at != std::string::npos) {
    state.ProdName.erase(at);
    state.scenario.debugbox = true;
  }
  loadbatch(state);
  loadtrans(state);
  const auto linked = [](const std::string& link) { return !link.empty() && link != "@"; };
  if (linked(state.scenario.DBedit)) loadlink(state);
  if (linked(state.scenario.DestDbEdit)) loadlink_dest(state);
}

void closerun(RunnerState& state, const PipelineSeams& seams) noexcept {
  const ScenarioHolder& s = state.scenario;
  const bool linked =
      (s.sourceLink && s.sourceLink->databaseLink) || (s.targetLink && s.targetLink->databaseLink);
  try {
    if (linked) seams.database.CloseConnection(state);
  } catch (...) {
    // Closing what is already gone changes nothing.
  }
  try {
    ReturnUntakenJobNumbers(state);
  } catch (...) {
    // The numbers taken ahead stay skipped, as after a kill.
  }
  FlushDeferredWrites(state);
  state.Release();
  state.StartScenario();
}

void rundata(RunnerState& state, const PipelineSeams& seams) {
  RunScenarioFiles(state, seams, false);
}

void runbatch(RunnerState& state, const PipelineSeams& seams) {
  RunScenarioFiles(state, seams, true);
}

void rungetdata(RunnerState& state, const PipelineSeams& seams) {
  rundata(state, seams);
  closerun(state, seams);
}

void runpostdata(RunnerState& state, const PipelineSeams& seams) {
  loadall(state);
  AnchorUnbuiltTarget(state);
  state.crosswalkSwitch = 1;
  openlog(state);
  sendfiles(state, seams);
  closerun(state, seams);
}

void runcrosswalk(RunnerState& state, const PipelineSeams& seams) {
  state.NextScenario = state.BatchFile;
  state.savedProductName = state.ProdName;
  std::set<std::string> ran;
  while (!state.NextScenario.empty()) {
    const std::string scenario =
        fs::path(AtHome(state.HomeDir, state.BatchFile)).lexically_normal().string();
    if (!ran.insert(scenario).second) {
      if (!state.job.errorLogPath.empty()) {
        WriteErrorLogLine(state, std::string(kChainStoppedLine) + scenario);
        CloseErrorLog(state);
      }
      return;
    }
    runbatch(state, seams);
    state.ProdName = state.savedProductName;
    state.BatchFile = state.NextScenario;
    closerun(state, seams);
  }
}

void receivefiles(RunnerState& state, const PipelineSeams& seams) {
  const DataLink* link = SourceLinkOf(state);
  if (link == nullptr) return;
  Transports& transports = seams.transports;
  if (link->Flag(LinkKey::Pop3Receive)) transports.ReceiveByPop3(state);
  if (link->Flag(LinkKey::FtpReceive)) {
    struct Disconnect {
      Transports& transports;
      RunnerState& state;
      ~Disconnect() { transports.DisconnectFtp(state); }
    } disconnect{transports, state};
    const std::vector<std::string> listed = transports.ReceiveByFtp(state);
    if (link->Flag(LinkKey::FtpDeleteRemote)) {
      const std::string& remote = link->Value(LinkKey::FtpRemoteFile);
      if (Holds(remote, "*.*")) {
        for (const std::string& name : listed) transports.DeleteByFtp(state, name);
      } else {
        transports.DeleteByFtp(state, remote);
      }
    }
  }
  if (link->Flag(LinkKey::HttpReceive)) transports.ReceiveByHttp(state);
}

std::vector<std::string> SourceMatches(const RunnerState& state, const std::string& mask) {
  const std::string pattern = base::FileNamePart(mask);
  const std::string stamp = BackupStamp(state);
  std::vector<std::string> names;
  const std::string directory = base::DirectoryPart(mask);
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!base::MatchesFileMask(pattern, name) || IsEngineWorkFile(name) || IsBackupCopy(name, stamp)) {
      continue;
    }
    std::error_code fileError;
    if (!it->is_regular_file(fileError) || it->file_size(fileError) == 0 || fileError) continue;
    names.push_back(name);
  }
  if (error) {
    throw base::FileError("Cannot read source directory " + directory + ": " + error.message(),
                          directory);
  }
  std::sort(names.begin(), names.end());
  return names;
}

RunOutputs RunCall(RunMethod method, const RunInputs& inputs, const PipelineSeams& seams,
                   Clock clock) {
  const OneCallAtATime one;
  RunnerState state(inputs.ProdName, inputs.BatchFile, inputs.ProdIni, inputs.HomeDir,
                    std::move(clock));
  try {
    RunMethodRoutine(method, state, seams);
  } catch (const std::exception& e) {
    const std::string message = MaskPasswords(state, e.what());
    if (JobOpen(state)) {
      try {
        WriteErrorLogLine(state, std::string(kFailureLine) + message);
      } catch (const std::exception&) {
        // The call fails with its own message, whether or not the log took it.
      }
    }
    closerun(state, seams);
    if (message == e.what()) throw;
    throw std::runtime_error(message);
  }
  RunOutputs outputs;
  const TranslationValues& t = state.translation;
  outputs.Rslt = t.resultString;
  outputs.Coreci = t.resultString.empty() ? "0" : std::to_string(t.recordCount);
  outputs.ErFileName = state.job.errorLogPath;
  outputs.MapFileName = state.job.mappingFilePath;
  return outputs;
}

}  // namespace runner
