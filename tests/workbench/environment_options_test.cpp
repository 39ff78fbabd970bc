// The options window: the home directory with its sub-directories written
// into the home configuration, the login and welcome switches, the
// retention list and the purge of old run logs and their files.
#include "workbench/shell/model/environment_options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/regional.h"
#include "platform/settings/settings_store.h"
#include "runner/settings/partner_file.h"
#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"
#include "workbench/shell/model/users_file.h"

namespace {

namespace fs = std::filesystem;
using runner::DirectoryKind;
using runner::Key;
using shell_test::Home;

// A prompt whose input boxes answer from a script too (nothing once used up).
struct AnsweringPrompt : shell_test::ScriptedPrompt {
  // Answers are used front to back. Each call also records its label in shown, like the other
  // prompts.
  std::vector<std::string> inputs;
  std::optional<std::string> Input(const std::string&, const std::string& label,
                                   const std::string&) override {
    shown.push_back(label);
    // Once the script is used up, the box answers as if it were cancelled.
    if (inputs.empty()) return std::nullopt;
    std::string next = inputs.front();
    inputs.erase(inputs.begin());
    return next;
  }
};

// The options window of a workbench started in the folders home, its clock
// at noon of 13/12/2026.
struct Options {
  // The clock is pinned at noon, and the regional settings are reset before anything reads a date.
  // prompt.shown is cleared after start-up, so tests see only the messages that the options window
  // raises.
  explicit Options(const Home& home) : state(host, prompt, nullptr, shell_test::ClockAt(12, 0, 0)) {
    base::Regional() = {};
    shell_test::FoldersHome(home);
    state.FormCreate({home.path(), {}, "qomby"});
    state.FormActivate();
    state.settingsStore.Set(store::kUsersFile, home / "users.ini");
    prompt.shown.clear();
    options.FormCreate();
  }
  AnsweringPrompt prompt;
  shell_test::RecordingHost host;
  shell::MainFormState state;
  shell::EnvironmentOptions options{state, host, "/home/ann"};
};

// One run-log line with the given date. Its last field names an error log that ends in the job
// number, which the purge tests use to tell runs apart.
std::string LogLine(const std::string& date, const std::string& job) {
  return date + " 08:00:00,s.bat,,in,IN.for,X.fil,OUT.for,out,,P.ini,1,1,0,,/var/logs/error" + job +
         ".log";
}

// Sets a file's modification time this many days before the pinned clock.
void AgeDays(const std::string& path, int days) {
  // tm_year counts from 1900 and tm_mon from 0, so this is 13-days December 2026 at 11:00, an hour
  // before the pinned clock. For days = 30, mday is -17 and mktime normalizes it into November.
  // tm_isdst = -1 lets mktime settle daylight saving.
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 13 - days;
  t.tm_hour = 11;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const utimbuf times{when, when};
  // utime sets both access and modification times. The ASSERT returns only from this helper.
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

TEST(EnvironmentOptions, TheRootStartsInTheUsersHomeAndThePathsFollowIt) {
  Home home;
  Options o(home);
  // The default root is the users home passed to EnvironmentOptions plus "/Kalmora". After
  // SetRoot, every indexed path follows the new root.
  EXPECT_EQ(o.options.Root(), "/home/ann/Kalmora");
  EXPECT_EQ(o.options.Path(6), "/home/ann/Kalmora/Edilog");
  o.options.SetRoot("/srv/k");
  EXPECT_EQ(o.options.Path(0), "/srv/k/Edibat");
  EXPECT_EQ(o.options.Path(13), "/srv/k/Edirtn");
}

TEST(EnvironmentOptions, CreateDirectoriesWritesTheDirectoriesAndAsksToQuit) {
  Home home;
  Options o(home);
  // The configuration is read before the change, so the expectation below differs from it only in
  // the rows and keys set here.
  const runner::SettingsRecord before =
      runner::ReadConfigurationFile(home / "kalmora.ini", home / "kalmora.ini");
  const std::string root = home / "scratch/root";
  o.options.SetRoot(root);
  o.prompt.answers = {shell::Answer::Yes};

  o.options.BitBtn1Click();

  // Every listed home sub-directory is created under the new root.
  for (const shell::HomeSubdirectory& sub : shell::kHomeSubdirectories) {
    EXPECT_TRUE(fs::is_directory(root + "/" + std::string(sub.name))) << sub.name;
  }
  runner::SettingsRecord expected = before;
  const auto at = [&](const char* name) { return root + "/" + name; };
  // Validation and Translation both point at Edistd.
  expected.directories.SetRow(DirectoryKind::Message, "*.for", at("Edimap"));
  expected.directories.SetRow(DirectoryKind::CrossWalk, "*.fil", at("Edifil"));
  expected.directories.SetRow(DirectoryKind::Scenario, "*.bat", at("Edibat"));
  expected.directories.SetRow(DirectoryKind::Validation, "*.*", at("Edistd"));
  expected.directories.SetRow(DirectoryKind::Source, "*.txt", at("Ediinp"));
  expected.directories.SetRow(DirectoryKind::Target, "*.out", at("Ediout"));
  expected.directories.SetRow(DirectoryKind::Translation, "*.*", at("Edistd"));
  expected.directories.SetRow(DirectoryKind::DataLink, "*.lik", at("Edisql"));
  expected.SetValue(Key::ErrorLogDir, at("Edilog"));
  expected.SetValue(Key::DocumentationDir, at("Edidoc"));
  expected.SetValue(Key::BackupDir, at("Edibck"));
  expected.SetValue(Key::TemporaryDir, at("Editmp"));
  expected.SetValue(Key::RoutinesDir, at("Edirtn"));
  const runner::SettingsRecord after =
      runner::ReadConfigurationFile(home / "kalmora.ini", home / "kalmora.ini");
  // For each kind only the directory column is compared.
  for (const runner::DirectoryKindEntry& kind : runner::kDirectoryKinds) {
    const auto row = after.directories.Row(kind.kind);
    ASSERT_TRUE(row) << kind.typeName;
    EXPECT_EQ(row->directory, expected.directories.Row(kind.kind)->directory) << kind.typeName;
  }
  for (const runner::KeyEntry& key : runner::kKeys) {
    // Table keys are skipped, and every other key must match.
    if (key.kind == runner::KeyKind::Table) continue;
    EXPECT_EQ(after.Value(key.key), expected.Value(key.key)) << key.tag;
  }
  EXPECT_EQ(o.prompt.shown.back(),
            "kalmora.ini File Updated - Application will close down now for changes to take "
            "affect");
  // After the final message the host is asked to terminate.
  EXPECT_TRUE(o.host.terminated);
}

TEST(EnvironmentOptions, NoToCreateDirectoriesChangesNothing) {
  Home home;
  Options o(home);
  const std::string before = home.Read("kalmora.ini");
  o.options.SetRoot(home / "root");
  o.prompt.answers = {shell::Answer::No};
  o.options.BitBtn1Click();
  EXPECT_FALSE(fs::exists(home / "root"));
  // Answering No leaves both the disk and the configuration byte for byte as they were.
  EXPECT_EQ(home.Read("kalmora.ini"), before);
  EXPECT_FALSE(o.host.terminated);
}

TEST(EnvironmentOptions, ApplyWritesBothSwitchesAndQuits) {
  struct Case {
    const char* name;
    bool login, welcome;
    std::vector<std::string> passwords;
    bool loginWritten;
    bool terminated;
  };
  // Turning on login asks for input twice, and the two answers make user "qomby" a manager. With
  // no answers the box is cancelled, so nothing is written, RequireLogin is switched back off and
  // the application keeps running.
  const std::vector<Case> cases = {
      {"welcome only", false, true, {}, false, true},
      {"login with a new manager", true, false, {"boss", "boss"}, true, true},
      {"login cancelled", true, false, {}, false, false},
  };
  for (const Case& c : cases) {
    Home home;
    Options o(home);
    o.options.RequireLogin = c.login;
    o.options.ShowWelcome = c.welcome;
    o.prompt.inputs = c.passwords;
    const std::string before = home.Read("kalmora.ini");

    o.options.Button1Click();

    const runner::SettingsRecord after =
        runner::ReadConfigurationFile(home / "kalmora.ini", home / "kalmora.ini");
    if (c.terminated) {
      EXPECT_EQ(after.Flag(Key::RequireLogin), c.loginWritten) << c.name;
      EXPECT_EQ(after.Flag(Key::ShowWelcome), c.welcome) << c.name;
      EXPECT_EQ(o.prompt.shown.back(), "Application will close down now for changes to take affect")
          << c.name;
    } else {
      EXPECT_EQ(home.Read("kalmora.ini"), before) << c.name;
      EXPECT_FALSE(o.options.RequireLogin) << c.name;
    }
    EXPECT_EQ(o.host.terminated, c.terminated) << c.name;
    EXPECT_EQ(shell::UsersFile(home / "users.ini").Has("qomby"), c.loginWritten) << c.name;
  }
}

TEST(RetentionList, LoadsChoosesAndSavesRows) {
  Home home;
  Options o(home);
  home.Write("ErrorLogMan.txt", "  /a/logs,5,\r\n\r\n/b/logs\r\n");
  o.options.PageControl1Enter();
  // Leading spaces are trimmed, the blank line is skipped and a missing days field becomes empty,
  // all below a title row.
  EXPECT_EQ(o.options.RetentionGrid.cells,
            (std::vector<std::vector<std::string>>{
                {"Error Log Directory", "Delete logs older then (days)"},
                {"/a/logs", "5"},
                {"/b/logs", ""}}));

  o.options.Retention.Row = 2;
  o.options.Retention.Col = 1;
  o.options.SpeedButton1Click();
  EXPECT_TRUE(o.prompt.shown.empty());

  o.options.InsertButtonClick();
  o.options.SaveButtonClick();
  // Each row is written as three comma-separated fields, so both the short row and the inserted
  // empty row come back as ",,"-terminated lines.
  EXPECT_EQ(home.Read("ErrorLogMan.txt"), "/a/logs,5,\r\n/b/logs,,\r\n,,\r\n");
  EXPECT_EQ(o.options.StatusText, "Changes Saved");
}

// A home with a log directory of two runs, ten and nine days old, old and
// recent files, and a listed scenario directory.
struct PurgeHome {
  // Every file starts three days old; then old.txt is aged to eleven days, and the sub folder and
  // the scenario file to thirty. The retention list keeps the logs for 10 days, has an empty row,
  // and also lists the scenario folder.
  explicit PurgeHome(const Home& home) : o(home) {
    home.Write("logs/edilog.csv",
               LogLine("03/12/2026", "1") + "\r\n" + LogLine("04/12/2026", "2") + "\r\n");
    for (const char* name : {"error1.log", "Destination_Mapping1.xls", "Source_Mapping1.xls",
                             "error2.log", "recent.txt", "old.txt"}) {
      home.Write(std::string("logs/") + name, "x");
      AgeDays(home / (std::string("logs/") + name), 3);
    }
    AgeDays(home / "logs/old.txt", 11);
    home.MakeFolder("logs/sub");
    AgeDays(home / "logs/sub", 30);
    home.Write("scen/old.bat", "x");
    AgeDays(home / "scen/old.bat", 30);
    home.Write("ErrorLogMan.txt", home / "logs" + ",10,\r\n,,\r\n" + home / "scen" + ",10,\r\n");
  }
  Options o;
};

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Purge, DropsOldRunsAndOldFilesOnlyAndASecondPurgeChangesNothing) {
  Home home;
  PurgeHome p(home);
  p.o.prompt.answers = {shell::Answer::Yes};
  // The purge first asks for confirmation, which is answered Yes.
  p.o.options.BitBtn2Click();

  // Run 1 is ten days and four hours old and is dropped; run 2, at nine days, stays.
  EXPECT_EQ(home.Read("logs/edilog.csv"), LogLine("04/12/2026", "2") + "\r\n");
  // error1.log and the two mapping files for run 1 are gone although only three days old, because
  // their run was dropped. old.txt goes by its age. The sub folder stays despite being thirty days
  // old, and the lock file is left beside the run log.
  EXPECT_EQ(Entries(home / "logs"), (std::vector<std::string>{"edilog.csv", "edilog.csv.lock",
                                                              "error2.log", "recent.txt", "sub"}));
  EXPECT_TRUE(fs::exists(home / "scen/old.bat"));
  ASSERT_EQ(p.o.prompt.shown.size(), 2u);
  // The second message names the scenario folder, whose old file is kept.
  EXPECT_NE(p.o.prompt.shown[1].find(home / "scen"), std::string::npos);
  EXPECT_EQ(p.o.options.StatusText, "Purge Completed");

  // Calling Purge directly skips the confirmation, and a repeat changes nothing more.
  p.o.options.Purge();
  EXPECT_EQ(home.Read("logs/edilog.csv"), LogLine("04/12/2026", "2") + "\r\n");
  EXPECT_EQ(Entries(home / "logs"), (std::vector<std::string>{"edilog.csv", "edilog.csv.lock",
                                                              "error2.log", "recent.txt", "sub"}));
}

// A partner's job journal and counter marks, and a rewrite in progress, are
// the runner's own however old they are: a purge of their folder keeps them.
TEST(Purge, KeepsTheRunnersJournalsMarksAndWorkFiles) {
  Home home;
  PurgeHome p(home);
  const std::vector<std::string> kept = {".~kalmora-job_P.ini", ".~kalmora-marks_P.ini",
                                         ".~kalmora1_1"};
  for (const std::string& name : kept) {
    home.Write("logs/" + name, "x");
    AgeDays(home / ("logs/" + name), 30);
  }
  p.o.options.Purge();
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(home / ("logs/" + name))) << name;
  // old.txt is gone, which shows the purge did run over the folder where the runner's files
  // survived.
  EXPECT_FALSE(fs::exists(home / "logs/old.txt"));
}

TEST(Purge, BadInputIsNamedAndDeletesNothingThere) {
  struct Case {
    const char* name;
    std::string list;    // the logs line of ErrorLogMan.txt
    std::string runLog;  // empty: no edilog.csv
    std::string named;
  };
  const std::string undated = "yesterday,s.bat,,,,,,,,,1,1,0,,/l/error7.log";
  const std::vector<Case> cases = {
      {"no run log", "10", "", "edilog.csv"},
      {"bad days", "ten", LogLine("01/01/2026", "1"), "ten"},
      {"undated line", "10", LogLine("01/01/2026", "1") + "\r\n" + undated, undated},
  };
  // In each case there is one message naming the bad input. The forty-day-old error1.log survives,
  // and the run log is left unchanged even where it also has a valid dated line.
  for (const Case& c : cases) {
    Home home;
    Options o(home);
    if (!c.runLog.empty()) home.Write("logs/edilog.csv", c.runLog);
    home.Write("logs/error1.log", "x");
    AgeDays(home / "logs/error1.log", 40);
    home.Write("ErrorLogMan.txt", home / "logs" + "," + c.list + ",\r\n");
    o.options.Purge();
    ASSERT_EQ(o.prompt.shown.size(), 1u) << c.name;
    EXPECT_NE(o.prompt.shown[0].find(c.named), std::string::npos) << c.name;
    EXPECT_TRUE(fs::exists(home / "logs/error1.log")) << c.name;
    if (!c.runLog.empty()) {
      EXPECT_EQ(home.Read("logs/edilog.csv"), c.runLog) << c.name;
    }
  }
}

TEST(Purge, ALineAppendedByAnotherProcessMeanwhileIsKept) {
  Home home;
  PurgeHome p(home);
  const std::string runLog = home / "logs/edilog.csv";
  const std::string appended = LogLine("13/12/2026", "3") + "\r\n";
  // -1 marks that no child has been started yet, so only the first "Deleting..." status forks.
  pid_t child = -1;
  // While the purge deletes a run's files it holds the run log's lock: a
  // runner appending now waits for it and appends to the rebuilt file.
  p.o.options.StatusChanged = [&](const std::string& status) {
    // rfind with position 0 tests whether status begins with "Deleting...".
    if (child != -1 || status.rfind("Deleting...", 0) != 0) return;
    // The fork happens while the purge holds the run log's lock, so the child's flock blocks until
    // the purge releases it.
    child = ::fork();
    if (child == 0) {
      // Another process: the lock file's descriptor is not inherited by
      // what it runs, so it waits for the purge as a runner would.
      ::execlp("flock", "flock", (runLog + ".lock").c_str(), "sh", "-c",
               "printf '%s' \"$1\" >> \"$2\"", "sh", appended.c_str(), runLog.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
  };
  p.o.options.Purge();
  // A positive pid proves that a "Deleting..." status was reported during the purge.
  ASSERT_GT(child, 0);
  int status = 0;
  // The append has finished before the log is read.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The appended line follows the rebuilt log rather than being lost in the rewrite.
  EXPECT_EQ(home.Read("logs/edilog.csv"), LogLine("04/12/2026", "2") + "\r\n" + appended);
}

TEST(Metadata, TheNoteIsSavedAndLoadedAndUseOpensTheWizard) {
  Home home;
  Options o(home);
  o.options.Metadata = {"select *", "from t"};
  o.options.Button3Click();
  // Button3 writes the note's lines to metadata.ini, each ending in CRLF.
  EXPECT_EQ(home.Read("metadata.ini"), "select *\r\nfrom t\r\n");
  o.options.Metadata.clear();
  o.options.Button5Click();
  // Button5 reads the note back into Metadata after it was cleared.
  EXPECT_EQ(o.options.Metadata, (std::vector<std::string>{"select *", "from t"}));
  o.options.Button4Click();
  // Button4 opens the database wizard as a modal form, as recorded by the host.
  EXPECT_EQ(o.host.modalForms, std::vector<std::string>{"TWizDB"});
}

}  // namespace
