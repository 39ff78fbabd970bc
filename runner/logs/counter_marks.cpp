/*
 * Keeps a marks file per partner recording how far job and interchange numbers may have gone in
 * the current boot, so that after a reboot the counters resume at or above those marks.
 * NumbersAfterRestart runs during the job counter step and CoverInterchangeNumber before an
 * interchange number is used. Both read the marks and compare the stored boot id with this boot's.
 * They rewrite the file only when a mark must move or the boot changed.
 */
#include "runner/logs/counter_marks.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/base/file_update.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/job_files.h"

namespace runner {

namespace {

constexpr std::string_view kMarksStem = "-marks_";
// Numbers a mark runs ahead: one flushed rewrite of the marks per so many
// jobs or interchanges.
constexpr int64_t kAhead = 100;

struct Marks {
  int64_t job = 0;
  int64_t interchange = 0;
  std::string boot;
};

// Read once per process from the Linux kernel's boot id file and reused by every later call.
const std::string& BootId() {
  static const std::string id = [] {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    std::getline(in, text);
    return text;
  }();
  return id;
}

std::string MarksPath(const RunnerState& state) { return PartnerWorkFilePath(state, kMarksStem); }

// Any non-digit, or a value near the int64 limit, gives 0: "12a" and "" both read as 0.
int64_t NumberOr0(std::string_view text) {
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || value > INT64_MAX / 10 - 10) return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// An absent or unreadable file leaves zero marks; lines with no known key are skipped and a
// repeated key's last line wins.
Marks ReadMarks(const std::string& path) {
  Marks marks;
  std::optional<std::string> text;
  try {
    text = base::ReadWholeFileIfPresent(path);
  } catch (const std::exception&) {
    return marks;
  }
  if (!text) return marks;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string_view line(text->data() + start, end - start);
    if (line.starts_with("JOB+")) marks.job = NumberOr0(line.substr(4));
    if (line.starts_with("ISA+")) marks.interchange = NumberOr0(line.substr(4));
    if (line.starts_with("BOOT+")) marks.boot = std::string(line.substr(5));
    start = end + 1;
  }
  return marks;
}

void WriteMarks(const std::string& path, const Marks& marks) {
  base::WriteFileAtomic(path,
                        "JOB+" + std::to_string(marks.job) + "\nISA+" +
                            std::to_string(marks.interchange) + "\nBOOT+" + marks.boot + "\n",
                        0600);
}

}  // namespace

int64_t NumbersAfterRestart(RunnerState& state, int64_t storedJob, std::string& interchange) {
  const std::string path = MarksPath(state);
  const Marks marks = ReadMarks(path);
  const bool restarted = marks.boot != BootId();
  int64_t job = storedJob;
  std::optional<int64_t> isa = CounterValueIfValid(interchange);
  if (restarted) {
    job = std::max(job, marks.job);
    if (isa && marks.interchange > *isa) {
      isa = marks.interchange;
      interchange = std::to_string(*isa);
    }
  }
  // Example: this boot's job mark 300 and stored job 250, so 251 is covered and nothing is
  // written. After a restart with stored 220, job becomes 300 and the mark rises to 400.
  if (restarted || job + 1 > marks.job || (isa && *isa + 1 > marks.interchange)) {
    Marks raised = marks;
    raised.boot = BootId();
    if (restarted || job + 1 > marks.job) raised.job = std::max(marks.job, job + kAhead);
    if (isa && (restarted || *isa + 1 > marks.interchange)) {
      raised.interchange = std::max(marks.interchange, *isa + kAhead);
    }
    WriteMarks(path, raised);
  }
  return job;
}

void CoverInterchangeNumber(RunnerState& state, int64_t number) {
  const std::string path = MarksPath(state);
  Marks marks = ReadMarks(path);
  // Within the same boot, a number already under the mark needs no write.
  if (marks.boot == BootId() && number <= marks.interchange) return;
  marks.interchange = std::max(marks.interchange, number + kAhead);
  if (marks.boot != BootId()) {
    // Marks of an earlier boot were applied by the job's counter step.
    marks.boot = BootId();
  }
  WriteMarks(path, marks);
}

}  // namespace runner
