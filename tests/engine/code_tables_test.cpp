/*
 * Loads translation tables through LoadTrCode and validation code lists through LoadStdCodes into
 * the definitions of one RunState, from files each test first writes into its own directory. A
 * translation table's "CODE+" lines become cells, four to a row after a "TRCODE2+V511" line and
 * two to a row (padded to four columns) without one. A "TRCODE+" line gives the title. A code
 * list's lines split at commas into four columns. Because state_ lives through a whole test, the
 * cases of a loop load one after another into the same state, and later cases see what earlier
 * ones left. Two tests run whole translations through Engine::Translate, so the lists are reached
 * by an element check and a table lookup.
 */
#include "engine/definitions/code_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/translator/translator.h"
#include "engine_test_files.h"
#include "platform/base/errors.h"
#include "platform/base/regional.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;
using engine_test::WriteFile;

class CodeTableFiles : public ::testing::Test {
 protected:
  // Path joins names onto dir_, so every file a test writes or names lies under this directory.
  void SetUp() override { dir_ = OwnDirectory(); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Writes text as a file and reads it as a translation table.
  void LoadTable(const std::string& text) {
    WriteFile(Path("table.tra"), text);
    // Always the same file name, so after any successful load translationTableName is
    // Path("table.tra"), as TranslationTableRows checks.
    LoadTrCode(state_, Path("table.tra"));
  }
  void LoadCodes(const std::string& text) {
    WriteFile(Path("codes.csv"), text);
    // LoadStdCodes reports a missing file by returning false rather than throwing, so a file just
    // written must give true.
    ASSERT_TRUE(LoadStdCodes(state_, Path("codes.csv")));
  }

  std::filesystem::path dir_;
  // Built once per test: loads in a loop replace its tables one after another, and the title test
  // depends on what earlier cases left in it.
  RunState state_{RunSettings(), Separators()};
};

// Rows of a translation table, row 0 always empty.
Table Rows(const std::vector<TableRow>& rows) {
  // Rows({}) is therefore the single empty row that an empty file loads to.
  Table table = EmptyTable(kTrCodeColumns);
  table.insert(table.end(), rows.begin(), rows.end());
  return table;
}

TEST_F(CodeTableFiles, TranslationTableRows) {
  struct Case {
    const char* name;
    std::string text;
    Table rows;
  };
  // Eight cells, the seventh empty. With the version marker they fill two rows of four. Without it
  // they fill four rows of two, so "ACME" and "States" start a row of their own and "" pairs with
  // "Canada".
  const std::string eight =
      "CODE+US\nCODE+USA\nCODE+ACME\nCODE+States\n"
      "CODE+CA\nCODE+CAN\nCODE+\nCODE+Canada\n";
  // Cells are counted across the whole file. In the third case eight cells plus "MX" and "MEX"
  // make ten: two full rows of four, with the last two dropped. In the fourth, three cells make
  // one row of two and "CA" is dropped. Only the blanks before the tag are trimmed, so " U S A "
  // keeps its spaces.
  const Case cases[] = {
      {"four cells a row with the version marker", "TRCODE+t\nTRCODE2+V511\n" + eight,
       Rows({{"US", "USA", "ACME", "States"}, {"CA", "CAN", "", "Canada"}})},
      {"two cells a row without it", "TRCODE+t\n" + eight,
       Rows({{"US", "USA", "", ""},
             {"ACME", "States", "", ""},
             {"CA", "CAN", "", ""},
             {"", "Canada", "", ""}})},
      {"an incomplete last row is dropped", "TRCODE2+V511\n" + eight + "CODE+MX\nCODE+MEX\n",
       Rows({{"US", "USA", "ACME", "States"}, {"CA", "CAN", "", "Canada"}})},
      {"a lone cell is dropped", "CODE+US\nCODE+USA\nCODE+CA\n", Rows({{"US", "USA", "", ""}})},
      {"description and blank lines are passed over; leading blanks too",
       "TRCODE1+Countries\r\n\r\n   CODE+US\r\n\tCODE+ U S A "
       "\r\nTRCODE1+again\r\nCODE+DE\r\nCODE+GER\r\n",
       Rows({{"US", " U S A ", "", ""}, {"DE", "GER", "", ""}})},
      {"a code that looks like a tag is a code", "CODE+TRCODE+X\nCODE+TRCODE2+Y\n",
       Rows({{"TRCODE+X", "TRCODE2+Y", "", ""}})},
      {"lines of other tags are no cells", "CODE+US\nNOTE+x\nCODE+USA\n",
       Rows({{"US", "USA", "", ""}})},
      {"an empty file", "", Rows({})},
  };
  // Each load replaces the grid rather than adding to it: every case expects only its own rows
  // although state_ still holds the previous case's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadTable(c.text);
    EXPECT_EQ(state_.definitions.Trcodegrid, c.rows);
    EXPECT_EQ(state_.definitions.translationTableName, Path("table.tra"));
  }
}

// TNAME: the value of the last "TRCODE+" line read; a table without that
// line leaves the title of an earlier table.
TEST_F(CodeTableFiles, TranslationTableTitle) {
  struct Case {
    const char* name;
    const char* text;
    const char* title;
  };
  // Order matters: the second case expects the title loaded by the first, and the fifth the one
  // from the fourth, so no case can be moved or run alone. A "TRCODE1+" line does not count as a
  // title line, while "TRCODE+" with nothing after it sets an empty title.
  const Case cases[] = {
      {"title of the table", "TRCODE+C:\\tables\\first.tra\nCODE+A\nCODE+B\n",
       "C:\\tables\\first.tra"},
      {"no title line: the title stays", "TRCODE1+no name\nCODE+A\nCODE+B\n",
       "C:\\tables\\first.tra"},
      {"an empty title is a title", "TRCODE+\nCODE+A\nCODE+B\n", ""},
      {"the last title line wins", "TRCODE+one\nTRCODE+two\n", "two"},
      {"no title line again", "CODE+A\nCODE+B\n", "two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadTable(c.text);
    EXPECT_EQ(state_.definitions.translationTableTitle, c.title);
  }
}

TEST_F(CodeTableFiles, MissingTranslationTableRaisesAndKeepsTheTableInHand) {
  LoadTable("TRCODE+kept\nCODE+A\nCODE+B\n");
  // After the throw, the grid, file name and title below all stay as the earlier load set them.
  EXPECT_THROW(LoadTrCode(state_, Path("none.tra")), base::FileError);
  EXPECT_EQ(state_.definitions.Trcodegrid, Rows({{"A", "B", "", ""}}));
  EXPECT_EQ(state_.definitions.translationTableName, Path("table.tra"));
  EXPECT_EQ(state_.definitions.translationTableTitle, "kept");
}

TEST_F(CodeTableFiles, ValidationCodeRows) {
  struct Case {
    const char* line;
    TableRow row;
  };
  const Case cases[] = {
      {"CD.355.1,EA,Each,,", {"CD.355.1", "EA", "Each", ""}},
      {"CD.98.2,ST,Ship To,N1/N1,", {"CD.98.2", "ST", "Ship To", "N1/N1"}},
      // Missing trailing fields are empty, with or without the last comma.
      {"CD.98.2,ST,Ship To", {"CD.98.2", "ST", "Ship To", ""}},
      {"CD.98.2,ST,", {"CD.98.2", "ST", "", ""}},
      {"CD.98.2", {"CD.98.2", "", "", ""}},
      // Fields after the fourth are ignored; empty fields stay empty.
      {"CD.1.1,A,B,C,D,E,", {"CD.1.1", "A", "B", "C"}},
      {",,,,", {"", "", "", ""}},
      {"CD.5.1,X ,Y ,", {"CD.5.1", "X ", "Y ", ""}},
  };
  std::string text;
  Table expected = EmptyTable(kStdCodeColumns);
  for (const Case& c : cases) {
    // A blank line follows every code line, and the expected table gets exactly one row per line,
    // so blank lines give no rows.
    text += std::string(c.line) + "\r\n\r\n";
    expected.push_back(c.row);
  }
  // The two leading blanks do not reach the first code, which is expected as "CD.355.1".
  LoadCodes("  " + text);
  EXPECT_EQ(state_.definitions.Tstdcdgrid, expected);
}

// A code list is as long as its file: the codes beyond the 29999th line are
// read and found like the others.
TEST_F(CodeTableFiles, LongValidationCodeFileIsReadWhole) {
  // Eleven lines past 29999; the last of them is the code the translation below finds.
  constexpr int kLines = 30010;
  std::string text;
  for (int line = 1; line <= kLines; ++line) {
    text += "CD.355." + std::to_string(line) + ",V" + std::to_string(line) + ",,,\n";
  }
  LoadCodes(text);
  // One row per line plus the empty row 0.
  ASSERT_EQ(state_.definitions.Tstdcdgrid.size(), static_cast<size_t>(kLines + 1));
  EXPECT_EQ(state_.definitions.Tstdcdgrid.back(), (TableRow{"CD.355.30010", "V30010", "", ""}));

  // Through the element check of a whole translation.
  base::Regional() = base::RegionalSettings();
  std::string definition = "FORMAT+T\r\nFORMAT6+TAB\r\n";
  for (const std::string cell : {"1", "LIN", "\t", "O", "", "99", "1", "", "", "", ""}) {
    definition += "RECDIC+" + cell + "\r\n";
  }
  // This element row has "355" in its third cell and the list file "codes.csv" in its tenth.
  for (const std::string cell : {"LIN", "1", "355", "0", "\t", "O", "", "", "", "codes.csv", ""}) {
    definition += "RECDATA+" + cell + "\r\n";
  }
  WriteFile(Path("lines.for"), definition);
  WriteFile(Path("lines.txt"), "LIN\tV30010\nLIN\tV29999\nLIN\tV30011\n");
  RunSettings settings;
  settings.ErrorFile = Path("error.log");
  settings.AutoMapFile = Path("map.txt");
  settings.SourceFile = Path("lines.txt");
  settings.SourceMapFile = Path("lines.for");
  // The directory where LoadCodes wrote codes.csv, the file the element row names.
  settings.StdTabDir = dir_.string();
  settings.JobNum = "0";
  settings.IsaNum = "0";
  Engine engine;
  EXPECT_EQ(engine.Translate(settings), "1/3/0///3|D7||LIN|355|V30011|/");
}

TEST_F(CodeTableFiles, MissingValidationCodeFileLeavesAnEmptyListUnderItsName) {
  LoadCodes("CD.1.1,A,,,\n");
  // Unlike a missing translation table, this does not throw: it returns false, empties the list
  // down to its row 0, and still records the missing path as the list's name.
  EXPECT_FALSE(LoadStdCodes(state_, Path("none.csv")));
  EXPECT_EQ(state_.definitions.Tstdcdgrid, EmptyTable(kStdCodeColumns));
  EXPECT_EQ(state_.definitions.stdCodesFileName, Path("none.csv"));
}

// The table-lookup keyword reads a table when another file is named, and
// TNAME keeps its value from table to table and from run to run while the
// engine stays loaded.
TEST_F(CodeTableFiles, TableLookupAndTnameThroughTranslations) {
  base::Regional() = base::RegionalSettings();
  WriteFile(Path("named.tra"), "TRCODE+C:\\tables\\named.tra\r\nCODE+A\r\nCODE+1\r\n");
  WriteFile(Path("plain.tra"), "CODE+A\r\nCODE+2\r\n");
  WriteFile(Path("lines.txt"), "LIN\tA\n");
  RunSettings settings;
  settings.ErrorFile = Path("error.log");
  settings.AutoMapFile = Path("map.txt");
  settings.SourceFile = Path("lines.txt");
  settings.SourceMapFile = Path("lines.for");
  // Table files named after "@" are looked for here, in dir_, where named.tra and plain.tra were
  // written.
  settings.TrnTabDir = dir_.string();
  settings.JobNum = "0";
  settings.IsaNum = "0";
  // One engine across the three runs, so a title read in one run is still there for the next.
  Engine engine;
  // The element's formula looks the value up, keeps the new code and then
  // the table's name as keyword values.
  const auto run = [&](const std::string& formula) {
    std::string definition = "FORMAT+T\r\nFORMAT6+TAB\r\n";
    for (const std::string cell : {"1", "LIN", "\t", "O", "", "99", "1", "", "", "", ""}) {
      definition += "RECDIC+" + cell + "\r\n";
    }
    // The formula goes into the ninth cell of the element row; the other cells stay the same for
    // every run.
    for (const std::string& cell :
         std::vector<std::string>{"LIN", "1", "1", "0", "\t", "O", "", "", formula, "", ""}) {
      definition += "RECDATA+" + cell + "\r\n";
    }
    WriteFile(settings.SourceMapFile, definition);
    return engine.Translate(settings);
  };
  // named.tra maps A to 1, and its "TRCODE+" line gives the title TNAME returns.
  EXPECT_EQ(run("KEEP1=@named.tra|KEYWORD|KEEP2=TNAME|KEYWORD"),
            "0/1/0//1|C:\\tables\\named.tra|//");
  // plain.tra maps A to 2 but has no "TRCODE+" line, so TNAME still gives the title of named.tra.
  EXPECT_EQ(run("KEEP1=@plain.tra|KEYWORD|KEEP2=TNAME|KEYWORD"),
            "0/1/0//2|C:\\tables\\named.tra|//");
  EXPECT_EQ(engine.translationTableTitle(), "C:\\tables\\named.tra");
  // A code the table lacks is D7; the run goes on.
  WriteFile(Path("lines.txt"), "LIN\tB\n");
  EXPECT_EQ(run("KEEP1=@plain.tra"), "1/1/0///1|D7||LIN|1|B|/");
}

}  // namespace
}  // namespace norq
