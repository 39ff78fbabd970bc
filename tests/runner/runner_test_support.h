// Small homes for the runner's tests: a home directory of its own per test
// with its configuration file, partner files, scenario files and data
// links, a fixed clock, and a RunnerState loaded as the run driver loads
// a scenario.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runner/loading/runner_state.h"
#include "runner/loading/settings_loading.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "settings_test_support.h"

namespace runner::testing {

// 5 March 2024, 14:07:09: "05/03/2024 14:07:09" in the default regional
// settings.
inline Clock FixedClock() {
  return [] {
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
  };
}
inline constexpr const char* kFixedNow = "05/03/2024 14:07:09";

// A scenario line with the usual arguments; tests change what they show.
inline ScenarioLine Scenario(const std::string& partnerFile) {
  ScenarioLine line;
  using enum ScenarioArgument;
  line[ScenarioFile] = "S.bat";
  line[BusinessPartner] = partnerFile;
  line[SourceMessage] = "IN.for";
  line[TargetMessage] = "OUT.for";
  line[SourceFile] = "in.txt";
  line[CrossWalk] = "MAP.fil";
  line[TargetFile] = "out.txt";
  line[SourceLink] = "@";
  line[TargetLink] = "@";
  return line;
}

class RunnerHomeTest : public ScratchDirTest {
 protected:
  std::string Home() const { return dir_.string(); }

  // kalmora.ini with the table and project code.
  void WriteConfiguration(const DirectoryTable& table, const std::string& projectCode = "") {
    SettingsRecord configuration;
    configuration.directories = table;
    configuration.projectCode = projectCode;
    WriteConfigurationFile(Path("kalmora.ini"), configuration);
  }
  // The scenario file name in the home directory.
  std::string WriteScenario(const std::string& name, const ScenarioLine& line) {
    WriteScenarioFile(Path(name), Home(), line);
    return Path(name);
  }
  std::string MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(Path(name));
    return Path(name);
  }

  std::unique_ptr<RunnerState> NewState(const std::string& batchFile) {
    return std::make_unique<RunnerState>("Kalmora", batchFile, "kalmora.ini", Home(), FixedClock());
  }

  // As the run driver loads a scenario: fresh holders, then the
  // configuration, scenario, partner and link files.
  static void LoadScenario(RunnerState& state) {
    state.StartScenario();
    loadini(state);
    loadbatch(state);
    loadtrans(state);
    const auto linked = [](const std::string& link) { return !link.empty() && link != "@"; };
    if (linked(state.scenario.DBedit)) loadlink(state);
    if (linked(state.scenario.DestDbEdit)) loadlink_dest(state);
  }
};

// The message of the exception f raises; empty when it raises none.
template <typename F>
std::string MessageOf(F f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace runner::testing
