// The shared grid operations on small grids: rows, numbering, the TAB
// export and import, find and replace, and the data-file save.
#include "workbench/shell/model/grid_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/definitions/message_definition.h"
#include "shell_fakes.h"

namespace {

using shell::Answer;
using shell::Control;
using shell::FrameWork;
using shell::StringGrid;
using Rows = std::vector<std::vector<std::string>>;

// A prompt whose file choosers answer with the files a test gives.
class FilePrompt : public shell_test::ScriptedPrompt {
 public:
  // Queue of paths the file choosers hand out in order; both choosers draw from it, so one path
  // serves whichever chooser an operation asks for.
  std::deque<std::string> files;
  // Answers from the shared queue; the filter, title and default name are ignored.
  std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return Next();
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return Next();
  }

 private:
  // Pops the front path. On an empty queue it returns nullopt, which the grid operations take as a
  // cancelled chooser.
  std::optional<std::string> Next() {
    if (files.empty()) return std::nullopt;
    std::string next = files.front();
    files.pop_front();
    return next;
  }
};

// Members are built in declaration order, so control exists before grid is bound to it; moving
// grid above control would hand the StringGrid an unbuilt Control.
struct GridFixture {
  explicit GridFixture(Rows rows) : grid(control) {
    // The cells are filled after the grid is bound to the control. The tests then read the results
    // back from control.cells, so the grid works on the control's cells.
    control.cells = std::move(rows);
    // Every FrameWork operation below acts on whatever CurrentGrid points at.
    frameWork.CurrentGrid = &grid;
  }
  Control control;
  StringGrid grid;
  FrameWork frameWork;
};

// One row operation: the grid before, the cursor row set on the grid, the operation run on the
// FrameWork, and the cells expected after. Row 0 is always the title row.
struct RowCase {
  std::string name;
  Rows rows;
  int cursor;
  // A plain function pointer, so each case's lambda must capture nothing.
  void (*operation)(FrameWork&);
  Rows expected;
};

class RowOperations : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowOperations, ChangeTheRowsAsAStringGridDoes) {
  const RowCase& c = GetParam();
  GridFixture f(c.rows);
  f.grid.Row = c.cursor;
  c.operation(f.frameWork);
  EXPECT_EQ(f.control.cells, c.expected);
}

// The name lambda turns each case's name into the test name, so the names must be unique and
// contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Grid, RowOperations,
    ::testing::Values(
        RowCase{"DeleteWithOneDataRowChangesNothing",
                {{"T1", "T2"}, {"a", "b"}},
                1,
                [](FrameWork& f) { f.deleterow(); },
                {{"T1", "T2"}, {"a", "b"}}},
        RowCase{"DeleteMovesTheRowsBelowUp",
                {{"T"}, {"a"}, {"b"}, {"c"}},
                1,
                [](FrameWork& f) { f.deleterow(); },
                {{"T"}, {"b"}, {"c"}}},
        RowCase{"InsertOnTheLastRowAddsTheEmptyRowBelowIt",
                {{"T"}, {"a"}, {"b"}},
                2,
                [](FrameWork& f) { f.insertrow(); },
                {{"T"}, {"a"}, {"b"}, {""}}},
        RowCase{"InsertAboveMovesTheCursorRowDown",
                {{"T"}, {"a"}, {"b"}},
                1,
                [](FrameWork& f) { f.insertrow(); },
                {{"T"}, {""}, {"a"}, {"b"}}},
        RowCase{
            "NumberingMarksTheFirstRowOfEachPair",
            {{"#", "S"}, {"", "A"}, {"", "1"}, {"", "B"}, {"", "2"}, {"", "C"}, {"", "3"}},
            1,
            [](FrameWork& f) { f.numberrows(); },
            {{"#", "S"}, {"#1", "A"}, {"", "1"}, {"#2", "B"}, {"", "2"}, {"#3", "C"}, {"", "3"}}},
        RowCase{"PasteCopiesTheCopiedRowOntoTheCursorRow",
                {{"T", "U"}, {"a", "b"}, {"", ""}},
                1,
                [](FrameWork& f) {
                  // Copy the cursor row (row 1, "a","b"), move the cursor onto the empty row 2,
                  // and paste there.
                  f.copyrow();
                  f.CurrentGrid->Row = 2;
                  f.pasterow();
                },
                {{"T", "U"}, {"a", "b"}, {"a", "b"}}},
        RowCase{"ClearLeavesTheTitlesAndOneEmptyRow",
                {{"T"}, {"a"}, {"b"}},
                1,
                [](FrameWork& f) { f.cleargrid(); },
                {{"T"}, {""}}}),
    [](const auto& info) { return info.param.name; });

// With a single column, fitcolumns keeps the width it already has (40).
TEST(GridColumns, FittingAGridOfOneColumnLeavesItAlone) {
  GridFixture f({{"T"}, {"a"}});
  f.grid.ColWidths = {40};
  f.frameWork.fitcolumns();
  EXPECT_EQ(f.grid.ColWidths, std::vector<int>{40});
}

// Export skips title row 0. Each data row becomes its eight cells, each one followed by a TAB, and
// then CRLF. For example "", "B", "C", "", "", "", "", "H" gives "\tB\tC\t\t\t\t\tH\t\r\n".
TEST(GridTabFiles, ACrosswalkGridGoesOutAndComesBackWithEightCellsALine) {
  shell_test::Home home;
  const Rows rows = {{"0", "1", "2", "3", "4", "5", "6", "7"},
                     {"", "B", "C", "", "", "", "", "H"},
                     {"a", "", "", "", "", "", "", "z"}};
  GridFixture out(rows);
  FilePrompt prompt;
  prompt.files = {home / "x.txt"};
  ASSERT_TRUE(out.frameWork.exporttab(prompt));
  EXPECT_EQ(home.Read("x.txt"), "\tB\tC\t\t\t\t\tH\t\r\na\t\t\t\t\t\t\tz\t\r\n");

  // The target grid's last row is filled ("k" … "l"), so the imported lines are added after it
  // rather than over it.
  GridFixture in({{"0", "1", "2", "3", "4", "5", "6", "7"}, {"k", "", "", "", "", "", "", "l"}});
  prompt.files = {home / "x.txt"};
  ASSERT_TRUE(in.frameWork.importtab(prompt));
  // A filled last row is kept; the lines come after it, and one empty row
  // ends the grid.
  const Rows expected = {
      rows[0], {"k", "", "", "", "", "", "", "l"}, rows[1], rows[2], Rows::value_type(8)};
  // Title row, the kept row, the two imported rows, then one row of eight empty cells.
  EXPECT_EQ(in.control.cells, expected);
}

// The file already exists, so export asks first; answering No returns false and leaves "old" in
// place.
TEST(GridTabFiles, ExportAsksBeforeOverwritingAndStopsOnNo) {
  shell_test::Home home;
  home.Write("x.txt", "old");
  GridFixture f({{"T"}, {"a"}});
  FilePrompt prompt;
  prompt.files = {home / "x.txt"};
  prompt.answers = {Answer::No};
  EXPECT_FALSE(f.frameWork.exporttab(prompt));
  EXPECT_EQ(home.Read("x.txt"), "old");
  EXPECT_EQ(prompt.shown, std::vector<std::string>{"OK to overwrite " + home / "x.txt"});
}

// "xA" at row 1, column 0 is the only cell holding "A", so findnext finds nothing further and the
// cursor stays at (1, 0).
TEST(GridSearch, AFindWithoutAFurtherMatchLeavesTheCursor) {
  GridFixture f({{"T", "U"}, {"xA", ""}, {"", "b"}});
  f.frameWork.ResetFind();
  ASSERT_TRUE(f.frameWork.FindDialog1Find("A"));
  EXPECT_EQ(std::pair(f.grid.Row, f.grid.Col), std::pair(1, 0));
  EXPECT_FALSE(f.frameWork.findnext());
  EXPECT_EQ(std::pair(f.grid.Row, f.grid.Col), std::pair(1, 0));
}

// A single Replace changes both "A"s in "AxA", giving "BxB".
TEST(GridSearch, ReplaceChangesEveryOccurrenceInTheCell) {
  GridFixture f({{"T"}, {"AxA"}});
  f.frameWork.ResetReplace();
  ASSERT_TRUE(f.frameWork.Replace("A", "B"));
  EXPECT_EQ(f.control.cells[1][0], "BxB");
}

// The replacement "AA" still holds "A". The second Replace therefore moves on to (1,1) instead of
// matching (1,0) again. After a reset, ReplaceAll counts the three cells it changed, and each
// cell's "A"s are doubled once: "AA"→"AAAA", "A"→"AA".
TEST(GridSearch, AReplacementHoldingTheTextMovesOnToTheNextCell) {
  GridFixture f({{"T", "U"}, {"A", "A"}, {"A", ""}});
  f.frameWork.ResetReplace();
  ASSERT_TRUE(f.frameWork.Replace("A", "AA"));
  ASSERT_TRUE(f.frameWork.Replace("A", "AA"));
  EXPECT_EQ(f.control.cells, (Rows{{"T", "U"}, {"AA", "AA"}, {"A", ""}}));
  f.frameWork.ResetReplace();
  EXPECT_EQ(f.frameWork.ReplaceAll("A", "AA"), 3);
  EXPECT_EQ(f.control.cells, (Rows{{"T", "U"}, {"AAAA", "AAAA"}, {"AA", ""}}));
}

// The data-file save: one record a pair of rows, the definition cell
// (NAME{ID{LENGTH{M/O/C{PATTERN{STD CODES) over the value.
struct SaveCase {
  std::string name;
  std::string definition;
  std::string value;
  std::vector<Answer> answers;
  bool saved;
  // Empty for a saved file that ends up empty as well as for a save that fails.
  std::string written;  // the file's bytes; none when not written
};

class DataFileSave : public ::testing::TestWithParam<SaveCase> {};

// Row 1 carries the definition with "+" before it and "'" after it; row 2 holds its value. The FTX
// record's value row (row 4) is empty, so only the QTY record can be written, and its segment is
// written as "QTY" from "LOOP1/QTY".
TEST_P(DataFileSave, WritesTheRecordsThatHoldValues) {
  const SaveCase& c = GetParam();
  shell_test::Home home;
  GridFixture f({{"#", "Segment", "", "001", ""},
                 {"#1", "LOOP1/QTY", "+", c.definition, "'"},
                 {"", "(LOOP1)", "", c.value, ""},
                 {"#3", "FTX", "+", "Text{4440{3{O{AN{", "'"},
                 {"", "", "", "", ""}});
  // Setting the name directly means no file chooser is asked.
  f.frameWork.SaveFileName = home / "data.txt";
  shell_test::ScriptedPrompt prompt;
  // Answers are used by the confirmation that a too-long value may be cut.
  prompt.answers.assign(c.answers.begin(), c.answers.end());
  std::string status;
  EXPECT_EQ(f.frameWork.savedatafile(prompt, status), c.saved);
  if (c.saved) {
    EXPECT_EQ(home.Read("data.txt"), c.written);
    EXPECT_EQ(status, "File Saved");
  } else {
    // A refused or failed save leaves no file at all, and the last message names the record's
    // segment.
    EXPECT_FALSE(std::filesystem::exists(home / "data.txt"));
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_NE(prompt.shown.back().find("QTY"), std::string::npos) << prompt.shown.back();
  }
}

// Length 5 throughout: N pads "42" to "00042", AN pads "AB" with three blanks, and an empty value
// still saves but writes no record. "ABCDEFG" (7) is cut to "ABCDE" only after Yes. A length of
// "5x" fails the save.
INSTANTIATE_TEST_SUITE_P(
    Grid, DataFileSave,
    ::testing::Values(
        SaveCase{"NumericPatternPadsWithZeros", "Qty{380{5{M{N{", "42", {}, true, "QTY+00042'\r\n"},
        SaveCase{"TextPadsWithBlanks", "Qty{380{5{M{AN{", "AB", {}, true, "QTY+AB   '\r\n"},
        SaveCase{"ARecordWithoutValuesIsNotWritten", "Qty{380{5{M{AN{", "", {}, true, ""},
        SaveCase{"ALongValueIsCutAfterConfirming",
                 "Qty{380{5{M{AN{",
                 "ABCDEFG",
                 {Answer::Yes},
                 true,
                 "QTY+ABCDE'\r\n"},
        SaveCase{"ALongValueRefusedWritesNothing",
                 "Qty{380{5{M{AN{",
                 "ABCDEFG",
                 {Answer::No},
                 false,
                 ""},
        SaveCase{"ABadLengthWritesNothing", "Qty{380{5x{M{AN{", "1", {}, false, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace

namespace {

// A definition is passed, so empty separator cells in the grid take the TAB from the definition's
// segment and element rows.
TEST(DataFileSaveSeparators, ACellARunLeftEmptyTakesTheDefinitionsSeparator) {
  // A run view: element ids over values, the TAB separators left empty.
  norq::MessageDefinition definition;
  norq::TableRow segment(norq::kSourceSegmentColumns);
  segment[norq::kSegmentId] = "QTY";
  segment[norq::kSegmentSeparator] = "\t";
  norq::TableRow element(norq::kDefinitionCells);
  element[norq::kElementSegment] = "QTY";
  element[norq::kElementSeparator] = "\t";
  // The first row of each table is left empty, and the QTY row follows it.
  definition.segments = {norq::TableRow(norq::kSourceSegmentColumns), segment};
  definition.elements = {norq::TableRow(norq::kDefinitionCells), element};
  shell_test::Home home;
  GridFixture f(
      {{"#", "Segment", "", "001", ""}, {"#1", "QTY", "", "380", ""}, {"", "", "", "7", ""}});
  f.frameWork.SaveFileName = home / "data.txt";
  shell_test::ScriptedPrompt prompt;
  std::string status;
  ASSERT_TRUE(f.frameWork.savedatafile(prompt, status, &definition));
  EXPECT_EQ(home.Read("data.txt"), "QTY\t7\t\r\n");
}

}  // namespace
