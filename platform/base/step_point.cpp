/*
 * The handler is a process-wide atomic function pointer, so it can be installed while points run
 * on other threads, without a lock.
 */
#include "platform/base/step_point.h"

#include <atomic>

namespace base {

namespace {

std::atomic<StepHandler> installed{nullptr};

}  // namespace

void SetStepHandler(StepHandler handler) { installed = handler; }

bool StepHandlerInstalled() { return installed.load() != nullptr; }

void StepPoint(std::string_view step) {
  if (const StepHandler handler = installed.load()) handler(step);
}

}  // namespace base
