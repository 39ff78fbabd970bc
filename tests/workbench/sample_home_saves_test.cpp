// Saving the sample home's own objects as a user first meets them: a
// scenario or a partner saved without an edit keeps its file, folder and
// chain, and renaming the chained scenario keeps the chain that runs it.
#include <gtest/gtest.h>

#include <filesystem>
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

  Home home;
  Workbench bench;
};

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
