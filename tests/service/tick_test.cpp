/*
 * Checks RunTick, a single pass over the schedule file. Active rows that are due are moved to
 * their next run and stored before their scenario runs through a Runner obtained from the seams.
 * Rows that cannot be read, or whose run throws, are logged at LOG_ERR and listed in the outcome's
 * failures. Lines the tick does not move are kept. The fixture supplies each tick's clock
 * readings, records every property set and every completed run, and offers a hook that acts
 * mid-run, as an editor saving or a stop request would. Expected contents are built with
 * FormatLine and compared as exact bytes.
 */
#include "service/scheduler/tick.h"

#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/base/regional.h"

namespace {

namespace fs = std::filesystem;

// tm_mon counts from 0 and tm_year from 1900, so callers pass values as written in the file. Every
// other field, tm_isdst included, stays zero.
std::tm At(int day, int month, int year, int hour, int minute, int second) {
  std::tm t{};
  t.tm_mday = day;
  t.tm_mon = month - 1;
  t.tm_year = year - 1900;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Builds one formatted line from "date time" moments for the next and last runs. A moment with no
// blank becomes all date and no time, so "" gives two empty cells. Cell order: scenario, next
// date, next time, last date, last time, interval, active, ini.
std::string Line(const std::string& scenario, const std::string& next, const std::string& last,
                 const std::string& interval, const std::string& active = "Y",
                 const std::string& ini = "/home/k|Kalmora|kalmora.ini") {
  auto cut = [](const std::string& moment, std::string& date, std::string& time) {
    size_t blank = moment.find(' ');
    date = moment.substr(0, blank);
    time = blank == std::string::npos ? "" : moment.substr(blank + 1);
  };
  std::string nd, nt, ld, lt;
  cut(next, nd, nt);
  cut(last, ld, lt);
  return schedule::FormatLine({scenario, nd, nt, ld, lt, interval, active, ini});
}

// Records every run; a scenario may be made to fail, and a hook runs inside
// CrossWalk, while the scenario would be running.
struct Recorder {
  // runs lists scenarios whose CrossWalk finished, in order. puts lists every property set.
  // failing names the scenario that throws. during runs first in every CrossWalk.
  std::vector<std::string> runs;
  std::vector<std::pair<std::string, std::string>> puts;
  std::string failing;
  std::function<void(const std::string&)> during;
};

// Remembers the BatchFile value as the current scenario. Because the hook runs before the throw,
// it also fires for the failing scenario, which never reaches runs.
class RecordingRunner : public schedule::Runner {
 public:
  explicit RecordingRunner(Recorder& recorder) : recorder_(recorder) {}
  void Set(std::string_view property, std::string_view value) override {
    recorder_.puts.emplace_back(property, value);
    if (property == "BatchFile") scenario_ = value;
  }
  void CrossWalk() override {
    if (recorder_.during) recorder_.during(scenario_);
    if (scenario_ == recorder_.failing) throw std::runtime_error("File not found: " + scenario_);
    recorder_.runs.push_back(scenario_);
  }

 private:
  Recorder& recorder_;
  std::string scenario_;
};

class TickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Regional settings go back to their defaults before each test, so an earlier test cannot
    // change how date cells are read and written.
    base::Regional() = base::RegionalSettings{};
    // The test name joins the process id in the folder name, so each test, each table case
    // included, gets its own folder.
    dir_ = fs::temp_directory_path() /
           ("tick_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "scheduler.txt").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string Read() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // One tick; the clock gives the times in turn, the last one again.
  schedule::TickOutcome Tick(std::vector<std::tm> times,
                             std::function<bool()> stop = [] { return false; }) {
    // Each call to now returns the next reading, and the last one repeats once the list runs out.
    // With readings {t1, t2}, now gives t1, t2, t2 and so on.
    size_t read = 0;
    schedule::TickSeams seams;
    seams.now = [&] { return times[std::min(read++, times.size() - 1)]; };
    // Every runner must be requested with this program id. Each request gets a fresh
    // RecordingRunner that writes to the one shared Recorder.
    seams.makeRunner = [&](std::string_view progId) -> std::unique_ptr<schedule::Runner> {
      EXPECT_EQ(progId, "execute_norq.RUNNORQ");
      return std::make_unique<RecordingRunner>(recorder_);
    };
    // Only LOG_ERR lines are kept, so errors_ is exactly the failures the tick logged.
    seams.log = [&](int priority, const std::string& line) {
      if (priority == LOG_ERR) errors_.push_back(line);
    };
    seams.stopRequested = std::move(stop);
    return schedule::RunTick(path_, seams);
  }

  fs::path dir_;
  std::string path_;
  Recorder recorder_;
  std::vector<std::string> errors_;
};

// before is the file's content, ticks holds one list of readings per tick, after is the expected
// content, and runs the expected run order.
struct TickCase {
  const char* name;
  std::string before;
  std::vector<std::vector<std::tm>> ticks;  // each tick's clock readings
  std::string after;
  std::vector<std::string> runs;
};

class TickTable : public TickTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTable, MovesAndRuns) {
  Write(GetParam().before);
  for (const auto& times : GetParam().ticks) EXPECT_FALSE(Tick(times).Failed());
  EXPECT_EQ(Read(), GetParam().after);
  EXPECT_EQ(recorder_.runs, GetParam().runs);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// Intervals read the first field as days and the second as hours, as the results show. In
// two_hours_overdue, next is 08:00, the clock reads 10:00 and the interval is 0:1:0:0. Next
// becomes 11:00, counted from the tick's 10:00 rather than from 08:00, and last becomes 10:00, so
// the 10:00:30 tick finds nothing due. The one-shot row keeps its next cell, takes that same
// moment as its last run, and is not run again, even a day later. In tick_crossing_midnight, a is
// moved by the 23:59:59 reading and b, not due at that reading, by 00:00:05, so every row uses a
// reading of its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, TickTable,
    ::testing::Values(
        TickCase{"two_hours_overdue_runs_once",
                 Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0"),
                 {{At(12, 11, 2026, 10, 0, 0)}, {At(12, 11, 2026, 10, 0, 30)}},
                 Line("a.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0"),
                 {"a.bat"}},
        TickCase{"two_hours_at_half_past_eleven_pm",
                 Line("a.bat", "12/11/2026 23:30:00", "", "0:2:0:0"),
                 {{At(12, 11, 2026, 23, 30, 0)}},
                 Line("a.bat", "13/11/2026 01:30:00", "12/11/2026 23:30:00", "0:2:0:0"),
                 {"a.bat"}},
        TickCase{"one_day_keeps_the_time",
                 Line("a.bat", "12/11/2026 10:00:00", "", "1:0:0:0"),
                 {{At(12, 11, 2026, 10, 15, 30)}},
                 Line("a.bat", "13/11/2026 10:15:30", "12/11/2026 10:15:30", "1:0:0:0"),
                 {"a.bat"}},
        TickCase{"twenty_four_hours_is_one_day",
                 Line("a.bat", "12/11/2026 10:00:00", "", "0:24:0:0"),
                 {{At(12, 11, 2026, 10, 15, 30)}},
                 Line("a.bat", "13/11/2026 10:15:30", "12/11/2026 10:15:30", "0:24:0:0"),
                 {"a.bat"}},
        TickCase{"year_end", Line("a.bat", "31/12/2026 23:00:00", "", "0:2:0:0"),
                 {{At(31, 12, 2026, 23, 30, 0)}},
                 Line("a.bat", "01/01/2027 01:30:00", "31/12/2026 23:30:00", "0:2:0:0"),
                 {"a.bat"}},
        TickCase{"not_yet_due", Line("a.bat", "12/11/2026 10:00:01", "", "0:1:0:0"),
                 {{At(12, 11, 2026, 10, 0, 0)}},
                 Line("a.bat", "12/11/2026 10:00:01", "", "0:1:0:0"),
                 {}},
        TickCase{"inactive_never_moves",
                 Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0", "N"),
                 {{At(12, 11, 2026, 10, 0, 0)}},
                 Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0", "N"),
                 {}},
        TickCase{"one_shot_runs_exactly_once",
                 Line("a.bat", "12/11/2026 10:00:00", "", "0:0:0:0"),
                 {{At(12, 11, 2026, 9, 59, 50)},
                  {At(12, 11, 2026, 10, 0, 20)},
                  {At(12, 11, 2026, 10, 0, 50)},
                  {At(13, 11, 2026, 10, 0, 0)}},
                 Line("a.bat", "12/11/2026 10:00:00", "12/11/2026 10:00:00", "0:0:0:0"),
                 {"a.bat"}},
        TickCase{"one_shot_written_with_leading_zeros",
                 Line("a.bat", "12/11/2026 10:00:00", "", "00:0:0:0"),
                 {{At(12, 11, 2026, 10, 0, 20)}, {At(12, 11, 2026, 10, 0, 50)}},
                 Line("a.bat", "12/11/2026 10:00:00", "12/11/2026 10:00:00", "00:0:0:0"),
                 {"a.bat"}},
        TickCase{"tick_crossing_midnight",
                 Line("a.bat", "12/11/2026 23:59:00", "", "0:1:0:0") +
                     Line("b.bat", "13/11/2026 00:00:00", "", "0:1:0:0"),
                 {{At(12, 11, 2026, 23, 59, 59), At(13, 11, 2026, 0, 0, 5)}},
                 Line("a.bat", "13/11/2026 00:59:59", "12/11/2026 23:59:59", "0:1:0:0") +
                     Line("b.bat", "13/11/2026 01:00:05", "13/11/2026 00:00:05", "0:1:0:0"),
                 {"a.bat", "b.bat"}},
        TickCase{"empty_lines_and_scenario_less_rows_dropped",
                 "\r\n" + Line("", "12/11/2026 08:00:00", "", "0:1:0:0") + "\r\n",
                 {{At(12, 11, 2026, 10, 0, 0)}},
                 "",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The ini cell is cut at bars: the first part becomes HomeDir, the second ProdName, and the rest,
// its bar kept, ProdIni. Properties are set in the order ProdName, BatchFile, ProdIni, HomeDir.
TEST_F(TickTest, RunnerGetsTheIniCellCutAtBarsInOrder) {
  Write(Line("/h/s.bat", "12/11/2026 08:00:00", "", "0:1:0:0", "Y", "/h|Kalmora|conf|x.ini"));
  Tick({At(12, 11, 2026, 10, 0, 0)});
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(recorder_.puts, (std::vector<P>{{"ProdName", "Kalmora"},
                                           {"BatchFile", "/h/s.bat"},
                                           {"ProdIni", "conf|x.ini"},
                                           {"HomeDir", "/h"}}));
}

// bad.bat throws in CrossWalk. The tick logs one error naming row 1 and still runs good.bat. Both
// rows count as moved, because each row is stored before it runs.
TEST_F(TickTest, FailingRowIsLoggedMovedAndTheNextRowRuns) {
  Write(Line("bad.bat", "12/11/2026 08:00:00", "", "0:1:0:0") +
        Line("good.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
  recorder_.failing = "bad.bat";
  const schedule::TickOutcome outcome = Tick({At(12, 11, 2026, 10, 0, 0)});
  EXPECT_EQ(recorder_.runs, std::vector<std::string>{"good.bat"});
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find("row 1 (bad.bat)"), std::string::npos) << errors_[0];
  // The tick reports the row that failed, for --once's exit status.
  EXPECT_EQ(outcome.failures, errors_);
  // Not retried: moved before the run.
  EXPECT_EQ(Read(), Line("bad.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0") +
                        Line("good.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0"));
}

// The interval "1:2:x" and day 32 cannot be read. Each yields its own error with the row's number,
// counted from 1, and its scenario. Only their lines are compared, byte for byte, since c's line
// is rewritten after it runs.
TEST_F(TickTest, UnreadableRowsLogTheirOwnLineAndTheOthersRun) {
  const std::string badInterval = Line("a.bat", "12/11/2026 08:00:00", "", "1:2:x");
  const std::string badDate = Line("b.bat", "32/11/2026 08:00:00", "", "0:1:0:0");
  Write(badInterval + badDate + Line("c.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
  const schedule::TickOutcome outcome = Tick({At(12, 11, 2026, 10, 0, 0)});
  EXPECT_EQ(outcome.failures, errors_);
  EXPECT_EQ(recorder_.runs, std::vector<std::string>{"c.bat"});
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_NE(errors_[0].find("row 1 (a.bat)"), std::string::npos) << errors_[0];
  EXPECT_NE(errors_[1].find("row 2 (b.bat)"), std::string::npos) << errors_[1];
  EXPECT_EQ(Read().substr(0, badInterval.size() + badDate.size()), badInterval + badDate);
}

// All 150 rows run and are rewritten; none is lost or left unrun.
TEST_F(TickTest, HundredAndFiftyRowsAllKeptAndRun) {
  std::string before, after;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "s" + std::to_string(i) + ".bat";
    before += Line(name, "12/11/2026 08:00:00", "", "0:1:0:0");
    after += Line(name, "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0");
  }
  Write(before);
  Tick({At(12, 11, 2026, 10, 0, 0)});
  EXPECT_EQ(recorder_.runs.size(), 150u);
  EXPECT_EQ(Read(), after);
}

// During a's run the hook saves the file as an editor would. b's line becomes an inactive one due
// later, and c's line is appended. The tick does not put back the rows it read at the start, so
// the edit survives, and neither b nor c runs.
TEST_F(TickTest, EditSavedWhileAScenarioRunsIsKept) {
  const std::string edited = Line("b.bat", "20/11/2026 08:00:00", "", "0:5:0:0", "N");
  const std::string added = Line("c.bat", "20/11/2026 08:00:00", "", "0:1:0:0");
  Write(Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0") +
        Line("b.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
  recorder_.during = [&](const std::string& scenario) {
    if (scenario != "a.bat") return;
    // The schedule editor saves: a's line as the tick stored it, b edited,
    // c added.
    std::string content = Read();
    // Cuts just before b's line, keeping a's line exactly as the tick stored it.
    content = content.substr(0, content.find("b.bat")) + edited + added;
    Write(content);
  };
  Tick({At(12, 11, 2026, 10, 0, 0)});
  EXPECT_EQ(recorder_.runs, std::vector<std::string>{"a.bat"});
  EXPECT_EQ(Read(), Line("a.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0") +
                        edited + added);
}

// The stop comes during a's run. b is neither run nor moved, so its line stays as written.
TEST_F(TickTest, StopRequestedDuringARunStartsNoOtherRow) {
  Write(Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0") +
        Line("b.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
  bool stop = false;
  recorder_.during = [&](const std::string&) { stop = true; };
  Tick({At(12, 11, 2026, 10, 0, 0)}, [&] { return stop; });
  EXPECT_EQ(recorder_.runs, std::vector<std::string>{"a.bat"});
  EXPECT_EQ(Read(), Line("a.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0") +
                        Line("b.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
}

// A row held back by a stop does not count as a failure of the tick.
TEST_F(TickTest, RowsHeldBackByAStopOrAnEditAreNoFailure) {
  Write(Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0") +
        Line("b.bat", "12/11/2026 08:00:00", "", "0:1:0:0"));
  bool stop = false;
  recorder_.during = [&](const std::string&) { stop = true; };
  EXPECT_FALSE(Tick({At(12, 11, 2026, 10, 0, 0)}, [&] { return stop; }).Failed());
}

// Editors on every system have written the file: a lone CR ends a line as
// LF and CR LF do, and a byte-order mark before the first line is no part of
// its scenario. The due row's line is replaced in place, every other line
// kept as it stands, and the tidy rewrite gives CR LF lines.
TEST_F(TickTest, LoneCrLinesAndAByteOrderMarkAreReadAndRewritten) {
  // Swaps the CR LF that Line ends with for a lone CR.
  auto crOnly = [](std::string line) {
    line.erase(line.size() - 2);
    return line + "\r";
  };
  // later is not due at this tick, so its lone-CR line, and the blank lone-CR line after it,
  // should be left alone while a runs.
  const std::string later = Line("b.bat", "13/11/2026 08:00:00", "", "0:1:0:0");
  Write("\xEF\xBB\xBF" + crOnly(Line("a.bat", "12/11/2026 08:00:00", "", "0:1:0:0")) +
        crOnly(later) + "\r" + Line("c.bat", "12/11/2026 09:00:00", "", "0:1:0:0"));
  // At this point only a's line has been replaced, now in CR LF form. The mark, later's line, the
  // blank line and c, not yet moved, are as written.
  recorder_.during = [&](const std::string& scenario) {
    if (scenario != "a.bat") return;
    // Stored before the run: the lines after it untouched.
    EXPECT_EQ(Read(), "\xEF\xBB\xBF" +
                          Line("a.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0") +
                          crOnly(later) + "\r" +
                          Line("c.bat", "12/11/2026 09:00:00", "", "0:1:0:0"));
  };
  EXPECT_FALSE(Tick({At(12, 11, 2026, 10, 0, 0)}).Failed());
  EXPECT_EQ(recorder_.runs, (std::vector<std::string>{"a.bat", "c.bat"}));
  // The final rewrite tidies the file: the mark is gone, the blank line dropped and every line
  // ends in CR LF, with c moved after its run.
  EXPECT_EQ(Read(), Line("a.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0") +
                        later +
                        Line("c.bat", "12/11/2026 11:00:00", "12/11/2026 10:00:00", "0:1:0:0"));
}

// A missing file is no failure. Nothing runs, and an empty file is created at the path.
TEST_F(TickTest, MissingFileRunsNothingAndIsCreatedEmpty) {
  EXPECT_FALSE(Tick({At(12, 11, 2026, 10, 0, 0)}).Failed());
  EXPECT_TRUE(recorder_.runs.empty());
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(Read(), "");
}

// A directory at the path gives exactly one error naming the path, also returned in the outcome.
// Nothing runs and the directory is left in place.
TEST_F(TickTest, UnreadableFileRunsNothingWritesNothingAndSaysWhy) {
  fs::create_directories(path_);
  const schedule::TickOutcome outcome = Tick({At(12, 11, 2026, 10, 0, 0)});
  EXPECT_EQ(outcome.failures, errors_);
  EXPECT_TRUE(recorder_.runs.empty());
  EXPECT_TRUE(fs::is_directory(path_));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_[0].find(path_), std::string::npos) << errors_[0];
}

}  // namespace
