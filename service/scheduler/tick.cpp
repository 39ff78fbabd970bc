/*
 * Performs one scheduler tick. RunTick loads the file and walks its rows. For each row with a
 * scenario, TakeIfDue decides whether it is due and moves its Last Run and Next Run cells.
 * ReplaceRow then stores the moved row in the file before RunRow hands the scenario to a Runner
 * made by the seams' factory. After the rows, the file is rewritten in its tidy form. Each failure
 * is logged at LOG_ERR and collected in the returned TickOutcome; a failing row does not stop the
 * rows after it.
 */
#include "service/scheduler/tick.h"

#include <syslog.h>

#include <charconv>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/automation/client.h"
#include "platform/base/file_lock.h"
#include "platform/base/file_update.h"
#include "platform/base/regional.h"
#include "platform/text/line_reader.h"

namespace schedule {

namespace {

// Forwards each property and the CrossWalk call to the automation object created from the ProgID
// when the runner is constructed.
class AutomationObjectRunner : public Runner {
 public:
  explicit AutomationObjectRunner(std::string_view progId)
      : object_(automation::Object::Create(progId)) {}
  void Set(std::string_view property, std::string_view value) override {
    object_.Set(property, value);
  }
  void CrossWalk() override { object_.Invoke("CrossWalk"); }

 private:
  automation::Object object_;
};

// A row's Interval cell as days:hours:minutes:seconds; all four zero means the row runs once.
struct Interval {
  long long days = 0, hours = 0, minutes = 0, seconds = 0;
  bool OneShot() const { return days == 0 && hours == 0 && minutes == 0 && seconds == 0; }
};

// Accepts only unsigned decimal digits, at most nine of them, so the value stays below 10^9. For
// example, "07" gives 7, while "-1", "1 " and "" give nullopt.
std::optional<long long> PlainNumber(std::string_view text) {
  long long value = 0;
  if (text.empty() || text.size() > 9) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// Numbers separated by sep, exactly count of them.
std::optional<std::vector<long long>> Numbers(std::string_view text, char sep, size_t count) {
  std::vector<long long> numbers;
  while (true) {
    // With no separator left, substr takes the rest as the last field. An empty field, as in
    // "1::2" or a trailing ":", fails the whole parse.
    size_t at = text.find(sep);
    auto number = PlainNumber(text.substr(0, at));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

// For example, "0:1:30:0" is one and a half hours; "1:30" throws because it has two fields, not
// four.
Interval ReadInterval(const std::string& text) {
  auto n = Numbers(text, ':', 4);
  if (!n) throw std::runtime_error("Interval \"" + text + "\" is not days:hours:minutes:seconds");
  return {(*n)[0], (*n)[1], (*n)[2], (*n)[3]};
}

std::tm ReadMoment(const std::string& date, const std::string& time, const char* what) {
  const auto& regional = base::Regional();
  auto day = base::ParseDate(date, regional);
  // The time separator comes from the regional settings; "9:05:10" gives 9, 5, 10.
  std::optional<std::vector<long long>> clock = Numbers(time, regional.timeSeparator, 3);
  // Hours and minutes alone are also accepted, with seconds set to 0 below, so "9:05" reads as
  // 9:05:00.
  if (!clock) clock = Numbers(time, regional.timeSeparator, 2);
  if (clock && clock->size() == 2) clock->push_back(0);
  if (!day || !clock || (*clock)[0] > 23 || (*clock)[1] > 59 || (*clock)[2] > 59)
    throw std::runtime_error(std::string(what) + " \"" + date + " " + time +
                             "\" is not a date and time");
  day->tm_hour = static_cast<int>((*clock)[0]);
  day->tm_min = static_cast<int>((*clock)[1]);
  day->tm_sec = static_cast<int>((*clock)[2]);
  return *day;
}

// Tuples compare field by field from year to second, which orders normalized moments without
// converting them to time_t.
auto Key(const std::tm& t) {
  return std::make_tuple(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// The moment plus the interval as a duration on the wall clock: whole days
// on the calendar, then the seconds of the rest carried into days.
std::tm Add(const std::tm& moment, const Interval& interval) {
  // For example, a moment of 22:30:00 plus 0:3:0:0 gives 81000 + 10800 = 91800 seconds. That is 1
  // day carried and 5400 seconds left, so the result is 01:30:00 on the next day.
  long long seconds = moment.tm_hour * 3600LL + moment.tm_min * 60LL + moment.tm_sec +
                      interval.hours * 3600 + interval.minutes * 60 + interval.seconds;
  long long days = interval.days + seconds / 86400;
  seconds %= 86400;
  std::tm midnight = moment;
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  // Days are added to midnight on the calendar, and the clock time is then set from the leftover
  // seconds.
  auto date = base::AddDays(midnight, days);
  if (!date) throw std::runtime_error("Next Run leaves the calendar");
  date->tm_hour = static_cast<int>(seconds / 3600);
  date->tm_min = static_cast<int>(seconds / 60 % 60);
  date->tm_sec = static_cast<int>(seconds % 60);
  return *date;
}

std::string DateText(const std::tm& t) {
  return base::FormatDateTime(base::Regional().shortDateFormat, t);
}
std::string TimeText(const std::tm& t) {
  return base::FormatDateTime(base::Regional().longTimeFormat, t);
}

std::string RowName(size_t index, const Row& row) {
  // One-based row number plus the scenario, as used in every log line about a row.
  return "row " + std::to_string(index + 1) + " (" + row[kScenario] + ")";
}

// Replaces, in the file as it stands, the first line whose cells are
// `before` by the line of `after`; every other line stays byte for byte.
// False when no such line is left (the row was edited or removed).
bool ReplaceRow(const std::string& path, const Row& before, const Row& after) {
  bool replaced = false;
  base::UpdateFileLocked(
      path,
      [&](const std::string& content) -> std::optional<std::string> {
        // Cut as Lines cuts the file, a lone CR ending a line too.
        for (const text::LineSpan& span : text::SettingsLineSpans(content)) {
          const std::string_view line =
              std::string_view(content).substr(span.start, span.end - span.start);
          // Blank lines are skipped. A line matches when its parsed cells equal `before`, so only
          // the first identical row is touched.
          if (!line.empty() && SplitLine(line) == before) {
            replaced = true;
            // Everything before the line's start and from span.next on is copied unchanged around
            // the newly formatted row.
            return content.substr(0, span.start) + FormatLine(after) + content.substr(span.next);
          }
        }
        return std::nullopt;
      },
      kFileMode, base::Rewrite::KeepModeAndGroup);
  return replaced;
}

}  // namespace

std::unique_ptr<Runner> AutomationRunner(std::string_view progId) {
  return std::make_unique<AutomationObjectRunner>(progId);
}

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  // localtime_r fills the caller's struct rather than a shared static one.
  localtime_r(&now, &t);
  return t;
}

bool TakeIfDue(Row& row, const std::tm& now) {
  // The interval is read before the Active test, so an unreadable Interval throws even for an
  // inactive row.
  const Interval interval = ReadInterval(row[kInterval]);
  if (row[kActive] != "Y") return false;
  const std::tm next = ReadMoment(row[kNextRunDate], row[kNextRunTime], "Next Run");
  // A Next Run equal to now counts as due.
  if (Key(next) > Key(now)) return false;
  if (interval.OneShot()) {
    // Ran once already when its Last Run is its Next Run.
    if (row[kLastRunDate] == row[kNextRunDate] && row[kLastRunTime] == row[kNextRunTime])
      return false;
    // A one-shot row keeps its Next Run and records it as Last Run, so the check above turns a
    // second call into false.
    row[kLastRunDate] = row[kNextRunDate];
    row[kLastRunTime] = row[kNextRunTime];
    return true;
  }
  // The following run is counted from now, not from the old Next Run, so missed periods are
  // skipped. For example, with Next Run at 08:00, now at 10:07 and 0:1:0:0, the new Next Run is
  // 11:07.
  const std::tm following = Add(now, interval);
  row[kLastRunDate] = DateText(now);
  row[kLastRunTime] = TimeText(now);
  row[kNextRunDate] = DateText(following);
  row[kNextRunTime] = TimeText(following);
  return true;
}

void RunRow(const Row& row, const RunnerFactory& makeRunner) {
  const std::string& ini = row[kIniParameters];
  // For example, "home|prod|cfg" gives all three parts, "home" alone leaves product and config
  // empty, and "home|prod" leaves config empty. Any further "|" stays inside config.
  size_t first = ini.find('|');
  std::string home = ini.substr(0, first);
  std::string product, config;
  if (first != std::string::npos) {
    size_t second = ini.find('|', first + 1);
    product = ini.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                 : second - first - 1);
    if (second != std::string::npos) config = ini.substr(second + 1);
  }
  // Each run gets a fresh runner; the factory throws when it cannot make one, which fails only
  // this row.
  std::unique_ptr<Runner> runner = makeRunner(kRunnerProgId);
  runner->Set("ProdName", product);
  runner->Set("BatchFile", row[kScenario]);
  runner->Set("ProdIni", config);
  runner->Set("HomeDir", home);
  runner->CrossWalk();
}

TickOutcome RunTick(const std::string& path, const TickSeams& seams) {
  TickOutcome outcome;
  const auto fail = [&](const std::string& line) {
    seams.log(LOG_ERR, line);
    outcome.failures.push_back(line);
  };
  // Ticks of two processes (a daemon and a --once) never overlap.
  base::FileLock tickLock = LockTicks(path);
  std::vector<Row> rows;
  try {
    // A file that cannot be read ends the tick before any row runs and before the tidy rewrite.
    rows = LoadForService(path);
  } catch (const std::exception& e) {
    fail(std::string("scheduler file not read, nothing runs: ") + e.what());
    return outcome;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& loaded = rows[i];
    // Rows without a scenario are neither run nor counted as failures.
    if (loaded[kScenario].empty()) continue;
    // Stop is checked only between rows, so a run that has started always finishes.
    if (seams.stopRequested()) {
      seams.log(LOG_INFO, "stop requested, " + RowName(i, loaded) + " and later rows wait");
      break;
    }
    try {
      // The copy keeps `loaded` as the line ReplaceRow must find in the file.
      Row moved = loaded;
      // The clock is read per row, so a long run moves the "now" seen by later rows.
      if (!TakeIfDue(moved, seams.now())) continue;
      // Stored before the run, so a crash during it never runs the row again.
      if (!ReplaceRow(path, loaded, moved)) {
        // The line no longer matches what was loaded, so nothing is stored and nothing runs.
        seams.log(LOG_INFO, RowName(i, loaded) + " changed in the file, left to the next tick");
        continue;
      }
      seams.log(LOG_INFO, RowName(i, loaded) + " runs");
      RunRow(moved, seams.makeRunner);
      seams.log(LOG_INFO, RowName(i, loaded) + " ended");
    } catch (const std::exception& e) {
      fail(RowName(i, loaded) + ": " + e.what());
    }
  }
  // The file as it now stands, empty-scenario lines dropped; created when
  // missing.
  try {
    base::UpdateFileLocked(
        path,
        [](const std::string& content) -> std::optional<std::string> {
          std::string tidy = Format(ReadForService(content));
          // An empty or missing file is always written, even when its tidy form is also empty.
          if (tidy == content && !content.empty()) return std::nullopt;
          return tidy;
        },
        kFileMode, base::Rewrite::KeepModeAndGroup);
  } catch (const std::exception& e) {
    fail(std::string("scheduler file not written: ") + e.what());
  }
  return outcome;
}

}  // namespace schedule
