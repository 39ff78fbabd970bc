// Two callers at once on one partner's scenario over many source files:
// two runner processes, and the scheduler daemon beside a caller. Each file
// is translated once, no job or interchange number is handed out twice and
// every run-log line is whole.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "orders_home_support.h"

namespace runner {
namespace {

using namespace runner::testing;

constexpr int kSources = 1000;

struct CallerPair {
  const char* name;
  bool daemonFirst;  // the first caller is quorvel --daemon on a schedule row
};

const CallerPair kPairs[] = {
    {"two runner processes", false},
    {"the scheduler daemon beside a caller", true},
};

class ConcurrentRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(work_, classes_) =
        RegisterInWork(fs::path(CONCURRENT_TEST_WORK), {NORQ_LIBRARY, EXECUTE_NORQ_LIBRARY});
  }

  // A schedule row of the scenario, due since yesterday, every hour.
  static std::string ScheduleRow(const fs::path& home) {
    const std::time_t yesterday = std::time(nullptr) - 24 * 3600;
    char date[16];
    std::strftime(date, sizeof date, "%d/%m/%Y", std::localtime(&yesterday));
    return (home / "scenarios/ORDERS.bat").string() + "\t" + date + "\t08:00:00\t\t\t0:1:0:0\tY\t" +
           home.string() + "|Kalmora|kalmora.ini\t\r\n";
  }

  fs::path work_;
  std::string classes_;
};

TEST_F(ConcurrentRuns, EachFileOnceAndEveryNumberOnce) {
  for (const CallerPair& pair : kPairs) {
    SCOPED_TRACE(pair.name);
    const fs::path home = work_ / "home";
    OrdersHomeOptions options;
    options.deliverToDatabase = false;
    options.partnerLines = "NOERDE+Y";
    options.sources = kSources;
    WriteOrdersHome(home, options);

    pid_t first = -1;
    pid_t second = -1;
    if (pair.daemonFirst) {
      const fs::path schedule = work_ / "scheduler.txt";
      WriteBytes(schedule, ScheduleRow(home));
      RunProcess(QUORVEL_PROGRAM, {"--daemon", "--tick", "1", "--scheduler", schedule.string()},
                 {"KALMORA_CLASSES=" + classes_}, work_ / "first.out", false, &first);
    } else {
      RunScenario(classes_, home, "scenarios/ORDERS.bat", {}, work_ / "first.out", false, &first);
    }
    RunScenario(classes_, home, "scenarios/ORDERS.bat", {}, work_ / "second.out", false, &second);
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(work_ / "second.out");
    if (pair.daemonFirst) {
      // The daemon's run ends with the last file; SIGTERM lets it finish.
      for (int i = 0; i < 12000 && !NamesIn(home / "sources").empty(); ++i) ::usleep(10000);
      ::kill(first, SIGTERM);
    }
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(work_ / "first.out");
    if (pair.daemonFirst) {
      // The daemon ran the row: its Last Run (the fourth cell) is filled.
      const std::string row = ReadBytes(work_ / "scheduler.txt");
      std::size_t cell = 0;
      for (int tab = 0; tab < 3; ++tab) cell = row.find('\t', cell) + 1;
      EXPECT_NE(row[cell], '\t') << row;
    }

    // Each source moved once, with one target of its own.
    EXPECT_TRUE(NamesIn(home / "sources").empty())
        << ::testing::PrintToString(NamesIn(home / "sources"));
    static const std::regex moved(R"(^order850_(\d{4})(_flat\d+\.txt|\.x12)\.(\d+)$)");
    std::map<std::string, int> sources, targets;
    std::set<std::string> jobs, interchanges;
    for (const std::string& name : NamesIn(home / "processed")) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(name, m, moved)) << name;
      if (m[2] == ".x12") {
        ++sources[m[1]];
        continue;
      }
      ++targets[m[1]];
      EXPECT_TRUE(jobs.insert(m[3]).second) << "job " << m[3] << " twice";
      for (const std::string& line : TextLines(ReadBytes(home / "processed" / name))) {
        std::smatch h;
        static const std::regex header(R"(^PH\S+\s.*\s(\S+)\s*$)");
        if (std::regex_search(line, h, header)) {
          EXPECT_TRUE(interchanges.insert(h[1]).second) << "interchange " << h[1] << " twice";
        }
      }
    }
    EXPECT_EQ(sources.size(), static_cast<std::size_t>(kSources));
    EXPECT_EQ(targets.size(), static_cast<std::size_t>(kSources));
    for (const auto& [source, count] : sources) EXPECT_EQ(count, 1) << source;
    for (const auto& [source, count] : targets) EXPECT_EQ(count, 1) << source;
    EXPECT_EQ(interchanges.size(), static_cast<std::size_t>(kSources));

    // Every run-log line whole, one per translated file, each job once.
    const std::string runLog = ReadBytes(home / "logs/edilog.csv");
    EXPECT_TRUE(runLog.ends_with("\r\n"));
    const std::vector<std::string> lines = TextLines(runLog);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kSources));
    for (const std::string& line : lines) {
      EXPECT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
    }
    const std::vector<std::string> logged = RunLogJobs(home / "logs/edilog.csv");
    EXPECT_EQ(std::set<std::string>(logged.begin(), logged.end()), jobs);

    // No job opened for a source the other caller had taken: beside the
    // translated files' jobs, only each call's first job, opened before
    // its listing, may have found nothing.
    std::size_t errorLogs = 0;
    for (const std::string& name : NamesIn(home / "logs")) {
      if (name.starts_with("error") && name.ends_with(".log")) ++errorLogs;
    }
    EXPECT_LE(errorLogs, jobs.size() + 2);
  }
}

}  // namespace
}  // namespace runner
