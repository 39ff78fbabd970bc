// Saving the sample home's own objects as a user first meets them: a
// scenario or a partner saved without an edit keeps its file, folder and
// chain, and renaming the chained scenario keeps the chain that runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "runner/settings/scenario_file.h"
#include "tests/workbench/shell_fakes.h"

namespace {

namespace fs = std::filesystem;
using runner::ScenarioArgument;
using shell_test::Home;
using shell_test::Workbench;

class SampleHomeSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(SAMPLE_HOME, home.path(), fs::copy_options::recursive);
    bench.Start(home);
  }
  std::string Argument(const std::string& file, ScenarioArgument argument) const {
    return runner::ReadScenarioFile(home / file)[argument];
  }

  // A scenario's target file as a path; relative names lie in the home.
  std::string TargetOf(const std::string& file) const {
    const std::string target = Argument(file, ScenarioArgument::TargetFile);
    return target.starts_with("/") ? target : home / target;
  }
  // Each "KEY+value" line of a partner file; a key given twice keeps both.
  std::multimap<std::string, std::string> Settings(const std::string& file) const {
    std::multimap<std::string, std::string> settings;
    const std::string text = home.Read(file);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      const std::size_t plus = line.find('+');
      if (plus != std::string::npos) settings.emplace(line.substr(0, plus), line.substr(plus + 1));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return settings;
  }
  Home home;
  Workbench bench;
};

// Opening a sample scenario or partner and saving it with no edit changes
// nothing it means: every scenario keeps its target file (a target a data
// link loads is named after the scenario by the save, and the sample names
// it so), and every setting of every partner keeps its value.
TEST_F(SampleHomeSaves, EachObjectSavedUnchangedKeepsWhatItSays) {
  const std::string scenarios[] = {"scenarios/ORDERS850.bat", "scenarios/LINESDB.bat"};
  const std::string partners[] = {"partners/BUYERCO.ini", "partners/WAREHOUSE.ini"};
  const std::string objects[] = {"ORDERS850.bat", "LINESDB.bat", home / partners[0],
                                 home / partners[1]};
  std::map<std::string, std::string> targets;
  for (const std::string& file : scenarios) targets[file] = TargetOf(file);
  std::map<std::string, std::multimap<std::string, std::string>> settings;
  for (const std::string& file : partners) settings[file] = Settings(file);
  EXPECT_EQ(targets["scenarios/LINESDB.bat"], home / "out/DBT_LINESDB.out");
  for (const std::string& object : objects) {
    ASSERT_TRUE(bench.Open(object)) << object;
    bench.state.ToolButton2Click();
    EXPECT_TRUE(bench.prompt.shown.empty()) << object;
    for (const std::string& file : scenarios) {
      ASSERT_TRUE(fs::exists(home / file)) << object << " removed " << file;
      EXPECT_EQ(TargetOf(file), targets[file]) << object << " changed " << file;
    }
    for (const std::string& file : partners) {
      ASSERT_TRUE(fs::exists(home / file)) << object << " removed " << file;
      const std::multimap<std::string, std::string> after = Settings(file);
      for (const auto& [key, value] : settings[file]) {
        const auto [from, to] = after.equal_range(key);
        EXPECT_TRUE(std::any_of(from, to, [&](const auto& kept) { return kept.second == value; }))
            << object << " changed " << key << " of " << file;
      }
    }
  }
}

TEST_F(SampleHomeSaves, TheNamesOfTheSampleAreItsFileNames) {
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::ScenarioName), "ORDERS850");
  EXPECT_EQ(Argument("scenarios/LINESDB.bat", ScenarioArgument::ScenarioName), "LINESDB");
  for (const std::string partner : {"BUYERCO", "WAREHOUSE"}) {
    EXPECT_NE(home.Read("partners/" + partner + ".ini").find("\r\nDESC+" + partner + "\r\n"),
              std::string::npos)
        << partner;
  }
}

TEST_F(SampleHomeSaves, AScenarioSavedUnchangedKeepsItsFileAndItsChain) {
  ASSERT_TRUE(bench.Open("LINESDB.bat"));
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty());
  EXPECT_TRUE(fs::exists(home / "scenarios/LINESDB.bat"));
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::NextScenario),
            "scenarios/LINESDB.bat");
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "scenarios/LINESDB.bat"));
}

TEST_F(SampleHomeSaves, RenamingTheChainedScenarioRewritesTheChain) {
  const std::string orders = home.Read("scenarios/ORDERS850.bat");
  ASSERT_TRUE(bench.Open("LINESDB.bat"));
  bench.state.ScForm->SetText("BatchDesc", "LINESDB2");
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty());
  EXPECT_FALSE(fs::exists(home / "scenarios/LINESDB.bat"));
  ASSERT_TRUE(fs::exists(home / "scenarios/LINESDB2.bat"));
  // The chain names the new file the way it named the old one; nothing
  // else of the line changes.
  std::string expected = orders;
  expected.replace(expected.find("scenarios/LINESDB.bat"), 21, "scenarios/LINESDB2.bat");
  EXPECT_EQ(home.Read("scenarios/ORDERS850.bat"), expected);
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "scenarios/LINESDB2.bat"));
  EXPECT_EQ(bench.Selected(), "LINESDB2.bat");
}

TEST_F(SampleHomeSaves, APartnerSavedUnchangedStaysInItsFolder) {
  const std::string orders = home.Read("scenarios/ORDERS850.bat");
  ASSERT_TRUE(bench.Open(home / "partners/BUYERCO.ini"));
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty());
  EXPECT_TRUE(fs::exists(home / "partners/BUYERCO.ini"));
  EXPECT_FALSE(fs::exists(home / "scenarios/BUYERCO.ini"));
  EXPECT_EQ(home.Read("scenarios/ORDERS850.bat"), orders);
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "partners/BUYERCO.ini"));
}

TEST_F(SampleHomeSaves, ARenamedPartnerStaysInTheFolderItWasOpenedFrom) {
  ASSERT_TRUE(bench.Open(home / "partners/BUYERCO.ini"));
  bench.state.BpForm->SetText("BizDesc", "BUYER2");
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty());
  EXPECT_FALSE(fs::exists(home / "partners/BUYERCO.ini"));
  EXPECT_TRUE(fs::exists(home / "partners/BUYER2.ini"));
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::BusinessPartner),
            home / "partners/BUYER2.ini");
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "partners/BUYER2.ini"));
}

}  // namespace
