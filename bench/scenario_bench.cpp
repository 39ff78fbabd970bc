// The scenario benchmark: the engine benchmark's 10,000 small X12 850 files
// through one scenario of the runner (file scan, a job each, the source
// translation, the target check, an AUTO target, the PROC+ move of source
// and target, the run log), with the counters in the partner file and in a
// SQLite run database, each with and without NOERDE+Y, beside the engine
// alone on the same files (one "norq.EDI" object per file, as the runner
// makes them). Every case runs in a process of its own.
//
//   bench_scenario --data DIR --defs DIR --sql DIR --work DIR
//                  --norq LIB --runner LIB [--files N] [--runs N] [--cases NAME,...]
//
// The runner library is the one built for this benchmark, whose step clock
// (step_timing.cpp) gives each step's share of the run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/client.h"

// environ is passed unchanged to each posix_spawn below, so a child sees every variable the parent
// set before spawning, KALMORA_CLASSES included.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Holds the command line settings. A child gets the same paths and file count from the parent, but
// not runs or cases, since it runs one case once.
struct Options {
  fs::path data, defs, sql, work;
  std::string norq, runner;
  int files = 10000;
  int runs = 3;
  std::string onlyCases;
  std::string child;  // the case this process runs, for a child
};

// The runner flag picks RunRunnerCase or RunEngineCase in main. databaseCounters adds a SQLite run
// database and its DBSERV+ line to the partner file, and noCheck adds NOERDE+Y.
struct Case {
  std::string name;
  std::string title;
  bool runner;
  bool databaseCounters;
  bool noCheck;
  // The sample partner's settings (examples/home/partners/BUYERCO.ini): line
  // breaks of the source cleaned, the target checked, the interchange
  // counter, acknowledgement input files, source and target moved.
  bool sample = false;
};

// This order is the order of the cases within each round and of the rows in every table. Names are
// matched against --cases and --child.
const std::vector<Case> kCases = {
    {"engine", "engine alone, one norq.EDI per file", false, false, false},
    {"file-noerde", "runner, counters in partner file, NOERDE+Y", true, false, true},
    {"file-check", "runner, counters in partner file, check", true, false, false},
    {"sqlite-noerde", "runner, counters in SQLite, NOERDE+Y", true, true, true},
    {"sqlite-check", "runner, counters in SQLite, check", true, true, false},
    {"sample", "runner, the sample partner's settings", true, false, false, true},
};

// The exit status 2 reaches the parent, which records a failed child as "exit 512", the raw wait
// status.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "bench_scenario: %s\n", message.c_str());
  std::exit(2);
}

// In a child, stdout is the case's .out file, and RunChild reads back each key=value line,
// splitting at the first '='.
void Report(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
}

// VmHWM is the peak resident set size in kB, a high-water mark that never falls during the
// process. atol skips the blanks after the colon. Returns 0 when no such line is found.
long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// For example, i = 42 gives "00042.x12". Five digits keep the names in numeric order up to 99999.
std::string SourceName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%05d.x12", i);
  return name;
}

// Binary mode keeps the \r\n endings from Crlf as they are.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// For example, {"A", "B"} gives "A\r\nB\r\n": every line ends with CRLF, the last one included.
std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The home of a runner case: the sources linked in (the moves take the
// links away, never the data), definitions from bench/, one partner.
fs::path MakeHome(const Options& o, const Case& c) {
  // The home is removed first, so each run of a case starts again with all sources present and
  // empty out, processed and logs directories.
  const fs::path home = o.work / c.name;
  fs::remove_all(home);
  for (const char* dir : {"sources", "out", "logs", "processed", "defs"}) {
    fs::create_directories(home / dir);
  }
  for (const char* name : {"x12_850.for", "flat_po.for", "x12_850_flat.fil"}) {
    fs::copy_file(o.defs / name, home / "defs" / name);
  }
  // A hard link is tried first. When linking fails, for example across file systems, the file is
  // copied instead. A failing copy throws, and main turns that into a failed= line.
  for (int i = 0; i < o.files; ++i) {
    std::error_code error;
    fs::create_hard_link(o.data / "small" / SourceName(i), home / "sources" / SourceName(i), error);
    if (error) fs::copy_file(o.data / "small" / SourceName(i), home / "sources" / SourceName(i));
  }
  // Each file kind takes three CODE+ lines: a title, a pattern and a directory relative to the
  // home.
  WriteText(home / "kalmora.ini",
            Crlf({"CODE+Message Files", "CODE+*.for", "CODE+defs", "CODE+CrossWalk Files",
                  "CODE+*.fil", "CODE+defs", "CODE+Source Files", "CODE+*.x12", "CODE+sources",
                  "CODE+Target Files", "CODE+*.txt", "CODE+out", "ELOG+logs"}));
  // These lines are shared by every runner case. Case-dependent lines are appended below, before
  // the file is written.
  std::vector<std::string> partner = {"ELOG+logs",      "PROC+processed", "PROCBX+Both",
                                      "AUTOX1+@SFNAME", "AUTOXT+txt",     "AUTONO+Y",
                                      "SAVMAP+N",       "ISACNT+100",     "JOBCNT+0"};
  if (c.noCheck) partner.push_back("NOERDE+Y");
  if (c.sample) {
    for (const char* line : {"AUTOX2+_flat", "FACD+ACK997", "FADD+acks", "FASD+Source", "ERRMGO+Y",
                             "ERSDIR+errors", "ERTDIR+errors", "CRLFFM+Y"}) {
      partner.push_back(line);
    }
    fs::create_directories(home / "acks");
    fs::create_directories(home / "errors");
  }
  // The database is built by the sqlite3 shell from sqlite.sql in --sql. Any nonzero status stops
  // the child with Fail.
  if (c.databaseCounters) {
    const fs::path db = home / "run.db";
    const std::string create =
        "sqlite3 '" + db.string() + "' < '" + (o.sql / "sqlite.sql").string() + "'";
    if (std::system(create.c_str()) != 0) Fail("cannot create " + db.string());
    partner.push_back("DBSERV+Provider=MSDASQL.1;Extended Properties=\"Driver=SQLite3;Database=" +
                      db.string() + "\"");
  }
  WriteText(home / "BENCH.ini", Crlf(partner));
  // A single CRLF-ended command line that names the partner file, the definitions, the source
  // pattern and the filter file written above, plus the AUTO target.
  WriteText(home / "SCENARIO.bat",
            "kalmora \"SCENARIO.bat\" \"BENCH.ini\" \"x12_850.for\" \"flat_po.for\" \"*.x12\" "
            "\"x12_850_flat.fil\" \"AUTO\" \"@\" \"@\" \"\" \"\"\r\n");
  return home;
}

int RunRunnerCase(const Options& o, const Case& c) {
  const fs::path home = MakeHome(o, c);
  // The runner library's step clock writes to the file named in KALMORA_STEP_TIMES. RunChild reads
  // that file in the parent after this child exits.
  const fs::path times = home / "step-times.txt";
  setenv("KALMORA_STEP_TIMES", times.c_str(), 1);
  // The clock starts after MakeHome, so building the home is not timed. The block closes before
  // the clock is read, so destroying the runner object is timed.
  const auto start = Clock::now();
  {
    automation::Object runner = automation::Object::Create("execute_norq.RUNNORQ");
    runner.Set("ProdName", "Bench");
    runner.Set("BatchFile", "SCENARIO.bat");
    runner.Set("ProdIni", "kalmora.ini");
    runner.Set("HomeDir", home.string());
    runner.Invoke("CrossWalk");
    Report("rslt", runner.Get("Rslt"));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Report("seconds", std::to_string(seconds));
  Report("rss_end", std::to_string(PeakResidentKiB()));
  // Counts only entries whose names contain ".x12.", so a source kept under its plain "NNNNN.x12"
  // name is not counted.
  std::size_t moved = 0;
  for (const auto& entry : fs::directory_iterator(home / "processed")) {
    moved += entry.path().filename().string().find(".x12.") != std::string::npos ? 1 : 0;
  }
  Report("moved", std::to_string(moved));
  // Every line is counted, any header line included. A missing log gives 0.
  std::size_t runLogLines = 0;
  std::ifstream runLog(home / "logs/edilog.csv");
  for (std::string line; std::getline(runLog, line);) ++runLogLines;
  Report("run_log_lines", std::to_string(runLogLines));
  return 0;
}

// A new norq.EDI object is created and destroyed for each file. All outputs go under work/engine,
// which is emptied first.
int RunEngineCase(const Options& o) {
  const fs::path out = o.work / "engine";
  fs::remove_all(out);
  fs::create_directories(out);
  const auto start = Clock::now();
  long rssAfter1000 = 0;
  std::string first;
  for (int i = 0; i < o.files; ++i) {
    // File i gets job i + 1. For i = 0 that means error1.log, Source_Mapping1.xls and target
    // "00000.x121.txt".
    const std::string job = std::to_string(i + 1);
    automation::Object edi = automation::Object::Create("norq.EDI");
    edi.Set("AckSwitch", "0");
    edi.Set("MapSwitch", "1");
    edi.Set("AutoMapFile", (out / ("Source_Mapping" + job + ".xls")).string());
    edi.Set("ErrorFile", (out / ("error" + job + ".log")).string());
    edi.Set("SourceFile", (o.data / "small" / SourceName(i)).string());
    edi.Set("SourceMapFile", (o.defs / "x12_850.for").string());
    edi.Set("FilterFile", (o.defs / "x12_850_flat.fil").string());
    edi.Set("DestMapFile", (o.defs / "flat_po.for").string());
    edi.Set("DestFile", (out / (SourceName(i) + job + ".txt")).string());
    for (const char* empty :
         {"TrnTabDir", "StdTabDir", "ExtChar", "ePartner", "BatFileDir", "DBrunType"}) {
      edi.Set(empty, "");
    }
    edi.Set("ExtSet", "N");
    edi.Set("DBgridUse", "0");
    edi.Set("JobNum", job);
    edi.Set("SepVal", "+");
    // Counts up from 100: file 0 gets 100, file 9999 gets 10099.
    edi.Set("IsaNum", std::to_string(100 + i));
    for (const char* no : {"USdate", "TBlanks", "LZeros", "DebugYN", "SaveTlog"}) edi.Set(no, "N");
    edi.Set("SaveEMemo", "BENCH");
    edi.Set("ViewTLog", "Y");
    edi.Set("ProjectCode", "");
    edi.Invoke("transdll");
    // Only the first file's rslt is kept, and it is reported with "(first file)".
    if (i == 0) first = edi.Get("rslt");
    // Sampled once, after the 1,000th file (i = 999). With fewer files it stays 0, and the table
    // shows 0.0.
    if (i + 1 == 1000) rssAfter1000 = PeakResidentKiB();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Report("rslt", first + " (first file)");
  Report("seconds", std::to_string(seconds));
  Report("rss_after_1000", std::to_string(rssAfter1000));
  Report("rss_end", std::to_string(PeakResidentKiB()));
  return 0;
}

// ------------------------------------------------------------ parent side

std::map<std::string, std::string> RunChild(const Options& o, const Case& c) {
  // The output file is truncated on each spawn, so only the latest run of a case stays on disk.
  // Earlier runs live on only in the parent's maps.
  const fs::path output = o.work / (c.name + ".out");
  // /proc/self/exe starts this same program again. --child selects the case, and --runs and
  // --cases are left out.
  std::vector<std::string> args = {
      "/proc/self/exe", "--child",  c.name,         "--data",  o.data.string(),        "--defs",
      o.defs.string(),  "--sql",    o.sql.string(), "--work",  o.work.string(),        "--norq",
      o.norq,           "--runner", o.runner,       "--files", std::to_string(o.files)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only descriptor 1 is redirected. The child's stderr stays the parent's.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    Fail("cannot start the case " + c.name);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Returns only after the child ends, so the .out file and the step times are complete when they
  // are read.
  waitpid(pid, &status, 0);
  std::map<std::string, std::string> values;
  std::ifstream in(output);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  // Raw status: Fail's exit 2 shows as "exit 512", and main's return 1 as "exit 256". This
  // overwrites any failed= line the child wrote.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    values["failed"] = "exit " + std::to_string(status);
  if (c.runner) {
    // Lines starting "step " hold a name, a tab and seconds. Any other line is split at its first
    // blank into key and value. "jobs" for the summary can only come from here.
    std::ifstream times(o.work / c.name / "step-times.txt");
    for (std::string line; std::getline(times, line);) {
      if (line.rfind("step ", 0) == 0) {
        // Two points may end one step: their times add up.
        const std::size_t tab = line.find('\t');
        std::string& total = values["step:" + line.substr(5, tab - 5)];
        // For example, "step file scan\t0.5" then "step file scan\t0.25" leave "step:file scan" at
        // "0.750000".
        total = std::to_string((total.empty() ? 0.0 : std::stod(total)) +
                               std::stod(line.substr(tab + 1)));
      } else {
        const std::size_t blank = line.find(' ');
        values[line.substr(0, blank)] = line.substr(blank + 1);
      }
    }
  }
  return values;
}

// A missing or empty value counts as 0. A value stod cannot parse throws, and main's catch reports
// it.
double Number(const std::map<std::string, std::string>& values, const std::string& key) {
  const auto it = values.find(key);
  return it == values.end() || it->second.empty() ? 0 : std::stod(it->second);
}

int RunAll(const Options& o) {
  // Registration happens once, in the parent, before any child starts. Children skip it but share
  // the KALMORA_CLASSES directory that main set.
  automation::RegisterLibrary(o.norq);
  automation::RegisterLibrary(o.runner);
  // Every case runs o.runs times, the cases in turn within each round, so a
  // slower spell of a shared machine falls on all of them; a case keeps the
  // run of its median time.
  std::vector<Case> chosen;
  // --cases is padded with commas so only whole names match. "file-check,sample" becomes
  // ",file-check,sample,", and "file" matches nothing. engine is always kept, since it is the
  // divisor of "x engine".
  for (const Case& c : kCases) {
    if (!o.onlyCases.empty() &&
        ("," + o.onlyCases + ",").find("," + c.name + ",") == std::string::npos &&
        c.name != "engine") {
      continue;
    }
    chosen.push_back(c);
  }
  // runs[i] collects one map per round for chosen[i].
  std::vector<std::vector<std::map<std::string, std::string>>> runs(chosen.size());
  for (int round = 0; round < o.runs; ++round) {
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      std::fprintf(stderr, "bench_scenario: %s (run %d of %d) ...\n", chosen[i].title.c_str(),
                   round + 1, o.runs);
      runs[i].push_back(RunChild(o, chosen[i]));
    }
  }
  std::vector<std::pair<Case, std::map<std::string, std::string>>> results;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    std::vector<std::map<std::string, std::string>>& r = runs[i];
    // Sorting happens in place on runs[i], so all_seconds below lists the times in sorted order,
    // not round order. A run that failed or has no time sorts last as 1e300.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
      const auto seconds = [](const std::map<std::string, std::string>& v) {
        const auto it = v.find("seconds");
        return it == v.end() || v.count("failed") ? 1e300 : std::stod(it->second);
      };
      return seconds(a) < seconds(b);
    });
    // With 3 runs the median is index 1. With 4 runs it is index 2, the upper of the two middle
    // runs.
    std::map<std::string, std::string> median = r[r.size() / 2];
    std::string all;
    for (const auto& v : runs[i]) {
      const auto it = v.find("seconds");
      all +=
          (all.empty() ? "" : " ") + (it == v.end() ? std::string("-") : it->second.substr(0, 6));
    }
    median["all_seconds"] = all;
    results.emplace_back(chosen[i], median);
  }
  // For example, 10,000 files in 20 s give 500 files/s. A runner case at 400 files/s then shows
  // 0.800 in "x engine". Without an engine time the column shows 0.
  double engineRate = 0;
  for (const auto& [c, v] : results) {
    if (!c.runner && Number(v, "seconds") > 0) engineRate = o.files / Number(v, "seconds");
  }
  std::printf("%-46s %8s %9s %9s %14s %15s\n", "case", "time s", "files/s", "x engine",
              "RSS@1,000 MiB", "RSS@10,000 MiB");
  // 106 dashes match the header: 46 + 9 + 10 + 10 + 15 + 16.
  std::printf("%s\n", std::string(106, '-').c_str());
  for (const auto& [c, v] : results) {
    if (v.count("failed")) {
      std::printf("%-46s FAILED (%s)\n", c.title.c_str(), v.at("failed").c_str());
      continue;
    }
    const double seconds = Number(v, "seconds");
    const double rate = seconds > 0 ? o.files / seconds : 0;
    std::printf("%-46s %8.2f %9.0f %9.3f %14.1f %15.1f\n", c.title.c_str(), seconds, rate,
                engineRate > 0 ? rate / engineRate : 0, Number(v, "rss_after_1000") / 1024,
                Number(v, "rss_end") / 1024);
  }
  std::printf("\nmedian of %d runs; every run's time, s:\n", o.runs);
  for (const auto& [c, v] : results) {
    std::printf("  %-14s %s\n", c.name.c_str(),
                v.count("all_seconds") ? v.at("all_seconds").c_str() : "-");
  }
  std::printf("\nshare of each step (step clock of the runner library), %%\n");
  // These names set the row order and must match the names the step clock writes. A step missing
  // from this list is left out of the total, so each column's shares add up to 100 over the listed
  // steps only.
  std::vector<std::string> steps = {"job: counter, error log",
                                    "file scan",
                                    "AUTO target name",
                                    "source translation",
                                    "interchange counter, keywords",
                                    "target check",
                                    "check lines, delivery",
                                    "PROC+ move",
                                    "run log"};
  std::printf("%-32s", "step");
  // Only runner cases get a column, since the engine case has no step clock.
  for (const auto& [c, v] : results) {
    if (c.runner) std::printf(" %14s", c.name.c_str());
  }
  std::printf("\n");
  for (const std::string& step : steps) {
    std::printf("%-32s", step.c_str());
    for (const auto& [c, v] : results) {
      if (!c.runner) continue;
      double total = 0;
      for (const std::string& s : steps) total += Number(v, "step:" + s);
      std::printf(" %14.1f", total > 0 ? 100 * Number(v, "step:" + step) / total : 0);
    }
    std::printf("\n");
  }
  std::printf("\n");
  for (const auto& [c, v] : results) {
    // Keys a child never reported show as "-" instead of throwing from at().
    std::printf("%s: rslt %s", c.name.c_str(), v.count("rslt") ? v.at("rslt").c_str() : "-");
    if (c.runner) {
      std::printf(", jobs %s, sources moved %s, run-log lines %s",
                  v.count("jobs") ? v.at("jobs").c_str() : "-",
                  v.count("moved") ? v.at("moved").c_str() : "-",
                  v.count("run_log_lines") ? v.at("run_log_lines").c_str() : "-");
    }
    std::printf("\n");
  }
  return 0;
}

// Every argument takes a value, so a flag left last with nothing after it fails. --runs below 1
// becomes 1.
Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Fail("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--data")
      o.data = value;
    else if (arg == "--defs")
      o.defs = value;
    else if (arg == "--sql")
      o.sql = value;
    else if (arg == "--work")
      o.work = value;
    else if (arg == "--norq")
      o.norq = value;
    else if (arg == "--runner")
      o.runner = value;
    else if (arg == "--files")
      o.files = std::stoi(value);
    else if (arg == "--runs")
      o.runs = std::max(1, std::stoi(value));
    else if (arg == "--cases")
      o.onlyCases = value;
    else if (arg == "--child")
      o.child = value;
    else
      Fail("unknown argument " + arg);
  }
  if (o.data.empty() || o.defs.empty() || o.sql.empty() || o.work.empty() || o.norq.empty() ||
      o.runner.empty()) {
    Fail(
        "usage: bench_scenario --data DIR --defs DIR --sql DIR --work DIR --norq LIB "
        "--runner LIB [--files N] [--runs N] [--cases NAME,...]");
  }
  // The runner never depends on the working directory; neither do the homes.
  for (fs::path* path : {&o.data, &o.defs, &o.sql, &o.work}) *path = fs::absolute(*path);
  // The library paths are made absolute too, so registration and the children do not depend on the
  // working directory.
  o.norq = fs::absolute(o.norq).string();
  o.runner = fs::absolute(o.runner).string();
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // KALMORA_CLASSES is set before any child is spawned, so the parent and all children use the
  // same work/classes.
  fs::create_directories(o.work);
  setenv("KALMORA_CLASSES", (o.work / "classes").c_str(), 1);
  try {
    // Without --child this process is the parent and runs every chosen case. A child exits 0,
    // exits 1 after writing failed=, or exits 2 from Fail.
    if (o.child.empty()) return RunAll(o);
    for (const Case& c : kCases) {
      if (c.name == o.child) return c.runner ? RunRunnerCase(o, c) : RunEngineCase(o);
    }
    // An unknown case name ends the child with status 2.
    Fail("no case " + o.child);
  } catch (const std::exception& e) {
    Report("failed", e.what());
    return 1;
  }
}
