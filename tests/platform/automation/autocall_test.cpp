// The autocall command as a user runs it: a separate process, its output
// lines, its messages and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_registry_file.h"

// Runs the autocall command as a separate process and checks its exit status, standard output and
// standard error. Each test starts from its own registry (from OwnRegistryTest), into which SetUp
// registers the test library. Run starts the command with both output streams sent to files beside
// that registry, waits for it, then reads the files back. The tests expect exit 0 for a run whose
// operations all succeed, 1 for a failure that keeps what was printed before it, and 2 for a usage
// error that prints nothing.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// exitCode stays -1 when the spawn fails or the child ends other than by exit, such as by a
// signal, so every check for 0, 1 or 2 fails.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as empty text.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Autocall : public automation_test::OwnRegistryTest {
 protected:
  // Registration must succeed and print nothing; an ASSERT failure here stops the test before its
  // body runs.
  void SetUp() override {
    OwnRegistryTest::SetUp();
    const Outcome registered = Run({"register", AUTOTEST_LIBRARY});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    ASSERT_EQ(registered.out + registered.err, "");
  }

  // Both output files are truncated on each call, so they hold only this call's output.
  Outcome Run(const std::vector<std::string>& args) {
    const fs::path dir = fs::path(registryPath_).parent_path();
    const fs::path outPath = dir / "stdout";
    const fs::path errPath = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // argv[0] is the command path; the pointers come from args, which outlives the spawn, and the
    // list ends with the null that posix_spawn requires.
    std::vector<char*> argv{const_cast<char*>(AUTOCALL_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    // The child inherits this process's environment.
    if (posix_spawn(&pid, AUTOCALL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
      }
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
  }
};

TEST_F(Autocall, PerformsTheOperationsInOrder) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"call", "autotest.Sample", "--set", "Greeting=Hello", "--set", "name=World", "--get",
        "NAME", "--get", "Result", "--invoke", "Combine", "--get", "result"},
       "NAME=World\nResult=\nresult=Hello World\n"},
      {{"call", "autotest.Sample", "--set", "Name=\xE9=x\x80", "--get", "Name", "--set",
        "Name=", "--get", "Name"},
       "Name=\xE9=x\x80\nName=\n"},
      {{"call", "autotest.Sample"}, ""},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_F(Autocall, FailureExitsOneWithTheMessage) {
  const struct {
    std::vector<std::string> args;
    std::string out;  // what was printed before the failure
    std::string message;
  } cases[] = {
      {{"call", "autotest.Sample", "--set", "Name=Bob", "--get", "Name", "--invoke", "Fail",
        "--get", "Name"},
       "Name=Bob\n",
       "Sample failure: Bob"},
      {{"call", "autotest.Missing", "--get", "Name"}, "", "Class not registered: autotest.Missing"},
      {{"call", "autotest.Sample", "--get", "Nope"}, "", "\"Nope\""},
      {{"register", "/nonexistent/libx.so"}, "", "/nonexistent/libx.so"},
  };
  // In the first case "Name=Bob" is printed before Fail raises, so the output up to the failure
  // stays while the exit is 1.
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.exitCode, 1) << c.message;
    EXPECT_EQ(outcome.out, c.out) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
  }
}

TEST_F(Autocall, UsageErrorExitsTwoAndRunsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"register"},
      {"unregister", "a.so", "b.so"},
      {"call"},
      {"call", "autotest.Sample", "--set", "NoEquals"},
      {"call", "autotest.Sample", "--set", "=value"},
      {"call", "autotest.Sample", "--get"},
      {"call", "autotest.Sample", "--bogus", "x"},
      // checked before anything runs: the failing method is never called
      {"call", "autotest.Sample", "--invoke", "Fail", "--get"},
  };
  for (const auto& args : cases) {
    const Outcome outcome = Run(args);
    std::string shown;
    // Joins the arguments so a failing case can be told apart in the report.
    for (const auto& a : args) shown += a + " ";
    EXPECT_EQ(outcome.exitCode, 2) << shown;
    EXPECT_EQ(outcome.out, "") << shown;
    EXPECT_NE(outcome.err.find("usage:"), std::string::npos) << shown << outcome.err;
  }
}

TEST_F(Autocall, UnregisterRemovesTheClass) {
  // After unregistering, the same class must fail as not registered, with exit 1.
  EXPECT_EQ(Run({"unregister", AUTOTEST_LIBRARY}).exitCode, 0);
  const Outcome outcome = Run({"call", "autotest.Sample"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("Class not registered: autotest.Sample"), std::string::npos)
      << outcome.err;
}

}  // namespace
