/*
 * Runs the built program through a shell and checks what it does, capturing its exit status
 * together with its merged stdout and stderr. Install and uninstall are checked against a
 * throwaway root folder, and the unit file and polkit rule must land at the paths that
 * schedule::UnitPath and schedule::PolkitRulePath compute for that root. Separate tests cover the
 * help text, the refusal of bad arguments and bad --tick values, and --once runs over a scheduler
 * file. The fixture gives each test a fresh empty root and deletes it afterwards.
 */
#include "service/scheduler/unit_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string output;
};

// Appending 2>&1 makes stderr arrive in the same pipe, so the failure messages the tests search
// for are part of output. The loop reads until fread returns 0, which is end of stream.
Result RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  int status = pclose(pipe);
  // A child that ended by a signal rather than by exiting reports -1, so such a run never matches
  // an expected status of 0, 1 or 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Opened in binary so \r\n line ends come back byte for byte. A missing file copies nothing, so
// the result is an empty string.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class QuorvelProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes running side by side apart.
    // remove_all first clears anything an earlier process with the same id left behind.
    root_ = fs::temp_directory_path() / ("quorvel_root_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(QuorvelProgram, InstallWritesUnitAndRuleUnderRootAndUninstallRemovesThem) {
  auto installed = RunCommand(std::string(QUORVEL_PROGRAM) + " install --root " + root_.string());
  ASSERT_EQ(installed.status, 0) << installed.output;
  // Both paths come from the library for the same root, so this checks that the program and the
  // library agree on where the files go.
  const fs::path unit = schedule::UnitPath(root_.string());
  const fs::path rule = schedule::PolkitRulePath(root_.string());
  EXPECT_EQ(unit, root_ / "etc/systemd/system/norq_scheduler.service");
  const std::string text = Read(unit);
  EXPECT_NE(text.find("Description=Quorvel Scheduler\n"), std::string::npos);
  // fs::canonical turns a relative QUORVEL_PROGRAM into the absolute path the unit must hold.
  // Without it, a relative build path would never match.
  EXPECT_NE(text.find("ExecStart=" + fs::canonical(QUORVEL_PROGRAM).string() + " --daemon\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("User=quorvel\nGroup=quorvel\n"), std::string::npos);
  EXPECT_NE(text.find("Restart=on-failure\n"), std::string::npos);
  EXPECT_NE(text.find("WantedBy=multi-user.target\n"), std::string::npos);
  const std::string ruleText = Read(rule);
  EXPECT_NE(ruleText.find("\"norq_scheduler.service\""), std::string::npos);
  EXPECT_NE(ruleText.find("subject.isInGroup(\"quorvel\")"), std::string::npos);

  // Uninstall uses the same --root, so it must remove exactly the two files install wrote.
  auto removed = RunCommand(std::string(QUORVEL_PROGRAM) + " uninstall --root " + root_.string());
  ASSERT_EQ(removed.status, 0) << removed.output;
  EXPECT_FALSE(fs::exists(unit));
  EXPECT_FALSE(fs::exists(rule));
}

TEST_F(QuorvelProgram, UnitPassesSystemdVerify) {
  // An empty SYSTEMD_ANALYZE string means there is no tool to run, and the test is skipped instead
  // of failed.
  if (std::string(SYSTEMD_ANALYZE).empty()) GTEST_SKIP() << "no systemd-analyze";
  const fs::path unit = root_ / "norq_scheduler.service";
  // The unit text is written straight from schedule::UnitText, not through install, so only the
  // text itself is verified.
  std::ofstream(unit) << schedule::UnitText(fs::canonical(QUORVEL_PROGRAM).string());
  auto verified = RunCommand(std::string(SYSTEMD_ANALYZE) + " verify " + unit.string());
  EXPECT_EQ(verified.status, 0) << verified.output;
}

TEST(QuorvelCommandLine, HelpListsModesAndOptions) {
  auto help = RunCommand(std::string(QUORVEL_PROGRAM) + " --help");
  EXPECT_EQ(help.status, 0);
  // Each word is searched on its own, and the failing word is printed, so a missing option is
  // named directly.
  for (const char* word : {"--daemon", "--once", "--tray", "install", "uninstall",
                           "--scheduler FILE", "--help"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

TEST(QuorvelCommandLine, UnknownArgumentIsRefused) {
  // An argument the program does not know gives exit status 2, and the message quotes the argument
  // as it was given.
  auto run = RunCommand(std::string(QUORVEL_PROGRAM) + " --deamon");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("unknown argument --deamon"), std::string::npos) << run.output;
}

TEST(QuorvelCommandLine, TickThatIsNoWholeNumberOfSecondsIsRefused) {
  // The cases are zero, a negative number, a fraction, a unit suffix, nothing at all, and an
  // eleven-digit value. The single quotes let the empty case reach the program as an empty
  // argument.
  for (const char* tick : {"0", "-5", "1.5", "30s", "", "99999999999"}) {
    auto run = RunCommand(std::string(QUORVEL_PROGRAM) + " --daemon --tick '" + tick + "'");
    EXPECT_EQ(run.status, 2) << tick << ": " << run.output;
    EXPECT_NE(run.output.find("--tick needs a whole number of seconds above 0"), std::string::npos)
        << run.output;
  }
}

TEST_F(QuorvelProgram, OnceCreatesAMissingSchedulerFileEmpty) {
  const fs::path file = root_ / "scheduler.txt";
  auto run = RunCommand(std::string(QUORVEL_PROGRAM) + " --once --scheduler " + file.string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(Read(file), "");
}

// A row whose runner cannot be created (no class registry here) fails: the
// tick goes on to the next row, and --once exits 1 naming the row on
// stderr. A row that is not due is no failure.
TEST_F(QuorvelProgram, OnceExitsOneNamingTheRowsThatFailed) {
  const fs::path file = root_ / "scheduler.txt";
  // These cells follow the date and time in every row, and each row ends in \r\n. The file is
  // opened in binary so those bytes are written unchanged.
  const std::string cells = "\t0:1:0:0\tY\t/h|Kalmora|kalmora.ini\t\r\n";
  // A 2999 date keeps row 1 from being due, while the 2020 date makes rows 2 and 3 due on the
  // first run.
  const std::string tomorrow = "\t01/01/2999\t08:00:00\t\t" + cells;
  const std::string due = "\t01/01/2020\t08:00:00\t\t" + cells;
  std::ofstream(file, std::ios::binary) << "/h/later.bat" + tomorrow << "/h/first.bat" + due
                                        << "/h/second.bat" + due;
  // KALMORA_CLASSES names a folder that does not exist, so no runner class can be created. The
  // prefix sets the variable only for this one command.
  const std::string command = "KALMORA_CLASSES=" + (root_ / "no-classes").string() + " " +
                              QUORVEL_PROGRAM + " --once --scheduler " + file.string();
  auto run = RunCommand(command);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("quorvel: failed: row 2 (/h/first.bat)"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("quorvel: failed: row 3 (/h/second.bat)"), std::string::npos)
      << run.output;
  // Row 1 was not due, so it must not be reported as failed.
  EXPECT_EQ(run.output.find("failed: row 1"), std::string::npos) << run.output;

  // Both rows were moved before their runs: the next --once has nothing due.
  auto again = RunCommand(command);
  EXPECT_EQ(again.status, 0) << again.output;
}

TEST_F(QuorvelProgram, OnceExitsOneWhenTheSchedulerFileCannotBeRead) {
  const fs::path file = root_ / "scheduler.txt";
  // With a folder at the file's path the read fails, and --once must report it instead of creating
  // an empty file.
  fs::create_directories(file);  // a directory in the file's place
  auto run = RunCommand(std::string(QUORVEL_PROGRAM) + " --once --scheduler " + file.string());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("quorvel: failed: scheduler file not read"), std::string::npos)
      << run.output;
}

}  // namespace
