// What the shell's tests stand in for: a small home directory built file by
// file, a prompt answered from a script, a login that answers as told and a
// host that records what the main window was asked to do.
#pragma once

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "workbench/shell/model/login.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell_test {

namespace fs = std::filesystem;

// A fresh directory of its own, removed at the end.
class Home {
 public:
  Home() {
    static int count = 0;
    dir_ = fs::temp_directory_path() /
           ("workbench_home_" + std::to_string(getpid()) + "_" + std::to_string(++count));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Home() { fs::remove_all(dir_); }
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;

  std::string path() const { return dir_.string(); }
  std::string operator/(const std::string& name) const { return (dir_ / name).string(); }

  // Writes the file (its folders made as needed) with these bytes.
  void Write(const std::string& name, const std::string& bytes) const {
    const fs::path file = dir_ / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& name) const { fs::create_directories(dir_ / name); }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  fs::path dir_;
};

// A scenario line naming a partner file, as the scenario files hold it.
inline std::string ScenarioNaming(const std::string& partner) {
  return "/h/kalmora \"x.bat\" \"" + partner +
         "\" \"IN.for\" \"OUT.for\" \"\" \"\" \"\" \"@\" \"@\" \"\" \"\"\r\n";
}

// Answers each box with the next scripted answer (Ok when the script is
// used up) and keeps every text it was shown.
class ScriptedPrompt : public shell::Prompt {
 public:
  std::deque<shell::Answer> answers;
  std::vector<std::string> shown;

  shell::Answer Message(shell::MessageKind, const std::string& text, shell::Buttons) override {
    shown.push_back(text);
    if (answers.empty()) return shell::Answer::Ok;
    const shell::Answer next = answers.front();
    answers.pop_front();
    return next;
  }
  std::optional<std::string> Input(const std::string&, const std::string& label,
                                   const std::string&) override {
    shown.push_back(label);
    return std::nullopt;
  }
  std::optional<std::string> OpenFileName(const std::string& title, const std::string&,
                                          const std::string&) override {
    shown.push_back(title);
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(const std::string& title, const std::string&,
                                          const std::string&) override {
    shown.push_back(title);
    return std::nullopt;
  }
  std::optional<std::string> FolderName(const std::string& title, const std::string&) override {
    shown.push_back(title);
    return std::nullopt;
  }
};

class ScriptedLogin : public shell::LoginStep {
 public:
  explicit ScriptedLogin(std::optional<shell::Credentials> answer) : answer_(std::move(answer)) {}
  std::optional<shell::Credentials> Ask() override {
    ++asked;
    return answer_;
  }
  int asked = 0;

 private:
  std::optional<shell::Credentials> answer_;
};

class RecordingHost : public shell::MainFormHost {
 public:
  // What the welcome form does when shown; nothing (Cancel) by default.
  std::function<void()> onWelcome;

  int welcomeShown = 0;
  std::vector<std::string> modalForms;
  std::vector<std::pair<int, int>> popups;
  std::vector<shell::OpenRequest> opened;
  int open = 0;
  bool terminated = false;

  void ShowWelcomeForm() override {
    ++welcomeShown;
    if (onWelcome) onWelcome();
  }
  void ShowModalForm(std::string_view className) override { modalForms.emplace_back(className); }
  void PopupTreeMenu(int x, int y) override { popups.emplace_back(x, y); }
  int ChildCount() const override { return open; }
  void CloseChildren() override { open = 0; }
  void OpenEditors(const shell::OpenRequest& request) override {
    opened.push_back(request);
    open = static_cast<int>(request.classes.size());
  }
  void Terminate() override { terminated = true; }
  // Each editor save asked for: the class and the file.
  std::vector<std::pair<std::string, std::string>> saved;
  bool SaveEditor(std::string_view className, const std::string& path) override {
    saved.emplace_back(className, path);
    return true;
  }
  // Each open editor told its file was renamed: the class and the new
  // path. It follows the file, keeping what it holds, when followsRenames is
  // set; else the object is opened afresh.
  bool followsRenames = false;
  std::vector<std::pair<std::string, std::string>> renamed;
  bool EditorFileRenamed(std::string_view className, const std::string& path) override {
    renamed.emplace_back(className, path);
    return followsRenames;
  }
  // Each editor command asked for: "class.command".
  std::vector<std::string> commands;
  bool RunEditorCommand(std::string_view className, std::string_view command) override {
    commands.push_back(std::string(className) + "." + std::string(command));
    return true;
  }
};

// A clock that always shows this local time of day.
inline shell::Clock ClockAt(int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 13;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const auto at = std::chrono::system_clock::from_time_t(std::mktime(&t));
  return [at] { return at; };
}

// A main window's state with its fakes, started in a home.
struct Workbench {
  explicit Workbench(
      shell::LoginStep* login = nullptr,
      shell::Clock clock = [] { return std::chrono::system_clock::time_point{}; })
      : state(host, prompt, login, std::move(clock)) {}

  ScriptedPrompt prompt;
  RecordingHost host;
  shell::MainFormState state;

  void Start(const Home& home, std::vector<std::string> arguments = {}) {
    state.FormCreate({home.path(), std::move(arguments), "qomby"});
    state.FormActivate();
  }
  // The tree's node texts in tree order, each indented by its level.
  std::vector<std::string> TreeLines() const {
    std::vector<std::string> lines;
    for (const shell::NodeInTreeOrder& entry : state.tree.InTreeOrder()) {
      lines.push_back(std::string(static_cast<std::size_t>(entry.level) * 2, ' ') +
                      entry.node->text);
    }
    return lines;
  }
  std::string Selected() const { return state.tree.NodeAt(state.tree.selected).text; }
  // Clicks the first node with this text; false when the tree has none.
  bool Open(const std::string& text) {
    const std::vector<shell::NodeInTreeOrder> nodes = state.tree.InTreeOrder();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].node->text == text) {
        state.TreeView1Click(i);
        return true;
      }
    }
    return false;
  }
};

}  // namespace shell_test
