/*
 * Tests the reading of message definition files. FORMAT to FORMAT6 header lines fill the
 * definition's named fields. RECDIC+ and RECDATA+ lines feed one shared run of cells that closes a
 * row every 11 lines, and the tag of the eleventh line decides which kind of row it is. Tests call
 * ReadMessageDefinition directly with a column count, or go through LoadSourceMap and LoadDestMap
 * on a RunState whose settings name the file, then inspect Tarraysg2/Tarraysg3 on the source side
 * and Tarraysg22/Tarraysg33 on the target side. Each of these tables counts a row 0 ahead of the
 * rows read from the file, and DecodeSourceFormat is checked on its own.
 */
#include "engine/definitions/message_definition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::WriteFile;

// The 11 lines of one row, cells named after the row so that a misplaced
// cell shows which row it came from.
std::string RowLines(const std::string& tag, const std::string& name, size_t count = 11) {
  // Each line is the tag, the name, a dot and the cell index, so RowLines("RECDIC+", "s1") writes
  // RECDIC+s1.0 through RECDIC+s1.10, and a count below 11 writes a row cut short.
  std::string text;
  for (size_t cell = 0; cell < count; ++cell) {
    text += tag + name + "." + std::to_string(cell) + "\r\n";
  }
  return text;
}

// Builds the expected text for cells from..to-1 of a row written by RowLines, each followed by
// "|", so Cells("s", 0, 2) is "s.0|s.1|" and compares directly with Joined.
std::string Cells(const std::string& name, size_t from, size_t to) {
  std::string joined;
  for (size_t cell = from; cell < to; ++cell) joined += name + "." + std::to_string(cell) + "|";
  return joined;
}

// Joins the row's cells in the same form as Cells; row[cell] is indexed directly, so the range
// must stay within the row's size.
std::string Joined(const TableRow& row, size_t from, size_t to) {
  std::string joined;
  for (size_t cell = from; cell < to; ++cell) joined += row[cell] + "|";
  return joined;
}

class DefinitionFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = OwnDirectory(); }

  // With the default name every call overwrites msg.for, so a test that needs two files at once
  // passes another name.
  std::string Write(const std::string& text, const std::string& name = "msg.for") {
    const std::string path = (dir_ / name).string();
    WriteFile(path, text);
    return path;
  }

  // The RunState is returned on the heap so a test can inspect its definitions and source fields
  // after LoadSourceMap has filled them.
  std::unique_ptr<RunState> LoadSource(const std::string& text) {
    RunSettings settings;
    settings.SourceMapFile = Write(text);
    auto state = std::make_unique<RunState>(settings, Separators());
    LoadSourceMap(*state);
    return state;
  }

  std::filesystem::path dir_;
};

TEST_F(DefinitionFile, ReadsHeaderSegmentAndElementRowsFromRowOne) {
  const std::string path = Write(
      "FORMAT+ORDERS\r\nFORMAT1+D\r\nFORMAT2+96A\r\nFORMAT3+UN\r\nFORMAT4+1\r\nFORMAT5+2001\r\n"
      "FORMAT6+TAB\r\n" +
      RowLines("RECDIC+", "s1") + RowLines("RECDIC+", "s2") + RowLines("RECDATA+", "e1") +
      RowLines("RECDATA+", "e2") + RowLines("RECDATA+", "e3"));
  // The source column count widens segment rows beyond the 11 cells the file supplies: row 0 comes
  // back as 13 empty cells, and the extra columns such as kSegmentLoopUses and kSegmentTotalUses
  // read "0".
  const MessageDefinition definition = ReadMessageDefinition(path, kSourceSegmentColumns);

  EXPECT_EQ(definition.messageCode, "ORDERS");
  EXPECT_EQ(definition.version, "D");
  EXPECT_EQ(definition.release, "96A");
  EXPECT_EQ(definition.controllingAgency, "UN");
  EXPECT_EQ(definition.revision, "1");
  EXPECT_EQ(definition.date, "2001");
  EXPECT_EQ(definition.formatWord, "TAB");

  ASSERT_EQ(definition.segments.size(), 3u);
  EXPECT_EQ(definition.segments[0], TableRow(13));
  EXPECT_EQ(Joined(definition.segments[1], 0, 11), Cells("s1", 0, 11));
  EXPECT_EQ(Joined(definition.segments[2], 0, 11), Cells("s2", 0, 11));
  EXPECT_EQ(definition.segments[1][kSegmentLoopUses], "0");
  EXPECT_EQ(definition.segments[2][kSegmentTotalUses], "0");

  ASSERT_EQ(definition.elements.size(), 4u);
  EXPECT_EQ(definition.elements[0], TableRow(11));
  EXPECT_EQ(Joined(definition.elements[3], 0, 11), Cells("e3", 0, 11));
}

TEST_F(DefinitionFile, SkipsBlankLinesAndLeadingBlanksButKeepsTheValueAsWritten) {
  const std::string path =
      Write("\n   FORMAT6+X12\n\n  \t\nRECDATA+ a b \n" + RowLines("RECDATA+", "e", 10));
  // Only blanks before the tag are skipped, so the value after RECDATA+ keeps its own blanks.
  // Blank and whitespace-only lines give no cell, so row 1 is " a b " followed by e.0..e.9, which
  // puts "e.9" in cell 10.
  const MessageDefinition definition = ReadMessageDefinition(path, 11);
  EXPECT_EQ(definition.formatWord, "X12");
  ASSERT_EQ(definition.elements.size(), 2u);
  EXPECT_EQ(definition.elements[1][0], " a b ");
  EXPECT_EQ(definition.elements[1][10], "e.9");
}

TEST_F(DefinitionFile, LinesThatOnlyResembleATagAreNoCells) {
  // None of these lines has the exact tag with its plus sign (an extra letter, lower case, a blank
  // or nothing for '+', FORMAT7), so none adds a cell or changes the format word.
  const std::string path = Write(
      "RECDICT+x\r\nRECDATA1+x\r\nrecdic+x\r\nRECDIC x\r\nRECDATA\r\nFORMAT7+x\r\nFORMAT6X12\r\n"
      "FORMAT6+EDIFACT\r\n" +
      RowLines("RECDIC+", "s"));
  const MessageDefinition definition = ReadMessageDefinition(path, 13);
  EXPECT_EQ(definition.formatWord, "EDIFACT");
  ASSERT_EQ(definition.segments.size(), 2u);
  EXPECT_EQ(Joined(definition.segments[1], 0, 11), Cells("s", 0, 11));
  EXPECT_EQ(definition.elements.size(), 1u);
}

TEST_F(DefinitionFile, ALastRowCutShortIsDropped) {
  const std::string path =
      Write(RowLines("RECDIC+", "s") + RowLines("RECDATA+", "e1") + RowLines("RECDATA+", "e2", 7));
  const MessageDefinition definition = ReadMessageDefinition(path, 13);
  EXPECT_EQ(definition.segments.size(), 2u);
  ASSERT_EQ(definition.elements.size(), 2u);
  EXPECT_EQ(Joined(definition.elements[1], 0, 11), Cells("e1", 0, 11));
}

TEST_F(DefinitionFile, BothRowKindsShareOneRunOfCellsAndTheEleventhLineDecides) {
  // A segment row one line short: its ten cells and the first element line
  // make an element row, and the rest of the element lines are left over.
  const std::string path = Write(RowLines("RECDIC+", "s", 10) + RowLines("RECDATA+", "e"));
  // The ten s lines plus e.0 close a row whose eleventh line is RECDATA, making it an element row;
  // e.1..e.10 are only ten lines and are dropped like a row cut short.
  const MessageDefinition definition = ReadMessageDefinition(path, 13);
  EXPECT_EQ(definition.segments.size(), 1u);
  ASSERT_EQ(definition.elements.size(), 2u);
  EXPECT_EQ(Joined(definition.elements[1], 0, 11), Cells("s", 0, 10) + "e.0|");

  // And the other way round: ten element lines closed by a segment line.
  const std::string other =
      Write(RowLines("RECDATA+", "e", 10) + RowLines("RECDIC+", "s", 1), "other.for");
  const MessageDefinition mixed = ReadMessageDefinition(other, 13);
  EXPECT_EQ(mixed.elements.size(), 1u);
  ASSERT_EQ(mixed.segments.size(), 2u);
  // Read with 13 columns, the segment row built from e.0..e.9 and s.0 gets "0" in its last two
  // cells.
  EXPECT_EQ(Joined(mixed.segments[1], 0, 13), Cells("e", 0, 10) + "s.0|0|0|");
}

TEST_F(DefinitionFile, WithoutRecdicRowsTheSegmentTableHasOnlyRowZero) {
  // Row 0 of the source segment table exists even when no RECDIC line is read; the one element row
  // sits at index 1.
  const auto state = LoadSource("FORMAT6+TAB\r\n" + RowLines("RECDATA+", "e"));
  EXPECT_EQ(state->definitions.Tarraysg2.size(), 1u);
  EXPECT_EQ(state->definitions.Tarraysg3.size(), 2u);
}

TEST_F(DefinitionFile, TablesGrowPastTenThousandRows) {
  std::string text = "FORMAT6+TAB\n";
  // Writes 10050 rows of 11 equal cells; with row 0 ahead, the last row, holding "10049", lands at
  // index 10050.
  for (int row = 0; row < 10050; ++row) {
    for (int cell = 0; cell < 11; ++cell) text += "RECDATA+" + std::to_string(row) + "\n";
  }
  const auto state = LoadSource(text);
  ASSERT_EQ(state->definitions.Tarraysg3.size(), 10051u);
  EXPECT_EQ(state->definitions.Tarraysg3[10050][0], "10049");
}

struct FormatCase {
  const char* written;
  const char* word;
  const char* formParameters;
  bool crlf1Mode;
  bool headerForm;
  bool titled;
  bool xml;
};

TEST(SourceFormatWord, ModifiersAreTakenOutOfTheWord) {
  // The traced cases show these rules. "#13" is cut from the word and sets crlf1, and a HEADER_
  // prefix is cut and sets headerForm. TITLED_FORM becomes FORM with titled set and form
  // parameters "FORM,,2000,1", while TITLED and TAB_TITLED keep their words. A comma keeps the
  // word before it and gives the written text, trailing blanks included, as formParameters. Of
  // these words only XMLDTD and XMLXSD set xml.
  const FormatCase cases[] = {
      {"X12", "X12", "", false, false, false, false},
      {"X12#13", "X12", "", true, false, false, false},
      {"TAB#13TRAILING", "TAB", "", true, false, false, false},
      {"HEADER_FORM", "FORM", "", false, true, false, false},
      {"HEADER_FORM,X,80,2", "FORM", "FORM,X,80,2", false, true, false, false},
      {"FORM,^1^3^SELF^,120,5", "FORM", "FORM,^1^3^SELF^,120,5", false, false, false, false},
      {"TITLED_FORM", "FORM", "FORM,,2000,1", false, false, true, false},
      {"TITLED", "TITLED", "", false, false, true, false},
      {"TAB_TITLED", "TAB_TITLED", "", false, false, true, false},
      {"TAB,x  ", "TAB", "TAB,x  ", false, false, false, false},
      {"XMLDTD", "XMLDTD", "", false, false, false, true},
      {"XMLXSD#13", "XMLXSD", "", true, false, false, true},
      {"MYXML", "MYXML", "", false, false, false, false},
      {"", "", "", false, false, false, false},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.written);
    const SourceFormat format = DecodeSourceFormat(c.written);
    EXPECT_EQ(format.word, c.word);
    EXPECT_EQ(format.formParameters, c.formParameters);
    EXPECT_EQ(format.crlf1, c.crlf1Mode);
    EXPECT_EQ(format.headerForm, c.headerForm);
    EXPECT_EQ(format.titled, c.titled);
    EXPECT_EQ(format.xml, c.xml);
  }
}

TEST_F(DefinitionFile, SourceSideSetsTheFormatAndItsFlags) {
  // LoadSourceMap stores the decoded word in sourceFormat and the whole decode in
  // sourceFormatInfo, so "FORM" is kept apart from its parameters.
  const auto state = LoadSource("FORMAT6+TITLED_FORM\r\n");
  EXPECT_EQ(state->definitions.sourceFormat, "FORM");
  EXPECT_EQ(state->definitions.sourceFormatInfo.formParameters, "FORM,,2000,1");
  EXPECT_TRUE(state->definitions.sourceFormatInfo.titled);
  EXPECT_FALSE(state->definitions.xmlSource);
}

// A segment row "id" with separator "sep" and the given RULE cell.
std::string SegmentRow(const std::string& id, const std::string& separator,
                       const std::string& rule) {
  // The separator is cell 2 and the RULE cell is cell 7 (counting from 0), which the XML test
  // reads back through kSegmentSeparator and xmlRowLimit.
  const std::string cells[11] = {"1", id, separator, "M", "name", "1", "2", rule, "", "", ""};
  std::string text;
  for (const std::string& cell : cells) text += "RECDIC+" + cell + "\r\n";
  return text;
}

std::string ElementRow(const std::string& segment, const std::string& separator) {
  // The separator is cell 4, read back through kElementSeparator.
  const std::string cells[11] = {segment, "1", "<id>", "0", separator, "M", "", "", "", "", ""};
  std::string text;
  for (const std::string& cell : cells) text += "RECDATA+" + cell + "\r\n";
  return text;
}

TEST_F(DefinitionFile, XmlSourcesEndSegmentIdsAndElementsWithAngleBracket) {
  // Builds two segment rows and one element row; only the first segment carries XMLREC=25 in its
  // RULE cell.
  const std::string rows = SegmentRow("<order", "", "XMLREC=25") + SegmentRow("<line", "*", "") +
                           ElementRow("<order", ",");

  // For an XMLDTD source every segment and element separator becomes ">" whatever was written,
  // even "" and "*", and the XMLREC number becomes xmlRowLimit.
  const auto dtd = LoadSource("FORMAT6+XMLDTD\r\n" + rows);
  EXPECT_TRUE(dtd->definitions.xmlSource);
  EXPECT_EQ(dtd->source.xmlRowLimit, 25);
  EXPECT_EQ(dtd->definitions.Tarraysg2[1][kSegmentSeparator], ">");
  EXPECT_EQ(dtd->definitions.Tarraysg2[2][kSegmentSeparator], ">");
  EXPECT_EQ(dtd->definitions.Tarraysg3[1][kElementSeparator], ">");

  // The schema form keeps the segment separators it was given.
  const auto xsd = LoadSource("FORMAT6+XMLXSD\r\n" + rows);
  EXPECT_EQ(xsd->definitions.Tarraysg2[1][kSegmentSeparator], "");
  EXPECT_EQ(xsd->definitions.Tarraysg2[2][kSegmentSeparator], "*");
  EXPECT_EQ(xsd->definitions.Tarraysg3[1][kElementSeparator], ">");

  // Other formats and the target side are read as written.
  const auto tab = LoadSource("FORMAT6+TAB\r\n" + rows);
  EXPECT_EQ(tab->source.xmlRowLimit, 0);
  EXPECT_EQ(tab->definitions.Tarraysg2[2][kSegmentSeparator], "*");
  EXPECT_EQ(tab->definitions.Tarraysg3[1][kElementSeparator], ",");

  RunSettings settings;
  // The target side reads the same rows as written: segment rows keep their 11 cells instead of
  // being widened, no separator is replaced, and no row limit is taken.
  settings.DestMapFile = Write("FORMAT6+XMLDTD\r\n" + rows, "dest.for");
  RunState target(settings, Separators());
  LoadDestMap(target);
  EXPECT_EQ(target.definitions.destFormat, "XMLDTD");
  EXPECT_EQ(target.source.xmlRowLimit, 0);
  ASSERT_EQ(target.definitions.Tarraysg22.size(), 3u);
  EXPECT_EQ(target.definitions.Tarraysg22[1].size(), 11u);
  EXPECT_EQ(target.definitions.Tarraysg22[2][kSegmentSeparator], "*");
  EXPECT_EQ(target.definitions.Tarraysg33[1][kElementSeparator], ",");
}

TEST_F(DefinitionFile, TargetFormatKeepsItsModifiers) {
  RunSettings settings;
  // On the target side the whole format word is stored, so the text after the comma stays in
  // destFormat.
  settings.DestMapFile = Write("FORMAT6+X12,~\r\n");
  RunState state(settings, Separators());
  LoadDestMap(state);
  EXPECT_EQ(state.definitions.destFormat, "X12,~");
}

TEST_F(DefinitionFile, AnXmlRowLimitThatIsNoNumberEndsTheRun) {
  try {
    // "2x" fails the integer conversion of the XMLREC value; the EngineError must name both the
    // definition file and the bad value.
    LoadSource("FORMAT6+XMLDTD\r\n" + SegmentRow("<order", "", "XMLREC=2x"));
    FAIL() << "accepted";
  } catch (const EngineError& e) {
    EXPECT_NE(std::string(e.what()).find("msg.for"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("'2x' is not a valid integer value"), std::string::npos)
        << e.what();
  }
}

TEST_F(DefinitionFile, AMissingFileEndsTheRunNamingIt) {
  const std::string missing = (dir_ / "missing.for").string();
  RunSettings settings;
  settings.SourceMapFile = missing;
  settings.DestMapFile = missing;
  RunState state(settings, Separators());
  // Both loaders run on one state whose settings point both map files at a path that does not
  // exist; each must throw EngineError naming that path rather than return.
  for (auto* load : {&LoadSourceMap, &LoadDestMap}) {
    try {
      load(state, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EngineError& e) {
      EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace norq
