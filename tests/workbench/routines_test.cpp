// Routines files: the pairs of "CODE+" lines, the editor over them and what
// the rule-list popup takes from them.
#include "workbench/editors/model/routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/workbench/shell_fakes.h"

namespace {

using editors::Routine;
using shell_test::Home;
using shell_test::ScriptedPrompt;
using Rows = std::vector<std::vector<std::string>>;

// Row 0 of cells is the header, so data rows start at index 1.
Rows DataRows(const shell::Control& grid) { return Rows(grid.cells.begin() + 1, grid.cells.end()); }

// CODE+ lines pair up in order as formula and remark; blanks before the tag are passed over,
// blanks inside a value are kept, and a lone last CODE+ line makes no routine.
TEST(RoutinesFileTest, PairsCodeLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Routine> routines;
  };
  const Case cases[] = {
      {"odd last line dropped", "CODE+A\r\nCODE+a\r\nCODE+B\r\n", {{"A", "a"}}},
      {"other lines and blanks passed over", "  CODE+A\nX+1\n\nCODE+ a \n", {{"A", " a "}}},
      {"no complete pair", "CODE+A\r\n", {}},
      {"empty cells kept", "CODE+\r\nCODE+\r\n", {{"", ""}}},
  };
  for (const Case& c : cases) {
    Home home;
    home.Write("r.rtn", c.text);
    EXPECT_EQ(editors::ReadRoutines(home / "r.rtn"), c.routines) << c.name;
  }
}

// The lone CODE+lone line makes no row, so saving writes only the one pair.
TEST(RoutinesEditorTest, OpensAndSavesRows) {
  Home home;
  home.Write("r.rtn", "CODE+KEEP1=x\r\nCODE+keeps x\r\nCODE+lone\r\n");
  editors::RoutinesEditor editor;
  editor.fileName = home / "r.rtn";
  editor.loadtrans();
  EXPECT_EQ(editor.StringGrid2.cells[0], (std::vector<std::string>{"Formula", "Remarks"}));
  EXPECT_EQ(DataRows(editor.StringGrid2), (Rows{{"KEEP1=x", "keeps x"}}));
  ScriptedPrompt prompt;
  ASSERT_TRUE(editor.SaveTrans(prompt));
  EXPECT_EQ(home.Read("r.rtn"), "CODE+KEEP1=x\r\nCODE+keeps x\r\n");
}

// The empty pair and the spaced remark survive a load and save byte for byte.
TEST(RoutinesEditorTest, OpenAndSaveLeaveTheFileAsItWas) {
  Home home;
  const std::string text = "CODE+A|B\r\nCODE+first\r\nCODE+\r\nCODE+\r\nCODE+C\r\nCODE+ x \r\n";
  home.Write("r.rtn", text);
  editors::RoutinesEditor editor;
  editor.fileName = home / "r.rtn";
  editor.loadtrans();
  ScriptedPrompt prompt;
  ASSERT_TRUE(editor.SaveTrans(prompt));
  EXPECT_EQ(home.Read("r.rtn"), text);
}

// An empty file replaces whatever rows the grid held with one blank row.
TEST(RoutinesEditorTest, AFileWithoutAPairShowsOneEmptyRow) {
  Home home;
  home.Write("r.rtn", "");
  editors::RoutinesEditor editor;
  editor.StringGrid2.cells.push_back({"old", "row"});
  editor.fileName = home / "r.rtn";
  editor.loadtrans();
  EXPECT_EQ(DataRows(editor.StringGrid2), (Rows{{"", ""}}));
}

// A missing file throws and leaves the grid at its one blank row. An empty name is refused with a
// message; a cell holding a newline makes SaveTrans return false and the file keeps its old bytes.
TEST(RoutinesEditorTest, BadInputWritesNothingAndKeepsTheGrid) {
  Home home;
  home.Write("r.rtn", "CODE+A\r\nCODE+a\r\n");
  editors::RoutinesEditor editor;
  editor.fileName = home / "missing.rtn";
  EXPECT_THROW(editor.loadtrans(), base::FileError);
  EXPECT_EQ(DataRows(editor.StringGrid2), (Rows{{"", ""}}));

  ScriptedPrompt prompt;
  editor.fileName.clear();
  EXPECT_FALSE(editor.SaveTrans(prompt));
  EXPECT_EQ(prompt.shown, std::vector<std::string>{"Save file name must be specified"});

  editor.fileName = home / "r.rtn";
  editor.StringGrid2.cells[1] = {"two\nlines", ""};
  EXPECT_FALSE(editor.SaveTrans(prompt));
  EXPECT_EQ(home.Read("r.rtn"), "CODE+A\r\nCODE+a\r\n");
}

// Every formula cell under the header is joined with "|", an empty one included, so A, "", B gives
// A||B.
TEST(RoutinesEditorTest, EvaluatesEveryFormulaCell) {
  editors::RoutinesEditor editor;
  editor.StringGrid2.cells = {{"Formula", "Remarks"}, {"A", "r"}, {"", "r"}, {"B", ""}};
  EXPECT_EQ(editor.EvaluationText(), "A||B");
}

// Joined drops empty cells to give A|B, while EvaluationText keeps them, so the trailing empty
// cell leaves a final "|".
TEST(RoutinesPopupTest, SaveSkipsEmptyRowsAndEvaluateKeepsThem) {
  editors::RuleList list;
  list.StringGrid1.cells = {{"BUSINESS RULES"}, {"A"}, {""}, {"B"}, {""}};
  EXPECT_EQ(list.Joined(), "A|B");
  EXPECT_EQ(editors::EvaluationText(list), "A||B|");
}

// Each call appends the file's formulas, not its remarks, so two calls add F1, F2 twice, and the
// list still ends in a single blank row.
TEST(RoutinesPopupTest, AChosenFileIsAppendedEachTime) {
  Home home;
  home.Write("r.rtn", "CODE+F1\r\nCODE+remark\r\nCODE+F2\r\nCODE+remark\r\n");
  editors::RuleList list;
  list.Fill("A");
  editors::AppendRoutines(list, home / "r.rtn");
  editors::AppendRoutines(list, home / "r.rtn");
  EXPECT_EQ(list.StringGrid1.cells,
            (Rows{{"BUSINESS RULES"}, {"A"}, {"F1"}, {"F2"}, {"F1"}, {"F2"}, {""}}));
}

// Only .rtn files holding bytes are listed, sorted without regard to case; the empty file and the
// folder named folder.rtn are left out.
TEST(RoutinesPopupTest, ListsFilesThatHoldBytesWithoutRegardToCase) {
  Home home;
  home.Write("b.rtn", "CODE+x\r\n");
  home.Write("A.rtn", "CODE+x\r\n");
  home.Write("a.rtn", "CODE+x\r\n");
  home.Write("empty.rtn", "");
  home.MakeFolder("folder.rtn");
  EXPECT_EQ(editors::RoutinesFiles(home.path()),
            (std::vector<std::string>{"A.rtn", "a.rtn", "b.rtn"}));
}

}  // namespace
