// bench_runner: runs the engine benchmark and prints its table.
//
//   bench_runner --data DIR --lib LIBNORQ --defs BENCHDIR [--cases NAME,...] [--strict]
//                [--no-npm] [--npm-prefix DIR] [--runs N]
//
// DIR holds what bench_gen wrote (manifest.txt, x12_850.x12, orders.edi,
// small/); outputs go to DIR/out. LIBNORQ is registered in a class registry
// of the benchmark's own (DIR/out/classes, through KALMORA_CLASSES), so the
// benchmark never touches the user's registry. BENCHDIR holds the message
// definitions and the crosswalk.
//
// Every case runs in a process of its own (this program again, with
// --child NAME, or bench_floor), so its peak resident size is its own: the
// parent reads it from wait4. The child times its work with a steady clock
// and reports NAME=VALUE lines on its standard output. An engine case runs
// five times (--runs), as the floor's program times five passes: each shows
// its fastest, which on a shared machine is the one least held up by others.
//
// The translator is driven the way its callers drive it: one "norq.EDI"
// object per translation, string properties set by name, transdll, rslt.
//
// Next to the engine, general-purpose X12 and EDIFACT parsers from the npm
// registry are timed on the same files (BENCHDIR/npm/drive.js, which also
// installs them, pinned, into the scratch folder DIR, build-bench/npm by
// default). They only parse, so they are a yardstick rather than a
// competitor; without node, npm or the network the table says so and the
// rest still runs. --no-npm leaves them out.
//
// Exit status: 0 when every case ran, 1 when a case failed, and with
// --strict also when an output looks wrong (error count, record count,
// target size).
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/client.h"
#include "platform/base/text.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- settings

struct Options {
  fs::path data;
  fs::path library;
  fs::path defs;
  fs::path floorProgram;
  fs::path self;
  std::vector<std::string> cases;
  bool strict = false;
  bool npm = true;
  fs::path npmPrefix;  // where the npm parsers are installed
  fs::path npmDriver;
  std::string child;  // the case this process runs, when it is a child
  int runs = 5;       // runs of each engine case, as the floor's passes; the fastest is shown
};

fs::path OutDir(const Options& options) { return options.data / "out"; }

constexpr int kSmallFiles = 10000;
constexpr double kMiB = 1024.0 * 1024.0;

// What a translated purchase order becomes in the fixed-length target: PH,
// PA, ten PL and PT records of 128 characters and a line end; one title
// record heads the file.
constexpr uint64_t kRecordsPerOrder = 13;
constexpr uint64_t kRecordBytes = 128 + 2;
constexpr uint64_t kTitleBytes = 16 + 2;  // "FH;FLATPO;V1;128"

// ---------------------------------------------------------------- small helpers

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

using base::Fnv1a;

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

// Size, line count and checksum of an output file, read a chunk at a time:
// the outputs of the big cases are larger than the case's own memory, whose
// peak the table shows.
struct FileSummary {
  uint64_t bytes = 0;
  uint64_t lines = 0;
  uint64_t fnv = base::kFnv1aStart;
};

void Summarise(const fs::path& path, FileSummary& summary) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::vector<char> buffer(1 << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::string_view chunk(buffer.data(), static_cast<size_t>(in.gcount()));
    summary.bytes += chunk.size();
    for (char c : chunk) summary.lines += c == '\n';
    summary.fnv = Fnv1a(chunk, summary.fnv);
  }
}

FileSummary Summarise(const fs::path& path) {
  FileSummary summary;
  Summarise(path, summary);
  return summary;
}

// The error file carries the run's start and end times; everything else in
// it must stay the same from run to run, so the checksum leaves those two
// lines out.
FileSummary SummariseErrorFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  FileSummary summary;
  std::string line;
  while (std::getline(in, line)) {
    if (!in.eof()) line += '\n';
    summary.bytes += line.size();
    ++summary.lines;
    if (!line.starts_with("START: ") && !line.starts_with("END: ")) {
      summary.fnv = Fnv1a(line, summary.fnv);
    }
  }
  return summary;
}

std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find(separator, at);
    parts.emplace_back(text.substr(at, end == std::string_view::npos ? text.npos : end - at));
    if (end == std::string_view::npos) return parts;
    at = end + 1;
  }
}

uint64_t ToNumber(std::string_view text) {
  uint64_t value = 0;
  if (text.empty()) return 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// Result text fields: the first six "/"-ended fields of rslt.
struct ResultFields {
  bool wellFormed = false;
  uint64_t errors = 0;
  uint64_t records = 0;
};

ResultFields ParseResult(std::string_view rslt) {
  ResultFields fields;
  const std::vector<std::string> parts = SplitOn(rslt, '/');
  // Six fields, each followed by "/"; the last field (error records) holds
  // no "/" of its own in clean runs but may in others, so only count.
  fields.wellFormed = parts.size() >= 7 && rslt.ends_with('/');
  if (parts.size() >= 2) {
    fields.errors = ToNumber(parts[0]);
    fields.records = ToNumber(parts[1]);
  }
  return fields;
}

// ---------------------------------------------------------------- child side

// One NAME=VALUE line; line ends inside a value are shown escaped.
void Report(const std::string& name, const std::string& value) {
  std::string line = name + "=";
  for (char c : value) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void Report(const std::string& name, uint64_t value) { Report(name, std::to_string(value)); }

struct Translation {
  std::string source;
  std::string sourceMap;
  std::string filter;
  std::string destMap;
  std::string dest;
  std::string errorFile;
  std::string mapFile;
  bool map = false;         // MapSwitch 1
  bool mappingLog = false;  // SaveTlog "Y"
};

// One translation as the scenario runner makes it: a fresh object, every
// property set, transdll, rslt.
std::string Translate(const Translation& t) {
  automation::Object edi = automation::Object::Create("norq.EDI");
  edi.Set("AckSwitch", "0");
  edi.Set("MapSwitch", t.map ? "1" : "0");
  edi.Set("ErrorFile", t.errorFile);
  edi.Set("AutoMapFile", t.mapFile);
  edi.Set("SourceFile", t.source);
  edi.Set("SourceMapFile", t.sourceMap);
  edi.Set("FilterFile", t.filter);
  edi.Set("DestMapFile", t.destMap);
  edi.Set("DestFile", t.dest);
  edi.Set("TrnTabDir", "");
  edi.Set("StdTabDir", "");
  edi.Set("DBgridUse", "0");
  edi.Set("ExtSet", "Y");
  edi.Set("ExtChar", "");
  edi.Set("JobNum", "1");
  edi.Set("SepVal", ",");
  edi.Set("IsaNum", "100");
  edi.Set("USdate", "N");
  edi.Set("TBlanks", "N");
  edi.Set("LZeros", "N");
  edi.Set("DebugYN", "N");
  edi.Set("SaveEMemo", "");
  edi.Set("ViewTLog", "N");
  edi.Set("SaveTlog", t.mappingLog ? "Y" : "N");
  edi.Set("ePartner", "");
  edi.Set("ProjectCode", "BENCH");
  edi.Set("BatFileDir", "");
  edi.Set("DBrunType", "");
  edi.Invoke("transdll");
  return edi.Get("rslt");
}

void RemoveQuietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time (user and system) of this process so far. Next to the
// wall time it shows how long a case waited, for the disk mostly.
double CpuSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ReportOutputs(const Translation& t) {
  if (!t.dest.empty()) {
    const FileSummary target = Summarise(t.dest);
    Report("target_bytes", target.bytes);
    Report("target_lines", target.lines);
    Report("target_fnv", Hex(target.fnv));
  }
  const FileSummary map = Summarise(t.mapFile);
  Report("map_bytes", map.bytes);
  Report("map_lines", map.lines);
  Report("map_fnv", Hex(map.fnv));
  const FileSummary errors = SummariseErrorFile(t.errorFile);
  Report("errorfile_bytes", errors.bytes);
  Report("errorfile_fnv", Hex(errors.fnv));
}

// Cases 1 and 2: one big source, one object.
int RunBigCase(const Options& options, const std::string& name) {
  const fs::path out = OutDir(options);
  Translation t;
  t.map = name.starts_with("translate");
  t.mappingLog = name.ends_with("-log");
  const bool orders = name.ends_with("orders");
  t.source = (options.data / (orders ? "orders.edi" : "x12_850.x12")).string();
  t.sourceMap = (options.defs / (orders ? "edifact_orders.for" : "x12_850.for")).string();
  if (t.map) {
    t.filter = (options.defs / "x12_850_flat.fil").string();
    t.destMap = (options.defs / "flat_po.for").string();
    t.dest = (out / (name + ".txt")).string();
  }
  t.errorFile = (out / (name + ".err")).string();
  t.mapFile = (out / (name + ".map")).string();
  RemoveQuietly(t.errorFile);  // the engine appends to it
  RemoveQuietly(t.mapFile);
  if (!t.dest.empty()) RemoveQuietly(t.dest);

  const uint64_t bytes = fs::file_size(t.source);
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  const std::string rslt = Translate(t);
  const double seconds = SecondsSince(start);
  const double cpuSeconds = CpuSeconds() - cpuStart;

  Report("seconds", std::to_string(seconds));
  Report("cpu_seconds", std::to_string(cpuSeconds));
  Report("bytes", bytes);
  Report("files", 1);
  Report("rslt_bytes", rslt.size());
  Report("rslt", rslt.size() > 300 ? rslt.substr(0, 300) + "..." : rslt);
  Report("rslt_fnv", Hex(Fnv1a(rslt)));
  const ResultFields fields = ParseResult(rslt);
  Report("errors", fields.errors);
  Report("records", fields.records);
  Report("rslt_ok", fields.wellFormed ? "1" : "0");
  ReportOutputs(t);
  return 0;
}

// Case 3: many small sources in one process, one object each, as the
// scenario runner translates a directory of them.
int RunSmallCase(const Options& options) {
  const fs::path out = OutDir(options);
  // Targets are written as new files, as they are in a scenario run; the
  // previous run's are removed first, outside the clock, so that no run pays
  // for truncating the last one's.
  const fs::path targets = out / "small";
  fs::remove_all(targets);
  fs::create_directories(targets);
  Translation t;
  t.map = true;
  t.sourceMap = (options.defs / "x12_850.for").string();
  t.filter = (options.defs / "x12_850_flat.fil").string();
  t.destMap = (options.defs / "flat_po.for").string();
  t.errorFile = (out / "small.err").string();
  t.mapFile = (out / "small.map").string();
  RemoveQuietly(t.errorFile);

  std::vector<std::string> sources;
  std::vector<std::string> dests;
  uint64_t bytes = 0;
  // A profile run on a smaller data set (bench_gen DIR SIZE N) names its
  // file count in BENCH_SMALL_FILES; the benchmark itself runs them all.
  int files = kSmallFiles;
  if (const char* count = std::getenv("BENCH_SMALL_FILES")) files = std::atoi(count);
  for (int i = 0; i < files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d", i);
    sources.push_back((options.data / "small" / (std::string(name) + ".x12")).string());
    dests.push_back((targets / (std::string(name) + ".txt")).string());
    bytes += fs::file_size(sources.back());
  }

  std::vector<std::string> results;
  results.reserve(sources.size());
  const double cpuStart = CpuSeconds();
  const auto start = Clock::now();
  for (size_t i = 0; i < sources.size(); ++i) {
    t.source = sources[i];
    t.dest = dests[i];
    results.push_back(Translate(t));
  }
  const double seconds = SecondsSince(start);
  const double cpuSeconds = CpuSeconds() - cpuStart;

  uint64_t errors = 0;
  uint64_t records = 0;
  uint64_t malformed = 0;
  uint64_t rsltHash = base::kFnv1aStart;
  FileSummary targetSummary;  // all targets as one stream, in file order
  for (size_t i = 0; i < results.size(); ++i) {
    const ResultFields fields = ParseResult(results[i]);
    errors += fields.errors;
    records += fields.records;
    malformed += fields.wellFormed ? 0 : 1;
    rsltHash = Fnv1a(results[i], rsltHash);
    Summarise(dests[i], targetSummary);
  }
  Report("seconds", std::to_string(seconds));
  Report("cpu_seconds", std::to_string(cpuSeconds));
  Report("bytes", bytes);
  Report("files", results.size());
  Report("rslt", results.empty() ? std::string() : results.front() + " (first file)");
  Report("rslt_fnv", Hex(rsltHash));
  Report("errors", errors);
  Report("records", records);
  Report("rslt_ok", malformed == 0 ? "1" : "0");
  Report("target_bytes", targetSummary.bytes);
  Report("target_lines", targetSummary.lines);
  Report("target_fnv", Hex(targetSummary.fnv));
  const FileSummary errorFile = SummariseErrorFile(t.errorFile);
  Report("errorfile_bytes", errorFile.bytes);
  Report("errorfile_fnv", Hex(errorFile.fnv));
  return 0;
}

int RunChild(const Options& options) {
  try {
    // Run by hand (under a profiler, say), a child registers the library in
    // the benchmark's registry itself.
    if (!std::getenv("KALMORA_CLASSES")) {
      const std::string registry = (OutDir(options) / "classes").string();
      setenv("KALMORA_CLASSES", registry.c_str(), 1);
      automation::RegisterLibrary(options.library.string());
    }
    if (options.child == "small-files") return RunSmallCase(options);
    return RunBigCase(options, options.child);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    Report("failed", e.what());
    std::fflush(stdout);
    return 1;
  }
}

// ---------------------------------------------------------------- parent side

struct Case {
  std::string name;
  std::string title;
  std::string floorName;           // the floor case it is compared with; empty for a floor
  std::vector<std::string> paths;  // for a floor or an npm parser: what it reads
  std::string npmParser;           // for a third-party case: the npm package that parses
};

std::vector<Case> AllCases(const Options& options) {
  const std::string big = (options.data / "x12_850.x12").string();
  const std::string orders = (options.data / "orders.edi").string();
  const std::string small = (options.data / "small").string();
  return {
      {"floor-850", "floor: tokenise 850", "", {big}, ""},
      {"floor-orders", "floor: tokenise ORDERS", "", {orders}, ""},
      {"floor-small", "floor: tokenise 10,000 files", "", {small}, ""},
      {"validate-850", "1 validate 850", "floor-850", {}, ""},
      {"validate-orders", "1 validate ORDERS", "floor-orders", {}, ""},
      {"translate-850", "2 translate 850, log off", "floor-850", {}, ""},
      {"translate-850-log", "2 translate 850, log on", "floor-850", {}, ""},
      {"small-files", "3 translate 10,000 files", "floor-small", {}, ""},
  };
}

struct Measured {
  int exitStatus = -1;
  std::string failure;
  std::map<std::string, std::string> fields;
  double processSeconds = 0;
  long peakRssKiB = 0;

  std::string Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
  double Number(const std::string& name) const {
    const std::string text = Field(name);
    return text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
  }
};

// Runs argv as a child process, collects its NAME=VALUE lines and its
// resource use.
Measured Spawn(const std::vector<std::string>& argv, bool fieldsOnOneLine) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
  std::fflush(stdout);
  std::fflush(stderr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "bench_runner: cannot run %s: %s\n", args[0], std::strerror(errno));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  struct rusage usage {};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) Fail(std::string("wait4: ") + std::strerror(errno));
  }

  Measured m;
  m.processSeconds = SecondsSince(start);
  m.peakRssKiB = usage.ru_maxrss;
  m.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // A child case reports one field a line (values may hold blanks);
  // bench_floor all of them on one line, separated by blanks.
  for (const std::string& line : SplitOn(output, '\n')) {
    for (const std::string& item : fieldsOnOneLine ? SplitOn(line, ' ') : std::vector{line}) {
      const size_t eq = item.find('=');
      if (eq != std::string::npos) m.fields[item.substr(0, eq)] = item.substr(eq + 1);
    }
  }
  m.failure = m.Field("failed");
  if (m.exitStatus != 0 && m.failure.empty()) {
    m.failure = "exit status " + std::to_string(m.exitStatus);
  }
  return m;
}

// ---------------------------------------------------------------- npm parsers

// A program found on PATH, as a shell would find it; empty when there is none.
fs::path FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const std::string& dir : SplitOn(path, ':')) {
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / program;
    std::error_code ignored;
    if (fs::is_regular_file(candidate, ignored) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return {};
}

struct NpmParser {
  std::string name;
  std::string version;
  std::string syntax;  // "x12" or "edifact": the data it is given
};

struct NpmState {
  fs::path node;
  std::vector<NpmParser> ready;
  std::vector<std::string> notices;  // one line each under the table
};

// Installs the pinned parsers where they are missing (the driver does
// nothing when they are all there, so a run without network works once they
// have been installed) and learns which of them can run. Nothing that goes
// wrong here fails the benchmark: it becomes a notice.
NpmState PrepareNpm(const Options& options) {
  NpmState state;
  state.node = FindOnPath("node");
  if (state.node.empty()) {
    state.notices.push_back("npm parsers not run: node not found on PATH");
    return state;
  }
  std::error_code ignored;
  if (!fs::is_regular_file(options.npmDriver, ignored)) {
    state.notices.push_back("npm parsers not run: no driver " + options.npmDriver.string());
    return state;
  }
  std::fprintf(stderr, "bench: installing the npm parsers into %s ...\n",
               options.npmPrefix.string().c_str());
  const Measured m = Spawn(
      {state.node.string(), options.npmDriver.string(), "--install", options.npmPrefix.string()},
      false);
  if (!m.failure.empty() || m.Field("parsers").empty()) {
    state.notices.push_back(
        "npm parsers not run: " +
        (m.failure.empty() ? std::string("no answer from the driver") : m.failure));
    return state;
  }
  // Parsers that cannot run for the same reason (no npm, no network) share
  // one line.
  std::vector<std::pair<std::string, std::string>> notRun;  // reason, parsers
  for (const std::string& name : SplitOn(m.Field("parsers"), ',')) {
    NpmParser parser{name, m.Field(name + ".version"), m.Field(name + ".syntax")};
    const std::string status = m.Field(name + ".status");
    if (status == "ready") {
      state.ready.push_back(parser);
      continue;
    }
    const std::string label = name + " " + parser.version;
    auto it = std::find_if(notRun.begin(), notRun.end(),
                           [&](const auto& entry) { return entry.first == status; });
    if (it == notRun.end()) {
      notRun.emplace_back(status, label);
    } else {
      it->second += ", " + label;
    }
  }
  for (const auto& [reason, parsers] : notRun) {
    state.notices.push_back("npm " + parsers + " not run: " + reason);
  }
  return state;
}

// The rows of the npm parsers: an X12 parser reads the 850 file and the
// 10,000 small files, an EDIFACT parser the ORDERS file.
std::vector<Case> NpmCases(const Options& options, const NpmState& npm) {
  const std::string big = (options.data / "x12_850.x12").string();
  const std::string orders = (options.data / "orders.edi").string();
  const std::string small = (options.data / "small").string();
  std::vector<Case> cases;
  for (const NpmParser& p : npm.ready) {
    const std::string title = "npm " + p.name + " " + p.version + ": ";
    const std::string name = "npm-" + p.name + "-";
    if (p.syntax == "x12") {
      cases.push_back({name + "850", title + "850", "floor-850", {big}, p.name});
      cases.push_back({name + "small", title + "10,000 files", "floor-small", {small}, p.name});
    } else if (p.syntax == "edifact") {
      cases.push_back({name + "orders", title + "ORDERS", "floor-orders", {orders}, p.name});
    }
  }
  return cases;
}

Measured RunCase(const Options& options, const NpmState& npm, const Case& c) {
  if (!c.npmParser.empty()) {
    std::vector<std::string> argv{npm.node.string(), options.npmDriver.string(), "--prefix",
                                  options.npmPrefix.string(), c.npmParser};
    argv.insert(argv.end(), c.paths.begin(), c.paths.end());
    return Spawn(argv, false);
  }
  if (c.floorName.empty()) {
    std::vector<std::string> argv{options.floorProgram.string()};
    argv.insert(argv.end(), c.paths.begin(), c.paths.end());
    Measured m = Spawn(argv, true);
    m.fields["records"] = m.Field("segments");
    return m;
  }
  return Spawn({options.self.string(), "--child", c.name, "--data", options.data.string(), "--lib",
                options.library.string(), "--defs", options.defs.string()},
               false);
}

std::string Fixed(double value, int decimals);

bool IsEngineCase(const Case& c) { return !c.floorName.empty() && c.npmParser.empty(); }

// The outputs a run of an engine case reports: equal in every run.
constexpr const char* kOutputFields[] = {"rslt_fnv",      "target_bytes", "target_fnv",
                                         "map_bytes",     "map_fnv",      "errorfile_bytes",
                                         "errorfile_fnv", "errors",       "records"};

// An engine case run options.runs times, each in a process of its own, as
// the floor is the fastest of its passes: the fastest run is the case's
// figure (the others waited for the machine, not for the engine), its
// median and the number of runs go with it, and the peak size is the
// largest of any run. Runs whose outputs differ fail the case.
Measured RunEngineCase(const Options& options, const NpmState& npm, const Case& c) {
  std::vector<Measured> runs;
  for (int i = 0; i < options.runs; ++i) {
    if (i > 0) sync();
    runs.push_back(RunCase(options, npm, c));
    if (!runs.back().failure.empty()) return runs.back();
  }
  for (const Measured& run : runs) {
    for (const char* field : kOutputFields) {
      if (run.Field(field) != runs.front().Field(field)) {
        Measured failed = run;
        failed.failure = std::string("outputs differ between runs (") + field + ")";
        return failed;
      }
    }
  }
  std::vector<double> seconds;
  long peak = 0;
  for (const Measured& run : runs) {
    seconds.push_back(run.Number("seconds"));
    peak = std::max(peak, run.peakRssKiB);
  }
  Measured fastest = *std::min_element(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
    return a.Number("seconds") < b.Number("seconds");
  });
  std::sort(seconds.begin(), seconds.end());
  fastest.peakRssKiB = peak;
  fastest.fields["runs"] = std::to_string(runs.size());
  fastest.fields["median_seconds"] = Fixed(seconds[seconds.size() / 2], 3);
  return fastest;
}

// manifest.txt: one line per data set, "name key=value ...".
std::map<std::string, std::map<std::string, uint64_t>> ReadManifest(const fs::path& data) {
  std::map<std::string, std::map<std::string, uint64_t>> manifest;
  for (const std::string& line : SplitOn(ReadFile(data / "manifest.txt"), '\n')) {
    const std::vector<std::string> items = SplitOn(line, ' ');
    if (items.size() < 2) continue;
    for (size_t i = 1; i < items.size(); ++i) {
      const size_t eq = items[i].find('=');
      if (eq == std::string::npos) continue;
      manifest[items[0]][items[i].substr(0, eq)] = ToNumber(items[i].substr(eq + 1));
    }
  }
  return manifest;
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A rate with three significant figures, in k or M when large.
std::string Rate(double value) {
  if (value <= 0) return "-";
  if (value >= 1e6) return Fixed(value / 1e6, value >= 1e8 ? 0 : 2) + "M";
  if (value >= 1e4) return Fixed(value / 1e3, value >= 1e5 ? 0 : 1) + "k";
  return Fixed(value, value >= 100 ? 0 : 1);
}

std::string Ratio(double value, double floor) {
  if (value <= 0 || floor <= 0) return "-";
  const double ratio = value / floor;
  return Fixed(ratio, ratio >= 0.1 ? 3 : ratio >= 0.001 ? 4 : 6);
}

std::string Pad(std::string text, size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

struct Throughput {
  double seconds = 0;
  double mibPerSecond = 0;
  double segmentsPerSecond = 0;
  double filesPerSecond = 0;
};

Throughput ThroughputOf(const Measured& m) {
  Throughput t;
  t.seconds = m.Number("seconds");
  if (t.seconds <= 0) return t;
  t.mibPerSecond = m.Number("bytes") / kMiB / t.seconds;
  t.segmentsPerSecond = m.Number("records") / t.seconds;
  t.filesPerSecond = m.Number("files") > 1 ? m.Number("files") / t.seconds : 0;
  return t;
}

// What the outputs of a case should be, from the manifest; the problems
// found are returned as text.
std::vector<std::string> Check(
    const Case& c, const Measured& m,
    const std::map<std::string, std::map<std::string, uint64_t>>& manifest) {
  std::vector<std::string> problems;
  if (!m.failure.empty()) {
    problems.push_back("failed: " + m.failure);
    return problems;
  }
  const bool small = c.name.ends_with("small") || c.name == "small-files";
  const bool orders = c.name.ends_with("orders");
  const auto& data = manifest.at(small ? "small" : orders ? "orders.edi" : "x12_850.x12");
  const uint64_t segments = data.at("segments");
  const uint64_t sets = data.at("sets");
  const uint64_t records = ToNumber(m.Field("records"));
  if (records != segments) {
    problems.push_back("segments counted " + std::to_string(records) + ", the data has " +
                       std::to_string(segments) +
                       (records < segments ? " (stopped early or skipped some)" : ""));
  }
  if (c.floorName.empty()) return problems;
  if (!c.npmParser.empty()) {
    // A third-party parser only parses: what it read is all there is to
    // check.
    const uint64_t files = small ? data.at("files") : 1;
    if (ToNumber(m.Field("files")) != files) {
      problems.push_back("files parsed " + m.Field("files") + ", expected " +
                         std::to_string(files));
    }
    if (ToNumber(m.Field("bytes")) != data.at("bytes")) {
      problems.push_back("bytes read " + m.Field("bytes") + ", the data has " +
                         std::to_string(data.at("bytes")));
    }
    return problems;
  }

  if (m.Field("rslt_ok") != "1") problems.push_back("result string is not six \"/\"-ended fields");
  if (m.Field("errors") != "0")
    problems.push_back("error count " + m.Field("errors") + ", expected 0");
  const bool translates = c.name.starts_with("translate") || small;
  if (translates) {
    const uint64_t files = small ? data.at("files") : 1;
    const uint64_t lines = files + sets * kRecordsPerOrder;
    const uint64_t bytes = files * kTitleBytes + sets * kRecordsPerOrder * kRecordBytes;
    if (ToNumber(m.Field("target_lines")) != lines || ToNumber(m.Field("target_bytes")) != bytes) {
      problems.push_back("target " + m.Field("target_lines") + " lines, " +
                         m.Field("target_bytes") + " bytes; expected " + std::to_string(lines) +
                         " lines, " + std::to_string(bytes) + " bytes");
    }
  }
  if (!small) {
    // The mapping file: two lines per recognized segment with the log on,
    // two empty lines with it off.
    const uint64_t mapLines = ToNumber(m.Field("map_lines"));
    const bool logOn = c.name.ends_with("-log");
    const uint64_t expected = logOn ? 2 * segments : 2;
    if (mapLines != expected) {
      problems.push_back("mapping file " + std::to_string(mapLines) + " lines, expected " +
                         std::to_string(expected));
    }
  }
  return problems;
}

int RunParent(const Options& options) {
  const fs::path out = OutDir(options);
  fs::create_directories(out);
  const auto manifest = ReadManifest(options.data);

  // A registry of our own: the library under test and nothing else.
  const std::string registry = (out / "classes").string();
  RemoveQuietly(registry);
  setenv("KALMORA_CLASSES", registry.c_str(), 1);
  automation::RegisterLibrary(options.library.string());

  std::vector<Case> all = AllCases(options);
  // The npm parsers are installed only when a case of theirs is wanted.
  const auto isNpmName = [](const std::string& name) { return name.starts_with("npm-"); };
  const bool npmWanted =
      options.cases.empty() || std::any_of(options.cases.begin(), options.cases.end(), isNpmName);
  NpmState npm;
  if (!options.npm) {
    if (npmWanted) npm.notices.push_back("npm parsers left out (--no-npm)");
  } else if (npmWanted) {
    npm = PrepareNpm(options);
    const std::vector<Case> npmCases = NpmCases(options, npm);
    all.insert(all.end(), npmCases.begin(), npmCases.end());
  }

  std::vector<Case> cases;
  std::set<std::string> wanted;
  for (const std::string& name : options.cases) {
    auto it = std::find_if(all.begin(), all.end(), [&](const Case& c) { return c.name == name; });
    if (it == all.end()) {
      // An npm case whose parser could not be made ready: the notices say
      // why; a name that no parser gives is a mistake.
      if (isNpmName(name) && !npm.notices.empty()) {
        npm.notices.push_back("case " + name + " not run");
        continue;
      }
      Fail("unknown case " + name);
    }
    wanted.insert(name);
    if (!it->floorName.empty()) wanted.insert(it->floorName);  // for the ratio
  }
  for (const Case& c : all) {
    if (options.cases.empty() || wanted.count(c.name)) cases.push_back(c);
  }

  std::map<std::string, Measured> results;
  for (const Case& c : cases) {
    std::fprintf(stderr, "bench: running %s ...\n", c.name.c_str());
    // Every case starts with the earlier cases' output on disk, so that its
    // writes are not slowed down by theirs.
    sync();
    results[c.name] = IsEngineCase(c) ? RunEngineCase(options, npm, c) : RunCase(options, npm, c);
  }

  // The table.
  const std::vector<std::pair<std::string, size_t>> columns = {
      {"case", 34}, {"time s", 8},  {"cpu s", 8},   {"MiB/s", 8},   {"x floor", 8},
      {"seg/s", 8}, {"x floor", 8}, {"files/s", 8}, {"x floor", 8}, {"peak RSS MiB", 12}};
  std::string header;
  std::string rule;
  for (size_t i = 0; i < columns.size(); ++i) {
    header += Pad(columns[i].first, columns[i].second, i > 0) + (i + 1 < columns.size() ? " " : "");
    rule += std::string(columns[i].second, '-') + (i + 1 < columns.size() ? " " : "");
  }
  std::printf("\n%s\n%s\n", header.c_str(), rule.c_str());
  for (const Case& c : cases) {
    const Measured& m = results[c.name];
    std::vector<std::string> cells(columns.size(), "-");
    cells[0] = c.title;
    if (m.failure.empty()) {
      const Throughput t = ThroughputOf(m);
      Throughput floor;
      if (!c.floorName.empty() && results.count(c.floorName)) {
        floor = ThroughputOf(results[c.floorName]);
      } else if (c.floorName.empty()) {
        floor = t;
      }
      cells[1] = Fixed(t.seconds, 3);
      // bench_floor is all processor work.
      cells[2] = Fixed(c.floorName.empty() ? t.seconds : m.Number("cpu_seconds"), 3);
      cells[3] = Fixed(t.mibPerSecond, 1);
      cells[4] = Ratio(t.mibPerSecond, floor.mibPerSecond);
      cells[5] = Rate(t.segmentsPerSecond);
      cells[6] = Ratio(t.segmentsPerSecond, floor.segmentsPerSecond);
      if (t.filesPerSecond > 0) {
        cells[7] = Rate(t.filesPerSecond);
        cells[8] = Ratio(t.filesPerSecond, floor.filesPerSecond);
      }
    } else {
      cells[1] = "FAILED";
    }
    cells[9] = Fixed(static_cast<double>(m.peakRssKiB) / 1024.0, 1);
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
      line += Pad(cells[i], columns[i].second, i > 0) + (i + 1 < columns.size() ? " " : "");
    }
    std::printf("%s\n", line.c_str());
  }
  for (const std::string& notice : npm.notices) std::printf("%s\n", notice.c_str());
  std::printf("times: engine cases the fastest of %d runs, floors the fastest of their passes\n",
              options.runs);

  // What each case measured and produced. The checksums change only when an
  // output byte does.
  std::printf(
      "\nResults per case (fnv: 64-bit FNV-1a of the output; error file without its "
      "START/END lines)\n");
  int problems = 0;
  bool failed = false;
  for (const Case& c : cases) {
    const Measured& m = results[c.name];
    std::printf("\n%s [%s]\n", c.title.c_str(), c.name.c_str());
    if (c.floorName.empty()) {
      std::printf("  bytes %s, files %s, segments %s, values %s, check %s\n",
                  m.Field("bytes").c_str(), m.Field("files").c_str(), m.Field("segments").c_str(),
                  m.Field("values").c_str(), m.Field("check").c_str());
    } else if (!c.npmParser.empty()) {
      if (m.failure.empty()) {
        std::printf("  bytes %s, files %s, segments %s, elements %s, values %s, check %s\n",
                    m.Field("bytes").c_str(), m.Field("files").c_str(), m.Field("records").c_str(),
                    m.Field("elements").c_str(), m.Field("values").c_str(),
                    m.Field("check").c_str());
        if (!m.Field("notes").empty()) std::printf("  note: %s\n", m.Field("notes").c_str());
      }
    } else if (m.failure.empty()) {
      std::printf("  rslt %s\n", m.Field("rslt").c_str());
      std::printf("  errors %s, segments %s, rslt fnv %s\n", m.Field("errors").c_str(),
                  m.Field("records").c_str(), m.Field("rslt_fnv").c_str());
      if (!m.Field("target_bytes").empty()) {
        std::printf("  target %s bytes, %s lines, fnv %s\n", m.Field("target_bytes").c_str(),
                    m.Field("target_lines").c_str(), m.Field("target_fnv").c_str());
      }
      if (!m.Field("map_bytes").empty()) {
        std::printf("  mapping file %s bytes, %s lines, fnv %s\n", m.Field("map_bytes").c_str(),
                    m.Field("map_lines").c_str(), m.Field("map_fnv").c_str());
      }
      std::printf("  error file %s bytes, fnv %s\n", m.Field("errorfile_bytes").c_str(),
                  m.Field("errorfile_fnv").c_str());
    }
    if (!m.Field("runs").empty()) {
      std::printf("  runs %s: fastest %s s, median %s s (outputs equal in every run)\n",
                  m.Field("runs").c_str(), Fixed(m.Number("seconds"), 3).c_str(),
                  m.Field("median_seconds").c_str());
    }
    std::printf("  process %.3f s, peak RSS %ld KiB\n", m.processSeconds, m.peakRssKiB);
    for (const std::string& problem : Check(c, m, manifest)) {
      std::printf("  WARNING: %s\n", problem.c_str());
      ++problems;
    }
    // A third-party parser that fails is a warning, not a failed benchmark.
    failed = failed || (!m.failure.empty() && c.npmParser.empty());
  }
  std::printf("\n%d warning(s)\n", problems);
  if (failed) return 1;
  return options.strict && problems > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- arguments

constexpr const char* kUsage =
    "usage: bench_runner --data DIR --lib LIBNORQ --defs BENCHDIR [--floor BENCH_FLOOR]\n"
    "                    [--cases NAME,...] [--strict] [--no-npm] [--npm-prefix DIR]\n"
    "                    [--runs N]\n"
    "cases: floor-850 floor-orders floor-small validate-850 validate-orders\n"
    "       translate-850 translate-850-log small-files\n"
    "       npm-PARSER-850 npm-PARSER-small (X12 parsers), npm-PARSER-orders (EDIFACT\n"
    "       parsers): the npm parsers of BENCHDIR/npm/drive.js, installed into DIR\n"
    "       (by default the folder npm next to the data directory)\n"
    "--no-npm leaves the npm parsers out.\n"
    "--runs N runs each engine case N times (5 by default) and shows the fastest.\n"
    "--child NAME runs one case in this process (for profiling).\n";

Options ParseArguments(int argc, char** argv) {
  Options options;
  std::error_code ignored;
  options.self = fs::read_symlink("/proc/self/exe", ignored);
  if (options.self.empty()) options.self = fs::absolute(argv[0]);
  options.floorProgram = options.self.parent_path() / "bench_floor";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--data") {
      options.data = fs::absolute(value());
    } else if (arg == "--lib") {
      options.library = fs::absolute(value());
    } else if (arg == "--defs") {
      options.defs = fs::absolute(value());
    } else if (arg == "--floor") {
      options.floorProgram = fs::absolute(value());
    } else if (arg == "--cases") {
      options.cases = SplitOn(value(), ',');
    } else if (arg == "--child") {
      options.child = value();
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--no-npm") {
      options.npm = false;
    } else if (arg == "--runs") {
      options.runs = std::atoi(value().c_str());
      if (options.runs < 1 || options.runs > 100) Fail("--runs needs a count from 1 to 100");
    } else if (arg == "--npm-prefix") {
      options.npmPrefix = fs::absolute(value());
    } else {
      Fail("unknown argument " + arg);
    }
  }
  if (options.data.empty() || options.defs.empty() || options.library.empty()) {
    Fail("--data, --lib and --defs are needed");
  }
  if (options.npmPrefix.empty()) {
    const fs::path data = options.data.has_filename() ? options.data : options.data.parent_path();
    options.npmPrefix = data.parent_path() / "npm";
  }
  options.npmDriver = options.defs / "npm" / "drive.js";
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_runner: %s\n%s", e.what(), kUsage);
    return 2;
  }
  if (!options.child.empty()) return RunChild(options);
  try {
    return RunParent(options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_runner: %s\n", e.what());
    return 1;
  }
}
