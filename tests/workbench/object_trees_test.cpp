// The object trees of the main window in small homes: which files each tree
// lists, how scenarios hang under their partners, what is selected and
// opened, and what a tree remembers when the user comes back to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/object_tree.h"

namespace {

using shell_test::Home;
using shell_test::ScenarioNaming;
using shell_test::Workbench;
using Lines = std::vector<std::string>;

// Every kind in a folder of its own; validation codes and translation tables
// in different folders, so a tree that reads the wrong one shows it.
const std::string kConfiguration =
    "CODE+Message Files\r\nCODE+*.for\r\nCODE+msg\r\n"
    "CODE+CrossWalk Files\r\nCODE+*.fil\r\nCODE+xw\r\n"
    "CODE+Scenario Files\r\nCODE+*.bat\r\nCODE+scen\r\n"
    "CODE+Validation Codes Files\r\nCODE+*.csv\r\nCODE+codes\r\n"
    "CODE+Translation Tables\r\nCODE+*.tra\r\nCODE+tables\r\n"
    "RTND+rules\r\n";

struct TreeCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // beside kalmora.ini
  char kind;
  Lines tree;
  std::string selected;
};

// Each case starts from a fresh home holding the shared configuration plus its own files, shows
// one kind's tree and checks the printed tree, the selected node, the node name kept in objectType
// and the active button. Children are indented two spaces per level under the root caption.
TEST(ObjectTrees, EachTreeListsItsKind) {
  // The path lies outside the home, so the tree shows it whole rather than by its bare name, as
  // the third case expects.
  const std::string outside = "/elsewhere/Q.ini";
  // In the workflow case the two naming lines are concatenated; only the last one, R.ini, counts
  // as the partner, so P.ini must not appear in the partner tree.
  const TreeCase cases[] = {
      {"two scenarios under one partner, the first one selected",
       {{"scen/B.bat", ScenarioNaming("scen/P.ini")}, {"scen/A.bat", ScenarioNaming("scen/P.ini")}},
       'S',
       {"Scenarios", "  P.ini", "    A.bat", "    B.bat"},
       "A.bat"},
      {"a scenario of 0 bytes and its partner are not listed",
       {{"scen/A.bat", ""}, {"scen/B.bat", ScenarioNaming("scen/P.ini")}},
       'S',
       {"Scenarios", "  P.ini", "    B.bat"},
       "B.bat"},
      {"a partner outside the scenario folder by its full path",
       {{"scen/A.bat", ScenarioNaming(outside)}},
       'S',
       {"Scenarios", "  " + outside, "    A.bat"},
       "A.bat"},
      {"the last line of a workflow names the partner",
       {{"scen/W.bat", ScenarioNaming("scen/P.ini") + ScenarioNaming("scen/R.ini")}},
       'F',
       {"Business Partners", "  R.ini"},
       "R.ini"},
      {"partners once each, sorted without regard to case",
       {{"scen/A.bat", ScenarioNaming("scen/b.ini")},
        {"scen/B.bat", ScenarioNaming("scen/A.ini")},
        {"scen/C.bat", ScenarioNaming("scen/b.ini")}},
       'F',
       {"Business Partners", "  A.ini", "  b.ini"},
       "A.ini"},
      {"messages by mask, without regard to case, never empty files",
       {{"msg/b.for", "x"}, {"msg/A.FOR", "x"}, {"msg/empty.for", ""}, {"msg/c.fil", "x"}},
       'M',
       {"Messages", "  A.FOR", "  b.for"},
       "A.FOR"},
      {"an empty message folder shows the root selected",
       {{"msg/empty.for", ""}},
       'M',
       {"Messages"},
       "Messages"},
      {"a missing folder gives an empty tree", {}, 'C', {"CrossWalks"}, "CrossWalks"},
      {"validation codes come from the translation tables' folder",
       {{"tables/t.csv", "x"}, {"codes/c.csv", "x"}},
       'V',
       {"Validation Codes", "  t.csv"},
       "t.csv"},
      {"translation tables end exactly in .tra",
       {{"tables/a.tra", "x"}, {"tables/B.TRA", "x"}, {"tables/c.tra~", "x"}},
       'T',
       {"Translation Tables", "  a.tra", "  B.TRA"},
       "a.tra"},
      {"rules and routines from the routines folder",
       {{"rules/r.rtn", "x"}, {"rules/r.rtn.bak", "x"}},
       'B',
       {"Business Rules and Routines", "  r.rtn"},
       "r.rtn"},
  };
  // A new Home and Workbench per case keep the files and tree state of one case from leaking into
  // the next.
  for (const TreeCase& c : cases) {
    Home home;
    home.Write("kalmora.ini", kConfiguration);
    for (const auto& [name, bytes] : c.files) home.Write(name, bytes);
    Workbench bench;
    bench.Start(home);
    bench.state.ShowKind(c.kind);
    EXPECT_EQ(bench.TreeLines(), c.tree) << c.name;
    EXPECT_EQ(bench.Selected(), c.selected) << c.name;
    // The selection is expected to be mirrored into objectType.NodeName, so code reading that
    // field sees the same node as the tree.
    EXPECT_EQ(bench.state.objectType.NodeName, c.selected) << c.name;
    // ActiveButton holds the kind letter passed to ShowKind, e.g. 'T' after showing the
    // translation tables.
    EXPECT_EQ(bench.state.ActiveButton, c.kind) << c.name;
  }
}

// After Start the scenario tree is expected to be shown with A.bat selected and already opened.
// Later clicks and button presses each replace the open editors with the ones for the new
// selection.
TEST(ObjectTrees, TheSelectionOpensItsEditors) {
  Home home;
  home.Write("kalmora.ini", kConfiguration);
  home.Write("scen/A.bat", ScenarioNaming("scen/P.ini"));
  home.Write("xw/a.fil", "x");
  Workbench bench;
  bench.Start(home);

  // Start must already have issued an open request; back() is the most recent one.
  ASSERT_FALSE(bench.host.opened.empty());
  const shell::OpenRequest& scenario = bench.host.opened.back();
  // A scenario opens two editor classes, the scenario form first as main editor and the partner
  // form beside it.
  EXPECT_EQ(scenario.classes, (std::vector<std::string_view>{"TScForm", "TBpForm"}));
  EXPECT_EQ(scenario.mainEditor, "TScForm");
  EXPECT_EQ(scenario.path, home / "scen/A.bat");
  EXPECT_TRUE(bench.state.RunButtonsVisible);

  // Tree lines are "Scenarios", "  P.ini", "    A.bat", so index 1 is the partner node P.ini.
  bench.state.TreeView1Click(1);  // the partner
  EXPECT_EQ(bench.host.opened.back().classes, std::vector<std::string_view>{"TBpForm"});
  EXPECT_EQ(bench.host.opened.back().path, home / "scen/P.ini");
  EXPECT_FALSE(bench.state.RunButtonsVisible);

  const std::size_t before = bench.host.opened.size();
  // Index 0 is the root caption; clicking it must add no open request.
  bench.state.TreeView1Click(0);  // a root opens nothing
  EXPECT_EQ(bench.host.opened.size(), before);

  bench.state.CrossWalkButtonClick();
  EXPECT_EQ(bench.host.opened.back().classes,
            (std::vector<std::string_view>{"TRepository", "TFilters"}));
  EXPECT_EQ(bench.host.opened.back().path, home / "xw/a.fil");
  // open counts the editors currently open: the two cross-walk classes replaced the earlier ones
  // instead of adding to them.
  EXPECT_EQ(bench.host.open, 2);  // one object at a time

  bench.state.MessageButtonClick();  // an empty message folder
  // Selecting the root of an empty tree closes what was open and opens nothing, so the count drops
  // to 0.
  EXPECT_EQ(bench.host.open, 0);
}

// The cross-walk tree reads "CrossWalks", "  a.fil", "  b.fil", so the click on index 2 selects
// b.fil. TreeView1Exit stores that selection, and returning to the tree must reselect and reopen
// b.fil rather than fall back to the first file.
TEST(ObjectTrees, ATreeReselectsWhatWasSelectedWhenItLostTheFocus) {
  Home home;
  home.Write("kalmora.ini", kConfiguration);
  home.Write("xw/a.fil", "x");
  home.Write("xw/b.fil", "x");
  home.Write("msg/m.for", "x");
  Workbench bench;
  bench.Start(home);
  bench.state.CrossWalkButtonClick();
  bench.state.TreeView1Click(2);
  bench.state.TreeView1Exit();
  bench.state.MessageButtonClick();
  // The exit from the message tree records its own selection separately from the cross-walk one.
  bench.state.TreeView1Exit();
  bench.state.CrossWalkButtonClick();
  EXPECT_EQ(bench.Selected(), "b.fil");
  EXPECT_EQ(bench.host.opened.back().path, home / "xw/b.fil");
  EXPECT_EQ(bench.host.open, 2);
}

// The validation tree lists files from the translation tables' folder, yet the status line must
// name the codes folder runs actually read. Switching to the translation tree clears that note.
TEST(ObjectTrees, TheValidationTreeSaysWhereRunsReadTheCodes) {
  Home home;
  home.Write("kalmora.ini", kConfiguration);
  Workbench bench;
  bench.Start(home);
  bench.state.ValidationButtonClick();
  EXPECT_NE(bench.state.StatusText.find(home / "codes"), std::string::npos)
      << bench.state.StatusText;
  bench.state.TranslationButtonClick();
  EXPECT_EQ(bench.state.StatusText, "");
}

struct PartnerCase {
  const char* name;
  std::string named;     // argument 2 of the scenario line
  std::string nodeText;  // with "<home>" for the home directory
};

// A scenario file of one argument names no partner: the home folder must
// not become a partner node that opens as a file. The scenarios without a
// partner hang, last, under a node that says so; a click on it names them
// and opens nothing.
TEST(ObjectTrees, AScenarioNamingNoPartnerIsNamedNotOpened) {
  // The caption of the node that gathers scenarios without a partner comes from the shell, so the
  // expectations follow any change to it.
  const std::string none(shell::kNoPartnerNode);
  // Both the scenario tree 'S' and the partner tree 'F' must gather the partnerless scenarios
  // under that node.
  for (const char kind : {'S', 'F'}) {
    Home home;
    home.Write("kalmora.ini", kConfiguration);
    // A.bat has one argument and C.bat an empty second one; both count as naming no partner.
    home.Write("scen/A.bat", "kalmora \"A.bat\"\r\n");
    home.Write("scen/C.bat", "kalmora \"C.bat\" \"\"\r\n");
    home.Write("scen/B.bat", ScenarioNaming("scen/P.ini"));
    Workbench bench;
    bench.Start(home);
    bench.state.ShowKind(kind);
    // In the scenario tree the partnerless node comes last, after P.ini, with its scenarios under
    // it. The partner tree shows it as a sibling of the real partners.
    const Lines expected = kind == 'S' ? Lines{"Scenarios", "  P.ini",   "    B.bat",
                                               "  " + none, "    A.bat", "    C.bat"}
                                       : Lines{"Business Partners", "  P.ini", "  " + none};
    EXPECT_EQ(bench.TreeLines(), expected) << kind;
    // Prompts left over from Start are cleared so the check below sees only what the click
    // produced.
    bench.prompt.shown.clear();
    const std::size_t opened = bench.host.opened.size();
    ASSERT_TRUE(bench.Open(none)) << kind;
    // The click lists every partnerless scenario by full path in the status line instead of
    // opening anything or prompting.
    EXPECT_EQ(bench.state.StatusText, "Scenario files " + (home / "scen/A.bat") + ", " +
                                          (home / "scen/C.bat") + " name no Business Partner file")
        << kind;
    EXPECT_EQ(bench.host.opened.size(), opened) << kind;
    EXPECT_TRUE(bench.prompt.shown.empty()) << kind;
  }
}

// PartnerNodeText gives a bare file name only when the partner path resolves into the scenario
// folder; otherwise it gives the full path.
TEST(ObjectTrees, PartnerNodesAreBareOnlyInsideTheScenarioFolder) {
  const PartnerCase cases[] = {
      {"relative path into the scenario folder", "scen/P.ini", "P.ini"},
      {"backslashes as stored on the analysts' platform", "scen\\P.ini", "P.ini"},
      {"a bare name lies in the home directory", "P.ini", "<home>/P.ini"},
      {"another folder of the home", "partners/P.ini", "<home>/partners/P.ini"},
      {"an absolute path elsewhere", "/srv/edi/P.ini", "/srv/edi/P.ini"},
  };
  for (const PartnerCase& c : cases) {
    Home home;
    home.Write("scen/A.bat", ScenarioNaming(c.named));
    std::string expected = c.nodeText;
    // The marker "<home>" is six characters, so "<home>/P.ini" becomes home.path() + "/P.ini".
    if (expected.starts_with("<home>")) expected = home.path() + expected.substr(6);
    EXPECT_EQ(shell::PartnerNodeText(home / "scen/A.bat", home.path(), "scen"), expected) << c.name;
  }
}

}  // namespace
