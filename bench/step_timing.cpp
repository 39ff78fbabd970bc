// The step clock of the runner library built for the scenario benchmark:
// every named point of a run ends a step, whose time since the point before
// goes to that step's row. At the 1,000th job the process's peak resident
// size is noted; at exit the rows are written to the file named by
// KALMORA_STEP_TIMES, one "step <name> <seconds>" line each, then
// "rss_after_1000 <KiB>" and "jobs <count>".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/step_point.h"

namespace {

using Clock = std::chrono::steady_clock;

// The point that ends a step, and the step's row. Points not listed (the
// rewrites and moves of single files) do not end a step.
struct StepRow {
  std::string_view point;
  const char* row;
};
constexpr StepRow kRows[] = {
    {"job opened", "job: counter, error log"},
    {"files listed", "file scan"},
    {"target named", "AUTO target name"},
    {"source translated", "source translation"},
    {"source stored", "interchange counter, keywords"},
    {"target checked", "target check"},
    {"target check stored", "target check"},
    {"delivered", "check lines, delivery"},
    {"processed moved", "PROC+ move"},
    {"run log written", "run log"},
    {"job ended", "run log"},
};
constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

double seconds[kRowCount] = {};
Clock::time_point last = Clock::now();
long jobs = 0;
long rssAfter1000 = 0;

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void Reached(std::string_view point) {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    if (kRows[i].point != point) continue;
    const Clock::time_point now = Clock::now();
    seconds[i] += std::chrono::duration<double>(now - last).count();
    last = now;
    if (point == "job ended" && ++jobs == 1000) rssAfter1000 = PeakResidentKiB();
    return;
  }
}

struct Timing {
  Timing() {
    if (std::getenv("KALMORA_STEP_TIMES") != nullptr) base::SetStepHandler(&Reached);
  }
  ~Timing() {
    const char* file = std::getenv("KALMORA_STEP_TIMES");
    if (file == nullptr) return;
    std::FILE* out = std::fopen(file, "w");
    if (out == nullptr) return;
    for (std::size_t i = 0; i < kRowCount; ++i) {
      std::fprintf(out, "step %s\t%.6f\n", kRows[i].row, seconds[i]);
    }
    std::fprintf(out, "rss_after_1000 %ld\njobs %ld\n", rssAfter1000, jobs);
    std::fclose(out);
  }
} timing;

}  // namespace
