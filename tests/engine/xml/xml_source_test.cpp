// An XML source goes through the whole translation: it is flattened into
// "xmlfile.out" beside it and that file is read record by record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/translator/translator.h"

namespace norq {
namespace {

// Each test gets its own directory under XML_TEST_WORK, named "source." plus the running test's
// name. Anything left there from an earlier run is removed first, so a stale "xmlfile.out" can
// never satisfy the checks below.
std::filesystem::path WorkDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const auto dir = std::filesystem::path(XML_TEST_WORK) / (std::string("source.") + test->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode writes the "\r\n" line ends byte for byte, so the definition and source lines keep
  // exactly the terminators the engine is given here.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::filesystem::path& path) {
  // Reads the whole file in binary, so the "\r\n" counting and the exact comparison of the target
  // see the bytes as written.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(XmlSource, IsFlattenedBesideItselfAndReadAsTheSource) {
  const auto dir = WorkDirectory();
  // A definition with a format line and the XML format word, but with no RECDIC or RECDATA rows.
  Write(dir / "order.for", "FORMAT+ORDER\r\nFORMAT6+XMLDTD\r\n");
  Write(dir / "order.xml",
        "<?xml version=\"1.0\"?>\r\n<Order><Id>7</Id><Line><Sku>A1</Sku></Line></Order>\r\n");

  RunSettings settings;
  settings.SourceFile = (dir / "order.xml").string();
  settings.SourceMapFile = (dir / "order.for").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.IsaNum = "0";
  Engine engine;
  // The result is a "/"-separated list of fields; only its first two fields are checked below.
  const std::string result = engine.Translate(settings);

  const std::string flattened = Read(dir / "xmlfile.out");
  // The flattened file must exist and hold something, or the line count below would pass trivially
  // at zero.
  ASSERT_FALSE(flattened.empty());
  size_t lines = 0;
  // Counts the "\r\n" terminators, stepping two bytes past each one. For "a\r\nb\r\n" the count is
  // 2, and a final line without a terminator is not counted.
  for (size_t at = flattened.find("\r\n"); at != std::string::npos;
       at = flattened.find("\r\n", at + 2))
    ++lines;
  // The definition has no segments, so every flattened line is read and
  // reported as an unrecognized segment: as many errors as lines, and no
  // record left counted.
  EXPECT_EQ(result.substr(0, result.find('/')), std::to_string(lines));
  // Compares the three characters from the first '/' with "/0/", so the second field must be
  // exactly "0". For example, "5/0/..." passes and "5/10/..." fails.
  EXPECT_EQ(result.compare(result.find('/'), 3, "/0/"), 0) << result;
}

TEST(XmlSource, AMissingXmlFileEndsTheRunNamingIt) {
  const auto dir = WorkDirectory();
  Write(dir / "order.for", "FORMAT6+XMLDTD\r\n");
  RunSettings settings;
  settings.SourceFile = (dir / "missing.xml").string();
  settings.SourceMapFile = (dir / "order.for").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  Engine engine;
  try {
    engine.Translate(settings);
    // Reached only if Translate returns normally; the test expects it to throw an EngineError.
    FAIL() << "the run should have failed";
  } catch (const EngineError& e) {
    // The message must contain the missing file's name, so the error points at the XML file rather
    // than at the definition.
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace norq

namespace norq {
namespace {

// Every cell becomes its own line: "RECDIC+" for segment cells and "RECDATA+" for element cells,
// row after row. An empty cell still gives a line such as "RECDIC+\r\n", so a cell's place in its
// row is kept by line order. Each row here has eleven cells.
std::string DefinitionFile(const std::string& format,
                           const std::vector<std::vector<std::string>>& segments,
                           const std::vector<std::vector<std::string>>& elements) {
  std::string text = "FORMAT6+" + format + "\r\n";
  for (const auto& row : segments)
    for (const auto& cell : row) text += "RECDIC+" + cell + "\r\n";
  for (const auto& row : elements)
    for (const auto& cell : row) text += "RECDATA+" + cell + "\r\n";
  return text;
}

TEST(XmlSource, TranslatesIntoADelimitedTarget) {
  const auto dir = WorkDirectory();
  Write(dir / "order.xml",
        "<?xml version=\"1.0\"?>\r\n<Order id=\"7\"><Buyer>ACME &amp; Co</Buyer>"
        "<Line><Sku>A1</Sku><Qty>3</Qty></Line><Line><Sku>B2</Sku><Qty>5</Qty></Line>"
        "</Order>\r\n");
  // The separators of an XML source are set to ">" when the definition is read.
  Write(dir / "order.for",
        DefinitionFile("XMLDTD",
                       {{"1", "<?xml>", "", "O", "declaration", "1", "1", "", "", "", ""},
                        {"2", "<Order>", "", "M", "order", "1", "2", "", "", "", ""},
                        {"3", "<Line>", "", "M", "line", "999", "2", "", "", "", ""}},
                       // Element ids are the attribute names and leaf tags.
                       {{"<?xml>", "1", "version", "0", "", "O", "", "", "", "", ""},
                        {"<Order>", "1", "id", "0", "", "M", "", "", "", "", ""},
                        {"<Order>", "2", "<Buyer>", "0", "", "O", "", "", "", "", ""},
                        {"<Line>", "1", "<Sku>", "0", "", "M", "", "", "", "", ""},
                        {"<Line>", "2", "<Qty>", "0", "", "M", "", "N1..5", "", "", ""}}));
  // The target is a TAB definition whose segments and elements carry "\t" as their separator.
  Write(dir / "flat.for",
        DefinitionFile("TAB",
                       {{"1", "ORD", "\t", "M", "order", "1", "2", "", "", "", ""},
                        {"2", "LIN", "\t", "M", "line", "999", "2", "", "", "", ""}},
                       {{"ORD", "1", "ORDERID", "0", "\t", "M", "", "", "", "", ""},
                        {"ORD", "2", "BUYER", "0", "\t", "O", "", "", "", "", ""},
                        {"LIN", "1", "SKU", "0", "\t", "M", "", "", "", "", ""},
                        {"LIN", "2", "QTY", "0", "\t", "M", "", "", "", "", ""}}));
  // Each crosswalk row is eight MAP+ lines. The first four cells pair a source segment and element
  // with a target segment and element; the expected output bears this out, with the id attribute
  // ending up in ORD's ORDERID.
  std::string crosswalk = "FILTER+NOEDIT\r\n";
  for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
           {"<Order>", "id", "ORD", "ORDERID", "", "", "", ""},
           {"<Order>", "<Buyer>", "ORD", "BUYER", "", "Y", "", ""},
           {"<Line>", "<Sku>", "LIN", "SKU", "", "", "", ""},
           {"<Line>", "<Qty>", "LIN", "QTY", "", "Y", "", ""}})
    for (const std::string& cell : row) crosswalk += "MAP+" + cell + "\r\n";
  Write(dir / "order.fil", crosswalk);

  RunSettings settings;
  settings.mapSwitch = 1;
  settings.SourceFile = (dir / "order.xml").string();
  settings.SourceMapFile = (dir / "order.for").string();
  settings.DestMapFile = (dir / "flat.for").string();
  settings.FilterFile = (dir / "order.fil").string();
  settings.DestFile = (dir / "order.txt").string();
  settings.ErrorFile = (dir / "error.log").string();
  settings.AutoMapFile = (dir / "map.txt").string();
  settings.IsaNum = "0";
  Engine engine;
  // The first field is 0, where the first test counts one per unrecognized line, so nothing was
  // reported here.
  EXPECT_EQ(engine.Translate(settings), "0/4/0////");
  // Text is taken exactly as read: entities are not decoded.
  EXPECT_EQ(Read(dir / "order.txt"), "ORD\t7\tACME &amp; Co\t\r\nLIN\tA1\t3\t\r\nLIN\tB2\t5\t\r\n");
}

}  // namespace
}  // namespace norq
