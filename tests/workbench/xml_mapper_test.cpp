// The XML mapper headless: small documents and schemas read into the tag and
// record grids and turned into messages through the create-message
// pipeline, the preview against golden files, a created message used by the
// engine to read its own sample, and the standards repository's schemas.
#include "workbench/editors/model/xml_mapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/translator/translator.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/model/message_wizards.h"
#include "workbench/shell/model/object_operations.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;

// Column indexes into the rows of the segment grid.
constexpr std::size_t kPosition = 0, kRepeat = 5, kParent = 8, kLevel = 9;
// Column indexes into the rows of the element grid.
constexpr std::size_t kElementPosition = 1, kMoc = 5, kPattern = 7;

// A segment row by its LOOP/SEGMENT, or an element row by "SEGMENT|ELEMENT".
std::string Cell(const editors::MessageModel& model, const std::string& id, std::size_t cell) {
  // An id without a bar is looked up in the segment grid by column 1. An id with one is looked up
  // in the element grid by column 0 and column 2; for example, "<order>|no" needs row[0] to be
  // "<order>" and row[2] to be "no".
  const std::size_t bar = id.find('|');
  const bool segment = bar == std::string::npos;
  const shell::Control& grid = segment ? model.StringGrid2 : model.StringGrid3;
  // Row 0 holds the titles, so the search starts at row 1.
  for (std::size_t r = 1; r < grid.cells.size(); ++r) {
    const auto& row = grid.cells[r];
    if (segment ? row[1] == id : row[0] == id.substr(0, bar) && row[2] == id.substr(bar + 1)) {
      return row[cell];
    }
  }
  // A missing row gives a text that names it, so a case can expect a row to be absent by comparing
  // with that text.
  return "<no row " + id + ">";
}

// The LOOP/SEGMENT column of each segment row, in grid order.
std::vector<std::string> Segments(const editors::MessageModel& model) {
  std::vector<std::string> ids;
  for (int r = 1; r <= model.SegmentRows(); ++r) ids.push_back(model.Segment(r, 1));
  return ids;
}

// Wraps the body in an XML declaration and an xs:schema root, with CR LF line ends like the
// samples.
std::string Schema(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\r\n" +
         body + "</xs:schema>\r\n";
}

// An element "item" under "order" with one attribute whose type is body.
std::string ItemAttribute(const std::string& attribute, const std::string& type) {
  return Schema(
      "<xs:element name=\"order\"><xs:complexType><xs:sequence>\r\n"
      " <xs:element name=\"item\"><xs:complexType>\r\n"
      "  <xs:attribute " + attribute + ">" + type + "</xs:attribute>\r\n"
      " </xs:complexType></xs:element>\r\n"
      "</xs:sequence></xs:complexType></xs:element>\r\n");
}

// A simple type restricting xs:string by the given facets.
std::string StringType(const std::string& facets) {
  return "<xs:simpleType><xs:restriction base=\"xs:string\">" + facets +
         "</xs:restriction></xs:simpleType>";
}

// One expected cell: a row id as Cell takes it, a column, and its text.
struct Expect {
  const char* id;
  std::size_t cell;
  const char* value;
};

// The name is also the test's name, and type is the mapper's type choice, "XML" or "XMLXSD".
struct MapperCase {
  const char* name;
  const char* type;
  std::string document;
  std::vector<std::string> segments;  // LOOP/SEGMENT in order, as saved
  std::vector<Expect> built;          // before the syntax check
  std::vector<Expect> saved;          // read back from the saved file
};

class XmlMapperHome : public testing::Test {
 protected:
  // Writes an empty 'M' skeleton as New_Message1.for and loads it in the editor. Create saves into
  // this file, and the failing tests compare it with the skeleton to show that nothing was
  // written.
  XmlMapperHome() {
    home.MakeFolder("source");
    home.MakeFolder("temp");
    skeleton = home / "New_Message1.for";
    home.Write("New_Message1.for", shell::SkeletonOf('M').text);
    editor.FileName = skeleton;
    EXPECT_TRUE(editor.loadmessage());
  }

  // Writes the document into source, points the mapper at it with the given type, and loads it.
  // The temp folder receives the preview, whose path is returned.
  std::string Load(const std::string& name, const std::string& document, const char* type) {
    home.Write("source/" + name, document);
    mapper.Edit1 = home / ("source/" + name);
    mapper.ComboBox1 = type;
    return mapper.xmlload(home / "temp");
  }

  // Fills the editor's message from the mapper's grids and saves it. On false, the reason is the
  // last prompt shown.
  bool Create() {
    return editors::CreateMessage(editor, prompt,
                                  [&](editors::MessageModel& model) { mapper.Fill(model); });
  }

  // Loads a saved message into a fresh model, so that the checks see only what the file holds.
  editors::MessageModel ReadBack(const std::string& name = "New_Message1.for") {
    editors::MessageModel model;
    model.Load(home / name);
    return model;
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::MessageEditor editor{prompt, frameWork};
  editors::XmlMapper mapper;
  std::string skeleton;
};

class XmlMapperMessages : public XmlMapperHome, public testing::WithParamInterface<MapperCase> {};

TEST_P(XmlMapperMessages, BuildAndSave) {
  const MapperCase& c = GetParam();
  // An XMLXSD case loads its schema as sample.xsd; the others load sample.xml.
  Load(c.type == std::string("XMLXSD") ? "sample.xsd" : "sample.xml", c.document, c.type);

  editors::MessageModel built;
  // The built grids are filled into an emptied model and checked before Create runs its syntax
  // check and saves.
  built.cleangrids();
  mapper.Fill(built);
  for (const Expect& e : c.built) {
    EXPECT_EQ(Cell(built, e.id, e.cell), e.value) << e.id << " cell " << e.cell << " built";
  }

  ASSERT_TRUE(Create()) << testing::PrintToString(prompt.shown);
  const editors::MessageModel saved = ReadBack();
  // Plain XML is saved with the standard XMLDTD.
  EXPECT_EQ(saved.standard, c.type == std::string("XMLXSD") ? "XMLXSD" : "XMLDTD");
  EXPECT_EQ(Segments(saved), c.segments);
  for (const Expect& e : c.saved) {
    EXPECT_EQ(Cell(saved, e.id, e.cell), e.value) << e.id << " cell " << e.cell << " saved";
  }
  // Every saved segment row has an empty parent column.
  for (int r = 1; r <= saved.SegmentRows(); ++r) {
    EXPECT_EQ(saved.Segment(r, kParent), "") << "no tag level is saved as a loop id, row " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlMapperMessages,
    testing::Values(
        MapperCase{"AttributeAndLeaf", "XML", "<order no=\"7\"><id>42</id></order>\r\n",
                   {"<order>"},
                   {{"<order>", kPosition, "101"},
                    {"<order>", kLevel, "1"},
                    {"<order>|no", kElementPosition, "2"},
                    {"<order>|<id>", kElementPosition, "3"}},
                   {{"<order>|<Value>", 0, "<no row <order>|<Value>>"},
                    {"<order>|no", kElementPosition, "1"},
                    {"<order>|<id>", kElementPosition, "2"}}},
        MapperCase{"OwnTextAloneIsNull", "XML", "<order><line><id>1</id></line></order>\r\n",
                   {"<order>", "<line>"},
                   {},
                   {{"<order>|NULL", kElementPosition, "1"},
                    {"<line>|NULL", 0, "<no row <line>|NULL>"},
                    {"<line>|<id>", kElementPosition, "1"},
                    {"<line>", kLevel, "2"}}},
        MapperCase{"ConsecutiveRepeatsGiveOneSegment", "XML",
                   "<?xml version=\"1.0\"?>\r\n<list><item><id>1</id></item>"
                   "<item><id>2</id></item><end><x>1</x></end><item><id>3</id></item></list>\r\n",
                   {"<?xml>", "<list>", "<item>", "<end>", "<item>"},
                   {{"<item>", kPosition, "103"}, {"<end>", kPosition, "104"}},
                   {{"<?xml>|version", kElementPosition, "1"}}},
        MapperCase{"UnboundedRepeatAndLevels", "XMLXSD",
                   Schema("<xs:element name=\"order\"><xs:complexType><xs:sequence>\r\n"
                          " <xs:element name=\"item\" maxOccurs=\"unbounded\"/>\r\n"
                          " <xs:element name=\"note\" maxOccurs=\"2\">"
                          "<xs:complexType><xs:sequence><xs:element name=\"text\"/>"
                          "</xs:sequence></xs:complexType></xs:element>\r\n"
                          " <xs:element name=\"total\"/>\r\n"
                          "</xs:sequence></xs:complexType></xs:element>\r\n"),
                   {"<?xml>", "<order>", "<item>", "<note>", "<text>", "<total>"},
                   {{"<?xml>", kPosition, "101"}, {"<item>", kPosition, "103"}},
                   {{"<item>", kRepeat, "999"},
                    {"<note>", kRepeat, "2"},
                    {"<order>", kRepeat, ""},
                    {"<?xml>", kLevel, "1"},
                    {"<order>", kLevel, "2"},
                    {"<item>", kLevel, "3"},
                    {"<text>", kLevel, "4"},
                    {"<total>", kLevel, "3"},
                    {"<?xml>|encoding", kElementPosition, "3"},
                    {"<item>|<Value>", kElementPosition, "1"}}},
        MapperCase{"RequiredStringAttributeWithMaximum", "XMLXSD",
                   ItemAttribute("name=\"code\" use=\"required\"",
                                 StringType("<xs:maxLength value=\"3\"/>")),
                   {"<?xml>", "<order>", "<item>"},
                   {},
                   {{"<item>|code", kMoc, "M"},
                    {"<item>|code", kPattern, "A1..3"},
                    {"<order>|code", 0, "<no row <order>|code>"}}},
        MapperCase{"MaximumBeforeMinimum", "XMLXSD",
                   ItemAttribute("name=\"code\"",
                                 StringType("<xs:maxLength value=\"9\"/><xs:minLength value=\"2\"/>")),
                   {"<?xml>", "<order>", "<item>"},
                   {{"<item>|code", kMoc, ""}},
                   {{"<item>|code", kPattern, "A2..9"}}},
        MapperCase{"LengthAlone", "XMLXSD",
                   ItemAttribute("name=\"code\"", StringType("<xs:length value=\"4\"/>")),
                   {"<?xml>", "<order>", "<item>"},
                   {},
                   {{"<item>|code", kPattern, "A4..4"}}},
        MapperCase{"EnumerationsKeepTheirCase", "XMLXSD",
                   ItemAttribute("name=\"unit\"",
                                 "<xs:simpleType><xs:restriction base=\"xs:token\">"
                                 "<xs:enumeration value=\"pcs\"/><xs:enumeration value=\"kg\"/>"
                                 "</xs:restriction></xs:simpleType>"),
                   {"<?xml>", "<order>", "<item>"},
                   {},
                   {{"<item>|unit", kPattern, "Vpcs,kg"}}},
        MapperCase{"EnumerationsWithBlanksStayWhole", "XMLXSD",
                   ItemAttribute("name=\"terms\"",
                                 "<xs:simpleType><xs:restriction base=\"xs:token\">"
                                 "<xs:enumeration value=\"Net 30\"/>"
                                 "<xs:enumeration value=\"COD\" id=\"cash\"/>"
                                 "</xs:restriction></xs:simpleType>"),
                   {"<?xml>", "<order>", "<item>"},
                   {},
                   {{"<item>|terms", kPattern, "VNet 30,COD"}}},
        MapperCase{"ReferenceWithoutItsPrefix", "XMLXSD",
                   Schema("<xs:element name=\"order\"><xs:complexType><xs:sequence>\r\n"
                          " <xs:element ref=\"tns:note\" maxOccurs=\"unbounded\"/>\r\n"
                          " <xs:element minOccurs=\"0\"/>\r\n"
                          "</xs:sequence></xs:complexType></xs:element>\r\n"),
                   {"<?xml>", "<order>", "<note>"},
                   {},
                   {{"<note>", kRepeat, "999"}, {"<note>", kLevel, "3"}}},
        MapperCase{"AttributesOnSeveralLines", "XMLXSD",
                   Schema("<xs:element name=\"order\"><xs:complexType><xs:sequence>\r\n"
                          " <xs:element name=\"item\"\r\n\tmaxOccurs=\"unbounded\">"
                          "<xs:complexType>\r\n"
                          "  <xs:attribute name=\"code\"\r\n   use=\"required\"/>\r\n"
                          " </xs:complexType></xs:element>\r\n"
                          "</xs:sequence></xs:complexType></xs:element>\r\n"),
                   {"<?xml>", "<order>", "<item>"},
                   {},
                   {{"<item>", kRepeat, "999"}, {"<item>|code", kMoc, "M"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlMapperHome, TheGridsShowTheTagsAndTheRecordsRead) {
  Load("order.xml", "<order no=\"7\"><id>42</id></order>", "XML");
  // StringGrid1 holds a title row, <order> with its attribute text in column 2, and <id> with
  // value 42. Its path for level 2 is in column 5.
  ASSERT_EQ(mapper.StringGrid1.size(), 3u);
  EXPECT_EQ(mapper.StringGrid1[0][3], "VALUE");
  EXPECT_EQ(mapper.StringGrid1[1][1], "<order>");
  EXPECT_EQ(mapper.StringGrid1[1][2], "no=\"7\"");
  EXPECT_EQ(mapper.StringGrid1[2][3], "42");
  EXPECT_EQ(mapper.StringGrid1[2][5], "<id>") << "the path column of level 2";
  EXPECT_EQ(mapper.StringGrid2[0][2], "ELEMENT");
  std::vector<std::string> record(editors::kRecordGridColumns);
  record[0] = "1";
  record[1] = "<order>";
  record[2] = "<Value>";
  record[3] = "no";
  record[4] = "<id>";
  // The one record lists its level, its segment tag, <Value>, the attribute no and the leaf <id>.
  ASSERT_EQ(mapper.StringGrid2.size(), 3u) << "titles, one record, one empty row";
  EXPECT_EQ(mapper.StringGrid2[1], record);
  EXPECT_EQ(mapper.status, editors::kXmlLoaded);
}

TEST_F(XmlMapperHome, ARecordWiderThanTheGridKeepsEveryField) {
  std::string leaves;
  // Each of the 250 leaves becomes an element row of <wide>, the last at position 250.
  for (int i = 1; i <= 250; ++i) leaves += "<f" + std::to_string(i) + ">x</f" + std::to_string(i) + ">";
  Load("wide.xml", "<wide>" + leaves + "</wide>", "XML");
  ASSERT_TRUE(Create());
  const editors::MessageModel saved = ReadBack();
  EXPECT_EQ(saved.ElementRows(), 250);
  EXPECT_EQ(Cell(saved, "<wide>|<f250>", kElementPosition), "250");
}

TEST_F(XmlMapperHome, TheRecordGridAndThePreviewMatchTheGoldenFiles) {
  home.Write("order_old.for",
             base::ReadWholeFile(std::string(XML_MAPPER_GOLDEN) + "/order_old.for"));
  // An existing message file is named before the load, as a message being edited would be.
  mapper.FileEdit = home / "order_old.for";
  const std::string preview = Load(
      "order.xml", base::ReadWholeFile(std::string(XML_MAPPER_GOLDEN) + "/order.xml"), "XML");
  EXPECT_EQ(preview, home / "temp/xmlfile.out");
  std::string grid;
  // Each row is written with its trailing empty cells dropped, its cells joined by tabs and CR LF
  // after it, to match the golden grid file.
  for (const auto& row : mapper.StringGrid2) {
    std::size_t used = row.size();
    while (used > 0 && row[used - 1].empty()) --used;
    for (std::size_t c = 0; c < used; ++c) grid += (c ? "\t" : "") + row[c];
    grid += "\r\n";
  }
  EXPECT_EQ(grid, base::ReadWholeFile(std::string(XML_MAPPER_GOLDEN) + "/order.grid"));
  EXPECT_EQ(base::ReadWholeFile(preview),
            base::ReadWholeFile(std::string(XML_MAPPER_GOLDEN) + "/order.out"));
  std::vector<std::string> sourceFiles;
  for (const auto& entry : std::filesystem::directory_iterator(home / "source")) {
    sourceFiles.push_back(entry.path().filename().string());
  }
  // The load leaves nothing in the source folder but the file it read.
  EXPECT_EQ(sourceFiles, std::vector<std::string>{"order.xml"});
}

TEST_F(XmlMapperHome, AMessageFromASampleReadsThatSampleInTheEngineWithoutErrors) {
  const std::string sample = base::ReadWholeFile(std::string(XML_MAPPER_GOLDEN) + "/order.xml");
  Load("order.xml", sample, "XML");
  ASSERT_TRUE(Create()) << testing::PrintToString(prompt.shown);

  // The engine flattens beside the source, so the run gets its own folder.
  home.Write("run/order.xml", sample);
  norq::RunSettings settings;
  settings.SourceFile = home / "run/order.xml";
  settings.SourceMapFile = home / "New_Message1.for";
  settings.ErrorFile = home / "run/error.log";
  settings.AutoMapFile = home / "run/map.txt";
  settings.IsaNum = "0";
  norq::Engine engine;
  const std::string result = engine.Translate(settings);
  // The text before the first '/' must be "0" and the number after it must be positive; for
  // example, "0/12" passes.
  EXPECT_EQ(result.substr(0, result.find('/')), "0") << result << "\n" << home.Read("run/error.log");
  const std::size_t records = std::stoul(result.substr(result.find('/') + 1));
  EXPECT_GT(records, 0u) << result;
}

// Nothing is written, so the load throws an exception whose message names the file.
TEST_F(XmlMapperHome, AnUnreadableFileIsNamedAndTheGridsStayEmpty) {
  mapper.Edit1 = home / "source/missing.xml";
  try {
    mapper.xmlload(home / "temp");
    FAIL() << "a missing file must not load";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
  // The grid is left at its title row plus one empty row, and the status is not loaded.
  EXPECT_EQ(mapper.StringGrid1.size(), 2u);
  EXPECT_EQ(mapper.StringGrid1[1][1], "");
  EXPECT_NE(mapper.status, editors::kXmlLoaded);
}

TEST_F(XmlMapperHome, ALevelThatIsNotANumberIsNamedWithTheFileAndNothingIsSaved) {
  // The schema is also loaded as plain XML, so both types meet the bad level.
  for (const char* type : {"XML", "XMLXSD"}) {
    SCOPED_TRACE(type);
    Load("order.xsd", Schema("<xs:element name=\"order\"><xs:complexType><xs:sequence>"
                             "<xs:element name=\"id\"/></xs:sequence></xs:complexType>"
                             "</xs:element>"),
         type);
    // Levels as the grids show them after an edit.
    mapper.StringGrid1[3][0] = "x";
    // With "x" as a level in both grids, Create fails, and its message names the file and the
    // quoted value. The skeleton is unchanged.
    mapper.StringGrid2[2][0] = "x";
    EXPECT_FALSE(Create());
    ASSERT_FALSE(prompt.shown.empty());
    EXPECT_NE(prompt.shown.back().find("order.xsd"), std::string::npos) << prompt.shown.back();
    EXPECT_NE(prompt.shown.back().find("'x'"), std::string::npos) << prompt.shown.back();
    EXPECT_EQ(base::ReadWholeFile(skeleton), shell::SkeletonOf('M').text);
  }
}

TEST_F(XmlMapperHome, FormActivateEmptiesTheGridsAndBothNames) {
  Load("order.xml", "<order no=\"7\"><id>42</id></order>", "XML");
  mapper.FileEdit = "old.for";
  // Activation empties both names and resets each grid to a title row and one empty row at its own
  // width.
  mapper.FormActivate();
  EXPECT_EQ(mapper.Edit1, "");
  EXPECT_EQ(mapper.FileEdit, "");
  EXPECT_EQ(mapper.StringGrid1.size(), 2u);
  EXPECT_EQ(mapper.StringGrid1[0].size(), 4u);
  EXPECT_EQ(mapper.StringGrid2.size(), 2u);
  EXPECT_EQ(mapper.StringGrid2[0].size(), editors::kRecordGridColumns);
}

// ---- Standards repository schemas ----

class SchemaStandard : public XmlMapperHome {
 protected:
  bool CreateStandard(const editors::CsvRow& message) {
    // Imports the message row from the XSD standard at version 9 in the home's repository, and
    // saves it as ORDER_9.for.
    return editors::CreateMessage(editor, prompt, [&](editors::MessageModel& model) {
      editors::ImportStandardMessage(model, home.path(), {"OAGIS", "Schemas", "XSD", "9", "", ""},
                                     message);
    });
  }
};

TEST_F(SchemaStandard, AnXsdStandardBuildsItsMessageFromTheSchema) {
  home.Write("order.xsd", ItemAttribute("name=\"code\" use=\"required\"",
                                        StringType("<xs:maxLength value=\"3\"/>")));
  // On success the skeleton file is removed, and the message keeps the schema's pattern A1..3.
  ASSERT_TRUE(CreateStandard({"ORDER", "Order", "order.xsd"})) << testing::PrintToString(prompt.shown);
  const editors::MessageModel saved = ReadBack("ORDER_9.for");
  EXPECT_EQ(saved.standard, "XMLXSD");
  EXPECT_EQ(Segments(saved), (std::vector<std::string>{"<?xml>", "<order>", "<item>"}));
  EXPECT_EQ(Cell(saved, "<item>|code", kPattern), "A1..3");
  EXPECT_FALSE(base::FileExists(skeleton)) << "the untouched skeleton is removed";
}

TEST_F(SchemaStandard, AMissingSchemaIsNamedAndNothingIsSaved) {
  // A missing schema names the file, writes no ORDER_9.for and leaves the skeleton as it was.
  EXPECT_FALSE(CreateStandard({"ORDER", "Order", "missing.xsd"}));
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_NE(prompt.shown.back().find("missing.xsd"), std::string::npos) << prompt.shown.back();
  EXPECT_FALSE(base::FileExists(home / "ORDER_9.for"));
  EXPECT_EQ(base::ReadWholeFile(skeleton), shell::SkeletonOf('M').text);
}

}  // namespace
