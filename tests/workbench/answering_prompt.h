// A scripted prompt that also answers input boxes and file and folder
// choosers, each from a script of its own (nothing, as if cancelled, once a
// script is used up).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/workbench/shell_fakes.h"

namespace shell_test {

class AnsweringPrompt : public shell_test::ScriptedPrompt {
 public:
  std::deque<std::optional<std::string>> inputs, files, folders;
  // The folder each file chooser started in.
  std::vector<std::string> startFolders;

  std::optional<std::string> Input(const std::string&, const std::string& label,
                                   const std::string&) override {
    shown.push_back(label);
    return Next(inputs);
  }
  std::optional<std::string> OpenFileName(const std::string& title, const std::string& folder,
                                          const std::string&) override {
    shown.push_back(title);
    startFolders.push_back(folder);
    return Next(files);
  }
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& folder,
                                          const std::string&) override {
    shown.push_back(title);
    startFolders.push_back(folder);
    return Next(files);
  }
  std::optional<std::string> FolderName(const std::string& title, const std::string&) override {
    shown.push_back(title);
    return Next(folders);
  }

 private:
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& script) {
    if (script.empty()) return std::nullopt;
    std::optional<std::string> next = script.front();
    script.pop_front();
    return next;
  }
};

}  // namespace shell_test
