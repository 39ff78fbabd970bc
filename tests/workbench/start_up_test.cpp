// The workbench's start in small homes: what the configuration file sets,
// the login and its rights, the first-run set-up, the welcome form and the
// start view.
#include <gtest/gtest.h>

#include <string>

#include "runner/settings/directory_table.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/object_operations.h"

namespace {

namespace fs = std::filesystem;
using runner::DirectoryKind;
using shell_test::Home;
using shell_test::ScriptedLogin;
using shell_test::Workbench;

// Three CODE+ lines make one directory row: title, file pattern and folder.
const std::string kScenarioRow = "CODE+Scenario Files\r\nCODE+*.bat\r\nCODE+scen\r\n";
// The filter expected when no project code applies: the row's title and pattern, then an all-files
// entry.
const std::string kBareScenarioFilter = "Scenario Files (*.bat)|*.bat|All Files (*.*)|*.*";

struct ConfigurationCase {
  const char* name;
  std::string configuration;
  std::string projectCode;
  std::string scenarioFilter;
  std::string scenarioDir;
  std::string crossWalkDir;
};

// Each case starts a fresh home holding only the given configuration. No case may show a box.
TEST(StartUp, TheConfigurationSetsTheDirectoriesAndFilters) {
  // A PROJ line counts only when it comes before the rows it prefixes. Lines of other keys and
  // blank or indented lines between cells are skipped. A row with two cells, or one of an unknown
  // title, sets nothing.
  const ConfigurationCase cases[] = {
      {"project code before the table prefixes the filters", "PROJ+ACME\r\n" + kScenarioRow, "ACME",
       "Scenario Files (ACME*.bat)|ACME*.bat|All Files (*.*)|*.*", "scen", ""},
      {"project code after the table leaves them bare", kScenarioRow + "PROJ+ACME\r\n", "ACME",
       kBareScenarioFilter, "scen", ""},
      {"a Batch Files row is the scenario row", "CODE+Batch Files\r\nCODE+*.bat\r\nCODE+old\r\n",
       "", kBareScenarioFilter, "old", ""},
      {"other lines between the cells of a row",
       "CODE+Scenario Files\r\nELOG+logs\r\nCODE+*.bat\r\n\r\n  CODE+scen\r\n", "",
       kBareScenarioFilter, "scen", ""},
      {"a trailing partial row sets nothing",
       kScenarioRow + "CODE+CrossWalk Files\r\nCODE+*.fil\r\n", "", kBareScenarioFilter, "scen",
       ""},
      {"a row of an unknown type sets nothing",
       "CODE+Picture Files\r\nCODE+*.bmp\r\nCODE+pics\r\n" + kScenarioRow, "", kBareScenarioFilter,
       "scen", ""},
  };
  for (const ConfigurationCase& c : cases) {
    Home home;
    home.Write("kalmora.ini", c.configuration);
    Workbench bench;
    bench.state.FormCreate({home.path(), {}, "qomby"});
    EXPECT_EQ(bench.state.ProjectCode, c.projectCode) << c.name;
    EXPECT_EQ(bench.state.Filter(DirectoryKind::Scenario), c.scenarioFilter) << c.name;
    EXPECT_EQ(bench.state.Directory(DirectoryKind::Scenario), c.scenarioDir) << c.name;
    EXPECT_EQ(bench.state.Directory(DirectoryKind::CrossWalk), c.crossWalkDir) << c.name;
    EXPECT_TRUE(bench.prompt.shown.empty()) << c.name;
  }
}

TEST(StartUp, CaptionHasTwoBlanksBeforeTheVersion) {
  Home home;
  home.Write("kalmora.ini", kScenarioRow);
  Workbench bench;
  bench.state.FormCreate({home.path(), {}, "qomby"});
  // Caption is prefix, one blank and version, yet the expected end has two blanks, so the second
  // blank belongs to the prefix itself.
  EXPECT_EQ(bench.state.Caption(), bench.state.CaptionPrefix + " " + bench.state.ProductVersion);
  EXPECT_TRUE(bench.state.Caption().ends_with("Kalmora  V8.2.3LX")) << bench.state.Caption();
}

// With no configuration file, one box names its full path. No directories are set, and the start
// view is neither listed nor opened.
TEST(StartUp, AnUnreadableConfigurationIsNamedAndTheWindowOpensEmpty) {
  Home home;
  Workbench bench;
  bench.Start(home);
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_NE(bench.prompt.shown[0].find(home / "kalmora.ini"), std::string::npos)
      << bench.prompt.shown[0];
  EXPECT_EQ(bench.state.Directory(DirectoryKind::Scenario), "");
  // No start view: nothing was listed or opened.
  EXPECT_EQ(bench.state.tree.root().text, "");
  EXPECT_TRUE(bench.host.opened.empty());
}

struct LoginCase {
  const char* name;
  std::string configuration;  // of the home
  std::optional<shell::Credentials> answer;
  bool asked;
  bool options, userProfile, manageUsers, terminated;
};

// Each case pairs a login setting and an answer with the three menu flags and whether the program
// ends. With USRSEC+N no login is asked and only Options is on. A refused login ends the program.
TEST(StartUp, TheLoginDecidesTheUserMenus) {
  const LoginCase cases[] = {
      {"the manager account", "USRSEC+Y\r\n", shell::Credentials{"qomby", "pw"}, true, true, true,
       true, false},
      {"another user", "USRSEC+Y\r\n", shell::Credentials{"ann", "pw"}, true, false, true, false,
       false},
      {"no login required", "USRSEC+N\r\n", std::nullopt, false, true, false, false, false},
      {"a login not accepted ends the program", "USRSEC+Y\r\n", std::nullopt, true, true, false,
       false, true},
  };
  for (const LoginCase& c : cases) {
    Home home;
    home.Write("kalmora.ini", c.configuration + kScenarioRow);
    ScriptedLogin login(c.answer);
    Workbench bench(&login);
    bench.state.FormCreate({home.path(), {}, "qomby"});
    EXPECT_EQ(login.asked > 0, c.asked) << c.name;
    EXPECT_EQ(bench.state.OptionsEnabled, c.options) << c.name;
    EXPECT_EQ(bench.state.UserProfileEnabled, c.userProfile) << c.name;
    EXPECT_EQ(bench.state.ManageUsersEnabled, c.manageUsers) << c.name;
    EXPECT_EQ(bench.host.terminated, c.terminated) << c.name;
    // The user name is checked only when a login answer was given.
    if (c.answer) {
      EXPECT_EQ(bench.state.UserName, c.answer->name) << c.name;
    }
  }
}

// A start argument naming another configuration makes that file the one in use. Its USRSEC+Y is
// ignored, so no login is asked and LoginRequired stays empty.
TEST(StartUp, RequireLoginCountsOnlyInTheHomeConfiguration) {
  Home home;
  home.Write("kalmora.ini", kScenarioRow);
  home.Write("partners/kalmora.ini", "USRSEC+Y\r\n" + kScenarioRow);
  ScriptedLogin login(shell::Credentials{"ann", ""});
  Workbench bench(&login);
  bench.state.FormCreate({home.path(), {home / "scen/A.bat", home / "partners/P.ini"}, "qomby"});
  EXPECT_EQ(bench.state.IniPath, home / "partners/kalmora.ini");
  EXPECT_EQ(bench.state.LoginRequired, "");
  EXPECT_EQ(login.asked, 0);
}

// one.ini in the home marks a first run. The start rewrites the configuration with defaults,
// deletes the marker, asks for a restart and ends without opening anything or showing the welcome
// form.
TEST(StartUp, FirstRunWritesTheDefaultConfigurationAndAsksToRestart) {
  Home home;
  home.Write("one.ini", "x");
  home.Write("kalmora.ini", kScenarioRow);
  Workbench bench;
  bench.host.onWelcome = [] { ADD_FAILURE() << "no welcome form after the first run"; };
  bench.Start(home);

  const std::string written = home.Read("kalmora.ini");
  std::size_t codeLines = 0;
  // Searching again from at + 1 moves past each match, so every CODE+ is counted once.
  for (std::size_t at = written.find("CODE+"); at != std::string::npos;
       at = written.find("CODE+", at + 1)) {
    ++codeLines;
  }
  EXPECT_EQ(codeLines, 24u);
  for (const std::string& line :
       {"CODE+" + home.path() + "/Edimap\r\n", "CODE+" + home.path() + "/Edisql\r\n",
        "ELOG+" + home.path() + "/Edilog\r\n", "RTND+" + home.path() + "/Edirtn\r\n",
        "TDIR+" + home.path() + "/Editmp\r\n", std::string("WEFM+Y\r\n")}) {
    EXPECT_NE(written.find(line), std::string::npos) << line;
  }
  EXPECT_FALSE(fs::exists(home / "one.ini"));
  ASSERT_FALSE(bench.prompt.shown.empty());
  EXPECT_EQ(bench.prompt.shown.back(), shell::kRestartMessage);
  EXPECT_TRUE(bench.host.terminated);
  EXPECT_TRUE(bench.host.opened.empty());
}

// The first start only creates the default folders and asks for a restart. The second, with the
// clock at 9:30:00, shows the welcome form, and a new partner then lands in the scenario tree's
// folder with 093000 in its file names.
TEST(StartUp, AfterTheFirstRunTheWelcomeFormMakesANewPartner) {
  Home home;
  home.Write("one.ini", "x");
  {
    Workbench first;
    first.Start(home);
    ASSERT_TRUE(first.host.terminated);
    // Nothing but the restart: no configuration yet is no fault.
    EXPECT_EQ(first.prompt.shown, std::vector<std::string>{std::string(shell::kRestartMessage)});
  }
  for (const char* folder :
       {"Edimap", "Edisql", "Edilog", "Edidoc", "Edibck", "Editmp", "Edirtn"}) {
    EXPECT_TRUE(fs::is_directory(home / folder)) << folder;
  }

  Workbench next{nullptr, shell_test::ClockAt(9, 30, 0)};
  next.host.onWelcome = [&] { next.state.WelcomeAccepted(0, false); };
  next.Start(home);
  ASSERT_EQ(next.host.welcomeShown, 1);
  shell::ObjectOperations ops{next.state, next.prompt, shell_test::ClockAt(9, 30, 0)};
  ops.NewBusinessPartner1Click();
  EXPECT_EQ(next.prompt.shown, std::vector<std::string>{});
  const std::string folder = next.state.TreeDirectory('S');
  EXPECT_TRUE(fs::exists(folder + "/New_Business_Partner093000.ini")) << folder;
  EXPECT_TRUE(fs::exists(folder + "/New_Scenario093000.bat")) << folder;
}

// item holds the welcome choice; treeShown, modalForms and popups are what that choice must lead
// to.
struct WelcomeCase {
  const char* name;
  std::optional<int> item;  // nothing: Cancel
  char treeShown;
  std::vector<std::string> modalForms;
  std::size_t popups;
};

// Choice 0 shows tree F and one popup at 150, 150 with node level "0". Choice 1 shows tree M and
// opens the message wizard modally. Choice 2 and Cancel both show tree S.
TEST(StartUp, TheWelcomeChoiceDecidesTheStartView) {
  const WelcomeCase cases[] = {
      {"new business partner", 0, 'F', {}, 1},
      {"new message", 1, 'M', {"TWizMsg"}, 0},
      {"open a scenario", 2, 'S', {}, 0},
      {"cancel", std::nullopt, 'S', {}, 0},
  };
  for (const WelcomeCase& c : cases) {
    Home home;
    home.Write("kalmora.ini", kScenarioRow + "WEFM+Y\r\n");
    Workbench bench;
    bench.host.onWelcome = [&] {
      if (c.item) bench.state.WelcomeAccepted(*c.item, false);
    };
    bench.Start(home);
    EXPECT_EQ(bench.host.welcomeShown, 1) << c.name;
    EXPECT_EQ(bench.state.objectType.code, c.treeShown) << c.name;
    EXPECT_EQ(bench.host.modalForms, c.modalForms) << c.name;
    EXPECT_EQ(bench.host.popups.size(), c.popups) << c.name;
    if (c.popups > 0) {
      EXPECT_EQ(bench.host.popups[0], std::make_pair(150, 150)) << c.name;
      EXPECT_EQ(bench.state.objectType.NodeLevel, "0") << c.name;
    }
    // Later activations show nothing more.
    bench.state.FormActivate();
    EXPECT_EQ(bench.host.welcomeShown, 1) << c.name;
  }
}

// Ticking the box rewrites WEFM+Y to WEFM+N in place and writes every line back with CRLF,
// including the one that had a bare LF. The next start then skips the welcome form and opens tree
// S.
TEST(StartUp, TheWelcomeTickTurnsTheFormOffForTheNextStart) {
  Home home;
  home.Write("kalmora.ini", "PROJ+A\r\nWEFM+Y\r\n" + kScenarioRow + "DESC+WEFM+Y\n");
  Workbench first;
  first.host.onWelcome = [&] { first.state.WelcomeAccepted(2, true); };
  first.Start(home);
  EXPECT_EQ(home.Read("kalmora.ini"), "PROJ+A\r\nWEFM+N\r\n" + kScenarioRow + "DESC+WEFM+Y\r\n");

  Workbench next;
  next.Start(home);
  EXPECT_EQ(next.host.welcomeShown, 0);
  EXPECT_EQ(next.state.objectType.code, 'S');
}

}  // namespace
