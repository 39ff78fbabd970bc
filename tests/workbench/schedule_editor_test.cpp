// The schedule editor headless, in small homes at 13/12/2026 09:30:00 whose
// stop and start scripts record each run in calls.txt: rows scheduled,
// edited and removed, the file read and written, and the service stopped
// and started around an editing session.
#include "workbench/shell/model/schedule_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/regional.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell::Answer;
using shell_test::Home;
using shell_test::Workbench;

// A scheduler line of eight cells.
std::string Line(const std::array<std::string, 8>& cells) {
  // Every cell, the last one included, is followed by a tab, and the line ends in "\r\n": eight
  // cells give eight tabs.
  std::string line;
  for (const std::string& cell : cells) line += cell + "\t";
  return line + "\r\n";
}

// The cells in order are the scenario, the Next Run date and time, and the Last Run date and time.
// Then come the Interval as days:hours:minutes:seconds, Active(Y/N), and a last cell that itself
// holds "|".
const std::string kWeekly =
    Line({"/h/w.bat", "01/02/2027", "08:15:00", "", "", "7:0:0:0", "Y", "/h|Kalmora|kalmora.ini"});
// kDaily is inactive and has a Last Run, unlike kWeekly.
const std::string kDaily = Line({"/h/d.bat", "02/02/2027", "06:00:00", "01/02/2027", "06:00:00",
                                 "1:0:0:0", "N", "/h|Kalmora|kalmora.ini"});

class ScheduleEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The regional settings are global; resetting them to defaults gives each test the same date
    // and time handling.
    base::Regional() = base::RegionalSettings{};
    home.Write("kalmora.ini", shell_test::kFoldersConfiguration);
    // Each script appends one word to calls.txt, so Calls() shows which scripts ran and in what
    // order.
    home.Write("stopservice.bat", "echo stop >> calls.txt\n");
    home.Write("startservice.bat", "echo start >> calls.txt\n");
    bench.Start(home);
  }
  std::string Path() const { return home / "scheduler.txt"; }
  std::string Calls() const { return home.Read("calls.txt"); }
  // The grid below its titles, one text a row, cells joined by "|".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    // Row 0 holds the titles and is skipped. Joining eight cells with "|" turns an empty row into
    // "|||||||", seven bars, and the last cell's own bars show as extra parts.
    for (int r = 1; r < editor.grid().RowCount(); ++r) {
      std::string row;
      for (int c = 0; c < 8; ++c) row += (c ? "|" : "") + editor.grid().Cell(c, r);
      rows.push_back(row);
    }
    return rows;
  }

  Home home;
  // The workbench and the editor clocks stand at the same 09:30:00, so a new row's pickers start
  // at 13/12/2026 09:30:00.
  Workbench bench{nullptr, shell_test::ClockAt(9, 30, 0)};
  // editor is declared after home and bench, so both exist when it is built from bench.state,
  // bench.prompt and the home path.
  shell::ScheduleEditor editor{bench.state, bench.prompt, shell_test::ClockAt(9, 30, 0),
                               home / "scheduler.txt"};
};

TEST_F(ScheduleEditor, ScheduleWritesTheGroupIntoTheCursorRow) {
  // With no file, activation leaves only the empty row, and the group stays disabled until
  // BitBtn3Click.
  editor.FormActivate();
  ASSERT_EQ(Rows(), std::vector<std::string>{"|||||||"});
  EXPECT_FALSE(editor.GroupEnabled);
  editor.BitBtn3Click();
  EXPECT_TRUE(editor.GroupEnabled);
  editor.ScenarioFile = "/h/orders.bat";
  // {0, 1, 30, 0} is written as "0:1:30:0": 0 days, 1 hour, 30 minutes and 0 seconds.
  editor.Interval = {0, 1, 30, 0};
  editor.BitBtn2Click();
  // The pickers start at the clock's moment; Last Run stays empty.
  EXPECT_EQ(editor.grid().Cell(5, 1), "0:1:30:0");
  // The last cell is filled from the current home, so it appears in Rows as three "|"-separated
  // parts.
  EXPECT_EQ(Rows()[0], "/h/orders.bat|13/12/2026|09:30:00|||0:1:30:0|Y|" + home.path() +
                           "|Kalmora|kalmora.ini");
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{});
}

TEST_F(ScheduleEditor, NewOnTheLastRowAddsTheEmptyRowBelowIt) {
  home.Write("scheduler.txt", kWeekly);
  editor.FormActivate();
  // With kWeekly the grid holds the titles, the task and the empty row, so row 2 is the last one.
  // Scheduling there leaves a new empty row 3 below it.
  editor.grid().Row = 2;
  editor.BitBtn3Click();
  editor.ScenarioFile = "/h/new.bat";
  editor.BitBtn2Click();
  ASSERT_EQ(Rows().size(), 3u);
  EXPECT_EQ(editor.grid().Cell(0, 2), "/h/new.bat");
  EXPECT_EQ(editor.grid().Cell(0, 3), "");
}

TEST_F(ScheduleEditor, ScheduleWithoutAScenarioChangesNothing) {
  home.Write("scheduler.txt", kWeekly);
  editor.FormActivate();
  const std::vector<std::string> before = Rows();
  // BitBtn4Click loads row 1; the emptied scenario is then refused with one message and no row
  // changes.
  editor.BitBtn4Click();
  editor.ScenarioFile.clear();
  editor.Interval = {1, 2, 3, 4};
  editor.BitBtn2Click();
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{"Scenario File cannot be null"});
  EXPECT_EQ(Rows(), before);
}

struct EditCase {
  const char* name;
  std::string interval, active;
  std::array<int, 4> spins;
  std::string written;  // the Interval after Schedule
};

TEST_F(ScheduleEditor, EditFillsTheGroupAndScheduleKeepsWhatTheServiceWrote) {
  const EditCase cases[] = {
      {"each part to its spin", "2:3:4:5", "Y", {2, 3, 4, 5}, "2:3:4:5"},
      {"a whole day of hours", "0:24:0:0", "Y", {0, 24, 0, 0}, "0:24:0:0"},
      {"an inactive row stays inactive", "0:1:0:0", "N", {0, 1, 0, 0}, "0:1:0:0"},
      {"an empty interval runs once", "", "Y", {0, 0, 0, 0}, "0:0:0:0"},
  };
  for (const EditCase& c : cases) {
    // Next Run 08:15:07 must keep its seconds through the pickers. On Schedule, the Last Run
    // 31/01/2027 08:15:00 is kept, while "/old|Kalmora|x.ini" is replaced by the current home's
    // cell.
    home.Write("scheduler.txt", Line({"/h/a.bat", "01/02/2027", "08:15:07", "31/01/2027",
                                      "08:15:00", c.interval, c.active, "/old|Kalmora|x.ini"}));
    editor.FormActivate();
    // Active is set to "Y" before each edit, so the "N" row proves that Edit loads the row's value
    // instead of keeping the old one.
    editor.Active = "Y";
    editor.BitBtn4Click();
    EXPECT_TRUE(editor.GroupEnabled) << c.name;
    EXPECT_EQ(editor.ScenarioFile, "/h/a.bat") << c.name;
    // "0:24:0:0" loads 24 hours, the top of the 365:24:60:60 range. An empty interval loads as
    // four zeros and is written back as "0:0:0:0".
    EXPECT_EQ(editor.Interval, c.spins) << c.name;
    EXPECT_EQ(editor.StartDate, (shell::PickedDate{2027, 2, 1})) << c.name;
    EXPECT_EQ(editor.StartTime, (shell::PickedTime{8, 15, 7})) << c.name;
    EXPECT_EQ(editor.Active, c.active) << c.name;
    editor.BitBtn2Click();
    EXPECT_EQ(Rows()[0], "/h/a.bat|01/02/2027|08:15:07|31/01/2027|08:15:00|" + c.written + "|" +
                             c.active + "|" + home.path() + "|Kalmora|kalmora.ini")
        << c.name;
    // Closing with No asks exactly one question per case, which the count after the loop checks.
    // The next case rewrites the file anyway.
    bench.prompt.answers = {Answer::No};
    editor.FormClose();
  }
  EXPECT_EQ(bench.prompt.shown.size(), std::size(cases));  // the closing questions only
}

TEST_F(ScheduleEditor, EditOfARowThatDoesNotReadNamesTheRow) {
  const std::pair<std::string, std::string> cases[] = {
      {Line({"/h/a.bat", "31/02/2027", "08:00:00", "", "", "0:1:0:0", "Y", ""}),
       "Row 1: Next Run Date \"31/02/2027\" is not a date"},
      {Line({"/h/a.bat", "01/02/2027", "8 o'clock", "", "", "0:1:0:0", "Y", ""}),
       "Row 1: Next Run time \"8 o'clock\" is not a time"},
      {Line({"/h/a.bat", "01/02/2027", "08:00:00", "", "", "0:0:90:0", "Y", ""}),
       "Row 1: Interval \"0:0:90:0\" is not days:hours:minutes:seconds within 365:24:60:60"},
      // The empty row after the last task has no date.
      {"", "Row 1: Next Run Date \"\" is not a date"},
  };
  // Each failing Edit names row 1 and the offending text, still enables the group, and leaves the
  // grid unchanged. After closing with No, the file is unchanged too.
  for (const auto& [file, message] : cases) {
    home.Write("scheduler.txt", file);
    editor.FormActivate();
    const std::vector<std::string> before = Rows();
    bench.prompt.shown.clear();
    editor.BitBtn4Click();
    EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{message});
    EXPECT_TRUE(editor.GroupEnabled);
    EXPECT_EQ(Rows(), before);
    bench.prompt.answers = {Answer::No};
    editor.FormClose();
    EXPECT_EQ(home.Read("scheduler.txt"), file);
  }
}

TEST_F(ScheduleEditor, RemoveAsksAndDeletesTheCursorRowButNeverTheLastOne) {
  home.Write("scheduler.txt", kWeekly + kDaily);
  editor.FormActivate();
  // Cancel on the first removal keeps all three rows. The two Yes answers then remove w.bat and
  // d.bat in turn from cursor row 1. A fourth click on the lone empty row leaves it in place.
  bench.prompt.answers = {Answer::Cancel, Answer::Yes, Answer::Yes, Answer::Yes};
  editor.BitBtn5Click();
  ASSERT_EQ(Rows().size(), 3u);
  editor.BitBtn5Click();
  EXPECT_EQ(editor.grid().Cell(0, 1), "/h/d.bat");
  editor.BitBtn5Click();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_EQ(Rows()[0], "|||||||");
  editor.BitBtn5Click();
  EXPECT_EQ(Rows().size(), 1u);
  // w.bat is asked about twice: once for the Cancel and once for the Yes.
  EXPECT_EQ(bench.prompt.shown[0], "Scenario /h/w.bat will be deleted - Continue ?");
  EXPECT_EQ(bench.prompt.shown[1], "Scenario /h/w.bat will be deleted - Continue ?");
  EXPECT_EQ(bench.prompt.shown[2], "Scenario /h/d.bat will be deleted - Continue ?");
}

TEST_F(ScheduleEditor, ClosingWithNoKeepsTheFileAndStillStartsTheService) {
  // The blank line between the two tasks becomes an empty grid row of its own.
  home.Write("scheduler.txt", kWeekly + "\r\n" + kDaily);
  editor.FormActivate();
  // Activating runs the stop script once.
  EXPECT_EQ(Calls(), "stop\n");
  editor.grid().Row = 1;
  editor.BitBtn5Click();  // answered Ok, which is no Yes
  editor.BitBtn3Click();
  editor.ScenarioFile = "/h/x.bat";
  editor.BitBtn2Click();
  bench.prompt.shown.clear();
  bench.prompt.answers = {Answer::No};
  editor.FormClose();
  // Closing asks a single question; No keeps the file byte for byte, and the start script still
  // runs.
  EXPECT_EQ(bench.prompt.shown,
            std::vector<std::string>{"Scheduler tasks will be updated - Continue?"});
  EXPECT_EQ(home.Read("scheduler.txt"), kWeekly + "\r\n" + kDaily);
  EXPECT_EQ(Calls(), "stop\nstart\n");
}

TEST_F(ScheduleEditor, ClosingWithYesWritesTheTasksAndDropsRowsWithoutAScenario) {
  // The empty line keeps its grid row until the save.
  home.Write("scheduler.txt", kWeekly + "\r\n" + kDaily);
  editor.FormActivate();
  // The four rows are w.bat, the blank line, d.bat and the trailing empty row. BitBtn3Click on row
  // 3 is given no scenario, so it adds nothing to the file.
  ASSERT_EQ(Rows().size(), 4u);
  editor.grid().Row = 3;
  editor.BitBtn3Click();
  bench.prompt.answers = {Answer::Yes};
  editor.FormClose();
  // The saved file has no blank line, because rows without a scenario are dropped.
  EXPECT_EQ(home.Read("scheduler.txt"), kWeekly + kDaily);
  EXPECT_EQ(Calls(), "stop\nstart\n");
}

TEST_F(ScheduleEditor, BoxesAndDialogsInsideTheEditorRunNoScript) {
  editor.FormActivate();
  // The message box and the Open dialog make the editor inactive and then active again, yet the
  // stop script runs only on the first activation. The second FormClose runs no further start.
  editor.BitBtn2Click();  // "Scenario File cannot be null"
  editor.FormActivate();  // the editor active again after the box
  editor.BrowseScenarioFile();
  editor.FormActivate();
  EXPECT_EQ(bench.prompt.shown, (std::vector<std::string>{"Scenario File cannot be null", "Open"}));
  EXPECT_EQ(Calls(), "stop\n");
  bench.prompt.answers = {Answer::No};
  editor.FormClose();
  editor.FormClose();
  EXPECT_EQ(Calls(), "stop\nstart\n");
}

TEST_F(ScheduleEditor, ARemovedRowDoesNotComeBackAtTheNextOpening) {
  home.Write("scheduler.txt", kWeekly + kDaily);
  editor.FormActivate();
  // One Yes for the removal and one for the closing question, so the file is written without
  // w.bat.
  bench.prompt.answers = {Answer::Yes, Answer::Yes};
  editor.BitBtn5Click();
  editor.FormClose();
  editor.FormActivate();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"/h/d.bat|02/02/2027|06:00:00|01/02/2027|06:00:00|"
                                              "1:0:0:0|N|/h|Kalmora|kalmora.ini",
                                              "|||||||"}));
  // Reopening stops the service again: one stop per opening and one start per close.
  EXPECT_EQ(Calls(), "stop\nstart\nstop\n");
}

TEST_F(ScheduleEditor, ARowClosedWithNoDoesNotComeBackAtTheNextOpening) {
  editor.FormActivate();
  editor.BitBtn3Click();
  editor.ScenarioFile = "/h/x.bat";
  editor.BitBtn2Click();
  bench.prompt.answers = {Answer::No};
  editor.FormClose();
  editor.FormActivate();
  EXPECT_EQ(Rows(), std::vector<std::string>{"|||||||"});
  // Closing with No creates no file where none existed.
  EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(ScheduleEditor, AMissingScriptIsReportedAndEditingGoesOn) {
  // Without stopservice.bat, activation shows a message naming the missing path, and the rows
  // still load.
  std::filesystem::remove(home / "stopservice.bat");
  home.Write("scheduler.txt", kWeekly);
  editor.FormActivate();
  EXPECT_EQ(bench.prompt.shown,
            std::vector<std::string>{"The scheduler service was not stopped: File not found: " +
                                     home / "stopservice.bat"});
  EXPECT_EQ(Rows().size(), 2u);
  // A start script that exits with status 3 is reported with that status on close.
  home.Write("startservice.bat", "exit 3\n");
  bench.prompt.shown.clear();
  bench.prompt.answers = {Answer::No};
  editor.FormClose();
  EXPECT_EQ(bench.prompt.shown.back(), "The scheduler service was not started: " +
                                           home / "startservice.bat" + " ended with status 3");
}

TEST_F(ScheduleEditor, AFileThatCannotBeReadOrWrittenIsNamedAndNothingChanges) {
  home.Write("scheduler.txt", kWeekly);
  editor.FormActivate();
  const std::vector<std::string> before = Rows();
  // A folder where the file should be: neither read nor replaced.
  std::filesystem::remove(Path());
  home.MakeFolder("scheduler.txt");
  bench.prompt.shown.clear();
  // Each call fails on the folder and shows its own message naming Path(), two in all, and the
  // grid stays as it was.
  EXPECT_FALSE(editor.loadsched());
  EXPECT_FALSE(editor.savesched());
  ASSERT_EQ(bench.prompt.shown.size(), 2u);
  for (const std::string& message : bench.prompt.shown) {
    EXPECT_NE(message.find(Path()), std::string::npos) << message;
  }
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(ScheduleEditor, AMissingFileIsAnEmptySchedule) {
  editor.FormActivate();
  EXPECT_EQ(Rows(), std::vector<std::string>{"|||||||"});
  EXPECT_EQ(editor.grid().Cell(6, 0), "Active(Y/N)");
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{});
  EXPECT_NE(editor.FileNote().find("expected at " + Path()), std::string::npos);
}

TEST(ScheduleEditorWithoutService, AFailedSaveKeepsTheEditorOpenWithItsRows) {
  // The service not installed: its folder was never made.
  Home home;
  home.Write("kalmora.ini", shell_test::kFoldersConfiguration);
  home.Write("stopservice.bat", "echo stop >> calls.txt\n");
  home.Write("startservice.bat", "echo start >> calls.txt\n");
  Workbench bench{nullptr, shell_test::ClockAt(9, 30, 0)};
  bench.Start(home);
  // The file's folder does not exist, so saving to this path cannot succeed.
  const std::string path = home / "norq_scheduler/scheduler.txt";
  shell::ScheduleEditor editor{bench.state, bench.prompt, shell_test::ClockAt(9, 30, 0), path};
  editor.FormActivate();
  // FileNote already names the missing service when the editor opens.
  EXPECT_NE(editor.FileNote().find("the scheduler service is not installed"), std::string::npos);
  editor.BitBtn3Click();
  editor.ScenarioFile = "/h/x.bat";
  editor.BitBtn2Click();

  bench.prompt.answers = {Answer::Yes};
  // The failed save makes FormClose return false and keeps the editor open with its new row; the
  // start script does not run.
  EXPECT_FALSE(editor.FormClose());
  EXPECT_TRUE(editor.IsOpen());
  ASSERT_EQ(bench.prompt.shown.size(), 2u);
  // The second message, after the closing question, gives where the file is expected, the missing
  // service, and that the rows stay in the editor.
  const std::string& why = bench.prompt.shown[1];
  EXPECT_NE(why.find("The scheduler file is expected at " + path), std::string::npos) << why;
  EXPECT_NE(why.find("the scheduler service is not installed"), std::string::npos) << why;
  EXPECT_NE(why.find("they stay in the editor"), std::string::npos) << why;
  EXPECT_EQ(editor.grid().Cell(0, 1), "/h/x.bat");
  EXPECT_EQ(home.Read("calls.txt"), "stop\n");

  // Closed again without saving, the editor goes and the service starts.
  bench.prompt.answers = {Answer::No};
  EXPECT_TRUE(editor.FormClose());
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(home.Read("calls.txt"), "stop\nstart\n");
}

}  // namespace
