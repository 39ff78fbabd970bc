// Crosswalk files: a whole translation with a fuzzed crosswalk. The source
// set and the target definition are chosen by the crosswalk's own FILTER2+
// and FILTER3+ lines (which the engine reads and does not use): a value that
// contains "x12", "edifact", "fixed" or "xml" picks that set or target, any
// other the TAB one. So one corpus reaches every mode against every target.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_definitions.h"

namespace {

// The value of the first line that begins with tag, or empty.
std::string_view TagValue(std::string_view text, std::string_view tag) {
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

std::string Pick(std::string_view value, std::initializer_list<const char*> names,
                 const char* fallback) {
  for (const char* name : names) {
    if (value.find(name) != std::string_view::npos) return name;
  }
  return fallback;
}

struct Combination {
  fuzz::FormatSet set;
  std::unique_ptr<fuzz::SetRunner> runner;
};

const Combination& CombinationFor(const std::string& source, const std::string& target) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string crosswalk = fuzz::WorkPath("fuzzed.fil");
  const std::string_view text = fuzz::AsText(data, size);
  if (fuzz::ReachesOutside(text)) return -1;
  const std::string source =
      Pick(TagValue(text, "FILTER2+"), {"x12", "edifact", "fixed", "xml"}, "tab");
  const std::string target = Pick(TagValue(text, "FILTER3+"), {"x12", "xml"}, "tab");
  const Combination& combination = CombinationFor(source, target);

  fuzz::WriteFile(crosswalk, text);
  norq::RunSettings settings = combination.runner->Settings();
  settings.FilterFile = crosswalk;
  combination.runner->Run(combination.set.sample, settings);
  return 0;
}
