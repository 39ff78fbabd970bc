// Named points in a run at which a program built for the tests or the
// benchmarks can act: end its own process abruptly, to show what a kill at
// that moment leaves behind and that the next run recovers from it
// (tests/runner/crash_arming.cpp), or take the time, to show what share of
// a run each step takes (bench/step_timing.cpp). Production libraries install
// no handler, so a point costs one test of a pointer and does nothing there.
#pragma once

#include <string_view>

namespace base {

using StepHandler = void (*)(std::string_view step);

// Installs the handler that every point calls with its step name (nullptr:
// none).
void SetStepHandler(StepHandler handler);
// Whether a handler is installed: a caller that has to build the step name
// asks first.
bool StepHandlerInstalled();
// Calls the handler with the step, when one is installed.
void StepPoint(std::string_view step);

}  // namespace base
