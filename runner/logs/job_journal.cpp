#include "runner/logs/job_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>

#include "platform/base/descriptor.h"
#include "platform/base/errors.h"
#include "platform/base/file_move.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/step_point.h"
#include "platform/base/work_files.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/job_files.h"
#include "runner/logs/run_database.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kJournalStem = "-job_";
constexpr std::string_view kEnd = "END+";
constexpr std::string_view kLineEnd = "\r\n";

// Values are one line each: "%", CR and LF are written as "%25", "%0D",
// "%0A".
std::string Escaped(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (const char c : value) {
    if (c == '%') {
      text += "%25";
    } else if (c == '\r') {
      text += "%0D";
    } else if (c == '\n') {
      text += "%0A";
    } else {
      text += c;
    }
  }
  return text;
}

std::string Unescaped(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view code = text.substr(i, 3);
    if (code == "%25" || code == "%0D" || code == "%0A") {
      value += code == "%25" ? '%' : code == "%0D" ? '\r' : '\n';
      i += 2;
    } else {
      value += text[i];
    }
  }
  return value;
}

void Add(std::string& text, std::string_view key, std::string_view value) {
  text.append(key);
  text += '+';
  text += Escaped(value);
  text += '\n';
}

// A target the job may leave as a file of its own: only a whole-scenario
// run writes one, and not a database field. The source side alone builds
// none: an "AUTO" it leaves unbuilt goes to a work file that the sweep of
// the next job removes, and a target field it is given as it stands may
// name anybody's file.
std::string TargetFileOf(const RunnerState& state) {
  if (state.crosswalkSwitch != 1) return {};
  const std::string& target = state.scenario.DestFileEdit;
  if (target.empty() || target.find('|') != std::string::npos) return {};
  return AtHome(state.HomeDir, target);
}

std::string StartRecord(const RunnerState& state) {
  std::string text;
  Add(text, "JOB", state.job.jobNumber);
  const std::optional<int64_t> counter = CounterValueIfValid(state.job.interchangeCounter);
  Add(text, "ISA", counter ? std::to_string(*counter + 1) : std::string());
  Add(text, "TARGET", TargetFileOf(state));
  Add(text, "MOVESTARGET", MovesTargetToProcessed(state.partner) ? "Y" : "N");
  return text;
}

// A record is written over the start of the file, never by truncating it:
// on the usual file systems a truncation or a new file costs a journal
// commit, an overwrite of blocks the file already has only the page cache.
// Its first line, "RECORD+<length>+<checksum>", says how long it is and
// what it sums to; what follows past that length is an older record's tail.
// A record cut short by a kill does not sum up and counts as none: it was
// being written before the step it guards. An emptied journal starts with
// "EMPTY+". Nothing of it is flushed on its own: a kill leaves the page
// cache, which holds it, and against a power cut it is no weaker than the
// files of the job it guards, flushed with it (FlushDeferredWrites).
constexpr std::string_view kRecordLine = "RECORD+";
constexpr std::string_view kEmptyLine = "EMPTY+\n";

uint64_t Checksum(std::string_view text) {
  uint64_t hash = 1469598103934665603ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

void Overwrite(const std::string& path, const std::string& text) {
  const base::Descriptor fd(
      base::OpenRetrying(path, O_WRONLY | O_CREAT, static_cast<mode_t>(0600)));
  const auto fail = [&](int err) {
    throw base::FileError("Cannot write file " + path + ": " + std::generic_category().message(err),
                          path);
  };
  if (fd.get() < 0) fail(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n =
        ::pwrite(fd.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(errno);
    done += static_cast<std::size_t>(n);
  }
}

void WriteRecord(RunnerState& state, const std::string& record) {
  const std::string path = JobJournalPath(state);
  const std::string body = record + std::string(kEnd) + "\n";
  Overwrite(path, std::string(kRecordLine) + std::to_string(body.size()) + "+" +
                      std::to_string(Checksum(body)) + "\n" + body);
  state.unflushed.insert(base::DirectoryPart(path));
  state.job.jobRecorded = true;
}

// The body of the journal's record, or nothing.
std::optional<std::string> RecordBody(const std::string& text) {
  if (!text.starts_with(kRecordLine)) return std::nullopt;
  const std::size_t lineEnd = text.find('\n');
  const std::size_t plus = text.find('+', kRecordLine.size());
  if (lineEnd == std::string::npos || plus == std::string::npos || plus > lineEnd) {
    return std::nullopt;
  }
  try {
    const std::size_t length =
        std::stoul(text.substr(kRecordLine.size(), plus - kRecordLine.size()));
    const uint64_t sum = std::stoull(text.substr(plus + 1, lineEnd - plus - 1));
    if (text.size() - lineEnd - 1 < length) return std::nullopt;
    std::string body = text.substr(lineEnd + 1, length);
    if (Checksum(body) != sum) return std::nullopt;
    return body;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<JobJournal> ReadRecord(const std::string& path) {
  std::optional<std::string> text;
  try {
    text = base::ReadWholeFileIfPresent(path);
  } catch (const base::FileError&) {
    return std::nullopt;
  }
  if (!text) return std::nullopt;
  text = RecordBody(*text);
  if (!text) return std::nullopt;
  JobJournal journal;
  bool ended = false;
  std::size_t start = 0;
  while (start < text->size() && !ended) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) break;  // a line cut short: no END+ follows
    const std::string_view line(text->data() + start, end - start);
    start = end + 1;
    const std::size_t plus = line.find('+');
    if (plus == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, plus);
    const std::string value = Unescaped(line.substr(plus + 1));
    if (key == "JOB") {
      journal.jobNumber = value;
    } else if (key == "ISA") {
      journal.reservedInterchange = value;
    } else if (key == "TARGET") {
      journal.target = value;
    } else if (key == "MOVESTARGET") {
      journal.movesTarget = value == "Y";
    } else if (key == "MOVE") {
      journal.moves.emplace_back(value, std::string());
    } else if (key == "TO" && !journal.moves.empty()) {
      journal.moves.back().second = value;
    } else if (key == "LOGS") {
      journal.hasLogs = true;
      journal.logs.jobNumber = value;
    } else if (key == "ERRORLOG") {
      journal.logs.errorLogPath = value;
    } else if (key == "RUNLOG") {
      journal.logs.runLogPath = value;
    } else if (key == "LINE") {
      journal.logs.runLogLine = value + std::string(kLineEnd);
    } else if (key == "ROW") {
      journal.logs.runLogRow.push_back(value);
    } else if (key == "ACK") {
      journal.logs.ackInputPath = value;
    } else if (key == kEnd.substr(0, 3)) {
      ended = true;
    }
  }
  if (!ended || journal.jobNumber.empty()) return std::nullopt;
  return journal;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool SameBytes(const std::string& a, const std::string& b) {
  try {
    return base::ReadWholeFile(a) == base::ReadWholeFile(b);
  } catch (const base::FileError&) {
    return false;
  }
}

// The directories a killed writer of this call's kind may have left work
// files in: the home, the directory table's, the partner's and those of
// the scenario's source and target, each once per call.
std::vector<std::string> DirectoriesToSweep(RunnerState& state) {
  std::vector<std::string> directories = {AtHome(state.HomeDir, "")};
  for (const std::string& directory : state.directories.byKind) {
    directories.push_back(AtHome(state.HomeDir, directory));
  }
  for (const Key key : {Key::ProcessedDir, Key::ErrorLogDir, Key::AckDataDir, Key::ErrorSourceDir,
                        Key::ErrorTargetDir}) {
    const std::string& directory = state.partner.Value(key);
    if (!directory.empty() || key == Key::ErrorLogDir) {
      directories.push_back(AtHome(state.HomeDir, directory));
    }
  }
  for (const std::string* file :
       {&state.partnerFile, &state.scenario.FileEdit, &state.scenario.DestFileEdit}) {
    if (file->empty() || file->find('|') != std::string::npos) continue;
    directories.push_back(base::DirectoryPart(AtHome(state.HomeDir, *file)));
  }
  std::vector<std::string> fresh;
  for (std::string& directory : directories) {
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (state.sweptDirectories.insert(directory).second) fresh.push_back(directory);
  }
  return fresh;
}

}  // namespace

std::string JobJournalPath(const RunnerState& state) {
  return PartnerWorkFilePath(state, kJournalStem);
}

void RecordJobStart(RunnerState& state) {
  WriteRecord(state, StartRecord(state));
  base::StepPoint("job recorded");
}

void RecordJobMoves(RunnerState& state,
                    const std::vector<std::pair<std::string, std::string>>& moves) {
  std::string text = StartRecord(state);
  for (const auto& [from, to] : moves) {
    Add(text, "MOVE", from);
    Add(text, "TO", to);
  }
  const JobLogs logs = BuildJobLogs(state);
  Add(text, "LOGS", logs.jobNumber);
  Add(text, "ERRORLOG", logs.errorLogPath);
  Add(text, "RUNLOG", logs.runLogPath);
  std::string line = logs.runLogLine;
  if (line.ends_with(kLineEnd)) line.resize(line.size() - kLineEnd.size());
  Add(text, "LINE", line);
  for (const std::string& value : logs.runLogRow) Add(text, "ROW", value);
  Add(text, "ACK", logs.ackInputPath);
  WriteRecord(state, text);
  base::StepPoint("moves recorded");
}

void ClearJobRecord(RunnerState& state) {
  if (!state.job.jobRecorded) return;
  // A record that a power cut brings back is finished a second time, which
  // writes nothing twice.
  try {
    Overwrite(JobJournalPath(state), std::string(kEmptyLine));
    state.job.jobRecorded = false;
  } catch (const base::FileError&) {
    // Left for the next job, which finds nothing left to do for it.
  }
}

void RecoverInterruptedJob(RunnerState& state) {
  base::RemoveLeftWorkFiles(DirectoriesToSweep(state));
  const std::string path = JobJournalPath(state);
  const std::optional<JobJournal> journal = ReadRecord(path);
  if (!journal) return;
  base::StepPoint("recovering");

  // A number a target of the cut-off job may carry is never handed out again.
  const std::optional<int64_t> reserved = CounterValueIfValid(journal->reservedInterchange);
  const std::optional<int64_t> counter = CounterValueIfValid(state.job.interchangeCounter);
  if (!journal->reservedInterchange.empty() && reserved && counter && *reserved > *counter) {
    StoreInterchangeCounter(state, journal->reservedInterchange);
    state.job.interchangeCounter = journal->reservedInterchange;
  }
  if (journal->hasLogs) {
    for (const auto& [from, to] : journal->moves) {
      if (!Exists(from)) continue;
      if (Exists(to)) {
        // A move to another file system cut off between its finished copy
        // and the removal of the original: the copy is whole (it takes its
        // name only then), and the name is the job's own.
        if (SameBytes(from, to)) ::unlink(from.c_str());
        continue;
      }
      try {
        base::MoveToNewFile(from, to);
      } catch (const base::FileError&) {
        // The file stays where it is, as a move that fails in a job leaves
        // it; the run-log line still names the job.
      }
    }
    WriteJobLogs(state, journal->logs, true);
  } else if (journal->movesTarget && !journal->target.empty()) {
    // The source is still in place and is translated again: the target the
    // cut-off translation began would stay in the target directory for good.
    struct stat st {};
    if (::lstat(journal->target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      ::unlink(journal->target.c_str());
    }
  }
  Overwrite(path, std::string(kEmptyLine));
}

}  // namespace runner
