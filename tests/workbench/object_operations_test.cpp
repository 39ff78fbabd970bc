// The tree's commands on files, headless in small homes at 09:30:00: new
// skeleton files, copies, deletes, renames in place, the popup's items and
// the drop of a scenario onto a partner.
#include "workbench/shell/model/object_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "runner/settings/scenario_file.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell::Answer;
using shell_test::Home;
using shell_test::ScenarioLineOf;
using shell_test::Workbench;

// Every kind in a folder of its own; the scenario folder is "scen".
const std::string kConfiguration = shell_test::kFoldersConfiguration +
                                   "CODE+Translation Tables\r\nCODE+*.tra\r\nCODE+tables\r\n"
                                   "RTND+rtn\r\n";

// Repeats one line count times, each ending in CR LF as the skeletons do.
std::string Lines(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

std::string Argument(const std::string& text, runner::ScenarioArgument argument) {
  return runner::ScenarioArgumentText(text, argument).value_or("<none>");
}

class ObjectOperations : public ::testing::Test {
 protected:
  // The regional settings go back to their defaults before each test, so what one test set cannot
  // change the names and texts of the next.
  void SetUp() override {
    base::Regional() = base::RegionalSettings{};
    home.Write("kalmora.ini", kConfiguration);
    for (const char* folder : {"msg", "xw", "scen", "tables", "rtn", "links"})
      home.MakeFolder(folder);
  }
  void Start() { bench.Start(home); }
  // Selects the first node with this text without opening anything else.
  void Select(const std::string& text) { ASSERT_TRUE(bench.Open(text)) << text; }
  // Selects the first node with this text as a right click does: what is
  // open stays open.
  void RightClick(const std::string& text) {
    // Goes through the tree-order index as TreeView1Select takes it, stopping at the first match;
    // no match fails the test.
    const std::vector<shell::NodeInTreeOrder> nodes = bench.state.tree.InTreeOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].node->text == text) {
        bench.state.TreeView1Select(i);
        return;
      }
    }
    FAIL() << text;
  }
  std::string Scen(const std::string& name) const { return home / ("scen/" + name); }

  Home home;
  // Both the workbench and the operations read the same fixed clock, so each new or copied name
  // ends in 093000.
  Workbench bench{nullptr, shell_test::ClockAt(9, 30, 0)};
  shell::ObjectOperations ops{bench.state, bench.prompt, shell_test::ClockAt(9, 30, 0)};
};

struct NewCase {
  const char* label;
  char code;
  const char* file;  // in the home
  std::string bytes;
};

// New on each kind's root writes its skeleton into that kind's folder, selects the new file and
// opens it, without any prompt.
TEST_F(ObjectOperations, NewOnARootWritesTheKindsSkeletonAndOpensIt) {
  const NewCase cases[] = {
      {"message", 'M', "msg/New_Message093000.for",
       "FORMAT+NEW\r\n" + Lines("RECDIC+", 11) + Lines("RECDATA+", 11)},
      {"crosswalk", 'C', "xw/New_CrossWalk093000.fil",
       "FILTER+NEW\r\nFILTER1+NEW\r\nFILTER2+\r\nFILTER3+\r\n" + Lines("MAP+", 8)},
      {"translation table", 'T', "tables/New_Table093000.tra", Lines("CODE+", 4)},
      // Validation codes are made beside the translation tables.
      {"validation codes", 'V', "tables/New_Table093000.csv", ",,,,\r\n"},
      {"rules", 'B', "rtn/New_File093000.rtn", Lines("CODE+", 2)},
  };
  Start();
  for (const NewCase& c : cases) {
    bench.state.ShowKind(c.code);
    // Each root is found by the caption of its kind.
    Select(std::string(shell::KindOf(c.code).rootCaption));
    ops.FileNew1Execute();
    EXPECT_EQ(home.Read(c.file), c.bytes) << c.label;
    const std::string name = base::FileNamePart(c.file);
    EXPECT_EQ(bench.Selected(), name) << c.label;
    ASSERT_FALSE(bench.host.opened.empty());
    EXPECT_EQ(bench.host.opened.back().path, home / c.file) << c.label;
  }
  EXPECT_TRUE(bench.prompt.shown.empty());
}

// New at a name already taken in the same second leaves the file as it is and shows one "already
// exists" prompt.
TEST_F(ObjectOperations, NewAtATakenNameChangesNothing) {
  home.Write("msg/New_Message093000.for", "MINE\r\n");
  Start();
  bench.state.ShowKind('M');
  Select("Messages");
  ops.NewMessage1Click();
  EXPECT_EQ(home.Read("msg/New_Message093000.for"), "MINE\r\n");
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_EQ(bench.prompt.shown[0],
            "File " + home / "msg/New_Message093000.for" + " already exists");
}

// New on a partner writes a run line: the home's kalmora followed by eleven quoted arguments, the
// partner's full path second, and makes it the scenario file.
TEST_F(ObjectOperations, NewScenarioOnAPartnerWritesItsLineAndOpensIt) {
  home.Write("scen/P.ini", "DESC+P\r\n");
  home.Write("scen/A.bat",
             ScenarioLineOf({"A.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""}));
  Start();
  Select("P.ini");
  ops.FileNew1Execute();
  EXPECT_EQ(home.Read("scen/New_Scenario093000.bat"),
            home.path() + "/kalmora \"New_Scenario093000.bat\" \"" + Scen("P.ini") +
                "\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"\" \"\"\r\n");
  EXPECT_EQ(bench.Selected(), "New_Scenario093000.bat");
  EXPECT_EQ(bench.state.ScenarioFilePath, Scen("New_Scenario093000.bat"));
}

// New on the scenarios root copies kalmora.ini as the partner and gives it one scenario whose line
// has ten quoted arguments; the partner appears under its full path.
TEST_F(ObjectOperations, NewBusinessPartnerCopiesTheHomeConfigurationWithAScenario) {
  Start();
  Select("Scenarios");
  ops.FileNew1Execute();
  const std::string partner = Scen("New_Business_Partner093000.ini");
  EXPECT_EQ(home.Read("scen/New_Business_Partner093000.ini"), kConfiguration);
  EXPECT_EQ(home.Read("scen/New_Scenario093000.bat"),
            home.path() + "/kalmora \"New_Scenario093000.bat\" \"" + partner +
                "\" \"\" \"\" \"\" \"\" \"\" \"@\" \"@\" \"\"\r\n");
  EXPECT_EQ(bench.TreeLines(),
            (std::vector<std::string>{"Scenarios", "  " + partner, "    New_Scenario093000.bat"}));
}

// A partner outside the scenario folder is copied into it as Copy_093000_Q.ini, and the copy's new
// scenario names the copy as its partner.
TEST_F(ObjectOperations, CopyingAPartnerNamedByItsFullPathShowsTheCopyInBothTrees) {
  home.Write("other/Q.ini", "DESC+Q\r\n");
  home.Write("scen/A.bat",
             ScenarioLineOf({"A.bat", home / "other/Q.ini", "", "", "", "", "", "@", "@", "", ""}));
  Start();
  // A copy of a partner that is not the one open selects and opens the
  // copy's new scenario.
  RightClick(home / "other/Q.ini");
  ops.Copy1Click();
  EXPECT_EQ(home.Read("scen/Copy_093000_Q.ini"), "DESC+Q\r\n");
  EXPECT_EQ(
      Argument(home.Read("scen/New_Scenario093000.bat"), runner::ScenarioArgument::BusinessPartner),
      Scen("Copy_093000_Q.ini"));
  EXPECT_EQ(bench.Selected(), "New_Scenario093000.bat");
  const std::vector<std::string> scenarioTree = bench.TreeLines();
  EXPECT_NE(std::find(scenarioTree.begin(), scenarioTree.end(), "  Copy_093000_Q.ini"),
            scenarioTree.end());
  // MapperButtonClick shows the partner tree, which also lists the copy.
  bench.state.MapperButtonClick();
  const std::vector<std::string> partnerTree = bench.TreeLines();
  EXPECT_NE(std::find(partnerTree.begin(), partnerTree.end(), "  Copy_093000_Q.ini"),
            partnerTree.end());
}

// A scenario copy names itself as its scenario file and is listed before A.bat, while the
// selection stays on A.bat.
TEST_F(ObjectOperations, CopiesNeverReplaceAFileAndAScenarioCopyRunsItself) {
  home.Write("scen/P.ini", "DESC+P\r\n");
  home.Write("scen/A.bat",
             ScenarioLineOf({"A.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""}));
  Start();
  Select("A.bat");
  ops.Copy1Click();
  EXPECT_EQ(Argument(home.Read("scen/Copy_093000_A.bat"), runner::ScenarioArgument::ScenarioFile),
            "Copy_093000_A.bat");
  EXPECT_EQ(bench.TreeLines(), (std::vector<std::string>{"Scenarios", "  P.ini",
                                                         "    Copy_093000_A.bat", "    A.bat"}));
  EXPECT_EQ(bench.Selected(), "A.bat");
  // The same second again: the name is taken.
  ops.Copy1Click();
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_EQ(bench.prompt.shown[0], "File " + Scen("Copy_093000_A.bat") + " already exists");
}

struct DeleteCase {
  const char* label;
  Answer answer;
  bool deleted;
};

// Only Yes deletes; No and a closed question keep the file and its tree line.
TEST_F(ObjectOperations, DeleteProceedsOnlyOnYes) {
  const DeleteCase cases[] = {
      {"No", Answer::No, false}, {"closed", Answer::Cancel, false}, {"Yes", Answer::Yes, true}};
  for (const DeleteCase& c : cases) {
    // Each case rewrites the file and restarts the workbench, so the cases do not depend on one
    // another.
    home.Write("xw/A.fil", "FILTER+X\r\n");
    bench.prompt.shown.clear();
    bench.prompt.answers = {c.answer};
    Start();
    bench.state.ShowKind('C');
    Select("A.fil");
    ops.Delete1Click();
    EXPECT_EQ(bench.prompt.shown.at(0),
              "Are you sure you want to delete " + home / "xw/A.fil" + " file - Continue?")
        << c.label;
    EXPECT_EQ(base::FileExists(home / "xw/A.fil"), !c.deleted) << c.label;
    // After a delete only the root is left.
    EXPECT_EQ(bench.TreeLines().size(), c.deleted ? 1u : 2u) << c.label;
  }
}

struct RenameCase {
  const char* label;
  std::string typed;
  const char* expectedFile;  // in xw; the one that holds the crosswalk after the edit
  bool refused;
};

// A bare name gets .fil, a typed extension is kept as typed, and a taken or unchanged name is
// refused with one prompt and leaves the file as A.fil; either way the pending rename is cleared.
TEST_F(ObjectOperations, RenamingACrosswalkAddsItsExtensionAndNeverReplacesAFile) {
  const RenameCase cases[] = {
      {"bare name", "x", "x.fil", false},
      {"with extension", "y.FIL", "y.FIL", false},
      {"taken", "B", "A.fil", true},
      {"unchanged", "A.fil", "A.fil", true},
  };
  for (const RenameCase& c : cases) {
    // The whole folder is removed first, so a file renamed in one case is gone in the next.
    std::filesystem::remove_all(home / "xw");
    home.Write("xw/A.fil", "FILTER+A\r\n");
    home.Write("xw/B.fil", "FILTER+B\r\n");
    bench.prompt.shown.clear();
    Start();
    bench.state.ShowKind('C');
    Select("A.fil");
    ASSERT_TRUE(ops.Rename1Click()) << c.label;
    ops.RenameCommitted(c.typed);
    EXPECT_EQ(home.Read(std::string("xw/") + c.expectedFile), "FILTER+A\r\n") << c.label;
    EXPECT_EQ(home.Read("xw/B.fil"), "FILTER+B\r\n") << c.label;
    EXPECT_EQ(bench.prompt.shown.size(), c.refused ? 1u : 0u) << c.label;
    EXPECT_EQ(bench.Selected(), c.expectedFile) << c.label;
    EXPECT_TRUE(ops.PendingRename.empty()) << c.label;
  }
}

// Renaming a partner renames its file and rewrites the partner argument in every line naming it,
// by full or relative path, to the new full path; the third argument "P.ini" and the other
// partner's line are left alone.
TEST_F(ObjectOperations, RenamingAPartnerRewritesItsNameInEveryScenarioLine) {
  home.Write("scen/P.ini", "DESC+P\r\n");
  home.Write("scen/O.ini", "DESC+O\r\n");
  const std::string a =
      ScenarioLineOf({"A.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""});
  // A workflow: two scenarios of the partner, then one of another.
  const std::string w =
      ScenarioLineOf({"W.bat", "scen/P.ini", "", "", "", "", "", "@", "@", "", ""}) +
      ScenarioLineOf({"W.bat", Scen("P.ini"), "P.ini", "", "", "", "", "@", "@", "", ""}) +
      ScenarioLineOf({"W.bat", Scen("O.ini"), "", "", "", "", "", "@", "@", "", ""});
  home.Write("scen/A.bat", a);
  home.Write("scen/W.bat", w);
  Start();
  Select("P.ini");
  ASSERT_TRUE(ops.Rename1Click());
  ops.RenameCommitted("R");
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(home.Read("scen/R.ini"), "DESC+P\r\n");
  EXPECT_FALSE(base::FileExists(Scen("P.ini")));
  EXPECT_EQ(Argument(home.Read("scen/A.bat"), runner::ScenarioArgument::BusinessPartner),
            Scen("R.ini"));
  const std::string after = home.Read("scen/W.bat");
  EXPECT_EQ(
      after,
      ScenarioLineOf({"W.bat", Scen("R.ini"), "", "", "", "", "", "@", "@", "", ""}) +
          ScenarioLineOf({"W.bat", Scen("R.ini"), "P.ini", "", "", "", "", "@", "@", "", ""}) +
          ScenarioLineOf({"W.bat", Scen("O.ini"), "", "", "", "", "", "@", "@", "", ""}));
  // The open partner's node name and ini path follow the rename.
  EXPECT_EQ(bench.state.objectType.NodeName, Scen("R.ini"));
  EXPECT_EQ(bench.state.IniPath, Scen("R.ini"));
}

// Right clicks select other nodes for copy and rename while A.fil stays open: nothing is opened
// again and a save still writes A.fil.
TEST_F(ObjectOperations, ARightClickSelectsWithoutReopeningTheOpenObject) {
  home.Write("xw/A.fil", "FILTER+A\r\n");
  home.Write("xw/B.fil", "FILTER+B\r\n");
  Start();
  bench.state.ShowKind('C');
  Select("A.fil");
  const std::size_t opened = bench.host.opened.size();
  ASSERT_EQ(bench.host.opened.back().path, home / "xw/A.fil");
  // Each match is selected in turn, so the last one with this text stays selected.
  const auto rightClick = [&](const std::string& text) {
    const std::vector<shell::NodeInTreeOrder> nodes = bench.state.tree.InTreeOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].node->text == text) bench.state.TreeView1Select(i);
    }
    ASSERT_EQ(bench.Selected(), text);
  };

  // The open crosswalk itself, then another one: copied and renamed, while
  // the open one keeps its editors.
  rightClick("A.fil");
  ops.Copy1Click();
  rightClick("B.fil");
  ops.Copy1Click();
  ASSERT_TRUE(ops.Rename1Click());
  ops.RenameCommitted("C");
  EXPECT_TRUE(bench.prompt.shown.empty()) << bench.prompt.shown.front();
  EXPECT_EQ(home.Read("xw/Copy_093000_A.fil"), "FILTER+A\r\n");
  EXPECT_EQ(home.Read("xw/Copy_093000_B.fil"), "FILTER+B\r\n");
  EXPECT_EQ(home.Read("xw/C.fil"), "FILTER+B\r\n");
  EXPECT_FALSE(base::FileExists(home / "xw/B.fil"));
  EXPECT_EQ(bench.Selected(), "C.fil");
  EXPECT_EQ(bench.host.opened.size(), opened);

  // A save still writes the open crosswalk's own file.
  EXPECT_EQ(bench.state.objectType.NodeName, "A.fil");
  // ToolButton2Click saves the open object.
  bench.state.ToolButton2Click();
  ASSERT_EQ(bench.host.saved.size(), 1u);
  EXPECT_EQ(bench.host.saved[0].second, home / "xw/A.fil");
}

struct PopupCase {
  const char* label;
  char code;
  std::string node;
  std::vector<std::string_view> items;
};

// The popup's items depend on the tree shown and on whether the node is a root, a partner or a
// file.
TEST_F(ObjectOperations, ThePopupShowsTheItemsOfTheTreeAndLevel) {
  home.Write("scen/P.ini", "DESC+P\r\n");
  home.Write("scen/A.bat",
             ScenarioLineOf({"A.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""}));
  home.Write("msg/M.for", "FORMAT+M\r\n");
  const PopupCase cases[] = {
      {"scenario root", 'S', "Scenarios", {"NewBusinessPartner1"}},
      {"scenario partner", 'S', "P.ini", {"NewScenario1", "Copy1", "Rename1"}},
      {"scenario", 'S', "A.bat", {"Copy1", "Delete1", "Rename1"}},
      {"partner root", 'F', "Business Partners", {"NewBusinessPartner1"}},
      // Partners are never deleted from the workbench.
      {"partner", 'F', "P.ini", {"Copy1", "Rename1"}},
      {"message root", 'M', "Messages", {"NewMessage1"}},
      {"message", 'M', "M.for", {"Copy1", "Delete1", "Rename1"}},
      {"crosswalk root", 'C', "CrossWalks", {"NewCrossWalk1"}},
      {"validation root", 'V', "Validation Codes", {"NewValidationTable1"}},
      {"translation root", 'T', "Translation Tables", {"NewTranslationTable1"}},
      {"rules root", 'B', "Business Rules and Routines", {"NewRoutines1"}},
  };
  Start();
  for (const PopupCase& c : cases) {
    bench.state.ShowKind(c.code);
    Select(c.node);
    EXPECT_EQ(ops.PopupMenu1Popup(), c.items) << c.label;
  }
}

struct DropCase {
  const char* label;
  shell::DropPlace place;
  bool moved;
  std::vector<std::string> tree;
};

// A.bat is dropped onto Q.ini: on the item it moves under Q before Z.bat, on the indent it lands
// at partner level before Q, and elsewhere it stays; the open B.bat is never rewritten.
TEST_F(ObjectOperations, ADropOnAPartnerSavesTheDraggedScenarioNotTheOpenOne) {
  const DropCase cases[] = {
      {"on the item",
       shell::DropPlace::OnItem,
       true,
       {"Scenarios", "  P.ini", "    B.bat", "  Q.ini", "    A.bat", "    Z.bat"}},
      {"on the indent",
       shell::DropPlace::OnIndent,
       true,
       {"Scenarios", "  P.ini", "    B.bat", "  A.bat", "  Q.ini", "    Z.bat"}},
      {"elsewhere on the row",
       shell::DropPlace::Elsewhere,
       false,
       {"Scenarios", "  P.ini", "    A.bat", "    B.bat", "  Q.ini", "    Z.bat"}},
  };
  for (const DropCase& c : cases) {
    home.Write("scen/P.ini", "DESC+P\r\n");
    home.Write("scen/Q.ini", "DESC+Q\r\n");
    home.Write("scen/Z.bat",
               ScenarioLineOf({"Z.bat", Scen("Q.ini"), "", "", "", "", "", "@", "@", "", ""}));
    const std::string a =
        ScenarioLineOf({"A.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""});
    const std::string b =
        ScenarioLineOf({"B.bat", Scen("P.ini"), "", "", "", "", "", "@", "@", "", ""});
    home.Write("scen/A.bat", a);
    home.Write("scen/B.bat", b);
    Start();
    Select("B.bat");  // open in the editor
    const std::vector<std::string> before = bench.TreeLines();
    // Indices come from the tree as it stood before the drop, which is the order TreeView1DragDrop
    // reads.
    const auto index = [&](const std::string& line) {
      return static_cast<std::size_t>(std::find(before.begin(), before.end(), line) -
                                      before.begin());
    };
    EXPECT_EQ(ops.TreeView1DragDrop(index("    A.bat"), index("  Q.ini"), c.place), c.moved)
        << c.label;
    EXPECT_EQ(Argument(home.Read("scen/A.bat"), runner::ScenarioArgument::BusinessPartner),
              c.moved ? Scen("Q.ini") : Scen("P.ini"))
        << c.label;
    EXPECT_EQ(home.Read("scen/B.bat"), b) << c.label;
    EXPECT_EQ(bench.TreeLines(), c.tree) << c.label;
  }
}

}  // namespace
