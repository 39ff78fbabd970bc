// The daemon's rhythm: a tick starts a period after the start of the tick
// before it, so a scenario whose run takes 20 seconds still runs every 30
// seconds rather than every 50. A tick whose time comes while a run is still
// going starts as soon as that run ends; ticks never overlap, and a tick
// that missed several periods starts once, not once for each.
#pragma once

#include <chrono>
#include <functional>

namespace schedule {

using TickClock = std::chrono::steady_clock;

// The start of the tick after one that started at `start` and ended at
// `end`: start + period, or `end` when the tick ran past that moment.
TickClock::time_point NextTickStart(TickClock::time_point start, TickClock::time_point end,
                                    TickClock::duration period);

struct TickLoopSeams {
  std::function<TickClock::time_point()> now = [] { return TickClock::now(); };
  // Returns at the moment, or earlier once a stop is asked for.
  std::function<void(TickClock::time_point)> waitUntil;
  std::function<bool()> stopRequested;
  std::function<void()> tick;
};

// Ticks until a stop is asked for; the first tick starts at once.
void RunTickLoop(TickClock::duration period, const TickLoopSeams& seams);

}  // namespace schedule
