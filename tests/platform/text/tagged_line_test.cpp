/*
 * Tests files of tagged lines, where each line starts with a tag such as "PROC+" and the value
 * follows it. SplitTaggedLines removes every byte from 0 to 32 at the start of a line, keeps the
 * rest of the line as written and ends lines at LF or CR LF. SplitTaggedSettingsLines also ends
 * lines at a lone CR and skips a byte-order mark at the start of the text. TaggedFile answers
 * value, flag and row lookups from those lines. TaggedWriter builds text with CR LF line ends, and
 * its Save replaces the file, which TaggedFile::Load reads back.
 */
#include "platform/text/tagged_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"

namespace tagged {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class TaggedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tagged_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

struct SplitCase {
  std::string name;
  std::string text;
  Lines lines;
};

// Shared by the split test and the file test, so the file reader must give the same lines as the
// split. Skipping covers only the start of a line: "\x01\x1F\x00\x0B\x0CPROC+a" becomes "PROC+a",
// while blanks after the value stay.
const SplitCase kSplitCases[] = {
    {"empty", "", {}},
    {"only blanks and line ends", " \t\r\n\r\n \n", {}},
    {"CR LF", "PROC+a\r\nELOG+b\r\n", {"PROC+a", "ELOG+b"}},
    {"LF and last line without end", "PROC+a\nELOG+b", {"PROC+a", "ELOG+b"}},
    {"leading blanks and tabs", "  \tPROC+a\r\n", {"PROC+a"}},
    {"blank lines vanish", "PROC+a\r\n\r\n   \r\n\tELOG+b\r\n", {"PROC+a", "ELOG+b"}},
    {"control characters are skipped",
     std::string("\x01\x1F\x00\x0B\x0CPROC+a\r\n", 13),
     {"PROC+a"}},
    {"a lone CR before a line is skipped", "\rPROC+a\r\n", {"PROC+a"}},
    {"trailing blanks stay", "PROC+a  \t\r\n", {"PROC+a  \t"}},
    {"blanks inside stay", "DESC+ Acme  Ltd \r\n", {"DESC+ Acme  Ltd "}},
    {"a lone CR inside is data", "DESC+a\rb\r\n", {"DESC+a\rb"}},
    {"only the CR before LF is a line end", "DESC+a\r\r\n", {"DESC+a\r"}},
    {"high bytes kept", "DESC+\xE9\xFF\x80\r\n", {"DESC+\xE9\xFF\x80"}},
    {"byte 33 is not skipped", "!PROC+a\n", {"!PROC+a"}},
};

// A line made only of skipped bytes ends up empty and is dropped, so blank lines never reach
// TaggedFile.
TEST_F(TaggedFileTest, SplitSkipsEverythingUpToCode32BeforeEachLine) {
  for (const SplitCase& c : kSplitCases) {
    EXPECT_EQ(SplitTaggedLines(c.text), c.lines) << c.name;
  }
}

// Settings files are written by hand and by other tools: every line end
// counts, and a byte-order mark is no part of the first key.
struct SettingsLinesCase {
  const char* name;
  std::string text;
  Lines lines;
};

// A lone CR ends a line here: "A+1\rB+2\r" gives two lines. A byte-order mark is skipped only as
// the first bytes of the text.
TEST_F(TaggedFileTest, SettingsFileLinesEndAtLfCrLfOrALoneCr) {
  const std::vector<SettingsLinesCase> cases = {
      {"CR only", "A+1\rB+2\r", {"A+1", "B+2"}},
      {"CR LF is one line end", "A+1\r\nB+2", {"A+1", "B+2"}},
      {"mixed", "A+1\nB+2\rC+3\r\nD+4", {"A+1", "B+2", "C+3", "D+4"}},
      {"byte-order mark passed over",
       "\xEF\xBB\xBF"
       "A+1\r\n",
       {"A+1"}},
      {"a mark later is data",
       "A+1\n\xEF\xBB\xBF"
       "B+2",
       {"A+1",
        "\xEF\xBB\xBF"
        "B+2"}},
      {"blank lines vanish", "\r\r\n\n  A+1 \r", {"A+1 "}},
  };
  for (const SettingsLinesCase& c : cases) {
    EXPECT_EQ(SplitTaggedSettingsLines(c.text), c.lines) << c.name;
  }
  // Definitions keep the general rule: a lone CR is data there.
  EXPECT_EQ(SplitTaggedLines("A+1\rB+2"), Lines{"A+1\rB+2"});
}

TEST_F(TaggedFileTest, ReadingAFileGivesTheSameLines) {
  for (const SplitCase& c : kSplitCases) {
    std::string path = Path("p.ini");
    // Binary mode writes CR bytes and NULs exactly as the case holds them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    EXPECT_EQ(ReadTaggedLines(path), c.lines) << c.name;
  }
}

TEST_F(TaggedFileTest, MissingFileThrowsNamingIt) {
  std::string missing = Path("nobody.ini");
  try {
    TaggedFile::Load(missing);
    ADD_FAILURE() << "no error";
  } catch (const base::FileError& e) {
    // find is used because the message goes on after the path.
    EXPECT_NE(std::string(e.what()).find("Cannot open file " + missing), std::string::npos);
  }
}

TEST_F(TaggedFileTest, ValueKeys) {
  // A line counts for a tag only when it starts with that exact text, so "proc+" and "PROC /no
  // plus" match neither PROC+ nor any other key asked for.
  TaggedFile file(
      SplitTaggedLines("PROC+/first\r\n"
                       "PROCBX+Both\r\n"
                       "proc+/lower\r\n"
                       "PROC /no plus\r\n"
                       "ELOG+\r\n"
                       "DESC+ \"Acme\"  \r\n"
                       "PROC+/second\r\n"));
  EXPECT_EQ(file.Value("PROC+"), "/second");  // the later line wins
  // Values keeps every match in file order, while Value gives only the last.
  EXPECT_EQ(file.Values("PROC+"), (Lines{"/first", "/second"}));
  EXPECT_EQ(file.Value("PROCBX+"), "Both");
  EXPECT_EQ(file.Value("ELOG+"), "");             // present but empty
  EXPECT_EQ(file.Value("DESC+"), " \"Acme\"  ");  // neither trimmed nor unquoted
  // nullopt means no line has the tag. ValueOr uses its fallback only then, so ELOG+, present but
  // empty, gives "" below.
  EXPECT_EQ(file.Value("RTND+"), std::nullopt);
  EXPECT_EQ(file.ValueOr("FASD+", "Source"), "Source");
  EXPECT_EQ(file.ValueOr("ELOG+", "x"), "");
}

struct FlagCase {
  std::string text;
  bool seen;
};

TEST_F(TaggedFileTest, OnlyTheWholeLineFormOfAFlagCounts) {
  const FlagCase cases[] = {
      {"AUTODT+Y\r\n", true},
      {"  \tAUTODT+Y\r\n", true},
      {"AUTODT+Y", true},
      {"AUTODT+Y \r\n", false},
      {"AUTODT+YES\r\n", false},
      {"AUTODT+y\r\n", false},
      {"autodt+Y\r\n", false},
      {"AUTODT+N\r\n", false},
      {"", false},
      // Once seen it sticks: a later line of the other form does not undo it.
      {"AUTODT+Y\r\nAUTODT+N\r\n", true},
      {"AUTODT+N\r\nPROC+x\r\nAUTODT+Y\r\n", true},
  };
  for (const FlagCase& c : cases) {
    // HasFlagLine compares the whole line after the split: a trailing blank, another case or a
    // longer value fails, while leading blanks pass because the split has already removed them.
    EXPECT_EQ(TaggedFile(SplitTaggedLines(c.text)).HasFlagLine("AUTODT+Y"), c.seen) << c.text;
  }
}

TEST_F(TaggedFileTest, ShortAndDefaultOnFlags) {
  auto welcome = [](const char* text) {
    return TaggedFile(SplitTaggedLines(text)).HasFlagLine("WEFM+Y");
  };
  EXPECT_TRUE(welcome("WEFM+Y\r\n"));
  EXPECT_FALSE(welcome("WEFM+YY\r\n"));
  EXPECT_FALSE(welcome("WEFM+N\r\n"));

  // A flag that is on by default is turned off only by its "N" line.
  auto saveMap = [](const char* text) {
    // The default-on flag is read as "no exact SAVMAP+N line", so only that line turns it off,
    // even when a later line says Y.
    return !TaggedFile(SplitTaggedLines(text)).HasFlagLine("SAVMAP+N");
  };
  EXPECT_TRUE(saveMap(""));
  EXPECT_TRUE(saveMap("SAVMAP+Y\r\n"));
  EXPECT_TRUE(saveMap("SAVMAP+X\r\n"));
  EXPECT_TRUE(saveMap("SAVMAP+n\r\n"));
  EXPECT_FALSE(saveMap("SAVMAP+N\r\n"));
  EXPECT_FALSE(saveMap("SAVMAP+N\r\nSAVMAP+Y\r\n"));
}

TEST_F(TaggedFileTest, TableRowsRunAcrossLinesOfOtherTags) {
  TaggedFile file(
      SplitTaggedLines("CODE+Scenario Files\r\n"
                       "CODE+/data/scn\r\n"
                       "PROC+/p\r\n"
                       "CODE+*.scn\r\n"
                       "\r\n"
                       "CODE+Maps\r\n"
                       "DESC+x\r\n"
                       "CODE+\r\n"
                       "CODE+*.map\r\n"
                       "CODE+leftover\r\n"
                       "CODE+cells\r\n"));
  // Rows collects the CODE+ values in file order across lines with other tags and cuts them into
  // rows of three. Here the eight values, the empty one included, give two full rows, and the two
  // left over are dropped.
  EXPECT_EQ(file.Rows("CODE+", 3),
            (std::vector<Lines>{{"Scenario Files", "/data/scn", "*.scn"}, {"Maps", "", "*.map"}}));
  EXPECT_TRUE(file.Rows("ROWS+", 3).empty());
  // Two values make no full row of three, so there is no row at all.
  EXPECT_TRUE(TaggedFile(SplitTaggedLines("CODE+a\nCODE+b\n")).Rows("CODE+", 3).empty());
}

TEST_F(TaggedFileTest, WriterEndsEveryLineWithCrLfAndKeepsValuesAsHeld) {
  TaggedWriter writer;
  // A row becomes one line per cell under the same tag, in cell order, even when a cell is empty.
  writer.AddRow("CODE+", {"Scenario Files", "", "*.scn"});
  writer.Add("DESC+", " Acme  ");
  writer.Add("PROC+", "");
  writer.AddFlag("WEFM+", true);
  writer.AddFlag("AUTODT+", false);
  EXPECT_EQ(writer.Text(),
            "CODE+Scenario Files\r\nCODE+\r\nCODE+*.scn\r\nDESC+ Acme  "
            "\r\nPROC+\r\nWEFM+Y\r\nAUTODT+N\r\n");
  // A value holding LF is rejected; the lone CR added in the test below is accepted.
  EXPECT_THROW(writer.Add("DESC+", "two\nlines"), std::invalid_argument);
}

TEST_F(TaggedFileTest, SaveReplacesTheWholeFileAndReadsBack) {
  std::string path = Path("acme.ini");
  // The old lines are written first to show that Save replaces the file rather than merging into
  // it.
  base::WriteFileAtomic(path, "OLD+stale line that must go\r\nPROC+/old\r\n");

  TaggedWriter writer;
  writer.AddRow("CODE+", {"a", "b", "c"});
  writer.Add("DESC+", " Acme\r");
  writer.Add("PROC+", "/new  ");
  writer.Add("ERROPW+", "\xE9t\xE9");
  writer.AddFlag("AUTODT+", true);
  writer.Save(path, 0600);

  EXPECT_EQ(base::ReadWholeFile(path), writer.Text());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the permission bits are compared, and they must be the 0600 passed to Save.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  TaggedFile file = TaggedFile::Load(path);
  EXPECT_EQ(file.Value("OLD+"), std::nullopt);
  EXPECT_EQ(file.Rows("CODE+", 3), (std::vector<Lines>{{"a", "b", "c"}}));
  // The trailing CR comes back because a CR not followed by LF is data in SplitTaggedLines.
  EXPECT_EQ(file.Value("DESC+"), " Acme\r");
  EXPECT_EQ(file.Value("PROC+"), "/new  ");
  EXPECT_EQ(file.Value("ERROPW+"), "\xE9t\xE9");
  EXPECT_TRUE(file.HasFlagLine("AUTODT+Y"));
}

}  // namespace
}  // namespace tagged
