// The toolbar that fits the open object: the row and search buttons for
// every grid editor, the crosswalk's and the message editor's own tools,
// and the run buttons for a scenario.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell_test::Home;
using shell_test::Workbench;

struct ToolCase {
  char kind;
  std::set<std::string> shown;
  std::string routinesHint;
  bool tabExport;
  bool runButtons;
};

const std::set<std::string> kGrid = {"InsertButton", "DeleteButton", "CopyButton",
                                     "PasteButton",  "FindButton",   "FindNextButton",
                                     "ReplaceButton"};

std::set<std::string> With(std::set<std::string> tools) {
  tools.insert(kGrid.begin(), kGrid.end());
  return tools;
}

TEST(EditorTools, EachKindShowsItsEditorsTools) {
  const ToolCase cases[] = {
      {'C',
       With({"TreeViewButton", "ToolButton19", "ToolButton20", "RoutineButton", "SQLButton",
             "ShowFButton", "XwizButton", "EvalButton"}),
       "Routines", true, false},
      {'M',
       With({"TreeViewButton", "WizButton1", "RoutineButton", "ShowFButton", "SyntaxButton",
             "loadsegbutton", "stdrefbutton", "patrefbutton"}),
       "Business Rules", true, false},
      {'T', kGrid, "Routines", true, false},
      {'S', {}, "Routines", false, true},
      {'F', {}, "Routines", false, false},
  };
  for (const ToolCase& c : cases) {
    Home home;
    shell_test::FoldersHome(home);
    home.Write("xw/A.fil", "x");
    home.Write("msg/A.for", "x");
    home.Write("A.tra", "x");
    home.Write("scen/A.bat", shell_test::ScenarioLineOf(
                                 {"A.bat", "P.ini", "", "", "", "", "", "@", "@", "", ""}));
    home.Write("kalmora.ini", shell_test::kFoldersConfiguration +
                                  "CODE+Translation Tables\r\nCODE+*.tra\r\nCODE+\r\n");
    Workbench bench;
    bench.Start(home);
    bench.state.ShowKind(c.kind);
    std::set<std::string> shown;
    for (const auto& [tool, visible] : bench.state.ToolVisible) {
      if (visible) shown.insert(tool);
    }
    EXPECT_EQ(shown, c.shown) << c.kind;
    EXPECT_EQ(bench.state.RoutinesHint, c.routinesHint) << c.kind;
    EXPECT_EQ(bench.state.TabExportEnabled, c.tabExport) << c.kind;
    EXPECT_EQ(bench.state.RunButtonsVisible, c.runButtons) << c.kind;
  }
}

}  // namespace
