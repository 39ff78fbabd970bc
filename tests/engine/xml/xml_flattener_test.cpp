// The flattened XML file: golden files compared byte for byte, the record
// writer's variants for the workbench, the missing-element fields and the
// file handling.
#include "engine/io/xml_flattener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace {

namespace fs = std::filesystem;
using norq::XmlDefinitionTable;

// Gives each test an empty directory of its own under XML_TEST_WORK, named after suite and test.
// Parameterized names such as "Layout/Golden" contain slashes, so these are replaced to keep the
// name one directory level deep. Anything an earlier run left there, such as an old xmlfile.out,
// is removed first so it cannot sway the result.
fs::path OwnDirectory() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const fs::path dir = fs::path(XML_TEST_WORK) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // Binary mode keeps CR LF and every other byte exactly as given, and trunc drops any earlier
  // content of the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& path) {
  // Reads in binary mode so the byte-for-byte comparisons see CR LF unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path DataFile(const std::string& name) { return fs::path(XML_TEST_DATA) / name; }

// Element rows of a source definition: SEGMENT, POSITION and COMPOSITE/DATA
// ELEMENT matter here; the other cells stay empty. Row 0 is empty.
XmlDefinitionTable Elements(std::vector<std::vector<std::string>> rows) {
  // Row 0 is a row of 11 empty cells, so the first given row gets index 1. Shorter rows are padded
  // below to the same 11 cells.
  XmlDefinitionTable table(1, std::vector<std::string>(11));
  for (auto& cells : rows) {
    cells.resize(11);
    table.push_back(std::move(cells));
  }
  return table;
}

// Splits on CR LF only, so a lone LF stays inside a line. For "a\r\nb" the result is {"a"}, and
// the check below fails because start is 3, not 4. A file whose last line lacks CR LF is reported,
// and that tail is dropped.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "last line without CR LF";
  return lines;
}

// ---------------------------------------------------------------- golden files

struct GoldenCase {
  const char* name;
  const char* input;
  const char* format;
  XmlDefinitionTable elements;
  // Passed as the last argument of FlattenXmlFile. The cases with 5 and 3 share their golden files
  // with cases that pass 0, so the output must not change with this value.
  int64_t recLimit;
  const char* golden;
};

// Lets gtest name a failing case by its name instead of dumping the whole struct.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

// Definition rows for missing.xml. Only rows whose POSITION is reached while counting the fields
// of an <order> line add an empty field there.
const XmlDefinitionTable kOrderElements = Elements({
    {"<order>", "1", "no"},
    {"<order>", "2", "<id>"},
    {"<order>", "3", "<note>"},
    {"<order>", "04", "<extra>"},  // leading zero: never matches the count
    {"<order>", "9", "<far>"},     // past the end of the line
    {"<line>", "1", "<sku>"},
    {"<line>", "2", "qty"},
    {"<line>", "3", "unit"},
    {"<other>", "1", "<id>"},
});

// Used only with the XSD reading of schema.xml, in the schema_missing_elements case.
const XmlDefinitionTable kSchemaElements = Elements({
    {"<h>", "1", "name"},
    {"<v>", "1", "<Value>"},
    {"<w>", "2", "code"},
});

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, FlattenedFileMatches) {
  const GoldenCase& c = GetParam();
  const fs::path dir = OwnDirectory();
  const fs::path input = dir / c.input;
  // The input is copied into the test's own directory because the output file is written beside
  // the source file, as the expected path below shows.
  fs::copy_file(DataFile(c.input), input);

  const std::string written =
      norq::FlattenXmlFile(input.string(), c.format, c.elements, c.recLimit);

  // The return value is the path of the written file.
  EXPECT_EQ(written, (dir / "xmlfile.out").string());
  EXPECT_EQ(ReadFile(dir / "xmlfile.out"), ReadFile(DataFile(c.golden)));
}

// The name lambda makes each case name the test name. One input can appear under several formats,
// each with its own golden file: mixed_text.xml as XMLDTD and XMLRNM, and schema.xml as XMLXSD and
// XMLDTD.
INSTANTIATE_TEST_SUITE_P(
    Layout, Golden,
    ::testing::Values(
        GoldenCase{"declaration", "declaration.xml", "XMLDTD", {}, 0, "declaration.out"},
        GoldenCase{"levels_and_autoseg", "levels.xml", "XMLDTD", {}, 0, "levels.out"},
        GoldenCase{"self_closing", "self_closing.xml", "XMLDTD", {}, 0, "self_closing.out"},
        GoldenCase{"mixed_content", "mixed_content.xml", "XMLDTD", {}, 0, "mixed_content.out"},
        GoldenCase{"cdata", "cdata.xml", "XMLDTD", {}, 0, "cdata.out"},
        GoldenCase{"attributes", "attributes.xml", "XMLDTD", {}, 0, "attributes.out"},
        GoldenCase{"text_as_read", "text.xml", "XMLDTD", {}, 0, "text.out"},
        GoldenCase{"prolog", "prolog.xml", "XMLDTD", {}, 0, "prolog.out"},
        GoldenCase{"unbalanced", "unbalanced.xml", "XMLDTD", {}, 0, "unbalanced.out"},
        GoldenCase{"leading_leaf", "leading_leaf.xml", "XMLDTD", {}, 0, "leading_leaf.out"},
        GoldenCase{"lone_leaf", "lone_leaf.xml", "XMLDTD", {}, 0, "lone_leaf.out"},
        GoldenCase{"empty", "empty.xml", "XMLDTD", {}, 0, "empty.out"},
        GoldenCase{"text_before_tags_dtd", "mixed_text.xml", "XMLDTD", {}, 0, "mixed_text.dtd.out"},
        GoldenCase{"text_before_tags_rnm", "mixed_text.xml", "XMLRNM", {}, 0, "mixed_text.rnm.out"},
        GoldenCase{"schema", "schema.xml", "XMLXSD", {}, 0, "schema.out"},
        GoldenCase{"schema_read_as_dtd", "schema.xml", "XMLDTD", {}, 0, "schema.dtd.out"},
        GoldenCase{"schema_missing_elements", "schema.xml", "XMLXSD", kSchemaElements, 0,
                   "schema_missing.out"},
        GoldenCase{"missing_elements", "missing.xml", "XMLDTD", kOrderElements, 0, "missing.out"},
        GoldenCase{"record_beyond_window", "window_big.xml", "XMLDTD", {}, 0, "window_big.out"},
        GoldenCase{
            "record_beyond_small_row_limit", "window_big.xml", "XMLDTD", {}, 5, "window_big.out"},
        GoldenCase{"release_of_a_large_record",
                   "window_release.xml",
                   "XMLDTD",
                   {},
                   0,
                   "window_release.out"},
        GoldenCase{"release_beyond_small_row_limit",
                   "window_release.xml",
                   "XMLDTD",
                   {},
                   3,
                   "window_release.out"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- record writer

struct WriterCase {
  const char* name;
  std::string document;
  // Default-constructed options give the engine variant, with the ":HL:==" marker and counting
  // from -1.
  norq::XmlRecordOptions options;
  XmlDefinitionTable elements;
  std::vector<std::string> lines;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

// Parses the document into a tag grid, then feeds the grid's rows in order to a record writer and
// collects each line it emits. Rows are numbered from 1 to RowCount. When records is given, the
// writer's kept records are copied out after Finish.
std::vector<std::string> WriteRecords(const std::string& document,
                                      const norq::XmlRecordOptions& options,
                                      std::vector<norq::XmlRecordEntry>* records = nullptr) {
  std::vector<std::string> lines;
  norq::XmlTagGrid grid;
  norq::XmlTagReader reader(grid);
  reader.ReadText(document);
  norq::XmlRecordWriter writer(options, [&lines](const std::string& l) { lines.push_back(l); });
  for (std::size_t r = 1; r <= grid.RowCount(); ++r) writer.AddRow(grid.Row(r));
  writer.Finish();
  if (records != nullptr) *records = writer.Records();
  return lines;
}

// The mapper variant uses the marker "H=", writes lines that have no tag, counts fields from 0 and
// keeps the records so that Records can return them.
norq::XmlRecordOptions MapperOptions() {
  norq::XmlRecordOptions options;
  options.levelMarker = "H=";
  options.writeOnlyTaggedLines = false;
  options.fieldCountStart = 0;
  options.keepRecords = true;
  return options;
}

class Writer : public ::testing::TestWithParam<WriterCase> {};

TEST_P(Writer, Lines) {
  // This is a copy because options.elements must point at a table that lives through the call, and
  // GetParam returns a const reference.
  WriterCase c = GetParam();
  if (!c.elements.empty()) c.options.elements = &c.elements;
  EXPECT_EQ(WriteRecords(c.document, c.options), c.lines);
}

// The self-closing <x/> before <y> yields a line with no tag. The default writer drops that line,
// and the mapper variant writes it as ">H=1>".
const char kLeadingLeaf[] = "<x/><y><z>1</z></y>";
// With <id> missing at position 2, counting from -1 works like this: the '>' after <order> counts
// 0, the one after the empty own text counts 1, and the one after 7 counts 2. So the empty field
// lands after "7>", giving "<order>>7>>x>". Counting from 0 reaches 2 one '>' earlier and gives
// "<order>>>7>x>".
const char kOrderNote[] = "<order no=\"7\"><note>x</note></order>";

INSTANTIATE_TEST_SUITE_P(
    Records, Writer,
    ::testing::Values(
        WriterCase{"engine_drops_untagged_line", kLeadingLeaf, {}, {}, {"<y>>1>:HL:==2>"}},
        WriterCase{"mapper_writes_untagged_line",
                   kLeadingLeaf,
                   MapperOptions(),
                   {},
                   {">H=1>", "<y>>1>H=2>"}},
        WriterCase{"engine_counts_from_minus_one",
                   kOrderNote,
                   {},
                   Elements({{"<order>", "1", "no"}, {"<order>", "2", "<id>"}}),
                   {"<order>>7>>x>:HL:==2>"}},
        WriterCase{"mapper_counts_from_zero",
                   kOrderNote,
                   MapperOptions(),
                   Elements({{"<order>", "1", "no"}, {"<order>", "2", "<id>"}}),
                   {"<order>>>7>x>H=2>"}},
        // The line is cut at the first marker, even one inside the data.
        WriterCase{"marker_in_data", "<r><a>p:HL:==q</a><b>z</b></r>", {}, {}, {"<r>>pz>:HL:==2>"}},
        WriterCase{"short_marker_in_data",
                   "<r><a>pH=q</a><b>z</b></r>",
                   MapperOptions(),
                   {},
                   {"<r>>pz>H=2>"}},
        // Levels at or below 0 (more closing than opening tags) are no part
        // of any record, but still end the child test of the row before.
        WriterCase{"rows_at_level_zero_skipped",
                   "<a><b>1</b></a></x><c><d>2</d></c>",
                   {},
                   {},
                   {"<a>>1>2>:HL:==1>"}},
        // A leaf that closes a nested group's parent is marked once, however
        // it became a record.
        WriterCase{"autoseg_self_closing_after_group",
                   "<p><g><x/></g><a k=\"1\"/></p><q/>",
                   {},
                   {},
                   {"<p>>:HL:==1>", "<g>>>:HL:==3>", "<a>>1>>:HL:==1>"}},
        WriterCase{"schema_mode_every_element_below_the_top",
                   "<?xml version=\"1.0\"?><d><e>1</e><f g=\"2\"/></d>",
                   [] {
                     norq::XmlRecordOptions o;
                     o.xsdMode = true;
                     return o;
                   }(),
                   {},
                   {"<d>>:HL:==2>", "<e>1>:HL:==3>", "<f>>2>:HL:==3>"}}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

// Each kept record holds its level as text, its tag and its field names. The field names start
// with "<Value>", followed by attribute names and child tags. The <s/> after </order> is expected
// among the fields of the <p> record, not as a record of its own.
TEST(XmlRecordWriter, KeepsRecordGridForTheMapper) {
  std::vector<norq::XmlRecordEntry> records;
  WriteRecords("<order no=\"7\"><id>42</id><p q=\"1\" r=\"2\"/></order><s/>", MapperOptions(),
               &records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, "1");
  EXPECT_EQ(records[0].tag, "<order>");
  EXPECT_EQ(records[0].fieldNames, (std::vector<std::string>{"<Value>", "no", "<id>"}));
  EXPECT_EQ(records[1].level, "2");
  EXPECT_EQ(records[1].tag, "<p>");
  EXPECT_EQ(records[1].fieldNames, (std::vector<std::string>{"<Value>", "q", "r", "<s>"}));
}

// ----------------------------------------------------------- missing fields

struct MissingCase {
  const char* name;
  std::string text;
  int countStart;
  std::vector<std::vector<std::string>> elements;  // POSITION, COMPOSITE/DATA ELEMENT
  std::vector<std::string> present;
  std::string expected;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class Missing : public ::testing::TestWithParam<MissingCase> {};

// Each case runs FixMissingElements on a single flattened line. Every element in the case is an
// element of segment <s> that is not among the present names.
TEST_P(Missing, InsertsEmptyFields) {
  const MissingCase& c = GetParam();
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> rowNumbers;
  // Row 0 of the table is empty, so rows.size() after the push is the index of that row in the
  // table.
  for (const auto& e : c.elements) {
    rows.push_back({"<s>", e[0], e[1]});
    rowNumbers.push_back(rows.size());
  }
  const XmlDefinitionTable elements = Elements(rows);
  const std::unordered_set<std::string> present(c.present.begin(), c.present.end());
  std::string text = c.text;
  // Rows are applied in the order given by rowNumbers, each on the text already changed by the
  // rows before it. In later_counts_include_earlier, x at 1 first gives "<s>t>>a>". Then y at 2
  // also counts the newly inserted '>', which gives "<s>t>>>a>".
  norq::FixMissingElements(text, elements, rowNumbers, present, c.countStart);
  EXPECT_EQ(text, c.expected);
}

// The count starts at countStart and goes up by one at each '>'. An empty field goes right after
// the '>' where the count equals POSITION. For "<s>t>a>:HL:==1>" counting from -1, position 1 is
// reached after "t>", position 3 is the final '>', and 4 is never reached. A position equal to
// countStart matches before any '>' and puts the field after the first character.
INSTANTIATE_TEST_SUITE_P(
    Positions, Missing,
    ::testing::Values(
        MissingCase{
            "first_after_own_text", "<s>t>a>:HL:==1>", -1, {{"1", "x"}}, {}, "<s>t>>a>:HL:==1>"},
        MissingCase{
            "own_text_in_schema_mode", "<s>t>a>:HL:==1>", 0, {{"1", "x"}}, {}, "<s>>t>a>:HL:==1>"},
        MissingCase{
            "present_name_skipped", "<s>t>a>:HL:==1>", -1, {{"1", "x"}}, {"x"}, "<s>t>a>:HL:==1>"},
        MissingCase{"unnamed_element_never_missing",
                    "<s>t>a>:HL:==1>",
                    -1,
                    {{"1", ""}},
                    {},
                    "<s>t>a>:HL:==1>"},
        MissingCase{"in_definition_order",
                    "<s>t>a>:HL:==1>",
                    -1,
                    {{"2", "y"}, {"1", "x"}},
                    {},
                    "<s>t>>a>>:HL:==1>"},
        MissingCase{"later_counts_include_earlier",
                    "<s>t>a>:HL:==1>",
                    -1,
                    {{"1", "x"}, {"2", "y"}},
                    {},
                    "<s>t>>>a>:HL:==1>"},
        MissingCase{"leading_zero_never_matches",
                    "<s>t>a>:HL:==1>",
                    -1,
                    {{"01", "x"}},
                    {},
                    "<s>t>a>:HL:==1>"},
        MissingCase{
            "after_the_marker", "<s>t>a>:HL:==1>", -1, {{"3", "x"}}, {}, "<s>t>a>:HL:==1>>"},
        MissingCase{"past_the_end", "<s>t>a>:HL:==1>", -1, {{"4", "x"}}, {}, "<s>t>a>:HL:==1>"},
        MissingCase{
            "start_count_matches_first_character", "<s>t>", -1, {{"-1", "x"}}, {}, "<>s>t>"},
        MissingCase{"first_character_a_greater", ">a>", -1, {{"0", "x"}}, {}, ">>a>"},
        MissingCase{"empty_line", "", -1, {{"-1", "x"}}, {}, ""}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------- file handling

TEST(FlattenXmlFile, ReplacesAnOlderFileInTheSourceDirectory) {
  // The three old lines must be replaced entirely, not appended to or kept in part.
  const fs::path dir = OwnDirectory();
  WriteFile(dir / "xmlfile.out", "old line 1\r\nold line 2\r\nold line 3\r\n");
  WriteFile(dir / "in.xml", "<a>t</a>");
  norq::FlattenXmlFile((dir / "in.xml").string(), "XMLDTD", {});
  EXPECT_EQ(ReadFile(dir / "xmlfile.out"), "t>:HL:==1>\r\n");
}

// The input path joins the directory and file name with a backslash, yet the returned output path
// uses a forward slash.
TEST(FlattenXmlFile, AcceptsBackslashSeparators) {
  const fs::path dir = OwnDirectory();
  WriteFile(dir / "in.xml", "<a>t</a>");
  const std::string written = norq::FlattenXmlFile(dir.string() + "\\in.xml", "XMLDTD", {});
  EXPECT_EQ(written, dir.string() + "/xmlfile.out");
  EXPECT_EQ(ReadFile(dir / "xmlfile.out"), "t>:HL:==1>\r\n");
}

TEST(FlattenXmlFile, MissingSourceRaisesAndLeavesAnEmptyFile) {
  // A stale output file is placed first, to show that it gets emptied even though the source
  // cannot be read.
  const fs::path dir = OwnDirectory();
  WriteFile(dir / "xmlfile.out", "stale\r\n");
  const std::string input = (dir / "missing.xml").string();
  try {
    norq::FlattenXmlFile(input, "XMLDTD", {});
    FAIL() << "no error";
  } catch (const base::FileError& e) {
    // The error carries the source path both in path() and in its message text.
    EXPECT_EQ(e.path(), input);
    EXPECT_NE(std::string(e.what()).find(input), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(dir / "xmlfile.out"), "");
}

TEST(FlattenXmlFile, OutputThatCannotBeCreatedRaises) {
  // A directory with the output file's name keeps the file from being created, so the error must
  // name the output path and not the input.
  const fs::path dir = OwnDirectory();
  fs::create_directory(dir / "xmlfile.out");
  WriteFile(dir / "in.xml", "<a>t</a>");
  try {
    norq::FlattenXmlFile((dir / "in.xml").string(), "XMLDTD", {});
    FAIL() << "no error";
  } catch (const base::FileError& e) {
    EXPECT_EQ(e.path(), (dir / "xmlfile.out").string());
  }
}

TEST(FlattenXmlFile, WriteFailureRaises) {
  // Writes to /dev/full fail for lack of space, so a symlink to it makes writing the output fail.
  // Systems without this device skip the test.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path dir = OwnDirectory();
  fs::create_symlink("/dev/full", dir / "xmlfile.out");
  std::string document = "<r>";
  // Twenty thousand groups give a large output, so the writes reach the device during the call.
  for (int i = 0; i < 20000; ++i) document += "<g><v>" + std::to_string(i) + "</v></g>";
  document += "</r>";
  WriteFile(dir / "in.xml", document);
  EXPECT_THROW(norq::FlattenXmlFile((dir / "in.xml").string(), "XMLDTD", {}), base::FileError);
}

// Deep nesting is handled without recursion: every element but the last has
// a child and so is a record of its own.
TEST(FlattenXmlFile, DeepNesting) {
  // The elements are nested 100000 deep. Only the innermost <a> has no child, so kDepth - 1 lines
  // are expected.
  constexpr int kDepth = 100000;
  const fs::path dir = OwnDirectory();
  std::string document;
  for (int i = 0; i < kDepth; ++i) document += "<a>";
  for (int i = 0; i < kDepth; ++i) document += "</a>";
  WriteFile(dir / "deep.xml", document);

  norq::FlattenXmlFile((dir / "deep.xml").string(), "XMLDTD", {});

  const std::vector<std::string> lines = Lines(ReadFile(dir / "xmlfile.out"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kDepth - 1));
  EXPECT_EQ(lines.front(), "<a>>:HL:==1>");
  EXPECT_EQ(lines[kDepth - 3], "<a>>:HL:==99998>");
  // The last record ends with one more empty field, which is the innermost <a>, a leaf held as a
  // field of the record above it.
  EXPECT_EQ(lines.back(), "<a>>>:HL:==100000>");
}

// One record with a very large number of leaves and attributes is kept whole.
TEST(FlattenXmlFile, LongRecordKeptWhole) {
  // Each <v> adds its text and its k attribute as two fields to the single <r> record. The
  // expected line is built alongside the document.
  constexpr int kLeaves = 100000;
  const fs::path dir = OwnDirectory();
  std::string document = "<r>";
  std::string expected = "<r>>";
  for (int i = 0; i < kLeaves; ++i) {
    document += "<v k=\"" + std::to_string(i) + "\">x</v>";
    expected += "x>" + std::to_string(i) + ">";
  }
  document += "</r>";
  expected += ":HL:==2>\r\n";
  WriteFile(dir / "long.xml", document);
  // Counting from -1, the '>' after <r> counts 0 and the one after the empty own text counts 1. So
  // the <w> field at position 1 goes in at offset 4, right after "<r>>".
  norq::FlattenXmlFile((dir / "long.xml").string(), "XMLDTD", Elements({{"<r>", "1", "<w>"}}));
  // The missing <w> gets its field after the own text.
  expected.insert(4, ">");
  EXPECT_EQ(ReadFile(dir / "xmlfile.out"), expected);
}

}  // namespace
