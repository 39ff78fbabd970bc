// The tag reader: how runs become tag rows, levels and texts.
#include "engine/io/xml_tag_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using norq::XmlReadOptions;
using norq::XmlTagGrid;
using norq::XmlTagReader;
using norq::XmlTagRow;

// The four XmlTagRow fields each case checks: level, tag, attribute text and collected text.
struct ExpectedRow {
  int64_t level;
  std::string tag;
  std::string attributes;
  std::string text;
};

// finalLevel is the reader's Level() after the whole document has been read. It can differ from
// the last row's level.
struct ReaderCase {
  const char* name;
  std::string document;
  std::vector<ExpectedRow> rows;
  int64_t finalLevel;
};

// Lets gtest print a failing parameter by its name instead of dumping the raw struct.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Grid rows are numbered from 1, so the loop runs through RowCount() inclusive.
std::vector<ExpectedRow> RowsOf(const XmlTagGrid& grid) {
  std::vector<ExpectedRow> rows;
  for (std::size_t r = 1; r <= grid.RowCount(); ++r) {
    const XmlTagRow& row = grid.Row(r);
    rows.push_back({row.level, row.tag, row.attributes, row.text});
  }
  return rows;
}

// Needed so EXPECT_EQ can compare whole row vectors.
bool operator==(const ExpectedRow& a, const ExpectedRow& b) {
  return a.level == b.level && a.tag == b.tag && a.attributes == b.attributes && a.text == b.text;
}

// Prints rows in the same brace form the cases are written in, so a mismatch shows directly which
// row differs.
std::ostream& operator<<(std::ostream& os, const ExpectedRow& r) {
  return os << "{" << r.level << ", \"" << r.tag << "\", \"" << r.attributes << "\", \"" << r.text
            << "\"}";
}

class ReaderRows : public ::testing::TestWithParam<ReaderCase> {};

// Each case uses a fresh grid and reader.
TEST_P(ReaderRows, GivesRowsAndLevel) {
  const ReaderCase& c = GetParam();
  XmlTagGrid grid;
  XmlTagReader reader(grid);
  reader.ReadText(c.document);
  EXPECT_EQ(RowsOf(grid), c.rows);
  EXPECT_EQ(reader.Level(), c.finalLevel);
}

// Case names become test names, so each must be unique and a valid identifier. In
// closing_tags_not_matched, every closing tag lowers the level whatever its name: <a> gives 1,
// </b> gives 0, </c> gives -1, and then <d> gives 0.
INSTANTIATE_TEST_SUITE_P(
    Runs, ReaderRows,
    ::testing::Values(
        ReaderCase{"nested",
                   "<a>\r\n  <b>1</b>\r\n\t<c>2</c>\r\n</a>\r\n",
                   {{1, "<a>", "", ""}, {2, "<b>", "", "1"}, {2, "<c>", "", "2"}},
                   0},
        ReaderCase{"self_closing", "<a/>", {{1, "<a>", "", ""}}, 0},
        ReaderCase{"self_closing_blank", "<a />", {{1, "<a>", "", ""}}, 0},
        ReaderCase{"self_closing_with_attribute",
                   "<a x=\"1\"/><b>",
                   {{1, "*AUTOSEG*<a>", "x=\"1\"", ""}, {1, "<b>", "", ""}},
                   1},
        ReaderCase{"self_closing_with_attribute_and_blank",
                   "<a x=\"1\" />",
                   {{1, "*AUTOSEG*<a>", "x=\"1\" ", ""}},
                   0},
        // Only a tag at the very start of its run closes itself.
        ReaderCase{"self_closing_after_text",
                   "<p>x<br/>y</p>",
                   {{1, "<p>", "", "x"}, {2, "<br/>", "", "y"}},
                   1},
        ReaderCase{"declaration",
                   "<?xml version=\"1.0\"?>\n<r/>",
                   {{1, "<?xml>", "version=\"1.0\"?", ""}, {2, "<r>", "", ""}},
                   1},
        ReaderCase{"instruction_without_attributes", "<?go?>", {{1, "<?go?>", "", ""}}, 1},
        // Text goes to the newest row, whichever element it stood in.
        ReaderCase{"text_goes_to_newest_row",
                   "<a><b>1</b>2</a>",
                   {{1, "<a>", "", ""}, {2, "<b>", "", "2"}},
                   0},
        ReaderCase{"text_before_opening_tag",
                   "<a>lead<b>1</b></a>",
                   {{1, "<a>", "", "lead"}, {2, "<b>", "", "1"}},
                   0},
        ReaderCase{"text_before_first_tag_dropped", "lost<a>", {{1, "<a>", "", ""}}, 1},
        ReaderCase{
            "text_trimmed_inside_kept", "<a> \t x \r\n y \t</a>", {{1, "<a>", "", "x \r\n y"}}, 0},
        ReaderCase{"bytes_above_127_kept",
                   "<a>\xE9t\xE9 &amp;</a>",
                   {{1, "<a>", "", "\xE9t\xE9 &amp;"}},
                   0},
        ReaderCase{"cdata", "<t><![CDATA[a b]]></t>", {{1, "<t>", "", "a b"}}, 0},
        ReaderCase{"cdata_after_text", "<t>x<![CDATA[y]]></t>", {{1, "<t>", "", "xy"}}, 0},
        // A ">" inside CDATA ends the run early; the text is lost.
        ReaderCase{"cdata_with_greater", "<t><![CDATA[1>2]]></t>", {{1, "<t>", "", ""}}, 0},
        // A "<" inside CDATA starts a tag.
        ReaderCase{"cdata_with_less",
                   "<t><![CDATA[a<b]]></t>",
                   {{1, "<t>", "", "a"}, {2, "<b", "", "a"}, {3, "<b</t>", "", ""}},
                   3},
        ReaderCase{"comment_and_doctype",
                   "<!DOCTYPE r [ <!ELEMENT r ANY> ]><!-- c > d --><r/>",
                   {{1, "<r>", "", ""}},
                   0},
        // Only a run that begins with "<!" is passed over.
        ReaderCase{"comment_after_text",
                   "<a>t<!-- c -->",
                   {{1, "<a>", "", "t"}, {2, "<!-->", "c --", ""}},
                   2},
        ReaderCase{"greater_in_attribute", "<a x=\"1>2\">", {{1, "<a>", "x=\"1", ""}}, 1},
        ReaderCase{
            "closing_tag_with_blank", "<a></a ><b>", {{1, "<a>", "", ""}, {1, "<b>", "", ""}}, 1},
        ReaderCase{"tab_is_no_blank", "<a\tx=\"1\">", {{1, "<a\tx=\"1\">", "", ""}}, 1},
        ReaderCase{"closing_tags_not_matched",
                   "<a></b></c><d>",
                   {{1, "<a>", "", ""}, {0, "<d>", "", ""}},
                   0},
        ReaderCase{"run_cut_off_at_end", "<a>1</a><b x=", {{1, "<a>", "", "1"}}, 0},
        ReaderCase{"run_without_tag_ignored", "junk>\n<a>", {{1, "<a>", "", ""}}, 1},
        // The first character of a run never ends it.
        ReaderCase{"greater_first_in_run", "<a>\n>x</a>", {{1, "<a>", "", ">x"}}, 0},
        ReaderCase{"blank_document", " \r\n\t", {}, 0}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

// With skipFirstLine, the declaration's line is dropped. With keepTextBeforeOpeningTag off, "lead"
// and "mid" are lost, since they stand before an opening tag.
TEST(XmlTagReader, SchemaSourcesDropFirstLineAndLeadingText) {
  XmlTagGrid grid;
  XmlReadOptions options;
  options.skipFirstLine = true;
  options.keepTextBeforeOpeningTag = false;
  XmlTagReader reader(grid, options);
  reader.ReadText("<?xml version=\"1.0\"?>\r\n<r>lead<a>1</a>mid<b>2</b></r>");
  EXPECT_EQ(RowsOf(grid), (std::vector<ExpectedRow>{
                              {1, "<r>", "", ""}, {2, "<a>", "", "1"}, {2, "<b>", "", "2"}}));

  // A document on one line loses everything with its first line.
  reader.ReadText("<r><a>1</a></r>");
  // The grid is empty even though it held rows before, so ReadText clears it before reading.
  EXPECT_TRUE(grid.Empty());
}

// A second ReadText resets the rows, the level and a pending CDATA state.
TEST(XmlTagReader, ReadingAgainStartsAfresh) {
  XmlTagGrid grid;
  XmlTagReader reader(grid);
  reader.ReadText("<a><![CDATA[x]]>");
  EXPECT_TRUE(reader.CDataPending());
  reader.ReadText("<b>");
  EXPECT_EQ(RowsOf(grid), (std::vector<ExpectedRow>{{1, "<b>", "", ""}}));
  EXPECT_EQ(reader.Level(), 1);
  EXPECT_FALSE(reader.CDataPending());
}

// The handler runs once per appended row, after it is added, so Last() is the new row. Closing
// tags, including the unmatched "</x>", add no row and do not call it.
TEST(XmlTagReader, HandlerSeesEveryNewRow) {
  XmlTagGrid grid;
  XmlTagReader reader(grid);
  std::vector<std::string> seen;
  reader.SetTagRowHandler([&seen](XmlTagGrid& g) { seen.push_back(g.Last().tag); });
  reader.ReadText("<a><b/></a></x><c>");
  EXPECT_EQ(seen, (std::vector<std::string>{"<a>", "<b>", "<c>"}));
}

// Cell(column, row) is built as follows: column 0 holds the level as text, 1 the tag, 2 the
// attributes, and 3 the text. Column level+3 holds the row's tag. ColumnCount is the deepest level
// plus 4, so 2 + 4 = 6 here. Row 3 sits at level -1 because levels go 1, 2, 1, 0, -1, -2 and then
// up to -1 for <c>.
TEST(XmlTagGrid, CellsAsShownByTheWorkbench) {
  XmlTagGrid grid;
  XmlTagReader reader(grid);
  reader.ReadText("<a k=\"v\"><b>t</b></a></x></y><c>");
  ASSERT_EQ(grid.RowCount(), 3u);
  EXPECT_EQ(grid.ColumnCount(), 6u);  // level 2 has its path in column 5
  EXPECT_EQ(grid.Cell(0, 1), "1");
  EXPECT_EQ(grid.Cell(1, 1), "<a>");
  EXPECT_EQ(grid.Cell(2, 1), "k=\"v\"");
  EXPECT_EQ(grid.Cell(4, 1), "<a>");
  EXPECT_EQ(grid.Cell(5, 1), "");
  EXPECT_EQ(grid.Cell(3, 2), "t");
  EXPECT_EQ(grid.Cell(5, 2), "<b>");
  EXPECT_EQ(grid.Cell(0, 3), "-1");  // more closing than opening tags
  EXPECT_EQ(grid.Cell(2 + 3, 3), "");
  // Rows outside 1 through RowCount give empty text instead of failing.
  EXPECT_EQ(grid.Cell(1, 0), "");
  EXPECT_EQ(grid.Cell(1, 4), "");
}

// A hundred thousand nested levels keep every row. The last row sits at level 100000 and puts its
// tag in column 100003, and the closing tags bring the level back to 0.
TEST(XmlTagReader, DeepNestingKeepsEveryRow) {
  constexpr int kDepth = 100000;
  std::string document;
  for (int i = 0; i < kDepth; ++i) document += "<a>";
  for (int i = 0; i < kDepth; ++i) document += "</a>";
  XmlTagGrid grid;
  XmlTagReader reader(grid);
  reader.ReadText(document);
  ASSERT_EQ(grid.RowCount(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(grid.Row(kDepth).level, kDepth);
  EXPECT_EQ(grid.ColumnCount(), static_cast<std::size_t>(kDepth) + 4);
  EXPECT_EQ(grid.Cell(kDepth + 3, kDepth), "<a>");
  EXPECT_EQ(reader.Level(), 0);
}

}  // namespace
