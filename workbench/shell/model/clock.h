// The one clock of the workbench: every time stamp it writes (new file
// names, log lines) reads this clock, which tests pin.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>

namespace shell {

using Clock = std::function<std::chrono::system_clock::time_point()>;

inline Clock SystemClock() {
  return [] { return std::chrono::system_clock::now(); };
}

// The clock's present moment as local time.
inline std::tm LocalNow(const Clock& clock) {
  const std::time_t t = std::chrono::system_clock::to_time_t(clock());
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace shell
