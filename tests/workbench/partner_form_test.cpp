// The partner form's own handlers: the transaction log of the partner's run
// log with the selected run's error log, the exclusion of the two
// notification boxes on clicks (never on loading), and the partner file
// that holds a password kept from others.
#include "workbench/shell/model/partner_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "runner/settings/partner_file.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/form_layouts.h"
#include "workbench/shell/model/run_log_lines.h"

namespace {

using shell::FormModel;
using shell_test::Home;
using shell_test::ScriptedPrompt;
using shell_test::Workbench;

// A run-log line of a job with these counts; the scenario and error log
// are given as full paths, as the runner writes them.
std::string RunLine(const std::string& start, const std::string& job, const std::string& records) {
  // The fields are start, scenario path, then inputs and outputs; the partner is at index 9.
  // Records follow at indices 10 and 11, then 12, an empty field at 13, and the error log at 14.
  // The row shows the start, the scenario's base name and indices 10 to 13, then the error log's
  // base name.
  return start + ",C:\\homes\\scen\\ORD" + job +
         ".bat,,in.txt,IN.for,XW.fil,OUT.for,out.txt,,P.ini," + records + "," + records +
         ",0,,/logs/error" + job + ".log\r\n";
}

// at() throws on a missing row, so a short grid fails the test instead of reading past its end.
std::vector<std::string> Row(const FormModel& form, std::size_t row) {
  return form["StringGrid2"].cells.at(row);
}

TEST(TransactionLog, TheNewestRunIsTheFirstRowWithFileNamesAndItsErrorLog) {
  Home home;
  // Three runs with a blank-looking line between them, which must be skipped rather than shown as
  // a row.
  home.Write("logs/edilog.csv", RunLine("01/12/2026 09:00:00", "1", "3") +
                                    RunLine("02/12/2026 09:00:00", "2", "4") + "  \r\n" +
                                    RunLine("03/12/2026 09:00:00", "3", "5"));
  home.Write("logs/error3.log", "Job 3\r\nno errors\r\n");
  FormModel bp(shell::kBpFormLayout);
  // Edit36 holds the log folder from which edilog.csv and the error logs are read.
  bp.SetText("Edit36", home / "logs");
  ScriptedPrompt prompt;

  shell::TabSheet6Show(bp, home.path(), prompt);

  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(Row(bp, 0).at(6), "Error Log File");
  // The newest run, job 3, is row 1 just under the header. Its records value 5 fills both count
  // columns and the error log shows as a base name.
  EXPECT_EQ(Row(bp, 1), (std::vector<std::string>{"03/12/2026 09:00:00", "ORD3.bat", "5", "5", "0",
                                                  "", "error3.log"}));
  EXPECT_EQ(Row(bp, 3).at(1), "ORD1.bat");
  // The header plus the three runs; the blank line made no row.
  EXPECT_EQ(bp["StringGrid2"].cells.size(), 4u);
  // The memo shows the error log of the first run row, split into lines without the CRLF.
  EXPECT_EQ(bp["Memo1"].lines, (std::vector<std::string>{"Job 3", "no errors"}));
}

TEST(TransactionLog, FieldsAreCutAsTheRunnerQuotesThem) {
  struct Case {
    const char* name;
    std::string line;
    shell::TransactionLogRow row;
  };
  // The quoted-comma case keeps "/s/a,b.bat" as one field, so the row shows "a,b.bat" and the
  // later columns stay in place.
  const std::vector<Case> cases = {
      {"quoted comma kept whole",
       "d,\"/s/a,b.bat\",3,4,5,6,7,8,9,10,1,2,0,\"7 (O/A)\",/l/error7.log",
       {"d", "a,b.bat", "1", "2", "0", "7 (O/A)", "error7.log"}},
      {"doubled quote",
       "d,\"x\"\"y.bat\",3,4,5,6,7,8,9,10,1,2,0,,error8.log",
       {"d", "x\"y.bat", "1", "2", "0", "", "error8.log"}},
      {"short line gives empty cells", "d,s.bat,3", {"d", "s.bat", "", "", "", "", ""}},
      {"backslash path",
       "d,C:\\x\\s.bat,3,4,5,6,7,8,9,10,1,2,0,,C:\\l\\error9.log",
       {"d", "s.bat", "1", "2", "0", "", "error9.log"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::TransactionLogRowOf(c.line), c.row) << c.name;
  }
}

// A missing run log, or a missing error log named by the newest run, gives exactly one prompt
// naming the full path. The memo stays empty.
TEST(TransactionLog, AMissingFileIsNamedAndShowsNoRuns) {
  struct Case {
    const char* name;
    bool runLog;
    std::string missing;
  };
  const std::vector<Case> cases = {
      {"no run log", false, "logs/edilog.csv"},
      {"no error log", true, "logs/error5.log"},
  };
  for (const Case& c : cases) {
    Home home;
    home.MakeFolder("logs");
    if (c.runLog) home.Write("logs/edilog.csv", RunLine("01/12/2026 09:00:00", "5", "1"));
    FormModel bp(shell::kBpFormLayout);
    bp.SetText("Edit36", home / "logs");
    ScriptedPrompt prompt;
    shell::TabSheet6Show(bp, home.path(), prompt);
    ASSERT_EQ(prompt.shown.size(), 1u) << c.name;
    EXPECT_NE(prompt.shown[0].find(home / c.missing), std::string::npos) << c.name;
    EXPECT_TRUE(bp["Memo1"].lines.empty()) << c.name;
  }
}

TEST(NotificationBoxes, AClickOnOneWhileTheOtherIsCheckedIsUndone) {
  struct Case {
    const char* clicked;
    const char* other;
  };
  // Both boxes are checked before the click, as the click itself would have left them; the handler
  // must undo the clicked one.
  for (const Case& c : {Case{"CheckBox19", "CheckBox20"}, Case{"CheckBox20", "CheckBox19"}}) {
    FormModel bp(shell::kBpFormLayout);
    ScriptedPrompt prompt;
    bp.SetChecked(c.other, true);
    bp.SetChecked(c.clicked, true);
    shell::NotificationBoxClick(bp, c.clicked, prompt);
    EXPECT_FALSE(bp.Checked(c.clicked)) << c.clicked;
    EXPECT_TRUE(bp.Checked(c.other)) << c.clicked;
    EXPECT_EQ(prompt.shown, std::vector<std::string>{"Error Log Notification already checked"});

    // With the other box unchecked the click stands. The earlier prompt stays in prompt.shown,
    // since only the box is checked here.
    FormModel alone(shell::kBpFormLayout);
    alone.SetChecked(c.clicked, true);
    shell::NotificationBoxClick(alone, c.clicked, prompt);
    EXPECT_TRUE(alone.Checked(c.clicked)) << c.clicked;
  }
}

// Loading a file with both flags set fills the counters and warns once. Saving it back must
// reproduce the text exactly, keeping both flags.
TEST(NotificationBoxes, AFileWithBothLoadsWhollyAndSavesBackUnchanged) {
  runner::SettingsRecord record;
  record.SetValue(runner::Key::PartnerName, "Both");
  record.SetValue(runner::Key::JobCounter, "41");
  record.SetValue(runner::Key::InterchangeCounter, "17");
  record.SetFlag(runner::Key::NotifyAlways, true);
  record.SetFlag(runner::Key::NotifyOnErrors, true);
  const std::string text = runner::PartnerText(record);
  Home home;
  home.Write("P.ini", text);
  Workbench bench;
  bench.Start(home);
  // The form and IniPath are set directly, so loadtrans runs without going through the tree.
  bench.state.BpForm = std::make_unique<FormModel>(shell::kBpFormLayout);
  bench.state.IniPath = home / "P.ini";
  // Prompts from Start are cleared so only the load's warning is counted.
  bench.prompt.shown.clear();

  ASSERT_TRUE(bench.state.loadtrans());
  EXPECT_EQ(bench.state.BpForm->Text("Edit35"), "41");
  EXPECT_EQ(bench.state.BpForm->Text("Edit33"), "17");
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_NE(bench.prompt.shown[0].find("are checked in"), std::string::npos);

  bench.state.SaveFileName = home / "P.ini";
  ASSERT_TRUE(bench.state.savetrans());
  EXPECT_EQ(home.Read("P.ini"), text);
}

// A new partner file written with Edit52 filled must have no permission bits for others.
TEST(PartnerFilePermissions, ANewPartnerFileHoldingAPasswordIsKeptFromOthers) {
  Home home;
  Workbench bench;
  bench.Start(home);
  bench.state.BpForm = std::make_unique<FormModel>(shell::kBpFormLayout);
  bench.state.BpForm->SetText("Edit52", "secret");
  bench.state.SaveFileName = home / "New.ini";
  ASSERT_TRUE(bench.state.savetrans());
  struct stat info {};
  ASSERT_EQ(::stat((home / "New.ini").c_str(), &info), 0);
  // The low three mode bits are the read, write and execute permissions for others; all must be
  // clear.
  EXPECT_EQ(info.st_mode & 07, 0u);
}

}  // namespace
