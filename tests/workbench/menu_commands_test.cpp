// The menus' and toolbar's own commands, headless: the windows of the
// Tools items and wizard buttons, the scheduler's question, the editor
// buttons forwarded to the open editor, the user's profile and the help.
#include "workbench/shell/model/menu_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/workbench/workbench_homes.h"

namespace {

using shell::Answer;
using shell_test::Home;
using shell_test::Workbench;

// Records each path it is asked to open: OpenWithDesktop answers with hasViewer, and ShowInProgram
// always succeeds.
class RecordingDesktop : public shell::DesktopOpener {
 public:
  bool OpenWithDesktop(const std::string& path) override {
    opened.push_back(path);
    return hasViewer;
  }
  bool ShowInProgram(const std::string& path) override {
    shownInProgram.push_back(path);
    return true;
  }
  bool hasViewer = true;  // the desktop has a program for every file
  std::vector<std::string> opened, shownInProgram;
};

// Ask always answers ann/pw, and Profile records the name and password joined by a slash, so a
// test can see which credentials reached it.
class ProfileLogin : public shell::LoginStep {
 public:
  std::optional<shell::Credentials> Ask() override { return shell::Credentials{"ann", "pw"}; }
  void Profile(const shell::Credentials& user) override {
    shown.push_back(user.name + "/" + user.password);
  }
  std::vector<std::string> shown;
};

class MenuCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are written before Start so the workbench finds them; the configuration is the
    // shared folder one with one more line appended.
    home.Write("kalmora.ini", shell_test::kFoldersConfiguration + "USRSEC+Y\r\n");
    home.Write("msg/M.for", "FORMAT+M\r\n");
    home.Write("xw/C.fil", "FILTER+C\r\n");
    bench.Start(home);
  }

  Home home;
  ProfileLogin login;
  // commands is built from bench's state, host and prompt and from desktop, so those members must
  // stay declared above it.
  Workbench bench{&login};
  RecordingDesktop desktop;
  shell::MenuCommands commands{bench.state, bench.host, bench.prompt, desktop, &login};
};

struct ModalCase {
  const char* item;
  std::vector<Answer> answers;
  std::vector<std::string> windows;
};

TEST_F(MenuCommands, ToolsItemsAndWizardButtonsOpenTheirWindows) {
  const ModalCase cases[] = {
      {"WorkflowOrganizer1", {}, {"Tworkflow"}},
      {"ViewScheduler1", {}, {"TViewScheduler"}},
      {"Scheduler1", {Answer::Yes}, {"TSchedulerForm"}},
      // Stopping the scheduler service is only done on Yes.
      {"Scheduler1", {Answer::No}, {}},
      {"Scheduler1", {Answer::Cancel}, {}},
      {"RestoreProcessedSourceFiles1", {}, {"TRestore_prcessed"}},
      {"ProjectOrganizer1", {}, {"TProjform"}},
      {"ManageUsers1", {}, {"TMgruser"}},
      {"Options1", {}, {"TEnvForm"}},
      {"EvalButton", {}, {"TEvalForm"}},
      {"WizButton1", {}, {"TWizMsg"}},
      {"SQLButton", {}, {"TWizDB"}},
  };
  for (const ModalCase& c : cases) {
    // Windows and answers are reset for each case, so each expectation sees only what that item
    // opened; a case with no answers queues none.
    bench.host.modalForms.clear();
    bench.prompt.answers.assign(c.answers.begin(), c.answers.end());
    // Scheduler1 returns true even when No or Cancel keeps it from opening a window.
    EXPECT_TRUE(commands.ShowModalCommand(c.item)) << c.item;
    EXPECT_EQ(bench.host.modalForms, c.windows) << c.item;
  }
  // prompt.shown is never cleared in the loop, so entry 0 is the question from the first
  // Scheduler1 case.
  EXPECT_EQ(bench.prompt.shown.at(0), "This operation will Stop the Scheduler Service - Continue?");
}

struct EditorButtonCase {
  const char* label;
  char kind;
  const char* button;
  std::vector<std::string> commands;  // what reached the open editor
};

TEST_F(MenuCommands, EditorButtonsReachTheOpenEditor) {
  const EditorButtonCase cases[] = {
      {"message syntax", 'M', "SyntaxButton", {"TRepository.CheckSyntax"}},
      {"message routines", 'M', "RoutineButton", {"TRepository.BusinessRules1Click"}},
      {"crosswalk routines", 'C', "RoutineButton", {"TFilters.MaintainRoutines1Click"}},
      {"crosswalk tree", 'C', "TreeViewButton", {"TFilters.tv1"}},
      {"crosswalk wizard", 'C', "XwizButton", {"TFilters.F2HMenuClick"}},
      // Buttons of the other editor do nothing.
      {"crosswalk syntax", 'C', "SyntaxButton", {}},
  };
  for (const EditorButtonCase& c : cases) {
    // ShowKind picks which editor is current before the button is pressed; each forwarded command
    // is recorded as form name and method.
    bench.state.ShowKind(c.kind);
    bench.host.commands.clear();
    commands.EditorButtonClick(c.button);
    // A button the current editor lacks, as SyntaxButton with the crosswalk editor, records
    // nothing.
    EXPECT_EQ(bench.host.commands, c.commands) << c.label;
  }
}

TEST_F(MenuCommands, UserProfileShowsTheLoggedInUser) {
  // Ask only ever yields ann/pw, so the recorded entry shows the profile got the logged-in
  // credentials.
  commands.UserProfile1Click();
  EXPECT_EQ(login.shown, (std::vector<std::string>{"ann/pw"}));
}

struct HelpCase {
  const char* label;
  bool helpFile, guide;
  bool opened;
};

TEST_F(MenuCommands, HelpOpensTheHelpFileElseTheGuideElseSaysSo) {
  const HelpCase cases[] = {
      {"help file and guide", true, true, true},
      {"guide only", false, true, true},
      {"neither", false, false, false},
  };
  const std::string chm = home / "ZID_Avezavovez.chm";
  const std::string guide = home / "guide/kalmora-guide.html";
  // Each case removes both files first, so no file from an earlier case stays behind; remove
  // returns false instead of throwing when a file is absent.
  for (const HelpCase& c : cases) {
    std::filesystem::remove(chm);
    std::filesystem::remove(guide);
    if (c.helpFile) home.Write("ZID_Avezavovez.chm", "chm");
    if (c.guide) home.Write("guide/kalmora-guide.html", "<html>");
    desktop.opened.clear();
    bench.prompt.shown.clear();
    // The help file in the home is tried before the listed pages; missing.html was never written
    // and is passed over, so with only the guide present exactly the guide is opened.
    commands.showhelp({home / "missing.html", guide});
    const std::vector<std::string> expected =
        !c.opened ? std::vector<std::string>{} : std::vector<std::string>{c.helpFile ? chm : guide};
    EXPECT_EQ(desktop.opened, expected) << c.label;
    // When nothing opens, one message is shown instead.
    EXPECT_EQ(bench.prompt.shown.size(), c.opened ? 0u : 1u) << c.label;
  }
}

TEST_F(MenuCommands, WithoutADesktopViewerTheGuideIsShownInTheProgram) {
  const std::string chm = home / "ZID_Avezavovez.chm";
  const std::string guide = home / "guide/kalmora-guide.html";
  home.Write("guide/kalmora-guide.html", "<html>");
  // With no desktop program OpenWithDesktop returns false, and the guide goes to ShowInProgram
  // without any message.
  desktop.hasViewer = false;
  commands.showhelp({guide});
  EXPECT_EQ(desktop.shownInProgram, std::vector<std::string>{guide});
  EXPECT_TRUE(bench.prompt.shown.empty());

  // A help file that is no page has no window of its own.
  home.Write("ZID_Avezavovez.chm", "chm");
  desktop.shownInProgram.clear();
  // Once the help file exists it is preferred over the guide; it cannot go to ShowInProgram, so
  // one message names it and the guide is not tried.
  commands.showhelp({guide});
  EXPECT_TRUE(desktop.shownInProgram.empty());
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_EQ(bench.prompt.shown[0], "Cannot open " + chm + ": the desktop has no program for it");
}

}  // namespace
