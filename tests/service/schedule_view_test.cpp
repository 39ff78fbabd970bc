/*
 * Checks ScheduleView, the row holder behind the viewer. Reload reads the file the way grid
 * reading does and returns an empty string on success, or a message naming the path on failure.
 * After a failure, the rows from the last successful read stay. Titles and kCaption supply the
 * column titles and the window caption.
 */
#include "service/scheduler/schedule_view.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class ScheduleViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("schedule_view_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Four rows: a, the empty line, b, and the empty row grid reading appends. After the rewrite, a
// second Reload gives c plus one empty row.
TEST_F(ScheduleViewTest, ReloadReadsTheFileAsTheGridDoesAndAgainWhenItChanged) {
  const auto path = dir_ / "scheduler.txt";
  std::ofstream(path, std::ios::binary) << "a.bat\t1/1/2026\t\r\n\r\nb.bat\t\r\n";
  schedule::ScheduleView view(path.string());
  EXPECT_EQ(view.Reload(), "");
  ASSERT_EQ(view.rows().size(), 4u);
  EXPECT_EQ(view.rows()[0][schedule::kNextRunDate], "1/1/2026");
  EXPECT_EQ(view.rows()[2][schedule::kScenario], "b.bat");

  std::ofstream(path, std::ios::binary) << "c.bat\t\r\n";
  EXPECT_EQ(view.Reload(), "");
  ASSERT_EQ(view.rows().size(), 2u);
  EXPECT_EQ(view.rows()[0][schedule::kScenario], "c.bat");
}

// A missing file and a directory in the file's place give different messages, both naming the
// path. Neither one clears the rows shown.
TEST_F(ScheduleViewTest, MissingOrUnreadableFileKeepsTheRowsShown) {
  const auto path = dir_ / "scheduler.txt";
  std::ofstream(path, std::ios::binary) << "a.bat\t\r\n";
  schedule::ScheduleView view(path.string());
  view.Reload();
  fs::remove(path);
  EXPECT_NE(view.Reload().find("expected at " + path.string() + " and does not exist yet"),
            std::string::npos);
  EXPECT_EQ(view.rows()[0][schedule::kScenario], "a.bat");
  fs::create_directories(path);
  EXPECT_NE(view.Reload().find(path.string()), std::string::npos);
  EXPECT_EQ(view.rows()[0][schedule::kScenario], "a.bat");
}

// When even the parent folder is missing, the message says the service is not installed.
// SchedulerFileAbsence produces the same text that Reload returns.
TEST_F(ScheduleViewTest, AFileInAFolderThatDoesNotExistSaysTheServiceIsNotInstalled) {
  const auto path = dir_ / "norq_scheduler" / "scheduler.txt";
  schedule::ScheduleView view(path.string());
  EXPECT_EQ(view.Reload(), "The scheduler file is expected at " + path.string() +
                               ", but its folder " + (dir_ / "norq_scheduler").string() +
                               " does not exist: the scheduler service is not installed");
  EXPECT_EQ(schedule::SchedulerFileAbsence(path.string()), view.Reload());
}

TEST(ScheduleViewTitles, ViewerTitlesAndCaption) {
  EXPECT_STREQ(schedule::ScheduleView::kCaption, "View Scheduler");
  EXPECT_STREQ(schedule::ScheduleView::Titles()[schedule::kActive], "Active (Y/N)");
  EXPECT_STREQ(schedule::ScheduleView::Titles()[schedule::kNextRunTime], "Next Run time");
}

}  // namespace
