// Arms the crash points of the runner library built only for the kill
// tests: KALMORA_CRASH_AT names a step, optionally followed by "#n" for the
// n-th time the process reaches it (the first by default), and the process
// kills itself with SIGKILL there, as a power cut or "kill -9" would end it.
// KALMORA_PAUSE_AT names a step where the process instead creates the file
// "paused" in the directory KALMORA_PAUSE_DIR and waits until the test
// creates "go" there, so that a test can take something away mid-run.
// KALMORA_STEP_LOG lists the steps a run reaches.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/step_point.h"

namespace {

std::string armedStep;
int armedTime = 1;
int timesReached = 0;

bool pausing = false;
std::filesystem::path pauseDir;

void StopAt(std::string_view step) {
  if (step != armedStep || ++timesReached != armedTime) return;
  if (!pausing) ::kill(::getpid(), SIGKILL);
  std::ofstream(pauseDir / "paused").put('\n');
  for (int waited = 0; waited < 6000 && !std::filesystem::exists(pauseDir / "go"); ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// KALMORA_STEP_LOG names a file that gets every step reached, a line each,
// so that a test can list the steps of a run and then kill at each.
std::FILE* stepLog = nullptr;

void LogAndStopAt(std::string_view step) {
  std::fprintf(stepLog, "%.*s\n", static_cast<int>(step.size()), step.data());
  std::fflush(stepLog);
  if (!armedStep.empty()) StopAt(step);
}

struct Arming {
  Arming() {
    if (const char* log = std::getenv("KALMORA_STEP_LOG"); log != nullptr && *log != '\0') {
      stepLog = std::fopen(log, "a");
      if (stepLog != nullptr) base::SetStepHandler(&LogAndStopAt);
    }
    const char* at = std::getenv("KALMORA_CRASH_AT");
    const char* pauseAt = std::getenv("KALMORA_PAUSE_AT");
    const char* dir = std::getenv("KALMORA_PAUSE_DIR");
    if (pauseAt != nullptr && *pauseAt != '\0' && dir != nullptr) {
      at = pauseAt;
      pausing = true;
      pauseDir = dir;
    }
    if (at == nullptr || *at == '\0') return;
    armedStep = at;
    const std::size_t hash = armedStep.rfind('#');
    if (hash != std::string::npos) {
      armedTime = std::atoi(armedStep.c_str() + hash + 1);
      armedStep.erase(hash);
    }
    if (stepLog == nullptr) base::SetStepHandler(&StopAt);
  }
} arming;

}  // namespace
