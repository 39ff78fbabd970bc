// The daemon's loop of ticks, timed from each tick's start (tick_loop.h).
#include "service/scheduler/tick_loop.h"

#include <algorithm>

namespace schedule {

// For example, with a period of 30 s and a start at 0, an end at 20 s gives 30 s, and an end at 50
// s gives 50 s.
TickClock::time_point NextTickStart(TickClock::time_point start, TickClock::time_point end,
                                    TickClock::duration period) {
  return std::max(start + period, end);
}

void RunTickLoop(TickClock::duration period, const TickLoopSeams& seams) {
  while (!seams.stopRequested()) {
    const TickClock::time_point start = seams.now();
    seams.tick();
    // Checked again after the tick so a stop asked for during it skips the wait.
    if (seams.stopRequested()) break;
    const TickClock::time_point next = NextTickStart(start, seams.now(), period);
    // When the next start has already passed, no wait happens and the next tick begins at once.
    if (next > seams.now()) seams.waitUntil(next);
  }
}

}  // namespace schedule
