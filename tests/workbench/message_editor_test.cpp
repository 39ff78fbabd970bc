// The message editor headless: reading and writing definition files, the
// tree and the reports drawn from them, the tools that copy cells from other
// files and the rule list that edits one cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/model/message_editor.h"
#include "workbench/editors/model/message_tree.h"

namespace {

using editors::MessageEditor;
using shell_test::AnsweringPrompt;
using shell_test::Home;
using Row = std::vector<std::string>;

// A definition file in the editor's own form.
std::string ForText(const std::string& code, const std::string& version,
                    const std::string& standard, const std::vector<Row>& segments,
                    const std::vector<Row>& elements) {
  // Writes the seven header lines: code in FORMAT, version in FORMAT1, standard in FORMAT6, the
  // rest fixed; every line ends in CRLF.
  std::string text = "FORMAT+" + code + "\r\nFORMAT1+" + version +
                     "\r\nFORMAT2+R\r\nFORMAT3+UN\r\nFORMAT4+1\r\nFORMAT5+2001\r\nFORMAT6+" +
                     standard + "\r\n";
  // Segment rows become RECDIC lines and element rows RECDATA lines, one line per cell.
  for (const auto& [tag, rows] : {std::pair{"RECDIC+", &segments}, {"RECDATA+", &elements}}) {
    // Each row is a copy padded or cut to eleven cells, so a short row such as {"1", "ST"} writes
    // eleven lines, nine of them empty, and the caller's rows are left as they are.
    for (Row row : *rows) {
      row.resize(11);
      for (const std::string& cell : row) text += std::string(tag) + cell + "\r\n";
    }
  }
  return text;
}

// A loop SG2 with the segment NAD under it, and NAD's composite C082 with
// its component 3039.
std::string LoopMessage(const std::string& standard = "EDIFACT", const std::string& level = "") {
  // The level argument fills the loop row's tenth cell, empty by default; NAD's ninth cell names
  // SG2, and both NAD elements name NAD in their first cell.
  return ForText("ORDERS", "D96A", standard,
                 {{"0001", "SG2", "+", "C", "Party", "99", "0", "", "", level, "L"},
                  {"0002", "NAD", "+", "M", "Name", "1", "2", "", "SG2", "", "S"}},
                 {{"NAD", "1", "C082", "", "+", "C", "Party id", "", "", "", "C"},
                  {"NAD", "2", "3039", "35", "'", "M", "Id", "AN..35", "", "", "DC"}});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Splits text whose lines all end in CRLF; the final CRLF gives no trailing empty line. For
  // "A\r\nB\r\n", start goes 0, 3, 6 and yields A and B.
  for (std::size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Node texts in tree order, each preceded by one "." a level.
void Walk(const std::vector<shell::TreeNode>& nodes, int level, std::vector<std::string>& out) {
  for (const shell::TreeNode& node : nodes) {
    out.push_back(std::string(static_cast<std::size_t>(level), '.') + node.text);
    // Children follow their parent directly, depth first, so the list matches the tree's display
    // order.
    Walk(node.children, level + 1, out);
  }
}
std::vector<std::string> Shown(const std::vector<shell::TreeNode>& nodes) {
  std::vector<std::string> out;
  // Top-level nodes start at level 0 and so carry no dot.
  Walk(nodes, 0, out);
  return out;
}

std::vector<std::string> Files(const Home& home) {
  std::vector<std::string> names;
  // Only the top level of the home is listed; the names are sorted because directory order is
  // unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(home.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class MessageEditorTest : public ::testing::Test {
 protected:
  // Writes the bytes, points the editor at the file with the chosen layout and loads it; the load
  // result is not checked here, so tests that need it call loadmessage themselves.
  MessageEditor& Open(const std::string& name, const std::string& bytes,
                      const std::string& layout = "4.0") {
    home.Write(name, bytes);
    editor.FileName = home / name;
    editor.LayoutChoice = layout;
    editor.loadmessage();
    return editor;
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  // The editor is built from prompt and frameWork, which therefore stay declared above it.
  MessageEditor editor{prompt, frameWork};
};

// segments and elements hold the expected grid rows after the header row; file is the name written
// into the home, and layout is the LayoutChoice used to read it.
struct LoadCase {
  const char* name;
  std::string file;
  std::string bytes;
  std::string layout;
  std::string code, version;
  std::vector<Row> segments, elements;
};

TEST_F(MessageEditorTest, LoadsEveryLayoutWithCodeAndVersionFromTheName) {
  // The header names OTHER and X so the cases can show that the file name, not the header,
  // supplies code and version.
  const std::string header = "FORMAT+OTHER\r\nFORMAT1+X\r\nFORMAT6+EDIFACT\r\n";
  const Row nad = {"0001", "NAD", "+", "M", "Name", "1", "1", "", "", "", "S"};
  const Row id = {"NAD", "1", "3035", "3", "'", "M", "Party", "AN..3", "", "", ""};
  // MY_MSG_01 splits at its last underscore into MY_MSG and 01. Layout 2.2 stores seven segment
  // cells and four element cells with no segment code, yet the loaded element row starts with BGM;
  // layout 3.1 stores eight and six. A trailing element of three cells is dropped.
  const std::vector<LoadCase> cases = {
      {"NameOverridesHeader", "ORDERS_D96A.for", ForText("OTHER", "X", "EDIFACT", {nad}, {id}),
       "4.0", "ORDERS", "D96A", {nad}, {id}},
      {"NoVersion", "ORDERS.for", ForText("ORDERS", "", "EDIFACT", {nad}, {}), "4.0", "ORDERS",
       "", {nad}, {}},
      {"LastUnderscoreSplits", "MY_MSG_01.for", ForText("A", "", "X12", {}, {}), "4.0", "MY_MSG",
       "01", {}, {}},
      {"OlderLayout22", "BGM.for",
       header +
           "RECDIC+1\r\nRECDIC+BGM\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+Begin\r\nRECDIC+1\r\n"
           "RECDIC+1\r\nRECDATA+1\r\nRECDATA+1004\r\nRECDATA+35\r\nRECDATA+'\r\n",
       "2.2", "BGM", "",
       {{"1", "BGM", "+", "M", "Begin", "1", "1", "", "", "", ""}},
       {{"BGM", "1", "1004", "35", "'", "", "", "", "", "", ""}}},
      {"OlderLayout31", "BGM.for",
       header +
           "RECDIC+1\r\nRECDIC+BGM\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+Begin\r\nRECDIC+1\r\n"
           "RECDIC+1\r\nRECDIC+R\r\nRECDATA+BGM\r\nRECDATA+1\r\nRECDATA+1004\r\nRECDATA+35\r\n"
           "RECDATA+'\r\nRECDATA+M\r\n",
       "3.1", "BGM", "",
       {{"1", "BGM", "+", "M", "Begin", "1", "1", "R", "", "", ""}},
       {{"BGM", "1", "1004", "35", "'", "M", "", "", "", "", ""}}},
      {"IncompleteTrailingRowDropped", "ORDERS.for",
       ForText("ORDERS", "", "EDIFACT", {nad}, {}) +
           "RECDATA+NAD\r\nRECDATA+1\r\nRECDATA+3035\r\n",
       "4.0", "ORDERS", "", {nad}, {}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.file, c.bytes, c.layout);
    EXPECT_EQ(editor.model.code, c.code);
    EXPECT_EQ(editor.model.version, c.version);
    // Row 0 of each grid is left out of the comparison.
    EXPECT_EQ(std::vector<Row>(editor.model.StringGrid2.cells.begin() + 1,
                               editor.model.StringGrid2.cells.end()),
              c.segments);
    EXPECT_EQ(std::vector<Row>(editor.model.StringGrid3.cells.begin() + 1,
                               editor.model.StringGrid3.cells.end()),
              c.elements);
    // After a load, the segment grid is the current one.
    EXPECT_EQ(frameWork.CurrentGrid, &editor.grid2);
  }
}

TEST_F(MessageEditorTest, OpenAndSaveWithoutAChangeKeepsEveryByte) {
  for (const std::string name : {"ORDERS_D96A.for", "ORDERS.for", "MY_MSG.for"}) {
    SCOPED_TRACE(name);
    // Header code and version are taken from the name so that the name-derived values the saver
    // writes match the bytes read.
    const editors::MessageName parts = editors::MessageNameOf(name);
    // The literal is split after \xDF so the following e is not read as one more hex digit of the
    // escape; these high bytes and the trailing space must survive the round trip.
    const std::string bytes =
        ForText(parts.code, parts.version, "EDIFACT",
                {{"0001", "NAD", "+", "M", "Stra\xDF" "e \xE9", "1", "1", "", "", "", "S"}},
                {{"NAD", "1", "3035", "3", "'", "M", "caf\xE9 ", "", "", "", ""}});
    Open(name, bytes);
    ASSERT_TRUE(editor.savemessage());
    EXPECT_EQ(home.Read(name), bytes);
  }
  // Saving leaves no extra file beside the three messages and shows no prompt.
  EXPECT_EQ(Files(home), (std::vector<std::string>{"MY_MSG.for", "ORDERS.for", "ORDERS_D96A.for"}));
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(MessageEditorTest, OlderLayoutsAreSavedInElevenCells) {
  Open("BGM.for",
       "FORMAT+BGM\r\nRECDIC+1\r\nRECDIC+BGM\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+B\r\nRECDIC+1\r\n"
       "RECDIC+1\r\nRECDATA+1\r\nRECDATA+1004\r\nRECDATA+35\r\nRECDATA+'\r\n",
       "2.2");
  ASSERT_TRUE(editor.savemessage());
  // The saved file has all seven header lines even when empty, each row padded to eleven cells,
  // and the element row led by its segment code BGM, as in layout 4.0.
  EXPECT_EQ(home.Read("BGM.for"),
            "FORMAT+BGM\r\nFORMAT1+\r\nFORMAT2+\r\nFORMAT3+\r\nFORMAT4+\r\nFORMAT5+\r\nFORMAT6+\r\n"
            "RECDIC+1\r\nRECDIC+BGM\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+B\r\nRECDIC+1\r\nRECDIC+1\r\n"
            "RECDIC+\r\nRECDIC+\r\nRECDIC+\r\nRECDIC+\r\n"
            "RECDATA+BGM\r\nRECDATA+1\r\nRECDATA+1004\r\nRECDATA+35\r\nRECDATA+'\r\nRECDATA+\r\n"
            "RECDATA+\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\n");
}

TEST_F(MessageEditorTest, ANewCodeIsWrittenBesideTheOldFileAndSelected) {
  std::vector<std::string> renamed;
  editor.onRenamed = [&renamed](const std::string& name) { renamed.push_back(name); };
  const std::string a = ForText("A", "", "X12", {{"1", "ST"}}, {});
  Open("A.for", a);
  // Changing the code makes the save target B.for; A.for keeps its bytes, onRenamed gets the bare
  // new name, and FileName still names A.for.
  editor.model.code = "B";
  ASSERT_TRUE(editor.savemessage());
  EXPECT_EQ(home.Read("A.for"), a);
  EXPECT_EQ(Lines(home.Read("B.for"))[0], "FORMAT+B");
  EXPECT_EQ(renamed, std::vector<std::string>{"B.for"});
  EXPECT_EQ(editor.FileName, home / "A.for");
}

TEST_F(MessageEditorTest, SavingOntoAnotherMessageOnlyAfterYes) {
  const std::string other = ForText("B", "", "X12", {}, {});
  // Yes comes last; B.for is rewritten and A reloaded each pass, so every case starts from the
  // same files. No and Cancel both make savemessage return false and leave B.for as it was.
  for (const auto& [answer, replaced] : {std::pair{shell::Answer::No, false},
                                         {shell::Answer::Cancel, false},
                                         {shell::Answer::Yes, true}}) {
    SCOPED_TRACE(static_cast<int>(answer));
    home.Write("B.for", other);
    Open("A.for", ForText("A", "", "X12", {{"1", "ST"}}, {}));
    editor.model.code = "B";
    prompt.shown.clear();
    prompt.answers = {answer};
    EXPECT_EQ(editor.savemessage(), replaced);
    // Exactly one question is asked, naming the full path of the file to be replaced.
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "OK to overwrite " + (home / "B.for"));
    EXPECT_EQ(home.Read("B.for") != other, replaced);
  }
}

TEST_F(MessageEditorTest, BadInputIsRefusedWritingNothing) {
  struct Case {
    const char* name;
    std::string fileName, code, version;
    std::string shown;
  };
  // A single load serves all cases; each case sets the file name, code and version directly and
  // expects one message containing the given part, while the home still holds only A.for.
  Open("A.for", ForText("A", "", "X12", {{"1", "ST"}}, {}));
  const std::vector<Case> cases = {
      {"NoFileName", "", "A", "", "File name must be specified"},
      {"NoCode", home / "A.for", "", "", "The Message code must be specified"},
      {"SlashInCode", home / "A.for", "X/Y", "", "message code \"X/Y\""},
      {"BackslashInVersion", home / "A.for", "A", "D\\1", "version \"D\\1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.FileName = c.fileName;
    editor.model.code = c.code;
    editor.model.version = c.version;
    prompt.shown.clear();
    EXPECT_FALSE(editor.savemessage());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].find(c.shown), std::string::npos) << prompt.shown[0];
    EXPECT_EQ(Files(home), std::vector<std::string>{"A.for"});
  }
}

TEST_F(MessageEditorTest, AnUnreadableFileLeavesTheMessageAsItWas) {
  Open("A.for", ForText("A", "", "X12", {{"1", "ST"}}, {}));
  const shell::Control before = editor.model.StringGrid2;
  editor.FileName = home / "missing.for";
  // A failed load shows one message and leaves the grids and code from the last good load.
  EXPECT_FALSE(editor.loadmessage());
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(editor.model.StringGrid2, before);
  EXPECT_EQ(editor.model.code, "A");
}

TEST_F(MessageEditorTest, TreeNestsLoopsSegmentsAndElements) {
  Open("ORDERS_D96A.for", LoopMessage());
  ASSERT_TRUE(editor.buildtree());
  // The loop node is labelled Loop: SG2 and holds NAD, whose composite C082 holds the component
  // 3039.
  EXPECT_EQ(Shown(editor.tree), (std::vector<std::string>{"Segments", "Loop: SG2", ".NAD",
                                                          "..C082", "...3039"}));
}

TEST_F(MessageEditorTest, XmlTreeIndentsByLevel) {
  Open("PO.for", ForText("PO", "", "XMLDTD",
                         {{"1", "order", ">", "M", "", "1", "1", "", "", "0", "L"},
                          {"2", "line", ">", "M", "", "1", "1", "", "order", "1", "S"}},
                         {{"line", "1", "sku", "", ">", "M", "", "", "", "", ""}}));
  // For XMLDTD each level below the top adds a tab, and the element sku sits one level below its
  // segment line; MessageTreeText returns CRLF-separated lines.
  EXPECT_EQ(Lines(editors::MessageTreeText(editor.model)),
            (std::vector<std::string>{"Segments", "order", "\tline", "\t\tsku"}));
}

TEST_F(MessageEditorTest, ATreeThatCannotBeDrawnLeavesTheTreeAsItWas) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string shown;
  };
  const std::vector<Case> cases = {
      // A segment with PARENT under a loop of level 1 that has no PARENT
      // lands two levels below the loop.
      {"TooDeep", LoopMessage("EDIFACT", "1"), "Tree line 3 \"NAD\""},
      {"XmlLevelNotANumber",
       ForText("PO", "", "XMLDTD", {{"1", "order", ">", "M", "", "1", "1", "", "", "x", "S"}}, {}),
       "LEVEL/ANCHOR \"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good tree is built first from LoopMessage so a failed build can be seen to keep it; only
    // part of the message is matched.
    Open("ORDERS_D96A.for", LoopMessage());
    ASSERT_TRUE(editor.buildtree());
    const std::vector<std::string> before = Shown(editor.tree);
    Open("BAD.for", c.bytes);
    prompt.shown.clear();
    // A failing buildtree returns false with one message and keeps the earlier tree.
    EXPECT_FALSE(editor.buildtree());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_NE(prompt.shown[0].find(c.shown), std::string::npos) << prompt.shown[0];
    EXPECT_EQ(Shown(editor.tree), before);
  }
}

TEST_F(MessageEditorTest, FormulaeReportListsSortedSections) {
  // Business Rules lists each segment's rules split at |; LP's own cell IGNORED is absent, while
  // IT1, whose parent cell is LP, appears as LP/IT1.
  Open("INV.for",
       ForText("INV", "", "X12",
               {{"1", "N1", "*", "C", "", "1", "2", "b|A", "", "", "S"},
                {"2", "LP", "*", "O", "", "1", "0", "IGNORED", "", "", "L"},
                {"3", "IT1", "*", "O", "", "1", "1", "X=1", "LP", "", "S"}},
               {{"N1", "1", "N101", "", "*", "M", "code", "AN2", "KEEP12=VAL(X)", "", ""},
                {"N1", "2", "N102", "", "~", "O", "name", "", "keep2=N102", "", ""},
                {"IT1", "1", "C1", "", "*", "O", "", "", "KEEP3=1", "", "C"}}));
  ASSERT_TRUE(editor.ShowFormulae1Click());
  // The order A before b, KEEP12 before keep2, and AN2, code, N1, N101 shows that entries compare
  // without regard to case, with an empty cell first. Used KEEP variables holds KEEP12 and KEEP3
  // but not keep2, and KEEP3=1 appears in neither formulae section.
  EXPECT_EQ(Shown(editor.tree),
            (std::vector<std::string>{
                "Business Rules", ".LP/IT1", "..X=1", ".N1", "..A", "..b",
                "Formulae (Sorted by KEEP)", ".KEEP12=VAL(X)", "..AN2", "..code", "..N1",
                "..N101", ".keep2=N102", "..", "..N1", "..N102", "..name",
                "Formulae (Sorted by SEGMENT/DATA ELEMENT)", ".N1/N101", "..AN2", "..code",
                "..KEEP12=VAL(X)", ".N1/N102", "..", "..keep2=N102", "..name",
                "Used KEEP variables", ".KEEP12", ".KEEP3"}));
}

TEST_F(MessageEditorTest, StandardCodesNameTheCodeFile) {
  Open("INV.for", ForText("INV", "", "X12", {{"1", "N1"}},
                          {{"N1", "1", "N101_2", "", "*", "M", "", "", "", "OLD", ""},
                           {"N1", "2", "98", "", "*", "M", "", "", "", "", ""},
                           {"N1", "3", "N102", "", "~", "M", "", "", "", "KEPT", ""}}));
  home.Write("codes.csv", "CD.N101.1,BY,Buyer,\r\nCD.980.1,X,,\r\n");
  // prompt.files supplies the file the command asks for.
  prompt.files = {home / "codes.csv"};
  // N101_2 takes the bare file name codes.csv in place of OLD, 98 stays empty since only 980 is
  // listed, and N102, with no line, keeps KEPT.
  ASSERT_TRUE(editor.StandardCodes1Click());
  EXPECT_EQ(editor.model.Element(1, norq::kElementStdCodes), "codes.csv");
  EXPECT_EQ(editor.model.Element(2, norq::kElementStdCodes), "");
  EXPECT_EQ(editor.model.Element(3, norq::kElementStdCodes), "KEPT");
}

TEST_F(MessageEditorTest, PatternsAreCopiedFromAnotherMessage) {
  Open("INV.for", ForText("INV", "", "X12", {{"1", "N1"}},
                          {{"N1", "1", "N101", "", "*", "M", "", "AN2", "", "", ""},
                           {"N1", "2", "N102", "", "*", "M", "", "AN9", "", "", ""},
                           {"N1", "3", "N103", "", "~", "M", "", "KEPT", "", "", ""}}));
  home.Write("other.for",
             ForText("O", "", "X12", {{"1", "N1"}},
                     {{"N1", "1", "N101", "", "*", "M", "", "ID3", "", "", ""},
                      {"N1", "2", "N102", "", "*", "M", "", "", "", "", ""},
                      {"N2", "1", "N103", "", "*", "M", "", "AN1", "", "", ""}}));
  prompt.files = {home / "other.for"};
  // Patterns are matched by segment and element: N101 takes ID3, N102 takes the other file's empty
  // pattern over AN9, and N103 keeps KEPT because the other file has it under N2.
  ASSERT_TRUE(editor.CrossReference1Click());
  EXPECT_EQ(editor.model.Element(1, norq::kElementPattern), "ID3");
  EXPECT_EQ(editor.model.Element(2, norq::kElementPattern), "");
  EXPECT_EQ(editor.model.Element(3, norq::kElementPattern), "KEPT");
}

TEST_F(MessageEditorTest, DetailsAndTopRowFollowTheElements) {
  Open("ORDERS_D96A.for", LoopMessage());
  // Double-clicking an element node shows one message with its row's cells separated by tabs; the
  // Segments node shows nothing.
  editor.TreeView1DblClick("3039");
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0], "NAD\t2\t3039\t35\t'\tM\n\t\t\tId\tAN..35\t\t\tDC\t\n-------\n");
  editor.TreeView1DblClick("Segments");
  EXPECT_EQ(prompt.shown.size(), 1u);
  // viewtoprow moves the element grid to the first element of the selected segment; the loop row
  // has none, so TopRow stays 5, while NAD's first element is row 1.
  editor.grid3.TopRow = 5;
  editor.grid2.Row = 1;  // the loop: no element names it
  editor.viewtoprow();
  EXPECT_EQ(editor.grid3.TopRow, 5);
  editor.grid2.Row = 2;
  editor.viewtoprow();
  EXPECT_EQ(editor.grid3.TopRow, 1);
}

TEST_F(MessageEditorTest, TheRuleListWritesBackOnlyItsCell) {
  struct Case {
    const char* name;
    int grid, col, row;
    std::string title;  // empty: the place has no rules
    int targetCol;
  };
  // Each case writes A|B into the target cell, so the list opens with the title row, A, B and one
  // blank row; clearing A and filling the blank with C must save as B|C, with blank rows dropped.
  // In the segment grid, column 4 still edits the rule column.
  const std::vector<Case> cases = {
      {"SegmentsAnyColumnEditRule", 2, 4, 2, "BUSINESS RULES", norq::kSegmentRule},
      {"Formula", 3, norq::kElementFormula, 2, "FORMULAE", norq::kElementFormula},
      {"Pattern", 3, norq::kElementPattern, 1, "LOOP/PATTERN", norq::kElementPattern},
      {"Moc", 3, norq::kElementMoc, 2, "LOOP/M or O or C", norq::kElementMoc},
      {"StdCodes", 3, norq::kElementStdCodes, 2, "LOOP/STANDARD CODES", norq::kElementStdCodes},
      {"ElementName", 3, norq::kElementName, 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("ORDERS_D96A.for", LoopMessage());
    // The snapshots are taken after A|B is written, so the expected grid differs from them only in
    // the target cell, and the other grid must not change at all.
    shell::Control& grid = c.grid == 2 ? editor.model.StringGrid2 : editor.model.StringGrid3;
    grid.cells[c.row][c.targetCol] = "A|B";
    const shell::Control segments = editor.model.StringGrid2;
    const shell::Control elements = editor.model.StringGrid3;
    // GridEnter comes before the cursor is placed; after RulesClosed, the same grid must be
    // current again.
    editor.GridEnter(c.grid);
    shell::StringGrid& cursor = c.grid == 2 ? editor.grid2 : editor.grid3;
    cursor.Col = c.col;
    cursor.Row = c.row;
    // The caption from the constructor's prefix is replaced once the list opens; a place without
    // rules, such as the element name, opens nothing and returns false.
    editors::RuleList rules("Q ");
    EXPECT_EQ(rules.Caption, "Q Maintain Rules");
    const bool opened = editor.BusinessRules1Click(rules);
    EXPECT_EQ(opened, !c.title.empty());
    if (!opened) continue;
    EXPECT_EQ(rules.Caption, "Maintain Rules and Formulae");
    EXPECT_EQ(rules.StringGrid1.cells,
              (std::vector<Row>{{c.title}, {"A"}, {"B"}, {""}}));
    rules.StringGrid1.cells[1][0] = "";
    rules.StringGrid1.cells.back()[0] = "C";
    rules.SaveButtonClick();
    editor.RulesClosed();
    EXPECT_EQ(frameWork.CurrentGrid, &cursor);
    shell::Control expected = c.grid == 2 ? segments : elements;
    expected.cells[c.row][c.targetCol] = "B|C";
    EXPECT_EQ(grid, expected);
    EXPECT_EQ(c.grid == 2 ? editor.model.StringGrid3 : editor.model.StringGrid2,
              c.grid == 2 ? elements : segments);
  }
}

TEST(RuleListTest, RowOperationsActOnlyWhileTheListHasTheFocus) {
  editors::RuleList rules;
  rules.Open("Maintain Rules and Formulae", "FORMULAE", "A|B", [](const std::string&) {});
  rules.Grid.Row = 1;
  // Insert does nothing until Grid.Focused is set: the list starts with four rows, the title, A, B
  // and a blank one.
  rules.InsertButtonClick();
  EXPECT_EQ(rules.StringGrid1.cells.size(), 4u);
  rules.Grid.Focused = true;
  rules.InsertButtonClick();
  EXPECT_EQ(rules.StringGrid1.cells.size(), 5u);
  rules.Grid.Row = 1;
  // Both deletes act on row 1 and take out A and the inserted blank row, so Joined gives B alone
  // without the empty last row.
  rules.DeleteButtonClick();
  rules.DeleteButtonClick();
  EXPECT_EQ(rules.Joined(), "B");
}

}  // namespace
