// A message's imports and exports: the tab-delimited file both ways, the
// IDoc parser description and a segment copied from another message.
#include "workbench/editors/model/message_transfer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/file_update.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Pads each row to the eleven cells of a grid row, so short literals compare equal to grid rows.
Rows Padded(Rows rows) {
  for (Row& row : rows) row.resize(11);
  return rows;
}

Rows DataRows(const shell::Control& grid) { return Rows(grid.cells.begin() + 1, grid.cells.end()); }

// Keeps one header row at index 0 in each grid, replacing any data rows, then appends the padded
// rows from index 1.
void Fill(editors::MessageModel& model, const Rows& segments, const Rows& elements) {
  model.StringGrid2.cells.resize(1);
  model.StringGrid3.cells.resize(1);
  for (const Row& row : Padded(segments)) model.StringGrid2.cells.push_back(row);
  for (const Row& row : Padded(elements)) model.StringGrid3.cells.push_back(row);
}

// UNH appears on two rows so that tests can check how a repeated segment id is exported, imported
// and copied.
const Rows kSegments = {{"0001", "UNH", "+", "M", "Header", "1", "2", "", "", "", "S"},
                        {"0002", "NAD", "+", "C", "Party", "9", "1", "", "", "", "S"},
                        {"0003", "UNH", "+", "M", "Again", "1", "2", "", "", "", "S"}};
// The XXX row belongs to no segment row, so an export must drop it.
const Rows kElements = {{"UNH", "1", "0062", "14", "+", "M", "Reference", "AN..14", "", "", "D"},
                        {"XXX", "1", "orphan", "", "", "", "", "", "", "", "D"},
                        {"UNH", "2", "S009", "", "'", "M", "Id", "", "", "", "C"},
                        {"NAD", "1", "3035", "3", "'", "M", "Qualifier", "", "", "", "D"}};

class MessageTransfer : public testing::Test {
 protected:
  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::MessageEditor editor{prompt, frameWork};
};

// Each exported segment line is "S" followed by the row's eleven cells, each with its own trailing
// tab, then CRLF. That is why the first line ends with "S\t\r\n". The import goes into a default
// model, not the fixture's editor.
TEST_F(MessageTransfer, ExportThenImportIntoANewMessageGivesTheSameRows) {
  Fill(editor.model, kSegments, kElements);
  prompt.files = {home / "orders.txt"};
  ASSERT_TRUE(editors::Export1Click(editor, prompt));

  const std::string text = base::ReadWholeFile(home / "orders.txt");
  EXPECT_EQ(text.substr(0, text.find("\r\n") + 2),
            "S\t0001\tUNH\t+\tM\tHeader\t1\t2\t\t\t\tS\t\r\n");
  EXPECT_EQ(text.find("orphan"), std::string::npos);

  editors::MessageModel fresh;
  editors::loadtabmap(fresh, home / "orders.txt");
  EXPECT_EQ(DataRows(fresh.StringGrid2), kSegments);
  // A segment id on two rows has its elements after each of them.
  EXPECT_EQ(DataRows(fresh.StringGrid3),
            Rows({kElements[0], kElements[2], kElements[3], kElements[0], kElements[2]}));
}

// The first call finds old.txt existing, asks before overwriting it, and gets Cancel, so it
// returns false and the file keeps its text. The second call gets an empty name and is refused
// with a message. Each call shows "Export" first.
TEST_F(MessageTransfer, ExportAsksBeforeReplacingAndNeedsAName) {
  home.Write("old.txt", "kept");
  prompt.files = {home / "old.txt", ""};
  prompt.answers = {shell::Answer::Cancel};
  EXPECT_FALSE(editors::Export1Click(editor, prompt));
  EXPECT_FALSE(editors::Export1Click(editor, prompt));

  EXPECT_EQ(base::ReadWholeFile(home / "old.txt"), "kept");
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"Export", "OK to overwrite " + home / "old.txt",
                                                    "Export", "Save file name must be specified"}));
}

struct ImportCase {
  std::string name;
  std::string file;
  Rows segments, elements;  // the message before the import
  Rows segmentsOut, elementsOut;
};

void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

class TabImport : public testing::TestWithParam<ImportCase> {};

// Fill runs only when a case gives rows, so the cases without rows import into a default model's
// grids. Existing data rows must stay, with the file's lines appended by their leading kind.
TEST_P(TabImport, AppendsTheLinesByTheirKind) {
  const ImportCase& c = GetParam();
  Home home;
  home.Write("in.txt", c.file);
  editors::MessageModel model;
  if (!c.segments.empty() || !c.elements.empty()) Fill(model, c.segments, c.elements);

  editors::loadtabmap(model, home / "in.txt");
  EXPECT_EQ(DataRows(model.StringGrid2), Padded(c.segmentsOut));
  EXPECT_EQ(DataRows(model.StringGrid3), Padded(c.elementsOut));
}

// In the first case, the short line "S\t0001\tUNH" gives {"0001","UNH",...} with its kind 'S'
// placed in the last cell, column 10. A line ending in LF alone is still read. "note" starts with
// neither kind and adds no row.
INSTANTIATE_TEST_SUITE_P(
    Files, TabImport,
    testing::Values(
        ImportCase{"AShortLineTakesItsKindAsLastCell",
                   "S\t0001\tUNH\r\nD\tUNH\t1\tS009\nnote\r\n",
                   {},
                   {},
                   {{"0001", "UNH", "", "", "", "", "", "", "", "", "S"}},
                   {{"UNH", "1", "S009", "", "", "", "", "", "", "", "D"}}},
        ImportCase{"RowsAlreadyThereStay",
                   "S\t0002\tBGM\t+\tM\t\t\t\t\t\t\tS\t\r\nD\tBGM\t1\t1004\r\n",
                   {{"0001", "UNH"}},
                   {{"UNH", "1", "0062"}},
                   {{"0001", "UNH"}, {"0002", "BGM", "+", "M", "", "", "", "", "", "", "S"}},
                   {{"UNH", "1", "0062"}, {"BGM", "1", "1004", "", "", "", "", "", "", "", "D"}}},
        ImportCase{"AFileWithoutElementLinesLeavesTheElements",
                   "S\t0002\tBGM\r\n",
                   {{"0001", "UNH"}},
                   {{"UNH", "1", "0062"}},
                   {{"0001", "UNH"}, {"0002", "BGM", "", "", "", "", "", "", "", "", "S"}},
                   {{"UNH", "1", "0062"}}}),
    [](const testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// The second text shown names the missing file, and the segment rows are untouched.
TEST_F(MessageTransfer, AnUnreadableImportIsReportedAndTheRowsStay) {
  Fill(editor.model, kSegments, kElements);
  prompt.files = {home / "missing.txt"};
  EXPECT_FALSE(editors::Import1Click(editor, prompt));
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_NE(prompt.shown[1].find("missing.txt"), std::string::npos);
  EXPECT_EQ(DataRows(editor.model.StringGrid2), kSegments);
}

// An IDoc parser description: the data record's fields, then the segments
// with their header lines and fields (name, length).
std::string Description(bool controlFirst, const std::string& headerText,
                        const std::string& segments) {
  // The control record has one field, TABNAM, of length 10. controlFirst chooses whether it comes
  // before or after the data record, whose fields carry headerText followed by their name as TEXT.
  std::string control =
      "BEGIN_CONTROL_RECORD\nBEGIN_FIELDS\nNAME TABNAM\nLENGTH 000010\nCHARACTER_LAST 10\n"
      "END_FIELDS\nEND_CONTROL_RECORD\n";
  std::string data = "BEGIN_DATA_RECORD\nBEGIN_FIELDS\n";
  for (const auto& [name, length] :
       std::vector<std::pair<std::string, std::string>>{{"SEGNAM", "30"},
                                                        {"MANDT", "3"},
                                                        {"DOCNUM", "16"},
                                                        {"SEGNUM", "6"},
                                                        {"PSGNUM", "6"},
                                                        {"HLEVEL", "2"},
                                                        {"SDATA", "1000"}}) {
    data += "  NAME " + name + "\n  TEXT " + headerText + name + "\n  LENGTH " + length + "\n";
  }
  data += "END_FIELDS\nEND_DATA_RECORD\n";
  return "BEGIN_RECORD_SECTION\n" + (controlFirst ? control + data : data + control) +
         "BEGIN_STATUS_RECORD\nBEGIN_FIELDS\nNAME STATUS\nLENGTH 3\nCHARACTER_LAST 3\n"
         "END_FIELDS\nEND_STATUS_RECORD\nEND_RECORD_SECTION\n\nBEGIN_IDOC ORDERS05\n" +
         segments + "END_IDOC\n";
}

// One mandatory segment with two fields; its LOOPMAX leading zeros are expected to be dropped on
// import, leaving 9999999999.
const std::string kE2edk01 =
    "BEGIN_SEGMENT E2EDK01005\n  STATUS MANDATORY\n  LOOPMAX 0000000009999999999\n"
    "  BEGIN_FIELDS\n    NAME ACTION\n    TEXT Action code\n    LENGTH 000003\n"
    "    CHARACTER_LAST 66\n    NAME CURCY\n    TEXT Currency\n    LENGTH 000003\n"
    "    CHARACTER_LAST 69\n  END_FIELDS\nEND_SEGMENT\n";

// The control record becomes a segment row named CONTROL_RECORD with repeat 1. The real segment
// gets the data record's first six fields, SEGNAM to HLEVEL, but not SDATA. Its own ACTION and
// CURCY follow as positions 7 and 8, taking their TEXT lines as names.
TEST(IdocImport, EverySegmentBeginsWithTheDataRecordFields) {
  Home home;
  home.Write("orders.txt", Description(true, "Field_", kE2edk01));
  editors::MessageModel model;
  editors::loadidoc(model, home / "orders.txt");

  EXPECT_EQ(model.code, "ORDERS05");
  EXPECT_EQ(model.standard, "IDOC");
  EXPECT_EQ(DataRows(model.StringGrid2),
            Padded({{"", "CONTROL_RECORD", "", "M", "", "1", "", "", "", "", "S"},
                    {"", "E2EDK01005", "", "M", "", "9999999999", "", "", "", "", "S"}}));
  auto row = [](const std::string& segment, const std::string& position, const std::string& id,
                const std::string& length, const std::string& text) {
    return Row{segment, position, id, length, "", "", text, "", "", "", "D"};
  };
  EXPECT_EQ(DataRows(model.StringGrid3),
            Rows({row("CONTROL_RECORD", "1", "TABNAM", "10", ""),
                  row("E2EDK01005", "1", "SEGNAM", "20", "Field_SEGNAM"),
                  row("E2EDK01005", "2", "MANDT", "3", "Field_MANDT"),
                  row("E2EDK01005", "3", "DOCNUM", "16", "Field_DOCNUM"),
                  row("E2EDK01005", "4", "SEGNUM", "6", "Field_SEGNUM"),
                  row("E2EDK01005", "5", "PSGNUM", "6", "Field_PSGNUM"),
                  row("E2EDK01005", "6", "HLEVEL", "2", "Field_HLEVEL"),
                  row("E2EDK01005", "7", "ACTION", "3", "Action code"),
                  row("E2EDK01005", "8", "CURCY", "3", "Currency")}));
}

// With the control record after the data record, element row 1 is SEGNAM and TABNAM lands seventh,
// numbered 7.
TEST(IdocImport, AControlRecordAfterTheDataRecordGetsTheHeaderFields) {
  Home home;
  home.Write("orders.txt", Description(false, "", kE2edk01));
  editors::MessageModel model;
  editors::loadidoc(model, home / "orders.txt");
  ASSERT_GE(model.ElementRows(), 7);
  EXPECT_EQ(model.Element(1, norq::kElementId), "SEGNAM");
  EXPECT_EQ(model.Element(1, norq::kElementLength), "16");
  EXPECT_EQ(model.Element(7, norq::kElementId), "TABNAM");
  EXPECT_EQ(model.Element(7, norq::kElementPosition), "7");
}

struct IdocFault {
  std::string name, segments, says;
};

void PrintTo(const IdocFault& c, std::ostream* os) { *os << c.name; }

class IdocFaults : public testing::TestWithParam<IdocFault> {};

// Each fault must produce an error naming both the file and the reason. The message's code and
// rows must be unchanged afterwards, so a failing description writes nothing into the model.
TEST_P(IdocFaults, NameTheFileAndLeaveTheMessage) {
  Home home;
  home.Write("bad.txt", Description(true, "", GetParam().segments));
  editors::MessageModel model;
  Fill(model, kSegments, kElements);
  model.code = "KEPT";
  try {
    editors::loadidoc(model, home / "bad.txt");
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(home / "bad.txt"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
  EXPECT_EQ(model.code, "KEPT");
  EXPECT_EQ(DataRows(model.StringGrid2), kSegments);
  EXPECT_EQ(DataRows(model.StringGrid3), kElements);
}

// The cases are: a description without any segment; a LOOPMAX that is not a number; a field LENGTH
// of "0x3"; and an IDoc type containing '/', which cannot be part of a file name.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, IdocFaults,
    testing::Values(IdocFault{"NoSegment", "", "holds no segment"},
                    IdocFault{"LoopMaxNoNumber", "BEGIN_SEGMENT E1\nLOOPMAX many\n",
                              "'many' is not a valid integer value"},
                    IdocFault{
                        "LengthNoNumber",
                        "BEGIN_SEGMENT E1\nBEGIN_FIELDS\nNAME A\nLENGTH 0x3\nCHARACTER_LAST 1\n",
                        "'0x3' is not a valid integer value"},
                    IdocFault{"TypeNoFileName", "BEGIN_IDOC ORD/05\nBEGIN_SEGMENT E1\n",
                              "cannot be part of a file name"}),
    [](const testing::TestParamInfo<IdocFault>& info) { return info.param.name; });

// The file is chosen first, then the segment id is typed. NAD's row, kSegments[1], and its
// element, kElements[3], are appended after the editor's own NAD rows, even though a NAD segment
// is already there.
TEST_F(MessageTransfer, LoadSegmentAppendsItsRowsAlsoWhenItIsThere) {
  editors::MessageModel other;
  Fill(other, kSegments, kElements);
  home.Write("other.for", other.FileText());
  Fill(editor.model, {{"0001", "NAD"}}, {{"NAD", "1", "mine"}});

  prompt.files = {home / "other.for"};
  prompt.inputs = {"NAD"};
  ASSERT_TRUE(editors::SpeedButton1Click(editor, prompt, {}));
  EXPECT_EQ(prompt.shown.back(), "Enter Segment ID");
  EXPECT_EQ(DataRows(editor.model.StringGrid2), Padded({{"0001", "NAD"}, kSegments[1]}));
  EXPECT_EQ(DataRows(editor.model.StringGrid3), Padded({{"NAD", "1", "mine"}, kElements[3]}));
}

// The new editor's single empty data row is taken by the first copied row. Both UNH rows arrive,
// but each of UNH's elements arrives only once.
TEST_F(MessageTransfer, LoadSegmentIntoANewMessageFillsItsEmptyRow) {
  editors::MessageModel other;
  Fill(other, kSegments, kElements);
  home.Write("other.for", other.FileText());
  editors::loadsegment(editor.model, home / "other.for", "UNH");
  EXPECT_EQ(DataRows(editor.model.StringGrid2), Rows({kSegments[0], kSegments[2]}));
  EXPECT_EQ(DataRows(editor.model.StringGrid3), Rows({kElements[0], kElements[2]}));
}

// The first call gets an empty segment id and the second a missing file, so both return false. The
// last text shown names the missing file, and the grids equal the copy taken before.
TEST_F(MessageTransfer, LoadSegmentWithoutAnIdChangesNothing) {
  home.Write("other.for", "FORMAT+X\r\n");
  prompt.files = {home / "other.for", home / "missing.for"};
  prompt.inputs = {"", "NAD"};
  const editors::MessageModel before = editor.model;
  EXPECT_FALSE(editors::SpeedButton1Click(editor, prompt, {}));
  EXPECT_FALSE(editors::SpeedButton1Click(editor, prompt, {}));
  EXPECT_NE(prompt.shown.back().find("missing.for"), std::string::npos);
  EXPECT_EQ(editor.model.StringGrid2, before.StringGrid2);
  EXPECT_EQ(editor.model.StringGrid3, before.StringGrid3);
}

}  // namespace
