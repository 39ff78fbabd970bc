// The validation codes and translation table editors: reading through the
// engine's readers, writing in the editors' own form.
#include "workbench/editors/model/table_editors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "tests/workbench/shell_fakes.h"

namespace {

using shell_test::Home;
using shell_test::ScriptedPrompt;
using Rows = std::vector<std::vector<std::string>>;

// Drops row 0, the column titles the editors put above the data, so tests compare only the rows
// read from the file; the grid must hold at least that title row.
Rows DataRows(const shell::Control& grid) { return Rows(grid.cells.begin() + 1, grid.cells.end()); }

// Each line splits on commas and keeps at most four fields, padding short lines with empty cells:
// "C,V,D,N,E,F" keeps C, V, D and N and drops E and F, while "A.1.x,V" becomes A.1.x, V and two
// empty cells. Leading blanks are trimmed, the blank line after "   C,V,D," adds no row, and an
// empty file still loads one blank row.
TEST(StdcodesEditorTest, ReadsTheFirstFourFieldsOfEveryLine) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"two fields", "A.1.x,V\r\n", {{"A.1.x", "V", "", ""}}},
      {"six fields", "C,V,D,N,E,F\r\n", {{"C", "V", "D", "N"}}},
      {"leading blanks", "   C,V,D,\r\n\r\n", {{"C", "V", "D", ""}}},
      {"empty file", "", {{"", "", "", ""}}},
  };
  for (const Case& c : cases) {
    Home home;
    home.Write("c.csv", c.text);
    editors::StdcodesEditor editor;
    editor.fileName = home / "c.csv";
    // loadtrans reads the path in fileName, so fileName has to be set before each call.
    editor.loadtrans();
    EXPECT_EQ(editor.StringGrid1.cells[0],
              (std::vector<std::string>{"CODE", "VALUE", "DESCRIPTION", "NOT USED"}))
        << c.name;
    EXPECT_EQ(DataRows(editor.StringGrid1), c.rows) << c.name;
  }
}

// 25000 lines must load as 25001 grid rows, the title row plus one per line, with the last one
// "C.24999". The reload must then save back byte for byte.
TEST(StdcodesEditorTest, LoadsALongFileWhole) {
  Home home;
  std::string text;
  for (int line = 0; line < 25000; ++line) text += "C." + std::to_string(line) + ",V,,,\r\n";
  home.Write("c.csv", text);
  editors::StdcodesEditor editor;
  editor.fileName = home / "c.csv";
  editor.loadtrans();
  ASSERT_EQ(editor.StringGrid1.cells.size(), 25001u);
  EXPECT_EQ(editor.StringGrid1.cells.back()[0], "C.24999");
  ScriptedPrompt prompt;
  ASSERT_TRUE(editor.SaveTrans(prompt));
  // Saving writes each row as four cells, each followed by a comma, then CRLF: the row C.0, V, "",
  // "" becomes "C.0,V,,,", which is the line the loop wrote.
  EXPECT_EQ(home.Read("c.csv"), text);
}

TEST(StdcodesEditorTest, SavesFourCellsARowEmptyRowsIncluded) {
  Home home;
  const std::string text = "X.1.a,V,Desc,,\r\n,,,,\r\nX.2.b,W,,loop/seg,\r\n";
  home.Write("c.csv", text);
  editors::StdcodesEditor editor;
  editor.fileName = home / "c.csv";
  editor.loadtrans();
  // The all-empty middle line loads as four empty cells, and the save below writes it back instead
  // of skipping it.
  EXPECT_EQ(DataRows(editor.StringGrid1)[1], (std::vector<std::string>{"", "", "", ""}));
  ScriptedPrompt prompt;
  ASSERT_TRUE(editor.SaveTrans(prompt));
  EXPECT_EQ(home.Read("c.csv"), text);
}

TEST(StdcodesEditorTest, GivesTheSyntaxCheckItsFileNameAndCodes) {
  Home home;
  home.Write("c.csv", "X.1.a,V,,,\r\n,,,,\r\nX.2.b,W,,,\r\n");
  editors::StdcodesEditor editor;
  editor.fileName = home / "c.csv";
  editor.loadtrans();
  // CodeList pairs the open file's name with column 0 of every data row in grid order, the empty
  // code of the blank row included.
  const editors::OpenCodeList list = editor.CodeList();
  EXPECT_EQ(list.fileName, home / "c.csv");
  EXPECT_EQ(list.codes, (std::vector<std::string>{"X.1.a", "", "X.2.b"}));
}

TEST(StdcodesEditorTest, BadInputWritesNothingAndKeepsTheGrid) {
  Home home;
  home.Write("c.csv", "C,V,,,\r\n");
  editors::StdcodesEditor editor;
  editor.fileName = home / "c.csv";
  editor.loadtrans();
  ScriptedPrompt prompt;

  editor.fileName = home / "missing.csv";
  // A load that throws FileError leaves the rows from the earlier successful load in the grid.
  EXPECT_THROW(editor.loadtrans(), base::FileError);
  EXPECT_EQ(DataRows(editor.StringGrid1), (Rows{{"C", "V", "", ""}}));

  editor.fileName.clear();
  // With an empty fileName, SaveTrans returns false and reports only the message checked below.
  EXPECT_FALSE(editor.SaveTrans(prompt));
  EXPECT_EQ(prompt.shown.back(), "File Name must be specified");

  editor.fileName = home / "c.csv";
  // Row 1 is the first data row and column 2 is its description. A comma there would split into
  // extra fields on the next load, so the save is refused, the message quotes the cell, and the
  // file keeps its old text.
  editor.StringGrid1.cells[1][2] = "a,b";
  EXPECT_FALSE(editor.SaveTrans(prompt));
  EXPECT_NE(prompt.shown.back().find("a,b"), std::string::npos);
  EXPECT_EQ(home.Read("c.csv"), "C,V,,,\r\n");
}

// Lines are "KEY+value". TRCODE1+ fills Edit2, and CODE+ lines fill the grid in groups. Without
// TRCODE2+ a group is two lines (old code, new code), so DE and GER make one row and the unpaired
// FR is dropped, and four empty CODE lines make two blank rows. With TRCODE2+ a group is four
// lines, so a single CODE line completes no row and one blank row is shown.
TEST(TrformEditorTest, ReadsRowsOfTwoOrFourCells) {
  struct Case {
    const char* name;
    std::string text;
    std::string description;
    Rows rows;
  };
  const Case cases[] = {
      {"without TRCODE2+",
       "TRCODE+t\r\nTRCODE1+Countries\r\nCODE+DE\r\nCODE+GER\r\nCODE+FR\r\n",
       "Countries",
       {{"DE", "GER", "", ""}}},
      {"with TRCODE2+",
       "TRCODE2+V511\r\nCODE+DE\r\nCODE+GER\r\nCODE+ACME\r\nCODE+Germany\r\n",
       "",
       {{"DE", "GER", "ACME", "Germany"}}},
      {"the new-table skeleton",
       "CODE+\r\nCODE+\r\nCODE+\r\nCODE+\r\n",
       "",
       {{"", "", "", ""}, {"", "", "", ""}}},
      {"no complete row", "TRCODE2+\r\nCODE+DE\r\n", "", {{"", "", "", ""}}},
  };
  for (const Case& c : cases) {
    Home home;
    home.Write("t.tra", c.text);
    editors::TrformEditor editor;
    editor.fileName = home / "t.tra";
    editor.loadTrans();
    EXPECT_EQ(editor.StringGrid1.cells[0],
              (std::vector<std::string>{"OLD CODE", "NEW CODE", "ePartner", "Description"}))
        << c.name;
    EXPECT_EQ(editor.Edit2.text, c.description) << c.name;
    EXPECT_EQ(DataRows(editor.StringGrid1), c.rows) << c.name;
  }
}

TEST(TrformEditorTest, SavesTheFourColumnForm) {
  Home home;
  home.Write("t.tra", "TRCODE1+Countries\r\nCODE+DE\r\nCODE+GER\r\n");
  editors::TrformEditor editor;
  editor.fileName = home / "t.tra";
  editor.loadTrans();
  ScriptedPrompt prompt;
  ASSERT_TRUE(editor.SaveTrans(prompt));
  // The saved form always starts with TRCODE+ and the file's own path, then TRCODE1+ with the
  // description and TRCODE2+V511, then four CODE lines per row. That is why the two-cell row DE,
  // GER gains two empty CODE lines.
  const std::string saved = "TRCODE+" + (home / "t.tra") +
                            "\r\nTRCODE1+Countries\r\nTRCODE2+V511\r\n"
                            "CODE+DE\r\nCODE+GER\r\nCODE+\r\nCODE+\r\n";
  EXPECT_EQ(home.Read("t.tra"), saved);
  // Its own form opens and saves unchanged.
  editor.loadTrans();
  ASSERT_TRUE(editor.SaveTrans(prompt));
  EXPECT_EQ(home.Read("t.tra"), saved);
}

TEST(TrformEditorTest, BadInputWritesNothingAndKeepsTheGrid) {
  Home home;
  home.Write("t.tra", "CODE+DE\r\nCODE+GER\r\n");
  editors::TrformEditor editor;
  editor.fileName = home / "t.tra";
  editor.loadTrans();
  editor.fileName = home / "missing.tra";
  EXPECT_THROW(editor.loadTrans(), base::FileError);
  EXPECT_EQ(DataRows(editor.StringGrid1), (Rows{{"DE", "GER", "", ""}}));

  editor.fileName = home / "t.tra";
  // A description with a line break would split the line-based TRCODE1+ entry, so the save is
  // refused with exactly one message and the file keeps its text.
  editor.Edit2.text = "two\nlines";
  ScriptedPrompt prompt;
  EXPECT_FALSE(editor.SaveTrans(prompt));
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(home.Read("t.tra"), "CODE+DE\r\nCODE+GER\r\n");
}

}  // namespace
