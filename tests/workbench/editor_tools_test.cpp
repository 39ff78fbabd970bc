// The toolbar and the save that fit the open object: the row and search
// buttons for every grid editor, the crosswalk's and the message editor's
// own tools, the run buttons for a scenario, and the definition editors
// saving their own files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell_test::Home;
using shell_test::Workbench;

// kind is the letter given to ShowKind. shown is the exact set of visible tools, and the other
// fields are the expected routines hint, export switch and run-button visibility.
struct ToolCase {
  char kind;
  std::set<std::string> shown;
  std::string routinesHint;
  bool tabExport;
  bool runButtons;
};

// The row and search buttons that every grid editor shows.
const std::set<std::string> kGrid = {"InsertButton", "DeleteButton", "CopyButton",
                                     "PasteButton",  "FindButton",   "FindNextButton",
                                     "ReplaceButton"};

// tools is taken by value, so a kind's expectation lists only its own tools and gets kGrid added
// here.
std::set<std::string> With(std::set<std::string> tools) {
  tools.insert(kGrid.begin(), kGrid.end());
  return tools;
}

// One object of each kind under its folder. The contents are never read back, since only the tools
// and the save calls are checked. The extra CODE lines register *.tra so A.tra is found as a
// translation table.
void KindsHome(const Home& home) {
  shell_test::FoldersHome(home);
  home.Write("xw/A.fil", "x");
  home.Write("msg/A.for", "x");
  home.Write("A.tra", "x");
  home.Write("scen/A.bat",
             shell_test::ScenarioLineOf({"A.bat", "P.ini", "", "", "", "", "", "@", "@", "", ""}));
  home.Write("kalmora.ini", shell_test::kFoldersConfiguration +
                                "CODE+Translation Tables\r\nCODE+*.tra\r\nCODE+\r\n");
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
    KindsHome(home);
    Workbench bench;
    bench.Start(home);
    bench.state.ShowKind(c.kind);
    std::set<std::string> shown;
    for (const auto& [tool, visible] : bench.state.ToolVisible) {
      if (visible) shown.insert(tool);
    }
    // Set equality fails on an extra visible tool as well as on a missing one. The scenario and
    // the 'F' kind expect none.
    EXPECT_EQ(shown, c.shown) << c.kind;
    EXPECT_EQ(bench.state.RoutinesHint, c.routinesHint) << c.kind;
    EXPECT_EQ(bench.state.TabExportEnabled, c.tabExport) << c.kind;
    EXPECT_EQ(bench.state.RunButtonsVisible, c.runButtons) << c.kind;
  }
}

TEST(EditorTools, ADefinitionIsSavedByTheEditorInFront) {
  const struct {
    char kind;
    std::string editor, file;  // the file in the home directory
  } cases[] = {
      {'C', "TFilters", "xw/A.fil"},
      {'M', "TRepository", "msg/A.for"},
      {'T', "TTrform", "A.tra"},
  };
  for (const auto& c : cases) {
    Home home;
    KindsHome(home);
    Workbench bench;
    bench.Start(home);
    bench.state.ShowKind(c.kind);
    // The save goes through the host, which records the editor class and the full path. Exactly
    // one save is expected, made by the editor of the kind shown.
    bench.state.ToolButton2Click();
    ASSERT_EQ(bench.host.saved.size(), 1u) << c.kind;
    EXPECT_EQ(bench.host.saved[0].first, c.editor) << c.kind;
    EXPECT_EQ(bench.host.saved[0].second, home / c.file) << c.kind;
    EXPECT_EQ(bench.state.StatusText, "Changes Saved") << c.kind;
  }
}

}  // namespace
