// The daemon's loop of ticks against a clock of the test's own: each tick
// takes as long as the test says, and the loop's waits move the clock.
#include "service/scheduler/tick_loop.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using schedule::TickClock;
using std::chrono::seconds;

struct LoopCase {
  const char* name;
  std::vector<int> tickLengths;  // seconds each tick takes, in turn
  std::vector<int> starts;       // seconds after the first tick's start
};

void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

class TickLoopTable : public ::testing::TestWithParam<LoopCase> {};

TEST_P(TickLoopTable, TicksStartAPeriodAfterTheStartBefore) {
  const TickClock::time_point origin{};
  TickClock::time_point clock = origin;
  std::vector<int> starts;
  bool waitingWithoutNeed = false;
  schedule::TickLoopSeams seams;
  seams.now = [&] { return clock; };
  seams.waitUntil = [&](TickClock::time_point moment) {
    if (moment <= clock) waitingWithoutNeed = true;
    clock = moment;
  };
  seams.stopRequested = [&] { return starts.size() == GetParam().tickLengths.size(); };
  seams.tick = [&] {
    starts.push_back(static_cast<int>(std::chrono::duration_cast<seconds>(clock - origin).count()));
    clock += seconds(GetParam().tickLengths[starts.size() - 1]);
  };
  schedule::RunTickLoop(seconds(30), seams);
  EXPECT_EQ(starts, GetParam().starts);
  EXPECT_FALSE(waitingWithoutNeed);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TickLoopTable,
    ::testing::Values(
        // A 20-second run: every 30 seconds, not every 50.
        LoopCase{"run_shorter_than_the_period", {20, 20, 20, 20}, {0, 30, 60, 90}},
        LoopCase{"nothing_due", {0, 0, 0}, {0, 30, 60}},
        // The tick at 30 comes during the run: it starts when the run ends,
        // and the next is counted from that start.
        LoopCase{"run_longer_than_the_period", {45, 10, 10}, {0, 45, 75}},
        // Ticks at 30, 60 and 90 all pass during one run: one tick follows.
        LoopCase{"several_periods_missed_start_one_tick", {100, 5, 5}, {0, 100, 130}},
        LoopCase{"run_exactly_one_period", {30, 30, 0}, {0, 30, 60}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TickLoop, StopDuringATickEndsTheLoopWithoutWaiting) {
  TickClock::time_point clock{};
  int ticks = 0;
  bool stop = false, waited = false;
  schedule::TickLoopSeams seams;
  seams.now = [&] { return clock; };
  seams.waitUntil = [&](TickClock::time_point) { waited = true; };
  seams.stopRequested = [&] { return stop; };
  seams.tick = [&] {
    ++ticks;
    stop = true;
  };
  schedule::RunTickLoop(seconds(30), seams);
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(waited);
}

TEST(TickLoop, StopDuringTheWaitStartsNoFurtherTick) {
  TickClock::time_point clock{};
  int ticks = 0;
  bool stop = false;
  schedule::TickLoopSeams seams;
  seams.now = [&] { return clock; };
  seams.waitUntil = [&](TickClock::time_point) {
    clock += seconds(5);
    stop = true;
  };
  seams.stopRequested = [&] { return stop; };
  seams.tick = [&] { ++ticks; };
  schedule::RunTickLoop(seconds(30), seams);
  EXPECT_EQ(ticks, 1);
}

TEST(TickLoop, NextStartIsAPeriodAfterTheStartOrTheEndOfALongerTick) {
  const TickClock::time_point start{};
  EXPECT_EQ(schedule::NextTickStart(start, start + seconds(20), seconds(30)), start + seconds(30));
  EXPECT_EQ(schedule::NextTickStart(start, start + seconds(50), seconds(30)), start + seconds(50));
}

}  // namespace
