// The runner killed (SIGKILL) at each step of a job, then run again: no
// source is lost, the partner file stays whole, its counters never go back,
// no job or interchange number is handed out twice, and a delivery is made
// again only when the kill came after it and before the processed source
// moved away. The runner library here is the one built for these tests,
// whose crash points KALMORA_CRASH_AT arms.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "orders_home_support.h"
#include "platform/base/work_files.h"

namespace runner {
namespace {

using namespace runner::testing;

struct KillStep {
  const char* name;
  const char* step;        // KALMORA_CRASH_AT
  bool deliveryMayRepeat;  // killed after the delivery, before the source moved
  const char* processedDir = "processed";
  bool countersInDatabase = false;  // DBSERV+: the partner's row of EDI_Counters
};

const KillStep kSteps[] = {
    {"after receiving", "received", false},
    {"during the job counter rewrite", "rewrite BUYERCO.ini#1", false},
    {"during the source translation", "source translated", false},
    {"during the interchange counter rewrite", "rewrite BUYERCO.ini#2", false},
    {"during the target check", "target checked", false},
    {"after delivery", "delivered", true},
    {"during the move of the source", "move order850_0001.x12", true},
    {"during the move of the target", "move order850_0001_flat1.txt", false},
    {"in the middle of a copy to another file system", "copying order850_0001.x12", true,
     "/dev/shm/kalmora-crash-recovery/processed"},
    {"between copy and removal in a move to another file system", "copied order850_0001.x12", true,
     "/dev/shm/kalmora-crash-recovery/processed"},
    {"during writelogs, after the run-log line", "run log written", false},
    {"during writelogs, in the acknowledgement file's rewrite", "rewrite 997_1.inp", false},
    {"counters in the run database, during the source translation", "source translated", false,
     "processed", true},
    {"counters in the run database, after delivery", "delivered", true, "processed", true},
    {"counters in the run database, between the run-log line and its row", "run log written", false,
     "processed", true},
};

class CrashRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(work_, classes_) = RegisterInWork(TestOwnDirectory(fs::path(CRASH_TEST_WORK)),
                                               {NORQ_LIBRARY, CRASHING_RUNNER_LIBRARY});
  }

  fs::path work_;
  std::string classes_;
};

// The partner's job (JOBCNT+) or interchange (ISACNT+) counter, from the
// partner file or from the run database.
long Counter(const fs::path& home, const KillStep& s, const std::string& tag) {
  std::string value;
  if (s.countersInDatabase) {
    odbc::Connection db(SqliteConnectionString((home / "run.db").string()));
    const std::vector<std::string> rows =
        Rows(db, std::string("SELECT ") + (tag == "JOBCNT+" ? "TransactionCount" : "ISACount") +
                     " FROM EDI_Counters WHERE BusinessPartner = 'BUYERCO'");
    if (!rows.empty()) value = rows.front();
  } else {
    value = SettingValue(home / "partners/BUYERCO.ini", tag);
  }
  return value.empty() ? 0 : std::stol(value);
}

// The partner file without its two counter lines.
std::string WithoutCounters(const fs::path& partner) {
  std::string text;
  for (const std::string& line : TextLines(ReadBytes(partner))) {
    if (!line.starts_with("JOBCNT+") && !line.starts_with("ISACNT+")) text += line + "\n";
  }
  return text;
}

TEST_F(CrashRecovery, ASecondRunRecoversFromAKillAtEveryStep) {
  for (const KillStep& s : kSteps) {
    SCOPED_TRACE(s.name);
    const fs::path home = work_ / "home";
    OrdersHomeOptions options;
    options.processedDir = s.processedDir;
    if (s.countersInDatabase) options.runDatabase = (home / "run.db").string();
    if (options.processedDir.starts_with("/")) fs::remove_all(options.processedDir);
    WriteOrdersHome(home, options);
    const fs::path partner = home / "partners/BUYERCO.ini";
    const std::string settings = WithoutCounters(partner);
    const std::string source = ReadBytes(home / "sources/order850_0001.x12");

    const ProcessEnd killed =
        RunScenario(classes_, home, "scenarios/ORDERS.bat",
                    {std::string("KALMORA_CRASH_AT=") + s.step}, work_ / "killed.out");
    ASSERT_FALSE(killed.exited) << "the crash point was never reached: " << killed.output;
    ASSERT_EQ(killed.status, SIGKILL);
    const long jobAfterKill = Counter(home, s, "JOBCNT+");
    const long interchangeAfterKill = Counter(home, s, "ISACNT+");
    const bool sourceLeft = NamesIn(home / "sources").contains("order850_0001.x12");

    const ProcessEnd again =
        RunScenario(classes_, home, "scenarios/ORDERS.bat", {}, work_ / "again.out");
    ASSERT_TRUE(again.exited && again.status == 0) << again.output;

    // No source lost: it is in the processed directory; twice only when the
    // kill left a whole copy there and the source in place.
    const fs::path processed = home / s.processedDir;
    std::set<std::string> sources;
    for (const std::string& name : NamesIn(processed)) {
      if (!name.starts_with("order850_0001.x12.") || name.find(".part") != std::string::npos) {
        continue;
      }
      sources.insert(name);
      EXPECT_EQ(ReadBytes(processed / name), source) << name << " is not whole";
    }
    const std::set<std::string> left = NamesIn(home / "sources");
    EXPECT_FALSE(left.contains("order850_0001.x12"));
    EXPECT_GE(sources.size(), 1u);
    EXPECT_LE(sources.size(), s.deliveryMayRepeat ? 2u : 1u)
        << "processed: " << ::testing::PrintToString(NamesIn(processed));

    // The partner file whole, its counters gone forward.
    EXPECT_EQ(WithoutCounters(partner), settings);
    EXPECT_EQ(ReadBytes(partner).substr(ReadBytes(partner).size() - 2), "\r\n");
    EXPECT_GT(Counter(home, s, "JOBCNT+"), jobAfterKill);
    EXPECT_GE(Counter(home, s, "ISACNT+"), interchangeAfterKill);

    // Job numbers: each run-log line its own; a source the kill left is
    // translated again under a job number of its own, or
    const std::vector<std::string> jobs = RunLogJobs(home / "logs/edilog.csv");
    EXPECT_EQ(std::set<std::string>(jobs.begin(), jobs.end()).size(), jobs.size())
        << ::testing::PrintToString(jobs);
    // a job whose moves were recorded before the kill is finished under its
    // own number.
    if (sourceLeft) {
      ASSERT_FALSE(jobs.empty());
    }

    // Delivered once, or twice inside the window, never under one
    // interchange number twice.
    const auto deliveries = Deliveries(home);
    ASSERT_EQ(deliveries.size(), 1u);
    const std::vector<std::string>& interchanges = deliveries.begin()->second;
    EXPECT_EQ(std::set<std::string>(interchanges.begin(), interchanges.end()).size(),
              interchanges.size())
        << ::testing::PrintToString(interchanges);
    EXPECT_LE(interchanges.size(), s.deliveryMayRepeat ? 2u : 1u);
    if (options.processedDir.starts_with("/")) fs::remove_all(options.processedDir);
  }
}

// GetData gives the translator a work file for the target "AUTO" that only
// the whole run names: a kill during the translation leaves it, and the
// next call sweeps it away, so no file of the target is ever left or moved
// into the processed directory.
TEST_F(CrashRecovery, AGetDataKilledDuringItsTranslationLeavesNoTargetBehind) {
  const fs::path home = work_ / "home";
  WriteOrdersHome(home);
  const auto leftInHome = [&] {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("AUTO") || base::WorkFileOwner(name) != 0) {
        left.push_back(entry.path().lexically_relative(home).string());
      }
    }
    return left;
  };

  const ProcessEnd killed =
      RunScenario(classes_, home, "scenarios/ORDERS.bat", {"KALMORA_CRASH_AT=source translated"},
                  work_ / "killed.out", true, nullptr, "GetData");
  ASSERT_FALSE(killed.exited) << "the crash point was never reached: " << killed.output;
  const std::vector<std::string> afterKill = leftInHome();
  ASSERT_EQ(afterKill.size(), 1u) << ::testing::PrintToString(afterKill);
  EXPECT_TRUE(afterKill.front().starts_with(".~kalmora")) << afterKill.front();

  const ProcessEnd again = RunScenario(classes_, home, "scenarios/ORDERS.bat", {},
                                       work_ / "again.out", true, nullptr, "GetData");
  ASSERT_TRUE(again.exited && again.status == 0) << again.output;
  EXPECT_EQ(leftInHome(), std::vector<std::string>());
  EXPECT_EQ(NamesIn(home / "sources"), std::set<std::string>());
  EXPECT_EQ(NamesIn(home / "processed").size(), 1u);
  EXPECT_TRUE(Deliveries(home).empty());
}

// A home for the every-step kills: the sample partner's settings (line
// breaks of the source cleaned, an acknowledgement input file, source and
// target moved) with two sources, so that a kill in the first job also
// shows the second one going on.
struct Variant {
  const char* name;
  std::string processedDir = "processed";
  bool countersInDatabase = false;
};

class EveryStep : public CrashRecovery {
 protected:
  fs::path Home() const { return work_ / "every-step"; }

  void Prepare(const Variant& v) {
    OrdersHomeOptions options;
    options.processedDir = v.processedDir;
    options.partnerLines = "CRLFFM+Y";
    options.sources = 2;
    if (v.countersInDatabase) options.runDatabase = (Home() / "run.db").string();
    if (v.processedDir.starts_with("/")) fs::remove_all(v.processedDir);
    WriteOrdersHome(Home(), options);
  }

  // Every step a whole run reaches, as "step#n" for its n-th time.
  std::vector<std::string> Steps(const Variant& v) {
    Prepare(v);
    const fs::path log = work_ / "steps.log";
    fs::remove(log);
    const ProcessEnd end = RunScenario(classes_, Home(), "scenarios/ORDERS.bat",
                                       {"KALMORA_STEP_LOG=" + log.string()}, work_ / "steps.out");
    EXPECT_TRUE(end.exited && end.status == 0) << end.output;
    std::map<std::string, int> times;
    std::vector<std::string> steps;
    for (const std::string& step : TextLines(ReadBytes(log))) {
      steps.push_back(step + "#" + std::to_string(++times[step]));
    }
    return steps;
  }
};

// The source as the processed directory keeps it: its line breaks cleaned.
std::string Cleaned(const std::string& text) {
  std::string cleaned;
  for (const char c : text) {
    if (c != '\r' && c != '\n') cleaned += c;
  }
  return cleaned;
}

// The interchange number a target file carries (the last field of its
// purchase-order header line), or "" when it holds none yet.
std::string InterchangeOf(const fs::path& target) {
  static const std::regex header(R"(^PH(\S+)\s.*\s(\S+)\s*$)");
  for (const std::string& line : TextLines(ReadBytes(target))) {
    std::smatch m;
    if (std::regex_search(line, m, header)) return m[2].str();
  }
  return "";
}

void ExpectWholeHome(const fs::path& home, const Variant& v,
                     const std::vector<std::string>& sources) {
  const fs::path processed =
      v.processedDir.starts_with("/") ? fs::path(v.processedDir) : home / v.processedDir;
  // No work file of any writer anywhere; the job journal emptied, the
  // counter marks kept.
  for (const fs::path& dir : {home, processed}) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name == ".~kalmora-job_BUYERCO.ini") {
        EXPECT_TRUE(ReadBytes(entry.path()).starts_with("EMPTY+")) << ReadBytes(entry.path());
        continue;
      }
      if (name == ".~kalmora-marks_BUYERCO.ini") continue;  // the counter marks
      EXPECT_FALSE(name.starts_with(".~kalmora")) << entry.path();
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << entry.path();
      EXPECT_EQ(name.find(".part"), std::string::npos) << entry.path();
    }
  }
  // Each source in the processed directory exactly once, whole, and gone
  // from the source directory; its job has its run-log line and its
  // acknowledgement input file.
  const std::vector<std::string> jobs = RunLogJobs(home / "logs/edilog.csv");
  EXPECT_EQ(std::set<std::string>(jobs.begin(), jobs.end()).size(), jobs.size())
      << ::testing::PrintToString(jobs);
  const std::set<std::string> left = NamesIn(home / "sources");
  for (std::size_t n = 0; n < sources.size(); ++n) {
    const std::string name = SourceName(static_cast<int>(n + 1));
    EXPECT_FALSE(left.contains(name)) << name;
    int copies = 0;
    for (const std::string& moved : NamesIn(processed)) {
      if (!moved.starts_with(name + ".")) continue;
      ++copies;
      EXPECT_EQ(Cleaned(ReadBytes(processed / moved)), Cleaned(sources[n])) << moved;
      const std::string job = moved.substr(name.size() + 1);
      EXPECT_NE(std::find(jobs.begin(), jobs.end(), job), jobs.end())
          << moved << " has no run-log line";
      EXPECT_TRUE(fs::exists(home / "acks" / ("997_" + job + ".inp")))
          << moved << " has no acknowledgement input file";
    }
    EXPECT_EQ(copies, 1) << name << ": " << ::testing::PrintToString(NamesIn(processed));
  }
  // No target left in the target directory (PROCBX+Both), and no
  // interchange number in two target files or two deliveries.
  for (const std::string& name : NamesIn(home / "out")) {
    EXPECT_FALSE(fs::is_regular_file(home / "out" / name)) << name;
  }
  std::set<std::string> interchanges;
  long highest = 0;
  for (const fs::path& dir : {processed, home / "out"}) {
    for (const std::string& name : NamesIn(dir)) {
      if (!name.starts_with("order850_") || name.find("_flat") == std::string::npos) continue;
      const std::string interchange = InterchangeOf(dir / name);
      if (interchange.empty()) continue;
      EXPECT_TRUE(interchanges.insert(interchange).second) << interchange << " twice, in " << name;
      highest = std::max(highest, std::stol(interchange));
    }
  }
  std::set<std::string> delivered;
  for (const auto& [order, numbers] : Deliveries(home)) {
    for (const std::string& number : numbers) {
      EXPECT_TRUE(delivered.insert(number).second) << number << " delivered twice";
      highest = std::max(highest, std::stol(number));
    }
  }
  EXPECT_EQ(Deliveries(home).size(), sources.size());
  // The stored counter never below a number a target carries.
  KillStep counters{"", "", false};
  counters.countersInDatabase = v.countersInDatabase;
  EXPECT_GE(Counter(home, counters, "ISACNT+"), highest);
}

TEST_F(EveryStep, AKillAtAnyStepOfTheJobsIsFinishedOrUndoneByTheNextCall) {
  const Variant variants[] = {
      {"counters in the partner file"},
      {"counters in the run database", "processed", true},
      {"processed files on another file system",
       "/dev/shm/kalmora-every-step-" + std::to_string(::getpid()) + "/processed"},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const std::vector<std::string> steps = Steps(v);
    ASSERT_GT(steps.size(), 10u);
    for (const std::string& step : steps) {
      SCOPED_TRACE("killed at " + step);
      Prepare(v);
      std::vector<std::string> sources;
      for (int n = 1; n <= 2; ++n) sources.push_back(ReadBytes(Home() / "sources" / SourceName(n)));
      const ProcessEnd killed = RunScenario(classes_, Home(), "scenarios/ORDERS.bat",
                                            {"KALMORA_CRASH_AT=" + step}, work_ / "killed.out");
      ASSERT_FALSE(killed.exited) << "the step was never reached: " << killed.output;
      const ProcessEnd again =
          RunScenario(classes_, Home(), "scenarios/ORDERS.bat", {}, work_ / "again.out");
      ASSERT_TRUE(again.exited && again.status == 0) << again.output;
      ExpectWholeHome(Home(), v, sources);
      if (::testing::Test::HasFailure()) return;
    }
    if (v.processedDir.starts_with("/")) fs::remove_all(fs::path(v.processedDir).parent_path());
  }
}

}  // namespace
}  // namespace runner
