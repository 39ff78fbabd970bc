// The crosswalk editor headless: reading and writing crosswalk files, rows
// built from messages, the zoom, the drop rules, the X12 skeleton, the cross
// reference and the formula report.
#include "workbench/editors/model/crosswalk_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"

namespace {

using editors::CrosswalkEditor;
using shell::Answer;
using shell_test::AnsweringPrompt;
using shell_test::Home;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Builds a message definition: two header lines, then every segment row and after them every
// element row. Each row is padded to 11 cells and each cell is written as its own tagged line
// ending in \r\n. For example, Segment("HDR", "3") alone gives eleven "RECDIC+" lines.
std::string ForText(const std::string& standard, const Rows& segments, const Rows& elements) {
  std::string text = "FORMAT+M\r\nFORMAT6+" + standard + "\r\n";
  for (const auto& [tag, rows] : {std::pair{"RECDIC+", &segments}, {"RECDATA+", &elements}}) {
    // The row is taken by value, so resize pads a copy and leaves the caller's rows untouched.
    for (Row row : *rows) {
      row.resize(11);
      for (const std::string& cell : row) text += std::string(tag) + cell + "\r\n";
    }
  }
  return text;
}

// Cell 1 holds the segment id, cell 6 its element count, cell 8 its parent and cell 10 its kind.
// X12Message passes "L" as the kind for the loop N1L.
Row Segment(const std::string& id, const std::string& count, const std::string& parent = "",
            const std::string& kind = "S") {
  return {"", id, "", "M", "", "1", count, "", parent, "", kind};
}
// Cell 0 names the owning segment, cell 1 the position, cell 2 the element id and cell 10 the
// kind.
Row Element(const std::string& segment, const std::string& position, const std::string& id,
            const std::string& kind = "D") {
  return {segment, position, id, "", "", "M", "", "", "", "", kind};
}

// A flat source: HDR of three elements.
std::string FlatMessage() {
  return ForText("FIXED80", {Segment("HDR", "3")},
                 {Element("HDR", "1", "H1"), Element("HDR", "2", "H2"), Element("HDR", "3", "H3")});
}

// An X12 target: the envelope around BEG, a loop N1L with N1 under it. GS
// has four elements; BEG holds D, D, C, DC, DC, D.
std::string X12Message() {
  return ForText(
      "X12",
      {Segment("ISA", "2"), Segment("GS", "1"), Segment("ST", "1"), Segment("N1L", "0", "", "L"),
       Segment("BEG", "6"), Segment("N1", "1", "N1L"), Segment("SE", "1"), Segment("GE", "1"),
       Segment("IEA", "1")},
      {Element("ISA", "1", "I01"), Element("ISA", "2", "I02"), Element("GS", "1", "479"),
       Element("GS", "2", "142"), Element("GS", "3", "124"), Element("GS", "4", "28"),
       Element("ST", "1", "143"), Element("BEG", "1", "353"), Element("BEG", "2", "92"),
       Element("BEG", "3", "C001", "C"), Element("BEG", "4", "355", "DC"),
       Element("BEG", "5", "1018", "DC"), Element("BEG", "6", "324"), Element("N1", "1", "98"),
       Element("SE", "1", "96"), Element("GE", "1", "97"), Element("IEA", "1", "I16")});
}

// Writes the four header lines, then each row as `cells` MAP+ lines. The default of 8 matches the
// editor's grid, and 6 gives the older layout. For example, {{"A", "B"}} becomes eight MAP+ lines,
// six of them empty.
std::string FilText(const std::string& word, const std::string& source, const std::string& target,
                    const Rows& rows, std::size_t cells = 8) {
  std::string text = "FILTER+" + word + "\r\nFILTER1+" + word + "\r\nFILTER2+" + source +
                     "\r\nFILTER3+" + target + "\r\n";
  for (Row row : rows) {
    row.resize(cells);
    for (const std::string& cell : row) text += "MAP+" + cell + "\r\n";
  }
  return text;
}

// Each test gets a fresh Home with a messages folder holding FLAT.for and X12.for, and an empty
// crosswalks folder.
class CrosswalkTest : public ::testing::Test {
 protected:
  CrosswalkTest() {
    home.MakeFolder("messages");
    home.MakeFolder("crosswalks");
    home.Write("messages/FLAT.for", FlatMessage());
    home.Write("messages/X12.for", X12Message());
  }

  // Writes the file and then loads it into the one shared editor. A test that calls Open again
  // replaces what the earlier load put there.
  CrosswalkEditor& Open(const std::string& name, const std::string& text) {
    home.Write("crosswalks/" + name, text);
    editor.FileName = home / ("crosswalks/" + name);
    EXPECT_TRUE(editor.loadfilter());
    return editor;
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  std::vector<std::string> savedAs;
  // Declared after prompt and frameWork because members are built in declaration order, so both
  // exist before the editor takes them.
  CrosswalkEditor editor{prompt, frameWork, {home / "messages", "*.for", "Kalmora"}};
};

// The file name is split at its last underscore: "A_B_C" gives name "A_B" and version "C". A name
// without an underscore leaves the version empty, and Edit1 takes the mode word from FILTER+.
TEST_F(CrosswalkTest, NameAndVersionComeFromTheFileName) {
  struct Case {
    const char* file;
    const char* name;
    const char* version;
  };
  for (const Case& c : {Case{"ORDERS_4010.fil", "ORDERS", "4010"}, Case{"A_B_C.fil", "A_B", "C"},
                        Case{"ORDERS.fil", "ORDERS", ""}}) {
    Open(c.file, FilText("OTHER", "", "", {}));
    EXPECT_EQ(editor.Edit2, c.name) << c.file;
    EXPECT_EQ(editor.Edit7, c.version) << c.file;
    EXPECT_EQ(editor.Edit1, "OTHER") << c.file;
  }
}

// The trailing {} row is written as eight empty MAP+ lines and must come back that way. No prompt
// may appear on an unchanged save.
TEST_F(CrosswalkTest, OpenAndSaveUnchangedIsByteIdentical) {
  const std::string text =
      FilText("ORDERS", "FLAT.for", "X12.for",
              {{"HDR", "H1", "BEG", "353,92", "VAL(A),", "Y", "", "KEEP1"}, {}});
  Open("ORDERS_4010.fil", text);
  ASSERT_TRUE(editor.savefilter());
  EXPECT_EQ(home.Read("crosswalks/ORDERS_4010.fil"), text);
  EXPECT_TRUE(prompt.shown.empty());
}

// A changed name and version produce X_2.fil, while the old file and FileName stay as they were.
// onSavedAs receives only the new file name.
TEST_F(CrosswalkTest, ANewNameIsWrittenBesideTheOldFileAndAnExistingOneOnlyAfterYes) {
  editor.onSavedAs = [this](const std::string& name) { savedAs.push_back(name); };
  const std::string old = FilText("ORDERS", "", "", {{"A", "B"}});
  Open("ORDERS_4010.fil", old);
  editor.Edit2 = "X";
  editor.Edit7 = "2";
  ASSERT_TRUE(editor.savefilter());
  EXPECT_EQ(home.Read("crosswalks/ORDERS_4010.fil"), old);
  EXPECT_EQ(home.Read("crosswalks/X_2.fil"), FilText("X", "", "", {{"A", "B"}}));
  EXPECT_EQ(savedAs, std::vector<std::string>{"X_2.fil"});
  EXPECT_EQ(editor.FileName, home / "crosswalks/ORDERS_4010.fil");

  home.Write("crosswalks/X_2.fil", "kept");
  // When the new name already exists, both No and Cancel make the save fail and leave the existing
  // file as it was. Only Yes overwrites it.
  for (const Answer answer : {Answer::No, Answer::Cancel}) {
    prompt.answers = {answer};
    EXPECT_FALSE(editor.savefilter());
    EXPECT_EQ(home.Read("crosswalks/X_2.fil"), "kept");
  }
  prompt.answers = {Answer::Yes};
  EXPECT_TRUE(editor.savefilter());
  EXPECT_EQ(home.Read("crosswalks/X_2.fil"), FilText("X", "", "", {{"A", "B"}}));
}

TEST_F(CrosswalkTest, SkeletonAndIncompleteGroupsOpenWithoutPartialRows) {
  // Two MAP lines are fewer than the eight one row needs, so the grid keeps a single empty row
  // below the title row.
  Open("NEW.fil", "FILTER+NEW\r\nFILTER1+NEW\r\nFILTER2+\r\nFILTER3+\r\nMAP+\r\nMAP+\r\n");
  EXPECT_EQ(editor.Rows(), Rows{Row(8)});
  EXPECT_EQ(editor.StringGrid1.cells[0][0], "SOURCE SEGMENT");

  Open("TWO.fil",
       FilText("TWO", "", "", {{"A", "B", "C", "D", "E", "F", "G", "H"}}) + "MAP+X\r\nMAP+Y\r\n");
  EXPECT_EQ(editor.Rows(), (Rows{{"A", "B", "C", "D", "E", "F", "G", "H"}}));
}

TEST_F(CrosswalkTest, SavingKeepsTheModeWord) {
  struct Case {
    const char* word;
    const char* saved;
  };
  // EDIT and SIMPLE are written back as they stand, while NOEDIT is replaced by the crosswalk
  // name, here ORDERS. Only the first line is compared.
  for (const Case& c : {Case{"EDIT", "FILTER+EDIT"}, Case{"SIMPLE", "FILTER+SIMPLE"},
                        Case{"NOEDIT", "FILTER+ORDERS"}}) {
    Open("ORDERS.fil", FilText(c.word, "", "", {}));
    ASSERT_TRUE(editor.savefilter());
    EXPECT_EQ(home.Read("crosswalks/ORDERS.fil").substr(0, std::string(c.saved).size()), c.saved)
        << c.word;
  }
}

TEST_F(CrosswalkTest, AnOlderLayoutIsReadInSixCellsAndSavedInEight) {
  // Set before Open so the load reads six cells per row. The rows come back padded to eight, and
  // the save writes eight.
  editor.ComboBox1 = "3.1";
  Open("OLD.fil", FilText("OLD", "", "", {{"A", "B", "C", "D", "E", "F"}, {"G"}}, 6));
  EXPECT_EQ(editor.Rows(),
            (Rows{{"A", "B", "C", "D", "E", "F", "", ""}, {"G", "", "", "", "", "", "", ""}}));
  ASSERT_TRUE(editor.savefilter());
  EXPECT_EQ(home.Read("crosswalks/OLD.fil"),
            FilText("OLD", "", "", {{"A", "B", "C", "D", "E", "F"}, {"G"}}, 8));
}

TEST_F(CrosswalkTest, InputErrorsWriteNothingAndKeepTheRows) {
  struct Case {
    const char* name;
    std::string fileName, crosswalkName;
    const char* message;
  };
  for (const Case& c :
       {Case{"no file name", "", "ORDERS", "Save file name must be specified"},
        Case{"no name", "crosswalks/ORDERS.fil", "", "CrossWalk name (or type) must be specified"},
        Case{"name with a slash", "crosswalks/ORDERS.fil", "A/B",
             "cannot be part of a file name"}}) {
    SCOPED_TRACE(c.name);
    prompt.shown.clear();
    editor.SetRows({{"A"}});
    // An empty case stays an empty FileName instead of becoming the bare Home folder.
    editor.FileName = c.fileName.empty() ? "" : home / c.fileName;
    editor.Edit2 = c.crosswalkName;
    EXPECT_FALSE(editor.savefilter());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].find(c.message), std::string::npos) << prompt.shown[0];
    // Every refused save keeps the typed row and writes no file.
    EXPECT_EQ(editor.Rows()[0][0], "A");
    EXPECT_FALSE(std::filesystem::exists(home / "crosswalks/ORDERS.fil"));
  }
}

TEST_F(CrosswalkTest, BareMessageNamesAreCompletedForTheTreesAndSavedBare) {
  Open("ORDERS.fil", FilText("ORDERS", "FLAT.for", "X12.for", {}));
  ASSERT_TRUE(editor.tv1());
  // The bare FILTER2 name is completed with the messages folder for loading the trees. The save
  // then writes the bare name again, along with the grid's trailing empty row.
  EXPECT_EQ(editor.FormatEdit, home / "messages" + "/FLAT.for");
  EXPECT_FALSE(editor.TreeView1.empty());
  EXPECT_FALSE(editor.TreeView2.empty());
  ASSERT_TRUE(editor.savefilter());
  EXPECT_EQ(home.Read("crosswalks/ORDERS.fil"), FilText("ORDERS", "FLAT.for", "X12.for", {{}}));
}

TEST_F(CrosswalkTest, LoadSourceMessageInEditModeMapsEachElementOntoItself) {
  Open("EDIT.fil", FilText("EDIT", "FLAT.for", "", {{"old"}}));
  // Answering No to the question leaves the rows alone, and the call returns false.
  prompt.answers = {Answer::No};
  EXPECT_FALSE(editor.SpeedButton4Click());
  EXPECT_EQ(editor.Rows()[0][0], "old");

  prompt.answers = {Answer::Yes};
  ASSERT_TRUE(editor.SpeedButton4Click());
  // Each source element maps onto the same segment and element. Only the last element, H3, gets
  // "Y" in cell 5, and an empty row follows.
  EXPECT_EQ(editor.Rows(), (Rows{{"HDR", "H1", "HDR", "H1", "", "", "", ""},
                                 {"HDR", "H2", "HDR", "H2", "", "", "", ""},
                                 {"HDR", "H3", "HDR", "H3", "", "Y", "", ""},
                                 Row(8)}));
}

TEST_F(CrosswalkTest, LoadSourceMessageWithoutASourceStopsAfterTheQuestion) {
  Open("A.fil", FilText("A", "", "", {{"old"}}));
  prompt.answers = {Answer::Yes};
  EXPECT_FALSE(editor.SpeedButton4Click());
  EXPECT_EQ(prompt.shown.back(), "Source message must be specified");
  EXPECT_EQ(editor.Rows()[0][0], "old");
}

TEST_F(CrosswalkTest, LoadDestinationSegmentElements) {
  struct Case {
    const char* name;
    std::string target, segment;
    std::string message;
  };
  // GS is a plain segment in X12.for, so its four element ids are filled in. The loop path N1L/N1
  // is refused, as is a missing segment or target message.
  for (const Case& c : {Case{"four ids", "X12.for", "GS", ""},
                        Case{"loop path", "X12.for", "N1L/N1", "Wrong Destination Segment"},
                        Case{"no segment", "X12.for", "", "Destination Segment must be specified"},
                        Case{"no message", "", "GS", "Destination message must be specified"}}) {
    SCOPED_TRACE(c.name);
    prompt.shown.clear();
    Open("A.fil", FilText("A", "", c.target, {{"S", "E", c.segment}}));
    EXPECT_EQ(editor.SpeedButton5Click(), c.message.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(prompt.shown, std::vector<std::string>{c.message});
      continue;
    }
    // Four ids give a formula of three empty items joined by commas.
    EXPECT_EQ(editor.Rows()[0][editors::kDestElement], "479,142,124,28");
    EXPECT_EQ(editor.Rows()[0][editors::kFormula], ",,,");
  }
}

TEST_F(CrosswalkTest, ZoomHasARowPerItemOfTheLongerList) {
  struct Case {
    const char* dest;
    const char* formula;
    Rows zoom;
  };
  // The zoom has as many rows as the longer of the two comma lists, and the shorter one is padded
  // with "". For example, "A" with "X,Y" gives two rows: A/X and an empty cell with Y.
  for (const Case& c :
       {Case{"A", "", {{"A", ""}}}, Case{"A,B,C", "X,,Z", {{"A", "X"}, {"B", ""}, {"C", "Z"}}},
        Case{"A,B,C", "", {{"A", ""}, {"B", ""}, {"C", ""}}},
        Case{"A", "X,Y", {{"A", "X"}, {"", "Y"}}}}) {
    editor.SetRows({{"S", "E", "D", c.dest, c.formula, "Y"}});
    editor.TabSheet2Enter();
    // The zoom grid's title row is skipped before comparing.
    EXPECT_EQ(Rows(editor.Formulagrid.cells.begin() + 1, editor.Formulagrid.cells.end()), c.zoom)
        << c.dest << " / " << c.formula;
  }
}

TEST_F(CrosswalkTest, CommittingTheZoomGivesTheRowBack) {
  const Row row{"S", "E", "D", "A,B,C", "X,,Z", "Y", "before", "after"};
  editor.SetRows({row});
  editor.ActivePage = editors::CrosswalkPage::Zoom;
  editor.TabSheet2Enter();
  // Entering the zoom copies the row's cells 0, 1, 2 and 5 into Edit3 to Edit6.
  EXPECT_EQ(editor.Edit3 + editor.Edit4 + editor.Edit5 + editor.Edit6, "SEDY");
  editor.SetRows({{"", "", "", "", "", "", "before", "after"}});
  // Saving while on the Zoom page first asks whether to commit. Yes writes the zoom back over the
  // replaced row and returns to the CrossWalk page.
  prompt.answers = {Answer::Yes};
  ASSERT_TRUE(editor.savefilter());
  EXPECT_EQ(editor.Rows(), Rows{row});
  EXPECT_EQ(editor.ActivePage, editors::CrosswalkPage::CrossWalk);

  editor.ActivePage = editors::CrosswalkPage::Zoom;
  editor.Edit3 = "changed";
  // No discards the zoom edit and returns false, so the row keeps its earlier values.
  prompt.answers = {Answer::No};
  EXPECT_FALSE(editor.savefilter());
  EXPECT_EQ(editor.Rows(), Rows{row});
}

TEST_F(CrosswalkTest, RoutinesEditTheCurrentRowsFormula) {
  editor.SetRows({{"S", "E", "D", "A"}, {"S", "E", "D", "B", "KEEP1=1|VAL(2)"}});
  // Row 0 is the title row, so Row 2 is the second data row, whose formula is "KEEP1=1|VAL(2)".
  editor.grid1.Row = 2;
  editors::RuleList list;
  editor.MaintainRoutines1Click(list);
  EXPECT_EQ(list.Caption, "Maintain Routines");
  EXPECT_EQ(list.Title(), "ROUTINE - B");
  // The routine is split at "|" into one grid row each, under a title row and above an empty row
  // for adding one.
  EXPECT_EQ(list.StringGrid1.cells, (Rows{{"ROUTINE - B"}, {"KEEP1=1"}, {"VAL(2)"}, {""}}));
  list.StringGrid1.cells[3][0] = "VAL(3)";
  list.SaveButtonClick();
  editor.RoutinesClosed();
  // Saving joins the grid again with "|" and writes the result back into only the row that was
  // current.
  EXPECT_EQ(editor.Rows()[1][editors::kFormula], "KEEP1=1|VAL(2)|VAL(3)");
  EXPECT_EQ(editor.Rows()[0][editors::kFormula], "");
  EXPECT_EQ(frameWork.CurrentGrid, &editor.grid1);
}

TEST_F(CrosswalkTest, GridsCursorStatusAndDetails) {
  editor.FormulagridEnter();
  EXPECT_EQ(frameWork.CurrentGrid, &editor.zoomGrid);
  editor.StringGrid1Enter();
  EXPECT_EQ(frameWork.CurrentGrid, &editor.grid1);
  editor.grid1.Row = 3;
  editor.grid1.Col = 4;
  editor.StringGrid1MouseMove();
  // With Row 3 and Col 4 the status reads "(3,5)": the row is shown as it is and the column plus
  // one.
  EXPECT_EQ(editor.StatusText, "(3,5)");

  editor.grid1.ColWidths = {100};
  editor.PageControl1Resize(800);
  // The first column keeps its 100, and each of the other seven columns gets 99 for a width of
  // 800.
  EXPECT_EQ(editor.grid1.ColWidths, (std::vector<int>{100, 99, 99, 99, 99, 99, 99, 99}));

  Open("A.fil", FilText("A", "FLAT.for", "X12.for", {}));
  ASSERT_TRUE(editor.tv1());
  editor.TreeView2DblClick("353");
  editor.TreeView1DblClick("H2");
  // "353" is looked up only in the target tree, so this third double click finds nothing and shows
  // no detail. That leaves exactly two lines, each starting with segment, position and id
  // separated by tabs.
  editor.TreeView1DblClick("353");
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_EQ(prompt.shown[0].rfind("BEG\t1\t353\t", 0), 0u) << prompt.shown[0];
  EXPECT_EQ(prompt.shown[1].rfind("HDR\t2\tH2\t", 0), 0u) << prompt.shown[1];
}

TEST(CrosswalkDrop, NodesLandOnlyOnTheirColumnsOfDataRows) {
  using editors::DragSource;
  using editors::DropGrid;
  struct Case {
    const char* name;
    DropGrid grid;
    DragSource source;
    int col, row;
    bool accepted;
  };
  // Source tree nodes drop only onto crosswalk columns 0 and 1, and target tree nodes onto columns
  // 2 and 3, or onto column 0 of the zoom. Title row 0 and other drag sources are always refused.
  for (const Case& c : {
           Case{"source on source segment", DropGrid::CrossWalk, DragSource::SourceTree, 0, 1,
                true},
           Case{"source on source element", DropGrid::CrossWalk, DragSource::SourceTree, 1, 3,
                true},
           Case{"source on dest segment", DropGrid::CrossWalk, DragSource::SourceTree, 2, 1, false},
           Case{"source on title row", DropGrid::CrossWalk, DragSource::SourceTree, 0, 0, false},
           Case{"target on dest segment", DropGrid::CrossWalk, DragSource::TargetTree, 2, 1, true},
           Case{"target on dest element", DropGrid::CrossWalk, DragSource::TargetTree, 3, 1, true},
           Case{"target on formula", DropGrid::CrossWalk, DragSource::TargetTree, 4, 1, false},
           Case{"target on source element", DropGrid::CrossWalk, DragSource::TargetTree, 1, 1,
                false},
           Case{"other on source segment", DropGrid::CrossWalk, DragSource::Other, 0, 1, false},
           Case{"target on zoom element", DropGrid::Zoom, DragSource::TargetTree, 0, 1, true},
           Case{"target on zoom formula", DropGrid::Zoom, DragSource::TargetTree, 1, 1, false},
           Case{"source on zoom element", DropGrid::Zoom, DragSource::SourceTree, 0, 1, false},
           Case{"target on zoom title", DropGrid::Zoom, DragSource::TargetTree, 0, 0, false},
       }) {
    EXPECT_EQ(editors::CanDrop(c.grid, c.source, c.col, c.row), c.accepted) << c.name;
  }
}

// The generator's rows for a source ending in HDR/H3.
Rows Generated(bool oneSet) {
  const std::string isa =
      "RSP(VAL(\?\?)),RSP(VAL(\?\?\?)),RSP(VAL(\?\?)),RSP(VAL(\?\?\?)),VAL(ZZ),RSP(VAL(\?\?\?)),"
      "VAL(ZZ),"
      "RSP(VAL(\?\?\?)),TODAY(YYMMDD),TODAY(HHMM),VAL(U),VAL(00401),LZP(@KEEP1),VAL(0),VAL(T),"
      "VAL(:)";
  const std::string gs =
      "VAL(\?\?),VAL(\?\?),VAL(\?\?),TODAY(YYYYMMDD),TODAY(HHMM),@KEEP1,VAL(\?),VAL("
      "00401\?\?\?\?\?)";
  // Every generated row is tied to the last source element, HDR/H3, and its last two cells stay
  // empty.
  auto row = [](std::string seg, std::string elements, std::string formula, std::string commit) {
    return Row{"HDR", "H3", seg, elements, formula, commit, "", ""};
  };
  // The two modes differ in the ISA memory formula, the commit cells of ISA, GS, ST and SE, and
  // the ST and SE counter formulas. N1 is written with its loop as "N1L/N1".
  return {
      row("ISA", "@MEM", oneSet ? "KEEP1=ISANO" : "SCT1|KEEP1=ISANO", ""),
      row("ISA", "I01,I02", isa, oneSet ? "H" : "H  RESET(COUNT)"),
      row("GS", "479,142,124,28", gs, oneSet ? "H" : "H  RESET(COUNT)"),
      row("ST", "143",
          oneSet ? "VAL(msg code),CALC@KEEP1*10000+1@0" : "VAL(msg code),CALC@KEEP1*10000+SCT1@0",
          oneSet ? "H" : "Y"),
      row("BEG", "353,92,355,1018,324",
          "VAL(BEG01),VAL(BEG02),VAL(BEG03-01),VAL(BEG03-02),VAL(BEG06)", "Y"),
      row("N1L/N1", "98", "VAL(N101)", "Y"),
      row("SE", "96",
          oneSet ? "CALC@COUNT-2@0,CALC@KEEP1*10000+1@0" : "CALC@COUNT-0@0,CALC@KEEP1*10000+SCT1@0",
          oneSet ? "T" : "Y  RESET(COUNT)"),
      row("GE", "97", "VAL(1),@KEEP1", "T"),
      row("IEA", "I16", "VAL(1),LZP(@KEEP1)", "T"),
      Row(8),
  };
}

TEST_F(CrosswalkTest, GeneratorAppendsTheInterchangeInBothModes) {
  for (const bool oneSet : {true, false}) {
    Open("A.fil", FilText("A", "FLAT.for", "X12.for", {}));
    // The first Yes lists one row per source element with empty target cells. The second answer
    // picks one set (Yes) or multiple sets (No).
    prompt.answers = {Answer::Yes, oneSet ? Answer::Yes : Answer::No};
    ASSERT_TRUE(editor.F2HMenuClick());
    Rows expected = {{"HDR", "H1", "", "", "", "", "", ""},
                     {"HDR", "H2", "", "", "", "", "", ""},
                     {"HDR", "H3", "", "", "", "", "", ""}};
    for (const Row& row : Generated(oneSet)) expected.push_back(row);
    EXPECT_EQ(editor.Rows(), expected) << (oneSet ? "one set" : "multiple sets");
  }
}

TEST_F(CrosswalkTest, GeneratorKeepsATypedLastRowAndStopsOnCancel) {
  Open("A.fil", FilText("A", "FLAT.for", "X12.for", {{"HDR", "H1"}, {"HDR", "H3", "typed"}}));
  // No keeps the rows that are already there. The Cancel at the second question stops the
  // generator, which adds nothing.
  prompt.answers = {Answer::No, Answer::Cancel};
  EXPECT_FALSE(editor.F2HMenuClick());
  EXPECT_EQ(editor.Rows().size(), 2u);

  prompt.answers = {Answer::No, Answer::Yes};
  ASSERT_TRUE(editor.F2HMenuClick());
  const Rows rows = editor.Rows();
  // A target segment already typed in the last row is kept, and the generated rows follow it.
  EXPECT_EQ(rows[1][editors::kDestSegment], "typed");
  EXPECT_EQ(Rows(rows.begin() + 2, rows.end()), Generated(true));
}

TEST_F(CrosswalkTest, GeneratorOnAnEditCrosswalkOnlyTakesTheSourceAsTarget) {
  Open("EDIT.fil", FilText("EDIT", "FLAT.for", "", {}));
  // In EDIT mode one No is the only answer used. The target message is set to the source, and no
  // rows are added.
  prompt.answers = {Answer::No};
  ASSERT_TRUE(editor.F2HMenuClick());
  EXPECT_EQ(editor.destformatedit, editor.FormatEdit);
  EXPECT_EQ(editor.Rows(), Rows{Row(8)});
}

TEST(CrosswalkElementCodes, PastTwoDigitsNothingIsCut) {
  EXPECT_EQ(editors::TwoDigits(1), "01");
  EXPECT_EQ(editors::TwoDigits(100), "100");
}

// The cross reference's data rows without the final empty row, cut after
// the last filled cell.
Rows Blocks(const CrosswalkEditor& editor) {
  // Drops the title row and the final empty row. Trailing empty cells are then cut so each
  // expected block lists only what it fills.
  Rows rows(editor.CrossRef.cells.begin() + 1, editor.CrossRef.cells.end() - 1);
  for (Row& row : rows) {
    while (!row.empty() && row.back().empty()) row.pop_back();
  }
  return rows;
}

TEST_F(CrosswalkTest, CrossReference) {
  struct Case {
    const char* name;
    Rows rows;
    Rows blocks;
  };
  // Each committing row adds three rows: segment with element ids, formulas under the elements,
  // and "segment element" of the source under those. Blocks follow the order of the rows that
  // commit them, so ST comes before GS here. Lists such as "GS,ST" are split by the brackets
  // around each segment's part.
  for (const Case& c : {
           Case{"no committing row", {{"HDR", "H1", "BEG", "353", "X", "N"}}, {}},
           Case{"loop path",
                {{"HDR", "H1", "N1L/N1", "98", "VAL(A)", "Y"}},
                {{"N1L/N1", "98"}, {"", "VAL(A)"}, {"", "HDR H1"}}},
           Case{"two rows of one segment",
                {{"HDR", "H1", "GS", "479", "F1", "N"},
                 {"HDR", "H2", "ST", "143", "F2", "K"},
                 {"HDR", "H3", "GS", "", "", "T"}},
                {{"ST", "143"},
                 {"", "F2"},
                 {"", "HDR H2"},
                 {"GS", "479", "142", "124", "28"},
                 {"", "F1"},
                 {"", "HDR H1"}}},
           Case{"several segments",
                {{"HDR", "H1", "GS,ST", "(479)(143)", "[A][B]", "H"}},
                {{"GS", "479", "142", "124", "28"},
                 {"", "A"},
                 {"", "HDR H1"},
                 {"ST", "143"},
                 {"", "B"},
                 {"", "HDR H1"}}},
           Case{"memory row",
                {{"HDR", "H1", "ISA", "@MEM", "KEEP1=ISANO"},
                 {"HDR", "H2", "ISA", "I01,I02", "X,LZP(KEEP1=ISANO)", "H"},
                 {"HDR", "H3", "ISA", "@MEM", ""},
                 {"HDR", "H3", "ISA", "I01", "", "H"}},
                {{"ISA", "I01", "I02"},
                 {"", "X", "LZP(KEEP1=ISANO)"},
                 {"", "HDR H2", "HDR H1"},
                 {"ISA", "I01", "I02"},
                 {"", "X", "LZP(KEEP1=ISANO)"},
                 {"", "HDR H2", "HDR H2"}}},
       }) {
    SCOPED_TRACE(c.name);
    Open("A.fil", FilText("A", "FLAT.for", "X12.for", c.rows));
    editor.TabSheet3Show();
    // Column titles are three-digit numbers, running at least from 001 to 499.
    EXPECT_EQ(editor.CrossRef.cells[0][1], "001");
    EXPECT_EQ(editor.CrossRef.cells[0][499], "499");
    EXPECT_EQ(Blocks(editor), c.blocks);
  }
}

TEST_F(CrosswalkTest, CrossReferenceNeedsASourceMessage) {
  Open("A.fil", FilText("A", "", "X12.for", {{"HDR", "H1", "GS", "479", "F", "Y"}}));
  // Without a source message the grid is left exactly as it was.
  const std::vector<std::vector<std::string>> before = editor.CrossRef.cells;
  editor.TabSheet3Show();
  EXPECT_EQ(editor.CrossRef.cells, before);
}

// Node texts in tree order, each preceded by one "." a level.
void Walk(const std::vector<shell::TreeNode>& nodes, int level, std::vector<std::string>& out) {
  // Depth-first: each node comes before its children, and each level adds one dot.
  for (const shell::TreeNode& node : nodes) {
    out.push_back(std::string(static_cast<std::size_t>(level), '.') + node.text);
    Walk(node.children, level + 1, out);
  }
}

TEST_F(CrosswalkTest, FormulaReportListsItemsStepsAndUnusedKeepVariables) {
  Open("A.fil", FilText("A", "FLAT.for", "",
                        {{"S", "E", "D", "A,B,C", "VAL(1),KEEP12,X"},
                         {"S2", "E2", "D2", "Z", "KEEP2=1|VAL(2)"},
                         {"S3", "E3", "D3", "Q", ""}}));
  ASSERT_TRUE(editor.ShowFormulae1Click());
  std::vector<std::string> shown;
  Walk(editor.TreeView1, 0, shown);
  const std::vector<std::string> head(shown.begin(), shown.begin() + 17);
  // The second row's formula is listed before the first's. A "|" routine is split under "0.
  // Routine" and a "," list under "0. Zoom", followed by the row's four cells as steps 1 to 4. The
  // third row, whose formula is empty, is not among these 17 lines.
  EXPECT_EQ(head,
            (std::vector<std::string>{
                "Formulae", ".KEEP2=1|VAL(2)", "..0. Routine", "...01. KEEP2=1", "...02. VAL(2)",
                "..1. S2", "..2. E2", "..3. D2", "..4. Z", ".VAL(1),KEEP12,X", "..0. Zoom",
                "...01. VAL(1)", "...02. KEEP12", "...03. X", "..1. S", "..2. E", "..3. D"}));
  const auto contains = [&shown](const std::string& text) {
    return std::find(shown.begin(), shown.end(), text) != shown.end();
  };
  // Unused keep variables are matched by whole name: KEEP12 and KEEP2 are used, yet KEEP1 still
  // counts as unused. The list runs up to KEEP499.
  EXPECT_TRUE(contains(".KEEP1"));
  EXPECT_FALSE(contains(".KEEP12"));
  EXPECT_FALSE(contains(".KEEP2"));
  EXPECT_TRUE(contains(".KEEP499"));

  // Loading the trees again replaces the report in TreeView1.
  ASSERT_TRUE(editor.tv1());
  EXPECT_NE(editor.TreeView1.front().text, "Formulae");
}

TEST(CrosswalkReport, LongListsAreNumberedWideEnoughToKeepTheirOrder) {
  std::string formula = "F1";
  for (int n = 2; n <= 100; ++n) formula += ",F" + std::to_string(n);
  const std::string text = editors::CrosswalkFormulaeText({{"S", "E", "D", "X", formula}});
  // One hundred items are numbered with three digits, so 001 sorts before 100.
  EXPECT_NE(text.find("\t\t\t001. F1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t100. F100\r\n"), std::string::npos);
}

TEST(CrosswalkCrossReference, ASegmentWiderThanTheGridGrowsIt) {
  editors::MessageModel target;
  // A single empty title row, so the 500 elements occupy rows 1 to 500.
  target.StringGrid3.cells.resize(1);
  for (int n = 1; n <= 500; ++n) {
    target.StringGrid3.cells.push_back(Element("WIDE", std::to_string(n), "E" + std::to_string(n)));
  }
  const auto grid = editors::CrossReference({{"S", "E", "WIDE", "E500", "F", "Y"}}, target);
  // One title column plus 500 element columns gives 501 columns, wider than the usual grid.
  ASSERT_EQ(grid[0].size(), 501u);
  EXPECT_EQ(grid[0][500], "500");
  EXPECT_EQ(grid[1][500], "E500");
  EXPECT_EQ(grid[2][500], "F");
}

}  // namespace
