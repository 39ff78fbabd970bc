// Workflows headless in a small home whose scenario folder is "scen", at
// 04:15:00: the tree, adding and deleting scenarios, new, deleted and
// renamed workflows, and running one line after another through a stand-in
// for kalmora that records its arguments.
#include "workbench/shell/model/workflows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/regional.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell::Answer;
using shell::WorkflowNodeRef;
using shell_test::Home;
using shell_test::ScenarioLineOf;
using shell_test::Workbench;
namespace fs = std::filesystem;

// Builds the eleven-argument scenario line that ScenarioLineOf quotes one by one. The scenario is
// first, the partner second, and next is the eleventh. For example, Scenario("A.bat") gives
// /h/kalmora "A.bat" "/h/P.ini" "IN.for" "OUT.for" "" "" "" "@" "@" "" "" followed by CR LF.
std::string Scenario(const std::string& arg1, const std::string& arg2 = "/h/P.ini",
                     const std::string& next = "") {
  return ScenarioLineOf({arg1, arg2, "IN.for", "OUT.for", "", "", "", "@", "@", "", next});
}

// Remembers what it was asked to start.
class RecordingStarter : public shell::WorkflowStarter {
 public:
  // Keeps every workflow name it is asked to start, but only the last call's commands. It always
  // returns true.
  bool Start(const std::string& workflow,
             const std::vector<std::vector<std::string>>& commands) override {
    started.push_back(workflow);
    this->commands = commands;
    return true;
  }
  std::vector<std::string> started;
  std::vector<std::vector<std::string>> commands;
};

class Workflows : public ::testing::Test {
 protected:
  void SetUp() override {
    // Puts the regional settings back to their defaults, so that each test starts from the same
    // settings whatever an earlier one changed.
    base::Regional() = base::RegionalSettings{};
    // The folders configuration puts *.bat scenario files in "scen", which is why every scenario
    // path below lies under home/scen.
    shell_test::FoldersHome(home);
    bench.Start(home);
  }
  // Gives the full path of a file in the scenario folder; for example, Scen("A.bat") is
  // home/scen/A.bat.
  std::string Scen(const std::string& name) const { return home / ("scen/" + name); }
  // The tree as lines, scenarios indented.
  std::vector<std::string> Tree() const {
    std::vector<std::string> lines;
    for (const shell::WorkflowNode& node : setup.Workflows()) {
      lines.push_back(node.text);
      for (const std::string& scenario : node.scenarios) lines.push_back("  " + scenario);
    }
    return lines;
  }
  // Clicks the workflow node itself (scenario index -1) and then picks the scenario in the combo
  // box, which appends a line for it to that workflow's file.
  void Add(int workflow, const std::string& scenario) {
    setup.TreeView1Click({workflow, -1});
    setup.ComboBox1Change(scenario);
  }

  Home home;
  // Both clocks stand at 04:15:00, which is where the 041500 in the new workflow's file name comes
  // from.
  Workbench bench{nullptr, shell_test::ClockAt(4, 15, 0)};
  RecordingStarter starter;
  shell::WorkflowSetup setup{bench.state, bench.prompt, starter, shell_test::ClockAt(4, 15, 0)};
};

TEST_F(Workflows, TreeListsNonEmptyBatchFilesWhosePathHoldsWorkflow) {
  // Workflow1.bat holds one empty line and is listed, while the empty Workflow0.bat is not.
  // Orders.bat lacks the word, and the lowercase workflow2.bat is left out as well.
  home.Write("scen/Workflow1.bat", "\r\n");
  home.Write("scen/Workflow0.bat", "");
  home.Write("scen/Orders.bat", Scenario("Orders.bat"));
  home.Write("scen/workflow2.bat", Scenario("x.bat"));
  // The line of two blanks between the two scenarios gives no node.
  home.Write("scen/MyWorkflow.bat", Scenario("/s/A.bat") + "  \r\n" + Scenario("B.bat"));
  setup.FormActivate();
  // Scenarios show their first argument as written, so /s/A.bat keeps its folder and B.bat stays
  // bare.
  EXPECT_EQ(Tree(), (std::vector<std::string>{Scen("MyWorkflow.bat"), "  /s/A.bat", "  B.bat",
                                              Scen("Workflow1.bat")}));
  // After activation, the first workflow node is the selected one.
  EXPECT_EQ(setup.selected, (WorkflowNodeRef{0, -1}));
}

TEST_F(Workflows, DeletingAScenarioRemovesExactlyTheLinesThatRunIt) {
  home.Write("scen/Workflow1.bat", "\r\n");
  home.Write("scen/A.bat", Scenario(Scen("A.bat")));
  home.Write("scen/BA.bat", Scenario(Scen("BA.bat")));
  // C.bat names A.bat only in its last argument, and BA.bat only ends in A.bat. Neither may count
  // as a line that runs A.bat.
  home.Write("scen/C.bat", Scenario(Scen("C.bat"), "/h/P.ini", Scen("A.bat")));
  setup.FormActivate();
  Add(0, "A.bat");
  Add(0, "BA.bat");
  Add(0, "A.bat");
  Add(0, "C.bat");
  // The combo box takes bare names, but the lines it adds hold the full path in the scenario
  // folder.
  ASSERT_EQ(Tree(), (std::vector<std::string>{Scen("Workflow1.bat"), "  " + Scen("A.bat"),
                                              "  " + Scen("BA.bat"), "  " + Scen("A.bat"),
                                              "  " + Scen("C.bat")}));
  // Deleting the first scenario removes both lines whose scenario is A.bat and keeps BA.bat and
  // C.bat.
  setup.TreeView1Click({0, 0});
  setup.DeleteScenario1Click();
  EXPECT_EQ(home.Read("scen/Workflow1.bat"),
            Scenario(Scen("BA.bat")) + Scenario(Scen("C.bat"), "/h/P.ini", Scen("A.bat")));
}

TEST_F(Workflows, AddingWithoutAClickedWorkflowChangesNothing) {
  home.Write("scen/Workflow1.bat", "\r\n");
  home.Write("scen/A.bat", Scenario("A.bat"));
  setup.FormActivate();
  // No workflow has been clicked yet, so this change adds nothing.
  setup.ComboBox1Change("A.bat");
  Add(0, "A.bat");
  setup.ComboBox1Change("A.bat");  // the add rebuilt the tree: no workflow clicked since
  EXPECT_EQ(home.Read("scen/Workflow1.bat"), "\r\n" + Scenario("A.bat"));
  // Entering the combo box lists the *.bat files of the scenario folder, workflow files included.
  EXPECT_EQ(setup.ComboBox1Enter(), (std::vector<std::string>{"A.bat", "Workflow1.bat"}));
}

TEST_F(Workflows, NewWorkflowHoldsOneEmptyLineAndIsListed) {
  setup.FormActivate();
  // A click on no node leaves New Workflow as the only item in the menu.
  setup.TreeView1Click({});
  EXPECT_EQ(setup.PopupMenu1Popup(), (std::vector<std::string_view>{"New Workflow"}));
  setup.NewWorkflow1Click();
  // The new file is named from the clock's hour, minute and second and holds one empty line, which
  // is enough for the tree to list it.
  EXPECT_EQ(home.Read("scen/New_Workflow041500.bat"), "\r\n");
  EXPECT_EQ(Tree(), (std::vector<std::string>{Scen("New_Workflow041500.bat")}));
}

TEST_F(Workflows, DeleteWorkflowOnlyOnYes) {
  home.Write("scen/Workflow1.bat", "\r\n");
  setup.FormActivate();
  // No and Cancel both keep the file; only Yes deletes it, and the tree is empty afterwards.
  for (Answer answer : {Answer::No, Answer::Cancel, Answer::Yes}) {
    bench.prompt.answers = {answer};
    setup.TreeView1Click({0, -1});
    setup.DeleteWorkflow1Click();
    EXPECT_EQ(fs::exists(Scen("Workflow1.bat")), answer != Answer::Yes);
  }
  EXPECT_EQ(bench.prompt.shown.back(),
            "Are you sure you want to delete " + Scen("Workflow1.bat") + " file - Continue?");
  EXPECT_TRUE(Tree().empty());
}

struct RenameCase {
  const char* label;
  const char* edited;  // the node's text as the user left it
  const char* file;    // in the scenario folder afterwards
  // Whether the renamed file still counts as a workflow and shows with its one scenario.
  bool listed;
};

class WorkflowRename : public Workflows, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(WorkflowRename, CopiesThenDeletes) {
  const RenameCase& c = GetParam();
  home.Write("scen/Workflow1.bat", Scenario("A.bat"));
  setup.FormActivate();
  setup.TreeView1Click({0, -1});
  setup.RenameWorkflow1Click();
  EXPECT_TRUE(setup.Editing);
  // An edited name without .bat gets the extension, and one that already ends in .bat does not get
  // it twice. A name without "Workflow" drops out of the tree.
  setup.NodeEdited({0, -1}, c.edited);
  setup.TreeView1Click({0, -1});
  EXPECT_FALSE(fs::exists(Scen("Workflow1.bat")));
  EXPECT_EQ(home.Read(std::string("scen/") + c.file), Scenario("A.bat"));
  EXPECT_EQ(Tree().size(), c.listed ? 2u : 0u);
  EXPECT_TRUE(setup.RenameFrom.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkflowRename,
    ::testing::Values(RenameCase{"BareNameLeavesTheTree", "Orders", "Orders.bat", false},
                      RenameCase{"BatKept", "Orders.bat", "Orders.bat", false},
                      RenameCase{"StillAWorkflow", "Workflow_Orders", "Workflow_Orders.bat", true}),
    [](const auto& info) { return std::string(info.param.label); });

// When another file already has the new name, both files keep their content, yet the node keeps
// the edited text.
TEST_F(Workflows, RenameOntoAnExistingFileChangesNothing) {
  home.Write("scen/Workflow1.bat", Scenario("A.bat"));
  home.Write("scen/Workflow2.bat", Scenario("B.bat"));
  setup.FormActivate();
  setup.TreeView1Click({0, -1});
  setup.RenameWorkflow1Click();
  setup.NodeEdited({0, -1}, "Workflow2");
  setup.TreeView1Click({0, -1});
  EXPECT_EQ(home.Read("scen/Workflow1.bat"), Scenario("A.bat"));
  EXPECT_EQ(home.Read("scen/Workflow2.bat"), Scenario("B.bat"));
  EXPECT_EQ(setup.NodeText({0, -1}), "Workflow2");
}

TEST_F(Workflows, ExecuteStartsTheSelectedWorkflowsLinesAsArgumentLists) {
  home.Write("scen/Workflow1.bat",
             Scenario("/s/A.bat", "/h/A.ini") + "\r\n" + Scenario("New.bat", "/h/B.ini"));
  setup.FormActivate();
  setup.TreeView1Click({0, -1});
  // A workflow node starts one command per line, made of that line's first two arguments. A bare
  // scenario name is resolved into the scenario folder, and the blank line gives no command.
  setup.BitBtn1Click();
  EXPECT_EQ(starter.started, (std::vector<std::string>{Scen("Workflow1.bat")}));
  EXPECT_EQ(starter.commands, (std::vector<std::vector<std::string>>{
                                  {"/s/A.bat", "/h/A.ini"}, {Scen("New.bat"), "/h/B.ini"}}));
  setup.TreeView1Click({0, 0});
  setup.BitBtn1Click();  // a scenario node runs nothing
  EXPECT_EQ(starter.started.size(), 1u);
}

TEST_F(Workflows, LinesRunInFileOrderInTheHomeWithoutAShell) {
  home.Write("scen/Workflow1.bat", Scenario("/s/A.bat", "/h/A.ini") +
                                       Scenario("fail.bat", "$(touch x)") +
                                       Scenario("C.bat", "`touch y`"));
  // Unlike the window, this runs the recorder directly, in the home, once per line in file order,
  // and returns each line's exit status.
  const auto commands = shell::WorkflowCommands(Scen("Workflow1.bat"), home / "scen");
  const std::vector<int> statuses =
      shell::RunWorkflowCommands(LINE_RECORDER, home.path(), Scen("Workflow1.bat"), commands);
  // A failed line does not stop the next one.
  EXPECT_EQ(statuses, (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(home.Read("recorded.txt"), "/s/A.bat|/h/A.ini\n" + Scen("fail.bat") + "|$(touch x)\n" +
                                           Scen("C.bat") + "|`touch y`\n");
  // The $( ) and backquote arguments reach the recorder literally, and neither x nor y appears in
  // the home or the scenario folder.
  for (const char* made : {"x", "y", "scen/x", "scen/y"}) {
    EXPECT_FALSE(fs::exists(home / made)) << made;
  }
}

}  // namespace
