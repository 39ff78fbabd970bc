// Named points at which a test build of a program can end its own process
// abruptly, to show what a kill at that moment leaves behind and that the
// next run recovers from it. Production libraries install no handler, so a
// point costs one test of a pointer and can never fire there; only a library
// built for the tests installs one (see tests/runner/crash_arming.cpp).
#pragma once

#include <string_view>

namespace base {

using CrashHandler = void (*)(std::string_view step);

// Installs the handler that every point calls with its step name (nullptr:
// none).
void SetCrashHandler(CrashHandler handler);
// Whether a handler is installed: a caller that has to build the step name
// asks first.
bool CrashPointsArmed();
// Calls the handler with the step, when one is installed.
void CrashPoint(std::string_view step);

}  // namespace base
