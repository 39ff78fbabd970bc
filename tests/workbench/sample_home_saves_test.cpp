// Saving the sample home's own objects as a user first meets them: a
// scenario or a partner saved without an edit keeps its file, folder and
// chain, and renaming the chained scenario keeps the chain that runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner/settings/scenario_file.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/object_operations.h"

namespace {

namespace fs = std::filesystem;
using runner::ScenarioArgument;
using shell_test::Home;
using shell_test::Workbench;

class SampleHomeSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy a user makes: its scenario lines name its own folder.
    ASSERT_EQ(std::system(("bash " SAMPLE_HOME_SCRIPT " '" + home.path() + "' >/dev/null").c_str()),
              0);
    bench.Start(home);
  }
  std::string Argument(const std::string& file, ScenarioArgument argument) const {
    return runner::ReadScenarioFile(home / file)[argument];
  }

  // Every file of the home, by its path inside it, with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.path())) {
      if (!entry.is_regular_file()) continue;
      const std::string path = fs::relative(entry.path(), home.path()).string();
      files[path] = home.Read(path);
    }
    return files;
  }
  // Renames the tree node with this text as the popup's Rename does.
  void RenameNode(const std::string& text, const std::string& newName) {
    const std::vector<shell::NodeInTreeOrder> nodes = bench.state.tree.InTreeOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].node->text == text) bench.state.TreeView1Select(i);
    }
    ASSERT_EQ(bench.Selected(), text);
    shell::ObjectOperations operations(bench.state, bench.prompt, shell_test::ClockAt(9, 30, 0));
    ASSERT_TRUE(operations.Rename1Click());
    operations.RenameCommitted(newName);
  }

  Home home;
  Workbench bench;
};

// Opening a sample scenario or partner and saving it with no edit changes
// no byte of any file of the home: the sample is written as the workbench
// writes it, down to the target a data link loads, which a save names after
// the scenario (target folder, "DBT_", the name, ".out").
TEST_F(SampleHomeSaves, EachObjectSavedUnchangedChangesNoFileOfTheHome) {
  EXPECT_EQ(Argument("scenarios/LINESDB.bat", ScenarioArgument::TargetFile),
            home / "out/DBT_LINESDB.out");
  const std::string objects[] = {"ORDERS850.bat", "LINESDB.bat", home / "partners/BUYERCO.ini",
                                 home / "partners/WAREHOUSE.ini"};
  const std::map<std::string, std::string> before = Files();
  for (const std::string& object : objects) {
    ASSERT_TRUE(bench.Open(object)) << object;
    bench.state.ToolButton2Click();
    EXPECT_TRUE(bench.prompt.shown.empty()) << object;
    const std::map<std::string, std::string> after = Files();
    for (const auto& [path, bytes] : before) {
      const auto found = after.find(path);
      ASSERT_NE(found, after.end()) << object << " removed " << path;
      EXPECT_EQ(found->second, bytes) << object << " changed " << path;
    }
    for (const auto& [path, bytes] : after) {
      EXPECT_TRUE(before.contains(path)) << object << " made " << path;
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

// The scenario open in the editor names the partner and the next scenario
// that the tree renames under it as the files do, so saving it afterwards
// keeps its partner and its chain.
TEST_F(SampleHomeSaves, TheOpenScenarioFollowsARenameOfItsPartnerAndItsNextScenario) {
  ASSERT_TRUE(bench.Open("ORDERS850.bat"));
  RenameNode(home / "partners/BUYERCO.ini", "BUYER2");
  RenameNode("LINESDB.bat", "LINESDB2");
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  ASSERT_EQ(bench.state.objectType.NodeName, "ORDERS850.bat");
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::BusinessPartner),
            home / "partners/BUYER2.ini");
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::NextScenario),
            "scenarios/LINESDB2.bat");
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
