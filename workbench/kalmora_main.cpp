// kalmora: the workbench. It starts in the home directory (the current
// directory), which holds the configuration file kalmora.ini.
#include <QApplication>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/settings/settings_store.h"
#include "workbench/shell/model/batch_mode.h"
#include "workbench/shell/model/users_file.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/pass_form.h"
#include "workbench/shell/views/qt_prompt.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!arguments.empty()) {
    // A scenario on the command line runs headless: no window, no box for a
    // script to wait on.
    return shell::RunBatch(std::filesystem::current_path().string(), arguments, std::cerr);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("");

  shell::QtPrompt prompt;
  shell::PassFormLogin login;
  shell::TMainForm form(prompt, &login, shell::SystemClock());
  prompt.SetOwner(&form);
  login.SetOwner(&form);

  shell::StartContext context;
  context.currentDir = std::filesystem::current_path().string();
  context.arguments = arguments;
  try {
    context.managerAccount = store::SettingsStore::Load().Get(store::kManagerAccount);
  } catch (const std::exception& e) {
    std::cerr << "kalmora: " << e.what() << "\n";
  }
  try {
    login.SetUsersFile(shell::UsersFilePath(store::SettingsStore::Load()), &prompt);
  } catch (const std::exception& e) {
    std::cerr << "kalmora: " << e.what() << "\n";
  }
  form.FormCreate(context);
  form.show();
  return app.exec();
}
