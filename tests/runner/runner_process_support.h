// The runner as a process of its own, started through autocall with an
// environment of the test's choosing, so that a test can kill it, starve it
// or run two at once, and plain readers of what it leaves behind.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

extern char** environ;

namespace runner::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lines without their CR LF.
inline std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The names in a directory (none when it is missing).
inline std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

// The value of a "TAG+" line of a settings file, or "" when it has none.
inline std::string SettingValue(const fs::path& file, const std::string& tag) {
  std::string value;
  for (const std::string& line : TextLines(ReadBytes(file))) {
    if (line.starts_with(tag)) value = line.substr(tag.size());
  }
  return value;
}

struct ProcessEnd {
  bool exited = false;
  int status = -1;  // the exit status, or the signal that ended it
  std::string output;
};

// Runs program with arguments and the current environment plus extra
// ("NAME=value" each, replacing a variable of that name); stdout and stderr
// go to outputFile, which the result then holds.
inline ProcessEnd RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& extra, const fs::path& outputFile,
                             bool wait = true, pid_t* started = nullptr) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) environment.push_back(entry);
  }
  environment.insert(environment.end(), extra.begin(), extra.end());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  ProcessEnd end;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    end.output = "cannot start " + program;
    return end;
  }
  if (started != nullptr) *started = pid;
  if (!wait) return end;
  int status = 0;
  ::waitpid(pid, &status, 0);
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  end.output = ReadBytes(outputFile);
  return end;
}

// Registers the libraries in the class registry file `classes`.
inline void Register(const std::string& classes, const std::vector<std::string>& libraries,
                     const fs::path& work) {
  for (const std::string& library : libraries) {
    const ProcessEnd end = RunProcess(AUTOCALL_PROGRAM, {"register", library},
                                      {"KALMORA_CLASSES=" + classes}, work / "register.out");
    ASSERT_TRUE(end.exited && end.status == 0) << end.output;
  }
}

// A work directory of the test's own (ctest runs tests side by side) with
// a fresh class registry file in it, the libraries registered there: the
// directory and the registry file's path.
inline std::pair<fs::path, std::string> RegisterInWork(const fs::path& work,
                                                       const std::vector<std::string>& libraries) {
  const std::string classes = (work / "classes").string();
  fs::create_directories(work);
  fs::remove(classes);
  Register(classes, libraries, work);
  return {work, classes};
}

// The directory of the running test's own, below `parent`.
inline fs::path TestOwnDirectory(const fs::path& parent) {
  return parent / ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// One call of the scenario in the home (CrossWalk unless method says
// another), through autocall.
inline ProcessEnd RunScenario(const std::string& classes, const fs::path& home,
                              const std::string& scenario, const std::vector<std::string>& extra,
                              const fs::path& outputFile, bool wait = true,
                              pid_t* started = nullptr, const std::string& method = "CrossWalk") {
  std::vector<std::string> environment = {"KALMORA_CLASSES=" + classes};
  environment.insert(environment.end(), extra.begin(), extra.end());
  return RunProcess(AUTOCALL_PROGRAM,
                    {"call", "execute_norq.RUNNORQ", "--set", "ProdName=Kalmora", "--set",
                     "BatchFile=" + scenario, "--set", "ProdIni=kalmora.ini", "--set",
                     "HomeDir=" + home.string(), "--invoke", method, "--get", "Rslt"},
                    environment, outputFile, wait, started);
}

// The job number of each run-log line (from its error log's name, the last
// field), in file order.
inline std::vector<std::string> RunLogJobs(const fs::path& runLog) {
  static const std::regex errorLog(R"(error([0-9]+)\.log$)");
  std::vector<std::string> jobs;
  for (const std::string& line : TextLines(ReadBytes(runLog))) {
    std::smatch m;
    jobs.push_back(std::regex_search(line, m, errorLog) ? m[1].str() : "<" + line + ">");
  }
  return jobs;
}

}  // namespace runner::testing
