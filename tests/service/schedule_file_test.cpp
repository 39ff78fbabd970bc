/*
 * Checks how schedule text becomes rows and back. SplitLine cuts one line into the eight cells of
 * a Row. ReadForService and ReadForGrid read whole file contents, each with its own rules for
 * empty lines, and both accept LF, CR LF and lone-CR line ends and a leading byte-order mark.
 * Format writes rows back as CR LF lines. The on-disk fixture checks Load and Save against
 * missing, empty and unreadable files in a temporary folder for each process. The last test checks
 * how SchedulerFilePath chooses between an argument, the settings store and a default.
 */
#include "service/scheduler/schedule_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using schedule::Row;

// One table row: the line given to SplitLine and the eight cells it must return; name becomes the
// instantiated test's name.
struct SplitCase {
  const char* name;
  std::string line;
  Row cells;
};

class SplitLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLineTest, CutsAtTabs) { EXPECT_EQ(schedule::SplitLine(GetParam().line), GetParam().cells); }

// A cell counts only when a tab ends it. In "short", the trailing "10:15" has no closing tab, so
// it is dropped. "no_tab" gives eight empty cells rather than one cell holding the whole line.
// Text after the eighth tab is ignored, and missing cells come back empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitLineTest,
    ::testing::Values(
        SplitCase{"full", "a.bat\t12/11/2026\t10:15:00\t\t\t0:1:0:0\tY\th|K|k.ini\t",
                  {"a.bat", "12/11/2026", "10:15:00", "", "", "0:1:0:0", "Y", "h|K|k.ini"}},
        SplitCase{"short", "a.bat\t12/11/2026\t10:15", {"a.bat", "12/11/2026", "", "", "", "", "", ""}},
        SplitCase{"text_after_eighth_tab", "1\t2\t3\t4\t5\t6\t7\t8\tnine\t",
                  {"1", "2", "3", "4", "5", "6", "7", "8"}},
        SplitCase{"no_tab", "a.bat", {"", "", "", "", "", "", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Service reading drops empty lines entirely: the three line ends between a and b yield no rows.
// The CR of a CR LF pair leaves with the line end.
TEST(ScheduleFile, ServiceReadingSkipsEmptyLinesAndTakesCrLf) {
  auto rows = schedule::ReadForService("a\t1\t\r\n\r\n\nb\t2\t\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "a");
  EXPECT_EQ(rows[0][1], "1");  // no CR left in a cell
  EXPECT_EQ(rows[1][0], "b");
}

// A lone CR ends a row just as LF does. The mark is skipped at the very start of the content only,
// as the mark_inside_is_data case below shows.
TEST(ScheduleFile, ALoneCrEndsARowAndAByteOrderMarkIsPassedOver) {
  auto rows = schedule::ReadForService(
      "\xEF\xBB\xBF"
      "a\t1\t\rb\t2\t\r");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "a");
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_EQ(rows[1][0], "b");
}

// PrintTo below makes a failing case print only its name, not the raw bytes of its content.
struct LineEndCase {
  const char* name;
  std::string content;
  std::vector<std::string> scenarios;  // cell 1 of each grid row, the last empty one included
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEndTest : public ::testing::TestWithParam<LineEndCase> {};

// A lone CR ends a line as LF and CR LF do; a leading UTF-8 byte-order mark
// is passed over; no CR is left in a cell.
TEST_P(LineEndTest, EndsLinesAndPassesOverTheMark) {
  std::vector<std::string> scenarios;
  // Grid reading keeps empty lines as empty rows and appends one more empty row, so every expected
  // list ends with "".
  for (const Row& row : schedule::ReadForGrid(GetParam().content)) {
    scenarios.push_back(row[schedule::kScenario]);
    // The next-run-date cell is the last one before each line end here, so it would be the cell to
    // keep a stray CR.
    EXPECT_EQ(row[schedule::kNextRunDate].find('\r'), std::string::npos) << GetParam().name;
  }
  EXPECT_EQ(scenarios, GetParam().scenarios);
}

// LF followed by CR counts as two line ends, with an empty line between them; CR followed by LF
// counts as one. A mark with nothing after it gives only the appended empty row.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineEndTest,
    ::testing::Values(
        LineEndCase{"lf", "a\t1\nb\t2\n", {"a", "b", ""}},
        LineEndCase{"cr_lf", "a\t1\r\nb\t2\r\n", {"a", "b", ""}},
        LineEndCase{"lone_cr", "a\t1\rb\t2\r", {"a", "b", ""}},
        LineEndCase{"lone_cr_last_line_unended", "a\t1\rb\t2", {"a", "b", ""}},
        LineEndCase{"mixed", "a\t1\rb\t2\r\nc\t3\nd\t4", {"a", "b", "c", "d", ""}},
        LineEndCase{"two_crs_make_an_empty_line", "a\t1\r\rb\t2\r", {"a", "", "b", ""}},
        LineEndCase{"lf_cr_is_two_line_ends", "a\t1\n\rb\t2", {"a", "", "b", ""}},
        LineEndCase{"byte_order_mark", "\xEF\xBB\xBF/h/a.bat\t1\r\n", {"/h/a.bat", ""}},
        LineEndCase{"byte_order_mark_alone", "\xEF\xBB\xBF", {""}},
        LineEndCase{"mark_inside_is_data", "a\t1\n\xEF\xBB\xBF" "b\t2\n",
                    {"a", "\xEF\xBB\xBF" "b", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Format writes all eight cells of each row, each ended by a tab, then CR LF. Lone-CR input
// therefore comes out as CR LF. The mark is not written back, and the empty line between the two
// CRs was dropped on reading.
TEST(ScheduleFile, ServiceReadingOfLoneCrLinesWritesCrLf) {
  EXPECT_EQ(schedule::Format(schedule::ReadForService("\xEF\xBB\xBF" "a\t1\t\r\rb\t2\t\r")),
            "a\t1\t\t\t\t\t\t\t\r\nb\t2\t\t\t\t\t\t\t\r\n");
}

// Unlike service reading, grid reading keeps the empty line in place as an empty Row and adds one
// more at the end. Empty content still yields that single row.
TEST(ScheduleFile, GridReadingKeepsLinePlacesAndAddsOneEmptyRow) {
  auto rows = schedule::ReadForGrid("a\t\r\n\r\nb\t\r\n");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "a");
  EXPECT_EQ(rows[1], Row{});
  EXPECT_EQ(rows[2][0], "b");
  EXPECT_EQ(rows[3], Row{});
  EXPECT_EQ(schedule::ReadForGrid("").size(), 1u);
}

// A full line whose cells all end in tabs formats back to the same bytes, with backslashes and
// bars untouched.
TEST(ScheduleFile, ExampleLineIsWrittenBackByteForByte) {
  const std::string line =
      "C:\\Kalmora\\Edibat\\Orders.bat\t12/11/2026\t10:15:00\t\t\t0:1:0:0\tY\t"
      "C:\\Kalmora|Kalmora|kalmora.ini\t\r\n";
  EXPECT_EQ(schedule::Format(schedule::ReadForService(line)), line);
}

// Service reading keeps a row whose scenario cell is empty, but Format leaves that row out of the
// text.
TEST(ScheduleFile, RowWithoutScenarioIsNotWritten) {
  auto rows = schedule::ReadForService("\t1/1/2026\t\r\nb\t\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(schedule::Format(rows), "b\t\t\t\t\t\t\t\t\r\n");
}

class ScheduleFileOnDisk : public ::testing::Test {
 protected:
  // The folder is named after the process id. It is removed before and after each test, so
  // leftovers from an earlier run cannot leak in.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("schedule_file_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Reads in binary so CR LF bytes compare exactly.
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// A missing file reads as no rows for the service and as the one empty row for the grid. Saving no
// rows creates an empty file.
TEST_F(ScheduleFileOnDisk, MissingFileIsEmptyAndSaveCreatesIt) {
  const auto path = (dir_ / "scheduler.txt").string();
  EXPECT_TRUE(schedule::LoadForService(path).empty());
  EXPECT_EQ(schedule::LoadForGrid(path).size(), 1u);
  schedule::Save(path, {});
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Read(path), "");
}

TEST_F(ScheduleFileOnDisk, EmptyFileIsEmptySchedule) {
  const auto path = dir_ / "scheduler.txt";
  std::ofstream(path).close();
  EXPECT_TRUE(schedule::LoadForService(path.string()).empty());
}

TEST_F(ScheduleFileOnDisk, SavedRowsReadBack) {
  const auto path = (dir_ / "scheduler.txt").string();
  Row row{"s.bat", "1/2/2026", "10:00:00", "", "", "0:0:5:0", "Y", "/h|Kalmora|kalmora.ini"};
  schedule::Save(path, {row});
  EXPECT_EQ(schedule::LoadForService(path), std::vector<Row>{row});
}

TEST_F(ScheduleFileOnDisk, UnreadableFileThrows) {
  // A directory in the file's place cannot be read as a file.
  fs::create_directories(dir_ / "scheduler.txt");
  // Unlike a missing file, an unreadable one makes LoadForService throw rather than return no
  // rows.
  EXPECT_ANY_THROW(schedule::LoadForService((dir_ / "scheduler.txt").string()));
}

// SchedulerFilePath takes SchedulerFile from the store named by KALMORA_SETTINGS and turns its
// backslashes into slashes. An explicit argument wins over the store, and without a settings file
// the fixed default is used. The environment variable is saved and restored so later tests see it
// unchanged.
TEST_F(ScheduleFileOnDisk, LocationComesFromTheSettingUnlessOverridden) {
  const auto settings = dir_ / "settings";
  std::ofstream(settings) << "SchedulerFile=c:\\sched\\scheduler.txt\n";
  const char* before = std::getenv("KALMORA_SETTINGS");
  const std::string saved = before ? before : "";
  setenv("KALMORA_SETTINGS", settings.c_str(), 1);
  EXPECT_EQ(schedule::SchedulerFilePath(), "c:/sched/scheduler.txt");
  EXPECT_EQ(schedule::SchedulerFilePath("/x/other.txt"), "/x/other.txt");
  fs::remove(settings);
  EXPECT_EQ(schedule::SchedulerFilePath(), "/var/lib/norq_scheduler/scheduler.txt");
  if (before) setenv("KALMORA_SETTINGS", saved.c_str(), 1); else unsetenv("KALMORA_SETTINGS");
}

}  // namespace
