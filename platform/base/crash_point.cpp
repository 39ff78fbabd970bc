/*
 * One process-wide handler held in an atomic pointer; CrashPoint loads it once per call and
 * forwards the step only when it is set.
 */
#include "platform/base/crash_point.h"

#include <atomic>

namespace base {

namespace {

std::atomic<CrashHandler> installed{nullptr};

}  // namespace

void SetCrashHandler(CrashHandler handler) { installed = handler; }

bool CrashPointsArmed() { return installed.load() != nullptr; }

void CrashPoint(std::string_view step) {
  if (const CrashHandler handler = installed.load()) handler(step);
}

}  // namespace base
