// The message wizards headless: a standards repository in a small home
// imported through the create-message pipeline and read back with the
// engine's reader, and the text wizard's field grid and message.
#include "workbench/editors/model/message_wizards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/object_operations.h"

namespace {

using editors::CsvRow;
using shell_test::AnsweringPrompt;
using shell_test::Home;
using Row = std::vector<std::string>;

// The cells of a data row that a case looks at, by column title.
std::string Cell(const editors::MessageModel& model, bool segment, const std::string& id,
                 std::size_t cell) {
  // Segment rows are matched by column 1 of StringGrid2 and element rows by column 2 of
  // StringGrid3; the loop starts at 1 so the title row is never matched.
  const shell::Control& grid = segment ? model.StringGrid2 : model.StringGrid3;
  for (std::size_t r = 1; r < grid.cells.size(); ++r) {
    if (grid.cells[r][segment ? 1 : 2] == id) return grid.cells[r][cell];
  }
  // A missing row gives a readable marker instead of an empty cell, so a case can tell "no row"
  // from "empty cell".
  return "<no row " + id + ">";
}

// kEdifact and kX12 are standard rows as STANDARDS.csv lists them: code, description, type,
// version, release, agency.
const CsvRow kEdifact = {"D96A", "EDIFACT D96A", "EDIFACT", "D", "96A", "UN"};
const CsvRow kX12 = {"X12", "X12 4010", "X12", "004", "010", "X"};
// A directory line keeps its empty third field, so a message row always has three cells.
const CsvRow kOrders = {"ORDERS", "Purchase order", ""};

class StandardsImport : public testing::Test {
 protected:
  StandardsImport() {
    // This list starts with a title line, which ReadStandardsList returns as a row like any other.
    home.Write("STANDARDS.csv", "Standard,Description,Type,Version,Release,Agency\r\n"
                                "D96A,EDIFACT D96A,EDIFACT,D,96A,UN\r\n");
    home.Write("D96A_DIRECTORY.csv", "ORDERS,Purchase order,\r\n");
    // The lines hold an envelope line named Message, one with leading spaces, a blank line, a
    // segment group SG2, NAD at level 2 under it, and an INVOIC line that must not reach ORDERS.
    home.Write("D96A_MESSAGES.csv",
               "ORDERS,Message,,,1,0\r\n  ORDERS,UNH,,,1,0\r\n\r\nORDERS,SG2,Segment group 2,C,99,1\r\n"
               "ORDERS,NAD,,,1,2\r\nINVOIC,BGM,,,1,0\r\n");
    // NAD's S line gives the segment its name and its C line brings in composite C082; UNH's line
    // ends with an extra empty field.
    home.Write("D96A_SEGMENTS.csv",
               "UNH,0062,Message reference,0,D,\r\nNAD,,Name and address,,S\r\n"
               "NAD,C082,Party identification details,1,C\r\n");
    home.Write("D96A_COMPOSITES.csv",
               "C082,,Party identification details,,C\r\nC082,3039,Party id,,DC\r\n");
    // Two pattern lines for 0062, where the later one must win and whose name holds a comma.
    home.Write("D96A_ELEMENTS.csv",
               "0062,an..9,Old text\r\n0062,AN..14,Message reference number, unique\r\n");
    home.Write("X12_MESSAGES.csv", "850,ISA,,,1,0\r\n850,BEG,,C,1,0\r\n");
    home.Write("X12_SEGMENTS.csv", "ISA,I01,Authorization qualifier,0,D\r\nBEG,353,Purpose,1,D\r\nBEG,92,Type,1,D\r\n");
    home.Write("X12_ELEMENTS.csv", "I01,N9..9,Qualifier\r\n353,ID2..2,Purpose code\r\n");
    // Every test starts with the editor open on a fresh skeleton, as after the shell's New
    // Message.
    NewSkeleton();
  }

  // The shell's New Message: a skeleton file opened in the editor.
  void NewSkeleton() {
    skeleton = home / "New_Message1.for";
    home.Write("New_Message1.for", shell::SkeletonOf('M').text);
    editor.FileName = skeleton;
    // ASSERT inside a void helper only leaves the helper, so a failed load still lets the test
    // body run.
    ASSERT_TRUE(editor.loadmessage());
  }

  // CreateMessage gets the open editor, a fill step that imports the standard message into the
  // model, and a close step that only counts; its result says whether a message was saved.
  bool Create(const CsvRow& standard, const CsvRow& message) {
    return editors::CreateMessage(
        editor, prompt,
        [&](editors::MessageModel& model) {
          editors::ImportStandardMessage(model, home.path(), standard, message);
        },
        [this] { ++closed; });
  }

  // A fresh model read from disk, so the checks see what was written rather than what the editor
  // still holds.
  editors::MessageModel ReadBack(const std::string& name) {
    editors::MessageModel model;
    model.Load(home / name);
    return model;
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::MessageEditor editor{prompt, frameWork};
  std::string skeleton;
  // Counts calls of the close step; it stays 0 when a create is refused.
  int closed = 0;
};

// A list keeps its title line, and a missing file gives an empty result instead of an empty list.
TEST_F(StandardsImport, ListsReadEveryLineAndAMissingFileGivesNothing) {
  const auto standards = editors::ReadStandardsList(home / "STANDARDS.csv");
  ASSERT_TRUE(standards);
  EXPECT_EQ(*standards, (std::vector<CsvRow>{
                            {"Standard", "Description", "Type", "Version", "Release", "Agency"},
                            kEdifact}));
  EXPECT_EQ(*editors::ReadStandardsList(home / "D96A_DIRECTORY.csv"),
            std::vector<CsvRow>{kOrders});
  EXPECT_FALSE(editors::ReadStandardsList(home / "EANCOM_DIRECTORY.csv"));
}

// With three fields, "a,b,c,d," loses its one trailing comma and the rest, "c,d", stays in the
// third field; "  x,y" loses its leading spaces and has just two.
TEST_F(StandardsImport, DescriptionLinesDropOneTrailingCommaAndKeepTheRestInTheLastField) {
  home.Write("d.csv", "a,b,c,d,\r\n  x,y\r\n");
  EXPECT_EQ(*editors::ReadDescriptionFile(home / "d.csv", 3),
            (std::vector<CsvRow>{{"a", "b", "c,d"}, {"x", "y"}}));
}

TEST_F(StandardsImport, EdifactMessageIsSavedWithGroupsCompositesAndPatterns) {
  ASSERT_TRUE(Create(kEdifact, kOrders));
  EXPECT_EQ(closed, 1);
  // The untouched skeleton is deleted because the message is saved under its own name,
  // ORDERS_D.for.
  EXPECT_FALSE(base::FileExists(skeleton)) << "the untouched skeleton is removed";

  const editors::MessageModel model = ReadBack("ORDERS_D.for");
  EXPECT_EQ(model.standard, "D96A");
  EXPECT_EQ(model.release, "96A");
  EXPECT_EQ(model.agency, "UN");
  // Each case names a row by its id, in the segment or element grid, and the cell it expects.
  const struct {
    const char* what;
    bool segment;
    const char* id;
    std::size_t cell;
    const char* expected;
  } kCases[] = {
      {"UNH mandatory", true, "UNH", 3, "M"},
      {"UNH repeat", true, "UNH", 5, "1"},
      {"UNH a segment", true, "UNH", 10, "S"},
      {"UNH before the first group has no parent", true, "UNH", 8, ""},
      {"SG2 conditional", true, "SG2", 3, "C"},
      {"SG2 repeat", true, "SG2", 5, "99"},
      {"SG2 name", true, "SG2", 4, "Segment group 2"},
      {"SG2 a loop", true, "SG2", 10, "L"},
      {"SG2 at the base level has no parent", true, "SG2", 8, ""},
      {"SG2 at the base level has no anchor", true, "SG2", 9, ""},
      {"NAD mandatory", true, "NAD", 3, "M"},
      {"NAD under SG2", true, "NAD", 8, "SG2"},
      {"NAD named by its S line", true, "NAD", 4, "Name and address"},
      {"envelope lines are skipped", true, "Message", 1, "<no row Message>"},
      {"other messages are skipped", true, "BGM", 1, "<no row BGM>"},
      {"0 marks a mandatory element", false, "0062", 5, "M"},
      {"the last pattern line wins", false, "0062", 7, "AN..14"},
      {"the rest of the line is the name", false, "0062", 6, "Message reference number, unique"},
      {"C082 repeats once", false, "C082", 8, "1"},
      {"C082 has no separator", false, "C082", 4, ""},
      {"C082 named by its C line", false, "C082", 6, "Party identification details"},
      {"3039 a component", false, "3039", 4, ":"},
      {"3039 kind", false, "3039", 10, "DC"},
      {"3039 in NAD", false, "3039", 0, "NAD"},
  };
  // Each failure is labelled by the case's text.
  for (const auto& c : kCases) {
    EXPECT_EQ(Cell(model, c.segment, c.id, c.cell), c.expected) << c.what;
  }
}

TEST_F(StandardsImport, X12UsesItsLettersAndTakesIsaLengthsFromThePattern) {
  // X12 has no local directory file here, so the message row is given in full.
  ASSERT_TRUE(Create(kX12, {"850", "Purchase order", ""}));
  const editors::MessageModel model = ReadBack("850_004.for");
  // X12 marks an optional row with O where EDIFACT uses C, and its element separator is the
  // asterisk.
  EXPECT_EQ(Cell(model, true, "BEG", 3), "O");
  EXPECT_EQ(Cell(model, false, "353", 5), "O");
  EXPECT_EQ(Cell(model, false, "353", 4), "*");
  // I01 sits in ISA, so its length 9 comes from the pattern N9..9.
  EXPECT_EQ(Cell(model, false, "I01", 3), "9");
  EXPECT_EQ(Cell(model, false, "353", 3), "0") << "only ISA takes the pattern's length";
}

// Without the elements file the import goes on: 0062 has no pattern and keeps the name from its
// segment line.
TEST_F(StandardsImport, AMissingElementsFileIsSkipped) {
  std::remove((home / "D96A_ELEMENTS.csv").c_str());
  ASSERT_TRUE(Create(kEdifact, kOrders));
  const editors::MessageModel model = ReadBack("ORDERS_D.for");
  EXPECT_EQ(Cell(model, false, "0062", 7), "");
  EXPECT_EQ(Cell(model, false, "0062", 6), "Message reference");
}

// DESADV matches no line of D96A_MESSAGES.csv, yet a file is saved holding one empty segment row.
TEST_F(StandardsImport, AMessageMatchingNoLineIsSavedEmpty) {
  ASSERT_TRUE(Create(kEdifact, {"DESADV", "", ""}));
  EXPECT_EQ(ReadBack("DESADV_D.for").SegmentRows(), 1);
  EXPECT_EQ(ReadBack("DESADV_D.for").Segment(1, 1), "");
}

// One refused import: the messages file to use, the message row chosen, and text the prompt must
// contain.
struct Refusal {
  const char* name;
  const char* messages;
  CsvRow message;
  const char* shown;
};

class StandardsRefusal : public StandardsImport, public testing::WithParamInterface<Refusal> {};

// A refusal never calls the close step, shows a prompt, leaves the skeleton byte for byte and
// writes no message file.
TEST_P(StandardsRefusal, SavesNothing) {
  home.Write("D96A_MESSAGES.csv", GetParam().messages);
  EXPECT_FALSE(Create(kEdifact, GetParam().message));
  EXPECT_EQ(closed, 0);
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_NE(prompt.shown.back().find(GetParam().shown), std::string::npos) << prompt.shown.back();
  EXPECT_EQ(base::ReadWholeFile(skeleton), shell::SkeletonOf('M').text);
  EXPECT_FALSE(base::FileExists(home / "ORDERS_D.for"));
}

// BadLevel has a level that is not a number and the prompt quotes it; CodeNotAFileName has a slash
// in the code that would name the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardsRefusal,
    testing::Values(Refusal{"BadLevel", "ORDERS,UNH,,,1,x\r\n", kOrders, "'x'"},
                    Refusal{"CodeNotAFileName", "ORD/ERS,UNH,,,1,0\r\n",
                            {"ORD/ERS", "", ""}, "ORD/ERS"}),
    [](const auto& info) { return std::string(info.param.name); });

// The standard's type is iDOC and the message row's third field names the file to import; the file
// takes its name from the BEGIN_IDOC line and the standard row's version, 46C.
TEST_F(StandardsImport, IdocTakesTheRowsVersionAndItsOwnType) {
  home.Write("orders05.txt",
             "BEGIN_RECORD_SECTION\nBEGIN_DATA_RECORD\nBEGIN_FIELDS\nNAME SEGNAM\nLENGTH 30\n"
             "END_FIELDS\nEND_DATA_RECORD\nEND_RECORD_SECTION\nBEGIN_IDOC ORDERS05\n"
             "BEGIN_SEGMENT E2EDK01005\nSTATUS MANDATORY\nLOOPMAX 1\nBEGIN_FIELDS\nNAME ACTION\n"
             "LENGTH 000003\nCHARACTER_LAST 3\nEND_FIELDS\nEND_SEGMENT\nEND_IDOC\n");
  ASSERT_TRUE(Create({"SAP", "IDocs", "iDOC", "46C", "", ""}, {"ORDERS", "", "orders05.txt"}));
  ASSERT_TRUE(base::FileExists(home / "ORDERS05_46C.for")) << prompt.shown.back();
  const editors::MessageModel model = ReadBack("ORDERS05_46C.for");
  // The saved standard is IDOC, not the row's code SAP.
  EXPECT_EQ(model.standard, "IDOC");
  EXPECT_EQ(Cell(model, false, "ACTION", 3), "3");
}

// An import file that cannot be read is named in the prompt and the skeleton stays as it was.
TEST_F(StandardsImport, AnUnreadableImportFileSavesNothing) {
  EXPECT_FALSE(Create({"SAP", "IDocs", "iDOC", "46C", "", ""}, {"ORDERS", "", "missing.txt"}));
  EXPECT_NE(prompt.shown.back().find("missing.txt"), std::string::npos);
  EXPECT_EQ(base::ReadWholeFile(skeleton), shell::SkeletonOf('M').text);
}

// An existing ORDERS_D.for is kept when the replace question gets No, and replaced only after Yes.
TEST_F(StandardsImport, AnotherExistingMessageIsReplacedOnlyAfterYes) {
  home.Write("ORDERS_D.for", "FORMAT+OLD\r\n");
  prompt.answers = {shell::Answer::No};
  EXPECT_FALSE(Create(kEdifact, kOrders));
  EXPECT_EQ(base::ReadWholeFile(home / "ORDERS_D.for"), "FORMAT+OLD\r\n");

  // The second attempt starts from a fresh skeleton, as the shell's New Message would give.
  NewSkeleton();
  prompt.answers = {shell::Answer::Yes};
  ASSERT_TRUE(Create(kEdifact, kOrders));
  EXPECT_EQ(ReadBack("ORDERS_D.for").standard, "D96A");
}

// ---- Text file wizard ----

struct TextCase {
  // frd, fty and fdl are the wizard's choices for the names line, the field type and the
  // delimiter; other is the typed delimiter; grid holds the Data, Length and Fields rows.
  const char* name;
  const char* sample;
  int frd, fty, fdl;
  const char* other;
  std::vector<Row> grid;  // Data, Length, Fields without their titles
};

class TextWizardGrid : public testing::TestWithParam<TextCase> {};

// smartrec returns an empty text on success; each row's first cell, its title, is cut off before
// comparing.
TEST_P(TextWizardGrid, SampleGivesTheFields) {
  Home home;
  home.Write("sample.txt", GetParam().sample);
  editors::TextWizard wizard;
  wizard.LoadSample(home / "sample.txt");
  wizard.FRD = GetParam().frd;
  wizard.FTY = GetParam().fty;
  wizard.FDL = GetParam().fdl;
  wizard.Edit2 = GetParam().other;
  EXPECT_EQ(wizard.smartrec(), "");
  std::vector<Row> grid;
  for (const Row& row : wizard.grid) grid.emplace_back(row.begin() + 1, row.end());
  EXPECT_EQ(grid, GetParam().grid);
}

// NamesAndComma takes names from line one and data from line two; the trailing semicolon adds an
// empty third field; a lone names line leaves the data empty and loses its leading spaces; a blank
// first line is passed over; fixed keeps the whole line; -1 choices give one empty field.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWizardGrid,
    testing::Values(
        TextCase{"NamesAndComma", "ID,NAME,QTY\r\n1,Bolt,5\r\n", 1, 1, 1, "",
                 {{"1", "Bolt", "5"}, {"", "", ""}, {"ID", "NAME", "QTY"}}},
        TextCase{"TrailingDelimiterGivesAnEmptyField", "a;b;\r\n", 0, 1, 3, "",
                 {{"a", "b", ""}, {"", "", ""}, {"", "", ""}}},
        TextCase{"OneLineWithNames", "  ID|NAME\r\n", 1, 1, 4, "",
                 {{"", ""}, {"", ""}, {"ID", "NAME"}}},
        TextCase{"OtherOneCharacter", "\r\nx#y\r\n", 0, 1, 5, "#", {{"x", "y"}, {"", ""}, {"", ""}}},
        TextCase{"FixedKeepsTheWholeLine", "00042ABC\r\n", 0, 0, -1, "",
                 {{"00042ABC"}, {""}, {""}}},
        TextCase{"NoChoiceNoFields", "a,b\r\n", -1, -1, -1, "", {{""}, {""}, {""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An other-delimiter of two characters is refused with kOtherDelimiterLength, and the grid keeps a
// single field column with no delimiter set.
TEST(TextWizard, OtherWithTwoCharactersIsRefusedAndSplitsNothing) {
  editors::TextWizard wizard;
  wizard.sample = {"a::b"};
  wizard.FRD = 0;
  wizard.FTY = 1;
  wizard.FDL = editors::TextWizard::kOther;
  wizard.Edit2 = "::";
  EXPECT_EQ(wizard.smartrec(), editors::kOtherDelimiterLength);
  EXPECT_EQ(wizard.FieldColumns(), 1);
  EXPECT_EQ(wizard.delimiter, "");
}

// The first line holds the names and the second the data; a length typed in the Length row cuts
// both lines alike, 5 characters giving IDNUM and 00042, with the rest in the new column.
TEST(TextWizard, FixedLengthsAreCutLeftToRight) {
  editors::TextWizard wizard;
  wizard.sample = {"IDNUMNAME", "00042ABC"};
  wizard.FRD = 1;
  wizard.FTY = 0;
  ASSERT_EQ(wizard.smartrec(), "");
  wizard.grid[1][1] = "5";
  wizard.AddColumn();
  EXPECT_EQ(wizard.grid[0], (Row{"Data", "00042", "ABC"}));
  EXPECT_EQ(wizard.grid[1], (Row{"Length", "5", "3"}));
  EXPECT_EQ(wizard.grid[2], (Row{"Fields", "IDNUM", "NAME"}));
  // Removing a column joins its text back onto the previous one; the last field column is never
  // removed.
  wizard.RemoveColumn();
  EXPECT_EQ(wizard.grid[0], (Row{"Data", "00042ABC"}));
  wizard.RemoveColumn();
  EXPECT_EQ(wizard.FieldColumns(), 1) << "one field column always stays";
}

TEST(TextWizard, ChangingTheFileResetsTheChoicesAndTheGrid) {
  editors::TextWizard wizard;
  wizard.Edit1 = "a.txt";
  wizard.Edit2 = "#";
  wizard.FRD = wizard.FTY = wizard.FDL = 1;
  wizard.grid[0].push_back("x");
  // A changed file name keeps the name but clears the other delimiter, sets each choice back to -1
  // and shrinks the grid to one field column.
  wizard.Edit1Change();
  EXPECT_EQ(wizard.Edit1, "a.txt");
  EXPECT_EQ(wizard.Edit2, "");
  EXPECT_EQ(wizard.FRD + wizard.FTY + wizard.FDL, -3);
  EXPECT_EQ(wizard.FieldColumns(), 1);
  // FormActivate then clears the file name too.
  wizard.FormActivate();
  EXPECT_EQ(wizard.Edit1, "");
}

class TextMessage : public StandardsImport {
 protected:
  // Same create pipeline as the standards import, but the wizard fills the model.
  bool CreateText(const editors::TextWizard& wizard) {
    return editors::CreateMessage(
        editor, prompt, [&](editors::MessageModel& model) { wizard.Fill(model); },
        [this] { ++closed; });
  }
};

// Named comma fields become three element rows of segment L001 in a TITLED_FORM, each with 0 in
// cell 3, the comma as separator and D as its kind.
TEST_F(TextMessage, NamedFieldsBecomeElementsOfATitledForm) {
  editors::TextWizard wizard;
  wizard.sample = {"ID,NAME,QTY"};
  wizard.FRD = 1;
  wizard.FTY = 1;
  wizard.FDL = editors::TextWizard::kComma;
  wizard.smartrec();
  ASSERT_TRUE(CreateText(wizard));
  const editors::MessageModel model = ReadBack("New_Message1.for");
  EXPECT_EQ(model.standard, "TITLED_FORM");
  EXPECT_EQ(model.Segment(1, 1), "L001");
  ASSERT_EQ(model.ElementRows(), 3);
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(model.Element(row, 0), "L001");
    EXPECT_EQ(model.Element(row, 3), "0");
    EXPECT_EQ(model.Element(row, 4), ",");
    EXPECT_EQ(model.Element(row, 10), "D");
  }
  EXPECT_EQ(model.Element(2, 2), "NAME");
}

// Without a names line the fields have no names, so the create is refused before the skeleton
// changes; typing names into the Fields row lets it save a plain form whose standard text is
// "FORM,,2000,1".
TEST_F(TextMessage, FieldsWithoutNamesOfAPlainFormAreRefusedBeforeAnything) {
  editors::TextWizard wizard;
  wizard.sample = {"1,2"};
  wizard.FRD = 0;
  wizard.FTY = 1;
  wizard.FDL = editors::TextWizard::kComma;
  wizard.smartrec();
  EXPECT_FALSE(CreateText(wizard));
  EXPECT_EQ(prompt.shown.back(), editors::kNoFieldsDefined);
  EXPECT_EQ(base::ReadWholeFile(skeleton), shell::SkeletonOf('M').text);

  wizard.grid[2][1] = "A";
  wizard.grid[2][2] = "B";
  ASSERT_TRUE(CreateText(wizard));
  EXPECT_EQ(ReadBack("New_Message1.for").standard, "FORM,,2000,1");
}

}  // namespace
