// Arms the crash points of the runner library built only for the kill
// tests: KALMORA_CRASH_AT names a step, optionally followed by "#n" for the
// n-th time the process reaches it (the first by default), and the process
// kills itself with SIGKILL there, as a power cut or "kill -9" would end it.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/crash_point.h"

namespace {

std::string armedStep;
int armedTime = 1;
int timesReached = 0;

void KillAt(std::string_view step) {
  if (step != armedStep || ++timesReached < armedTime) return;
  ::kill(::getpid(), SIGKILL);
}

struct Arming {
  Arming() {
    const char* at = std::getenv("KALMORA_CRASH_AT");
    if (at == nullptr || *at == '\0') return;
    armedStep = at;
    const std::size_t hash = armedStep.rfind('#');
    if (hash != std::string::npos) {
      armedTime = std::atoi(armedStep.c_str() + hash + 1);
      armedStep.erase(hash);
    }
    base::SetCrashHandler(&KillAt);
  }
} arming;

}  // namespace
