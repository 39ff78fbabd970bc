/*
 * Builds a ScheduleViewerWindow on a temporary schedule file. It checks the caption, the eight
 * titled columns and the cells filled from the file, then saves a screenshot. Finally it rewrites
 * the file and sends a WindowActivate event to show that activation reloads the grid.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <filesystem>
#include <fstream>

#include "service/viewer/schedule_viewer_window.h"
#include "tests/support/screenshots.h"

namespace {

namespace fs = std::filesystem;

TEST(ScheduleViewerWindow, ShowsTheScheduleAndReloadsWhenActivated) {
  const fs::path dir = fs::temp_directory_path() / ("viewer_window_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "scheduler.txt";
  std::ofstream(path, std::ios::binary)
      << "/h/a.bat\t12/11/2026\t10:15:00\t\t\t0:1:0:0\tY\t/h|Kalmora|kalmora.ini\t\r\n";

  schedule::ScheduleViewerWindow window(path.string());
  EXPECT_EQ(window.windowTitle(), "View Scheduler");
  const QTableWidget& grid = window.grid();
  ASSERT_EQ(grid.columnCount(), 8);
  EXPECT_EQ(grid.horizontalHeaderItem(6)->text(), "Active (Y/N)");
  ASSERT_EQ(grid.rowCount(), 2);  // the task and one empty row
  EXPECT_EQ(grid.item(0, 0)->text(), "/h/a.bat");
  EXPECT_EQ(grid.item(0, 7)->text(), "/h|Kalmora|kalmora.ini");

  // The window as a person would see it, kept with the build.
  window.resize(960, 240);
  EXPECT_TRUE(testing_support::SaveScreenshot(window, "TViewScheduler-schedule"));

  std::ofstream(path, std::ios::binary) << "/h/a.bat\t\r\n/h/b.bat\t\r\n";
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&window, &activate);
  // After the rewrite: two tasks plus the appended empty row.
  ASSERT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.item(1, 0)->text(), "/h/b.bat");
  fs::remove_all(dir);
}

}  // namespace
