// Saving the sample home's own objects as a user first meets them: a
// scenario or a partner saved without an edit keeps its file, folder and
// chain, renaming the chained scenario keeps the chain that runs it, and
// renaming the open scenario or partner keeps what was typed in its form.
#include <gtest/gtest.h>

#include <algorithm>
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

// Renaming the scenario open in the editor from the tree keeps what the
// user typed in it: the editor stays open on the renamed file, and saving
// writes the edit there, under the new name, with the chain that runs it
// naming it too. Nothing is written back under the old name.
TEST_F(SampleHomeSaves, RenamingTheOpenScenarioKeepsItsUnsavedEdit) {
  bench.host.followsRenames = true;
  ASSERT_TRUE(bench.Open("LINESDB.bat"));
  const shell::FormModel* editor = bench.state.ScForm.get();
  ASSERT_NE(editor, nullptr);
  const std::size_t opened = bench.host.opened.size();
  bench.state.ScForm->SetText("FIlterEdit", "crosswalks/X12_850_FLAT.fil");

  RenameNode("LINESDB.bat", "LINESDB2");
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(bench.host.opened.size(), opened);
  ASSERT_EQ(bench.state.ScForm.get(), editor);
  EXPECT_EQ(editor->Text("FIlterEdit"), "crosswalks/X12_850_FLAT.fil");
  EXPECT_EQ(editor->Text("BatchEdit"), home / "scenarios/LINESDB2.bat");
  EXPECT_EQ(editor->Text("BatchDesc"), "LINESDB2");
  EXPECT_EQ(bench.state.objectType.NodeName, "LINESDB2.bat");
  // The renamed file keeps the text it had; only the edit is unsaved.
  EXPECT_EQ(Argument("scenarios/LINESDB2.bat", ScenarioArgument::CrossWalk),
            "crosswalks/X12_850_LINES.fil");

  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "scenarios/LINESDB2.bat"));
  EXPECT_FALSE(fs::exists(home / "scenarios/LINESDB.bat"));
  EXPECT_EQ(Argument("scenarios/LINESDB2.bat", ScenarioArgument::CrossWalk),
            "crosswalks/X12_850_FLAT.fil");
  EXPECT_NE(
      home.Read("scenarios/LINESDB2.bat").find("\"" + (home / "scenarios/LINESDB2.bat") + "\""),
      std::string::npos);
  EXPECT_EQ(Argument("scenarios/LINESDB2.bat", ScenarioArgument::ScenarioName), "LINESDB2");
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::NextScenario),
            "scenarios/LINESDB2.bat");
}

// The same for the partner open in the partner form: it stays open with
// its edit on the renamed file, its name field follows the file's, and the
// scenarios that name the partner name the new file.
TEST_F(SampleHomeSaves, RenamingTheOpenPartnerKeepsItsUnsavedEdit) {
  bench.host.followsRenames = true;
  const std::string oldPartner = home / "partners/BUYERCO.ini";
  const std::string newPartner = home / "partners/BUYER2.ini";
  ASSERT_TRUE(bench.Open(oldPartner));
  const shell::FormModel* form = bench.state.BpForm.get();
  ASSERT_NE(form, nullptr);
  const std::size_t opened = bench.host.opened.size();
  bench.state.BpForm->SetText("Edit21", "NONE");

  RenameNode(oldPartner, "BUYER2");
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(bench.host.opened.size(), opened);
  ASSERT_EQ(bench.state.BpForm.get(), form);
  EXPECT_EQ(form->Text("Edit21"), "NONE");
  EXPECT_EQ(form->Text("BizDesc"), "BUYER2");
  EXPECT_EQ(bench.state.objectType.NodeName, newPartner);
  EXPECT_EQ(home.Read("partners/BUYER2.ini").find("NULLDF+NONE"), std::string::npos);

  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(bench.state.StatusText, "Saved as " + newPartner);
  EXPECT_FALSE(fs::exists(oldPartner));
  const std::string saved = home.Read("partners/BUYER2.ini");
  EXPECT_NE(saved.find("NULLDF+NONE"), std::string::npos) << saved;
  EXPECT_NE(saved.find("DESC+BUYER2"), std::string::npos) << saved;
  EXPECT_EQ(Argument("scenarios/ORDERS850.bat", ScenarioArgument::BusinessPartner), newPartner);
}

// A copy of the open scenario or partner leaves its form as it is: it goes
// on editing the original, with what was typed, and a save writes there.
TEST_F(SampleHomeSaves, CopyingTheOpenScenarioOrPartnerLeavesItsFormAsItIs) {
  const auto copy = [this](const std::string& text) {
    const std::vector<shell::NodeInTreeOrder> nodes = bench.state.tree.InTreeOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].node->text == text) bench.state.TreeView1Select(i);
    }
    ASSERT_EQ(bench.Selected(), text);
    shell::ObjectOperations(bench.state, bench.prompt, shell_test::ClockAt(9, 30, 0)).Copy1Click();
  };

  ASSERT_TRUE(bench.Open("LINESDB.bat"));
  const shell::FormModel* editor = bench.state.ScForm.get();
  bench.state.ScForm->SetText("FIlterEdit", "crosswalks/X12_850_FLAT.fil");
  copy("LINESDB.bat");
  EXPECT_TRUE(fs::exists(home / "scenarios/Copy_093000_LINESDB.bat"));
  ASSERT_EQ(bench.state.ScForm.get(), editor);
  EXPECT_EQ(editor->Text("FIlterEdit"), "crosswalks/X12_850_FLAT.fil");
  bench.state.ToolButton2Click();
  EXPECT_EQ(Argument("scenarios/LINESDB.bat", ScenarioArgument::CrossWalk),
            "crosswalks/X12_850_FLAT.fil");

  const std::string partner = home / "partners/BUYERCO.ini";
  ASSERT_TRUE(bench.Open(partner));
  const shell::FormModel* form = bench.state.BpForm.get();
  const std::size_t opened = bench.host.opened.size();
  bench.state.BpForm->SetText("Edit21", "NONE");
  copy(partner);
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(home.Read("scenarios/Copy_093000_BUYERCO.ini"), home.Read("partners/BUYERCO.ini"));
  EXPECT_EQ(Argument("scenarios/New_Scenario093000.bat", ScenarioArgument::BusinessPartner),
            home / "scenarios/Copy_093000_BUYERCO.ini");
  EXPECT_EQ(bench.host.opened.size(), opened);
  ASSERT_EQ(bench.state.BpForm.get(), form);
  EXPECT_EQ(form->Text("Edit21"), "NONE");
  EXPECT_EQ(bench.state.objectType.NodeName, partner);
  EXPECT_EQ(bench.Selected(), partner);
  const std::vector<std::string> lines = bench.TreeLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  Copy_093000_BUYERCO.ini"), lines.end());
  bench.state.ToolButton2Click();
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_NE(home.Read("partners/BUYERCO.ini").find("NULLDF+NONE"), std::string::npos);
  EXPECT_EQ(home.Read("scenarios/Copy_093000_BUYERCO.ini").find("NULLDF+NONE"), std::string::npos);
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
