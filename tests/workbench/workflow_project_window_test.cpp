// "Workflow Setup" and "Project Organizer" drawn offscreen in a runnable
// copy of the sample home, with the real translator and runner in a class
// registry of the test's own: a new workflow with the sample scenario run
// through kalmora's batch mode, and a project template saved and loaded
// back, each window kept as a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/automation/client.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/answering_prompt.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/project_forms.h"
#include "workbench/shell/views/workflow_form.h"

namespace {

namespace fs = std::filesystem;
using testing_support::SaveScreenshot;

class WorkflowProjectWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new shell_test::Home;
    const std::string copy = *home_ / "home";
    ASSERT_EQ(std::system(("bash " SAMPLE_HOME_SCRIPT " '" + copy + "' >/dev/null").c_str()), 0);
    setenv("KALMORA_CLASSES", (*home_ / "classes").c_str(), 1);
    automation::RegisterLibrary(NORQ_LIBRARY);
    automation::RegisterLibrary(EXECUTE_NORQ_LIBRARY);
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }
  void SetUp() override {
    main.FormCreate({Home(), {}, "qomby"});
    main.FormActivate();
  }
  static std::string Home() { return *home_ / "home"; }

  static shell_test::Home* home_;
  shell_test::AnsweringPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
};

shell_test::Home* WorkflowProjectWindows::home_ = nullptr;

// The Tools item opens the window in place of its placeholder.
TEST_F(WorkflowProjectWindows, ToolsItemsOpenTheWindows) {
  for (const char* item : {"WorkflowOrganizer1", "ProjectOrganizer1"}) {
    QString shown;
    QTimer::singleShot(0, [&shown] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr) return;
      shown = modal->metaObject()->className();
      modal->close();
    });
    ASSERT_TRUE(main.commands().ShowModalCommand(item));
    EXPECT_EQ(shown,
              std::string(item) == "WorkflowOrganizer1" ? "shell::Tworkflow" : "shell::TProjform");
  }
}

TEST_F(WorkflowProjectWindows, NewWorkflowWithTheSampleScenarioRunsThroughBatchMode) {
  shell::Tworkflow form(main.state(), prompt, KALMORA_PROGRAM, &main);
  form.show();
  QAction* create = nullptr;
  for (QAction* action : form.PopupMenu1()->actions()) {
    if (action->text() == "New Workflow") create = action;
  }
  ASSERT_NE(create, nullptr);
  form.TreeView1()->setCurrentItem(form.TreeView1()->topLevelItem(0));
  create->trigger();
  ASSERT_EQ(form.setup().Workflows().size(), 1u);
  const std::string workflow = form.setup().Workflows()[0].text;
  EXPECT_NE(workflow.find("/scenarios/New_Workflow"), std::string::npos) << workflow;

  // First a scenario whose partner field would run a command in a shell:
  // its line fails in batch mode and the next one still runs.
  std::ofstream(Home() + "/scenarios/Injected.bat", std::ios::binary)
      << "kalmora \"Injected.bat\" \"$(touch x)\" \"X12_850.for\" \"FLAT_PO.for\" \"*.x12\" "
         "\"X12_850_FLAT.fil\" \"AUTO\" \"@\" \"@\" \"Injected\" \"\"\r\n";
  for (const char* scenario : {"Injected.bat", "ORDERS850.bat"}) {
    form.TreeView1Click(form.Item({0, -1}));
    form.ComboBox1Enter();
    const int index = form.ComboBox1()->findText(scenario);
    ASSERT_GE(index, 0) << scenario;
    form.ComboBox1Change(form.ComboBox1()->itemText(index));
  }
  // Each line names its scenario as the scenario's own line does: the
  // sample's, as the workbench saves it, by its full path.
  ASSERT_EQ(form.setup().Workflows()[0].scenarios,
            (std::vector<std::string>{"Injected.bat", Home() + "/scenarios/ORDERS850.bat"}));
  EXPECT_TRUE(SaveScreenshot(form, "Tworkflow-expanded"));

  const std::string target = Home() + "/processed/order850_flat1.txt.1";
  fs::remove(target);
  form.TreeView1()->setCurrentItem(form.Item({0, -1}));
  form.BitBtn1Click();
  // The window does not wait: the run goes on in its own process.
  for (int i = 0; i < 1200 && !fs::exists(target); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(fs::exists(target));
  for (const char* made : {"/x", "/scenarios/x"}) EXPECT_FALSE(fs::exists(Home() + made)) << made;
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
}

TEST_F(WorkflowProjectWindows, RenamingAWorkflowNodeRenamesItsFile) {
  const std::string from = Home() + "/scenarios/Workflow_Rename.bat";
  std::ofstream(from, std::ios::binary) << "\r\n";
  shell::Tworkflow form(main.state(), prompt, KALMORA_PROGRAM, &main);
  form.show();
  const auto& workflows = form.setup().Workflows();
  const auto at =
      std::find_if(workflows.begin(), workflows.end(),
                   [&from](const shell::WorkflowNode& node) { return node.text == from; });
  ASSERT_NE(at, workflows.end());
  const shell::WorkflowNodeRef node{static_cast<int>(at - workflows.begin()), -1};
  form.TreeView1()->setCurrentItem(form.Item(node));
  form.TreeView1Click(form.Item(node));
  form.RenameWorkflow1Click();
  form.Item(node)->setText(0, "Workflow_Renamed");
  QApplication::processEvents();
  const std::string to = Home() + "/scenarios/Workflow_Renamed.bat";
  EXPECT_FALSE(fs::exists(from));
  EXPECT_TRUE(fs::exists(to));
  EXPECT_FALSE(form.TreeView1()
                   ->findItems(QString::fromStdString(to), Qt::MatchExactly | Qt::MatchRecursive)
                   .isEmpty());
  fs::remove(Home() + "/scenarios/Workflow_Renamed.bat");
}

TEST_F(WorkflowProjectWindows, ProjectTemplateSavedAndLoadedBack) {
  main.state().TempDir = "temp";
  fs::create_directories(Home() + "/temp");
  shell::TProjform form(main.state(), prompt, &main);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), main.state().CaptionPrefix + "Project Organizer");
  prompt.inputs = {"ORDERS"};
  form.Run([&form] { form.organizer().SpeedButton1Click(); });
  form.organizer().files.SetCell(shell::kFileName, 1, "ORDERS850.bat");
  form.organizer().files.SetCell(shell::kFileDirectory, 1, "scenarios");
  form.Draw();
  const std::string project = Home() + "/orders.prj";
  prompt.files = {project, project};
  form.Run([&form] { form.organizer().SaveButtonClick(); });
  ASSERT_TRUE(fs::exists(project));
  form.Run([&form] { form.organizer().FormCreate(); });
  form.Run([&form] { form.organizer().OpenButtonClick(); });
  // The template goes in above the empty row a fresh grid holds.
  ASSERT_EQ(form.StringGrid1()->rowCount(), 2);
  EXPECT_EQ(form.StringGrid1()->item(0, 0)->text(), "ORDERS");
  ASSERT_EQ(form.StringGrid2()->rowCount(), 16);
  EXPECT_EQ(form.StringGrid2()->item(0, 0)->text(), "ORDERS");
  EXPECT_EQ(form.StringGrid2()->item(0, 2)->text(), "ORDERS850.bat");
  EXPECT_EQ(form.StringGrid2()->item(14, 1)->text(), "Implementation Guides");
  EXPECT_TRUE(SaveScreenshot(form, "TProjform-project"));

  form.Export1Click();
  ASSERT_TRUE(form.Projwrap()->isVisible());
  EXPECT_EQ(form.Projwrap()->BitBtn1()->text(), "Export");
  EXPECT_EQ(form.Projwrap()->StringGrid1()->rowCount(), 1);
  EXPECT_TRUE(SaveScreenshot(*form.Projwrap(), "TProjwrap-export"));

  prompt.folders = {Home() + "/scenarios"};
  form.Import1Click();
  EXPECT_EQ(form.Projwrap()->BitBtn1()->text(), "Import");
  EXPECT_EQ(form.Projwrap()->StringGrid1()->item(0, 2)->text().toStdString(),
            Home() + "/scenarios");
  EXPECT_TRUE(SaveScreenshot(*form.Projwrap(), "TProjwrap-import"));
}

}  // namespace
