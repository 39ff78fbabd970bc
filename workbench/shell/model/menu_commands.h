// The main window's commands that are neither opening nor saving nor the
// tree's own: the Tools menu's windows, "User Profile", the toolbar buttons
// that belong to the open definition editor and the help.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/login.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

// Opens a file with the desktop's own application for it (a help file, a
// guide); false when nothing could open it.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  virtual bool OpenWithDesktop(const std::string& path) = 0;
  // Shows an HTML page in a window of kalmora itself, for a desktop that has
  // no program for it; false when it cannot.
  virtual bool ShowInProgram(const std::string& path) {
    (void)path;
    return false;
  }
};

// A menu item or toolbar button that shows a window modally.
struct ModalCommand {
  std::string_view name;       // component name ("Options1", "EvalButton")
  std::string_view className;  // the window ("TEnvForm")
};
extern const std::array<ModalCommand, 10> kModalCommands;

// What an editor button does in the open editor: the editor's class and
// its command; nothing when the button has no command for this type code.
struct EditorCommand {
  std::string_view className;
  std::string_view command;
};
std::optional<EditorCommand> EditorCommandOf(std::string_view button, char code);

inline constexpr std::string_view kHelpFileName = "ZID_Avezavovez.chm";
inline constexpr std::string_view kStopSchedulerQuestion =
    "This operation will Stop the Scheduler Service - Continue?";

class MenuCommands {
 public:
  // login may be null: no profile to show.
  MenuCommands(MainFormState& state, MainFormHost& host, Prompt& prompt, DesktopOpener& desktop,
               LoginStep* login);

  // A Tools item, the Formula Evaluator, a wizard button: shows its window;
  // "Update Scheduler" only after Yes to its question. False when the name
  // is no such command.
  bool ShowModalCommand(std::string_view name);
  void Scheduler1Click();
  // The logged-in user's profile, through the login step.
  void UserProfile1Click();
  // An editor's toolbar button, forwarded to the open editor; false when
  // the open object has no such command.
  bool EditorButtonClick(std::string_view button);
  // The help file in the home directory, else the first user guide of
  // guides that exists; says so when neither does.
  void showhelp(const std::vector<std::string>& guides);

 private:
  MainFormState& state_;
  MainFormHost& host_;
  Prompt& prompt_;
  DesktopOpener& desktop_;
  LoginStep* login_;
};

}  // namespace shell
