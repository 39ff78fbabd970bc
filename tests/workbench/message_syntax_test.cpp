// The syntax check over the message grids: what goes in, what comes out,
// what it asks, and that a second run finds nothing more to correct.
#include "workbench/editors/model/message_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/workbench/answering_prompt.h"

namespace {

using shell::Answer;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Grid rows are eleven cells wide. resize pads the short row literals of the cases with empty
// strings so they compare equal to the grid rows.
Rows Padded(Rows rows) {
  for (Row& row : rows) row.resize(11);
  return rows;
}

// resize(1) keeps exactly one row at index 0 as the header, adding an empty one if the grid has
// none. Data rows start at index 1, which is why model row n is grid row n-1 in the views.
editors::MessageModel Model(const std::string& standard, const Rows& segments,
                            const Rows& elements) {
  editors::MessageModel model;
  model.standard = standard;
  model.StringGrid2.cells.resize(1);
  model.StringGrid3.cells.resize(1);
  for (const Row& row : Padded(segments)) model.StringGrid2.cells.push_back(row);
  for (const Row& row : Padded(elements)) model.StringGrid3.cells.push_back(row);
  return model;
}

// Drops the header row at index 0, so results compare with the case literals directly.
Rows DataRows(const shell::Control& grid) { return Rows(grid.cells.begin() + 1, grid.cells.end()); }

// answers and inputs are queued replies that the prompt hands out in order, for yes/no questions
// and typed text respectively. codes is the code list, if any, passed to CheckSyntax. asked is the
// exact sequence of texts the prompt must have shown.
struct SyntaxCase {
  std::string name;
  std::string standard;
  Rows segments, elements;
  std::vector<Answer> answers;
  std::vector<std::optional<std::string>> inputs;
  std::optional<editors::OpenCodeList> codes;
  Rows segmentsOut, elementsOut;
  std::vector<std::string> asked;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.name; }

class CheckSyntaxTest : public testing::TestWithParam<SyntaxCase> {};

// Each case is checked twice. First, one run must report no errors, give the expected rows and ask
// exactly the expected questions. Second, a run with a prompt that has no queued replies must
// leave both grids exactly as the first run left them.
TEST_P(CheckSyntaxTest, CorrectsTheGridsAndASecondRunChangesNothing) {
  const SyntaxCase& c = GetParam();
  editors::MessageModel model = Model(c.standard, c.segments, c.elements);
  shell_test::AnsweringPrompt prompt;
  prompt.answers.assign(c.answers.begin(), c.answers.end());
  prompt.inputs.assign(c.inputs.begin(), c.inputs.end());

  EXPECT_EQ(editors::CheckSyntax(model, prompt, c.codes), "ERRORS = 0");
  EXPECT_EQ(DataRows(model.StringGrid2), Padded(c.segmentsOut));
  EXPECT_EQ(DataRows(model.StringGrid3), Padded(c.elementsOut));
  EXPECT_EQ(prompt.shown, c.asked);

  // A copy of the corrected model, taken so the second run's grids can be compared against it.
  const editors::MessageModel once = model;
  shell_test::AnsweringPrompt declining;
  editors::CheckSyntax(model, declining, c.codes);
  EXPECT_EQ(model.StringGrid2, once.StringGrid2);
  EXPECT_EQ(model.StringGrid3, once.StringGrid3);
}

// Shared by the two cases that decline, or give no count, when offered elements for BGM.
const std::string kAskBgm = "Auto Generate Data Elements for BGM ?";

// In the first case, segment position 7 becomes 0001, and the condition 'm', 'x' or empty becomes
// 'O'. Element positions are renumbered 1 to 3: a repeated id gets "_2" and an empty id becomes
// "_3". Column 6 of the segment counts its 3 elements. In the EDIFACT case, components (kind DC)
// take ':' as separator, or '+' when last in the composite. Their condition gains the composite's
// C (M to MC, O to OC), and the segment's last element gets "'". In X12, '*' and '~' play these
// roles.
INSTANTIATE_TEST_SUITE_P(
    Grids, CheckSyntaxTest,
    testing::Values(
        SyntaxCase{"RepeatedAndEmptyIdsGetTheirPlace",
                   "FIXED80",
                   {{"7", "DTM", "", "m"}},
                   {{"DTM", "9", "DTM", "", "", "x"}, {"DTM", "", "DTM"}, {"DTM", "", ""}},
                   {},
                   {},
                   {},
                   {{"0001", "DTM", "", "O", "", "", "3"}},
                   {{"DTM", "1", "DTM", "", "", "O"},
                    {"DTM", "2", "DTM_2", "", "", "O"},
                    {"DTM", "3", "_3", "", "", "O"}},
                   {}},
        SyntaxCase{"RowsOfNoSegmentAndLaterBlocksAreRemoved",
                   "FIXED80",
                   {{"", "BGM", "", "M"}, {"", "DTM", "", "C"}},
                   {{"BGM", "", "1004", "", "", "M"},
                    {"BGMX", "", "typed under the old name"},
                    {"DTM", "", "C507", "", "", "M"},
                    {"BGM", "", "second block"},
                    {"", "", "no segment"}},
                   {},
                   {},
                   {},
                   {{"0001", "BGM", "", "M", "", "", "1"}, {"0002", "DTM", "", "C", "", "", "1"}},
                   {{"BGM", "1", "1004", "", "", "M"}, {"DTM", "1", "C507", "", "", "M"}},
                   {}},
        SyntaxCase{"EdifactComponentsTakeTheCompositeCondition",
                   "EDIFACT",
                   {{"", "NAD", "", "M"}},
                   {{"NAD", "", "3035", "3", "", "M", "", "", "", "", "D"},
                    {"NAD", "", "C082", "", "", "C", "", "", "", "", "C"},
                    {"NAD", "", "3039", "35", "", "M", "", "", "", "", "DC"},
                    {"NAD", "", "1131", "3", "", "O", "", "", "", "", "DC"},
                    {"NAD", "", "3164", "35", "+", "O", "", "", "", "", "D"}},
                   {},
                   {},
                   {},
                   {{"0001", "NAD", "+", "M", "", "", "5"}},
                   {{"NAD", "1", "3035", "3", "", "M", "", "", "", "", "D"},
                    {"NAD", "2", "C082", "", "", "C", "", "", "", "", "C"},
                    {"NAD", "3", "3039", "35", ":", "MC", "", "", "", "", "DC"},
                    {"NAD", "4", "1131", "3", "+", "OC", "", "", "", "", "DC"},
                    {"NAD", "5", "3164", "35", "'", "O", "", "", "", "", "D"}},
                   {}},
        SyntaxCase{"X12SeparatesWithStarAndTilde",
                   "X12",
                   {{"", "N1", "", "M"}},
                   {{"N1", "", "N101", "", "", "M", "", "", "", "", "D"},
                    {"N1", "", "C040", "", "", "O", "", "", "", "", "C"},
                    {"N1", "", "C04001", "", "", "M", "", "", "", "", "DC"},
                    {"N1", "", "N102", "", "", "O", "", "", "", "", "D"}},
                   {},
                   {},
                   {},
                   {{"0001", "N1", "*", "M", "", "", "4"}},
                   {{"N1", "1", "N101", "", "", "M", "", "", "", "", "D"},
                    {"N1", "2", "C040", "", "", "O", "", "", "", "", "C"},
                    {"N1", "3", "C04001", "", "*", "M", "", "", "", "", "DC"},
                    {"N1", "4", "N102", "", "~", "O", "", "", "", "", "D"}},
                   {}},
        SyntaxCase{"PatternsAreRaisedButCodeWordsKept",
                   "XMLDTD",
                   {{"", "QTY", "", "M"}},
                   {{"QTY", "", "UNIT", "", "", "M", "", "Vpcs,kg"},
                    {"QTY", "", "KIND", "", "", "M", "", "pbox"},
                    {"QTY", "", "VALUE", "", "", "M", "", "n..15"}},
                   {},
                   {},
                   {},
                   {{"0001", "QTY", "", "M", "", "", "3"}},
                   {{"QTY", "1", "UNIT", "", "", "M", "", "Vpcs,kg"},
                    {"QTY", "2", "KIND", "", "", "M", "", "Pbox"},
                    {"QTY", "3", "VALUE", "", "", "M", "", "N..15"}},
                   {}},
        SyntaxCase{"StandardCodesMatchTheWholeElementId",
                   "EDIFACT",
                   {{"", "LOC", "", "M"}},
                   {{"LOC", "", "98", "", "", "M"},
                    {"LOC", "", "980", "", "", "M"},
                    {"LOC", "", "980", "", "", "M"},
                    {"LOC", "", "3227", "", "", "M", "", "", "", "KEPT.txt"},
                    {"LOC", "", "1131", "", "", "M"}},
                   {},
                   {},
                   editors::OpenCodeList{"/codes/CODES.980", {"CD.980.1", "XX.1131.A", "CD.3227"}},
                   {{"0001", "LOC", "+", "M", "", "", "5"}},
                   {{"LOC", "1", "98", "", "", "M"},
                    {"LOC", "2", "980", "", "", "M", "", "", "", "CODES.980"},
                    {"LOC", "3", "980_3", "", "", "M", "", "", "", "CODES.980"},
                    {"LOC", "4", "3227", "", "", "M", "", "", "", "KEPT.txt"},
                    {"LOC", "5", "1131", "", "'", "M", "", "", "", "CODES.980"}},
                   {}},
        SyntaxCase{"XmlNeverOffersElements",
                   "XMLDTD",
                   {{"", "Order", "", "M", "", "", "", "", "", "1", "S"}},
                   {},
                   {Answer::Yes},
                   {"2"},
                   {},
                   {{"0001", "Order", "", "M", "", "", "0", "", "", "1", "S"}},
                   {{}},
                   {}},
        SyntaxCase{"GeneratedElementsAreNumberedAndSeparated",
                   "EDIFACT",
                   {{"", "SG1", "", "C", "", "", "", "", "", "1", "L"},
                    {"", "N1", "", "M", "", "", "", "", "", "", "S"}},
                   {},
                   {Answer::Yes},
                   {"2"},
                   {},
                   {{"0001", "SG1", "+", "C", "", "", "0", "", "", "1", "L"},
                    {"0002", "N1", "+", "M", "", "", "2", "", "", "", "S"}},
                   {{"N1", "1", "N11", "", "", "O"}, {"N1", "2", "N12", "", "'", "O"}},
                   {"Auto Generate Data Elements for N1 ?", "Enter No. of Data Elements"}},
        SyntaxCase{"NoLeavesTheSegmentEmpty",
                   "EDIFACT",
                   {{"", "BGM", "", "M"}},
                   {},
                   {Answer::No},
                   {"2"},
                   {},
                   {{"0001", "BGM", "+", "M", "", "", "0"}},
                   {{}},
                   {kAskBgm}},
        SyntaxCase{"AnEmptyAnswerLeavesTheSegmentEmpty",
                   "EDIFACT",
                   {{"", "BGM", "", "M"}},
                   {},
                   {Answer::Yes},
                   {""},
                   {},
                   {{"0001", "BGM", "+", "M", "", "", "0"}},
                   {{}},
                   {kAskBgm, "Enter No. of Data Elements"}}),
    [](const testing::TestParamInfo<SyntaxCase>& info) { return info.param.name; });

// The corrections for both segments are made before BGM, which has no elements, is offered
// generation. The typed count "2x" then throws std::invalid_argument. The corrections already made
// stay in the grids.
TEST(CheckSyntax, AnAnswerThatIsNoNumberStopsAfterTheCorrections) {
  editors::MessageModel model =
      Model("EDIFACT", {{"", "BGM", "", "x"}, {"", "DTM", "", "M"}}, {{"DTM", "", "2005"}});
  shell_test::AnsweringPrompt prompt;
  prompt.answers = {Answer::Yes};
  prompt.inputs = {"2x"};

  // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the exception
  // type.
  EXPECT_THROW(
      {
        try {
          editors::CheckSyntax(model, prompt);
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "'2x' is not a valid integer value");
          throw;
        }
      },
      std::invalid_argument);
  // The bad condition 'x' is now 'O', and positions are numbered. BGM counts 0 elements because
  // generation stopped; DTM counts 1.
  EXPECT_EQ(DataRows(model.StringGrid2), Padded({{"0001", "BGM", "+", "O", "", "", "0"},
                                                 {"0002", "DTM", "+", "M", "", "", "1"}}));
  // DTM's only element is numbered 1 and, as the last element of its segment, gets "'" as its
  // separator.
  EXPECT_EQ(DataRows(model.StringGrid3), Padded({{"DTM", "1", "2005", "", "'", "O"}}));
}

}  // namespace
