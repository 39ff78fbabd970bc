// Scenario files: the reader on arbitrary bytes (the last line cut into its
// eleven arguments), the names completed against a directory table, each
// argument found and replaced in place as a rename does, and the line
// written again from what was read, which must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_io.h"

namespace {

using runner::ScenarioArgument;

runner::Directories SomeDirectories() {
  runner::Directories directories;
  for (std::size_t kind = 0; kind < directories.byKind.size(); ++kind)
    directories.byKind[kind] = kind % 2 == 0 ? "/home/k/dir" + std::to_string(kind) : "";
  return directories;
}

// What a rename does to each of arguments 1 to 8: the text found is the text
// replaced, and a new value put in its place is found there afterwards.
void RenameEachArgument(std::string_view line) {
  for (std::size_t a = 1; a <= 8; ++a) {
    const auto argument = static_cast<ScenarioArgument>(a);
    const std::optional<std::string> text = runner::ScenarioArgumentText(line, argument);
    const std::string same = runner::ReplaceScenarioArgument(line, argument, text.value_or("x"));
    if (text && same != line)
      fuzz::Fault("putting argument " + std::to_string(a) + " back changed the line");
    if (!text && same != line)
      fuzz::Fault("a line without argument " + std::to_string(a) + " changed");
    if (!text) continue;
    const std::string renamed = runner::ReplaceScenarioArgument(line, argument, "/h/renamed.for");
    if (runner::ScenarioArgumentText(renamed, argument) != "/h/renamed.for")
      fuzz::Fault("argument " + std::to_string(a) + " not found where it was put");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = fuzz::WorkPath("fuzzed.bat");
  static const runner::Directories directories = SomeDirectories();
  const std::string_view text = fuzz::AsText(data, size);
  fuzz::WriteFile(file, text);

  runner::ScenarioLine line;
  bool read = false;
  fuzz::Guarded<runner::SettingsError>([&] {
    line = runner::ReadScenarioFile(file);
    read = true;
  });
  if (!read) return 0;
  fuzz::Guarded<runner::SettingsError>(
      [&] { runner::CompleteScenarioNames(line, directories, "/home/k"); });
  // Every line of the file, as the workflow and rename code see them.
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    RenameEachArgument(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  std::string written;
  fuzz::Guarded<runner::SettingsError>(
      [&] { written = runner::ScenarioLineText("/home/k", line); });
  if (written.empty()) return 0;
  fuzz::WriteFile(file, written);
  runner::ScenarioLine again;
  fuzz::Guarded<runner::SettingsError>([&] { again = runner::ReadScenarioFile(file); });
  if (again != line) fuzz::Fault("a written scenario line reads back otherwise: " + written);
  return 0;
}
