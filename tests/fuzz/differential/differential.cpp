// Differential driver: translates every file under the given folders with
// one definition set (as the translate harnesses do) or, for "crosswalk",
// uses each file as the crosswalk (as fuzz_crosswalk does), each in four
// switch combinations, and prints one checksum of all outputs per file. Built
// against two engine trees, the two listings must be equal: see compare.sh.
//
//   differential SET DIR...   (SET: x12 edifact fixed tab xml crosswalk)
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_definitions.h"

static uint64_t FnvRaw(std::string_view b, uint64_t h) {
  for (unsigned char c : b) { h ^= c; h *= 0x100000001B3ULL; }
  return h;
}
// The work directory's name is random: masked wherever an output shows it.
static uint64_t Fnv(std::string_view b, uint64_t h) {
  const std::string dir = fuzz::WorkDir().string();
  std::string t(b);
  for (size_t at = t.find(dir); at != std::string::npos; at = t.find(dir, at)) t.replace(at, dir.size(), "<work>");
  return FnvRaw(t, h);
}
static std::string NoTimes(const std::string& t) {
  std::string k; size_t s = 0;
  while (s < t.size()) { size_t e = t.find('\n', s); e = e == std::string::npos ? t.size() : e + 1;
    std::string_view l(t.data() + s, e - s);
    if (l.rfind("START: ", 0) != 0 && l.rfind("END: ", 0) != 0) k += l; s = e; }
  return k;
}
// How fuzz_crosswalk picks the source set and target of a crosswalk. Written
// out here rather than shared: this file is also compiled against the fuzz
// headers of the earlier commit, which may lack anything added since.
static std::string_view TagValue(std::string_view text, std::string_view tag) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.substr(0, tag.size()) == tag) return line.substr(tag.size());
    start = end + 1;
  }
  return {};
}
static std::string Pick(std::string_view value, std::initializer_list<const char*> names, const char* fallback) {
  for (const char* name : names) if (value.find(name) != std::string_view::npos) return name;
  return fallback;
}
struct Combination { fuzz::FormatSet set; std::unique_ptr<fuzz::SetRunner> runner; };
static const Combination& CombinationFor(const std::string& source, const std::string& target) {
  static std::map<std::string, Combination> combinations;
  const std::string key = source + "-" + target;
  auto found = combinations.find(key);
  if (found != combinations.end()) return found->second;
  Combination& made = combinations[key];
  made.set = fuzz::SetNamed(source);
  made.set.name = key;
  if (target == "xml") made.set.targetDefinition = fuzz::XmlTarget();
  if (target == "x12") made.set.targetDefinition = fuzz::X12Target();
  if (target == "tab") made.set.targetDefinition = fuzz::TabTarget();
  made.runner = std::make_unique<fuzz::SetRunner>(made.set);
  return made;
}
int main(int argc, char** argv) {
  const bool crosswalkMode = std::string(argv[1]) == "crosswalk";
  const fuzz::FormatSet set = fuzz::SetNamed(crosswalkMode ? "x12" : argv[1]);
  const fuzz::SetRunner runner0(set);
  std::vector<std::filesystem::path> files;
  for (int i = 2; i < argc; ++i)
    for (auto& e : std::filesystem::recursive_directory_iterator(argv[i]))
      if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::string src = fuzz::ReadFile(f.string());
    const fuzz::SetRunner* runnerp = &runner0;
    std::string crosswalk;
    if (crosswalkMode) {
      if (fuzz::ReachesOutside(src)) continue;
      const std::string source = Pick(TagValue(src, "FILTER2+"), {"x12", "edifact", "fixed", "xml"}, "tab");
      const std::string target = Pick(TagValue(src, "FILTER3+"), {"x12", "xml"}, "tab");
      const Combination& c = CombinationFor(source, target);
      runnerp = c.runner.get();
      crosswalk = fuzz::WorkPath("fuzzed.fil");
      fuzz::WriteFile(crosswalk, src);
      src = c.set.sample;
    }
    const fuzz::SetRunner& runner = *runnerp;
    uint64_t h = 0xCBF29CE484222325ULL;
    for (int v = 0; v < 4; ++v) {
      norq::RunSettings s = runner.Settings();
      if (crosswalkMode) s.FilterFile = crosswalk;
      s.mappingLog = (v & 1) != 0;
      if (v & 2) { s.ackSwitch = 1 - s.ackSwitch; s.americanDates = true; s.ignoreTrailingBlanks = true; s.ignoreLeadingZeros = true; }
      fuzz::WriteFile(s.SourceFile, src);
      std::error_code ig;
      std::filesystem::remove(s.ErrorFile, ig);
      std::filesystem::remove(s.DestFile, ig);
      std::string r;
      try { norq::Engine e; r = e.Translate(s); } catch (const std::exception& e) { r = std::string("failed: ") + e.what(); }
      h = Fnv(r, h); h = Fnv("\1", h);
      h = Fnv(fuzz::ReadFile(s.DestFile), h); h = Fnv("\1", h);
      h = Fnv(fuzz::ReadFile(s.AutoMapFile), h); h = Fnv("\1", h);
      h = Fnv(NoTimes(fuzz::ReadFile(s.ErrorFile)), h);
    }
    std::printf("%s %016" PRIx64 "\n", f.filename().c_str(), h);
  }
}
