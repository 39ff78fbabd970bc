// One tick of the scheduler service: the scheduler file read, the due rows
// found, each due row's Last Run and Next Run stored and then its scenario
// run through the runner's automation class.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/scheduler/schedule_file.h"

namespace schedule {

// The late-bound runner object of one row's run.
class Runner {
 public:
  virtual ~Runner() = default;
  virtual void Set(std::string_view property, std::string_view value) = 0;
  virtual void CrossWalk() = 0;
};

// Makes the runner object of a ProgID; throws when it cannot.
using RunnerFactory = std::function<std::unique_ptr<Runner>(std::string_view progId)>;

// The runner through the automation client and the class registry.
std::unique_ptr<Runner> AutomationRunner(std::string_view progId);

inline constexpr std::string_view kRunnerProgId = "execute_norq.RUNNORQ";

struct TickSeams {
  // Local wall-clock time; read once per row.
  std::function<std::tm()> now;
  RunnerFactory makeRunner = AutomationRunner;
  // A syslog priority (LOG_ERR, LOG_INFO, ...) and a line.
  std::function<void(int, const std::string&)> log;
  // True once the service is asked to stop: no further row starts.
  std::function<bool()> stopRequested = [] { return false; };
};

// Local wall-clock time of now.
std::tm LocalNow();

// The due test of one row at now. When due, the row's Last Run and Next Run
// are moved as the run's moment asks and true is returned. Throws
// std::runtime_error naming the cell that cannot be read.
bool TakeIfDue(Row& row, const std::tm& now);

// The runner call of one row: the INI Parameters cell cut at "|" into home,
// product word and configuration file, the four properties put, CrossWalk.
void RunRow(const Row& row, const RunnerFactory& makeRunner);

// What failed in one tick, each as the line logged for it: the scheduler
// file not read or not written, a row that could not be read or whose run
// raised. A row left to the next tick or held back by a stop is no failure.
struct TickOutcome {
  std::vector<std::string> failures;
  bool Failed() const { return !failures.empty(); }
};

// One tick on the scheduler file at path.
TickOutcome RunTick(const std::string& path, const TickSeams& seams);

}  // namespace schedule
