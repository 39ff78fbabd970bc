/*
 * Routes the main window's Tools items, wizard buttons, editor toolbar buttons, the profile
 * command and the help to the host, the prompt, the login step or the desktop opener.
 * ShowModalCommand looks a component name up in kModalCommands, except for the scheduler item,
 * which asks its Yes/No question first. EditorButtonClick maps a button and the selected tree's
 * type code to one editor command through kEditorButtons. It forwards that command to the host
 * only when a level-1 node is selected. The help prefers the home directory's help file to the
 * guides it is given, then asks the desktop and, for HTML pages only, the program's own window.
 */
#include "workbench/shell/model/menu_commands.h"

#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace shell {

// The table is searched in order by component name. 'Scheduler1' is listed too, but
// ShowModalCommand catches it before the lookup so that its question is asked first.
const std::array<ModalCommand, 10> kModalCommands = {{
    {"WorkflowOrganizer1", "Tworkflow"},
    {"ViewScheduler1", "TViewScheduler"},
    {"Scheduler1", "TSchedulerForm"},
    {"RestoreProcessedSourceFiles1", "TRestore_prcessed"},
    {"ProjectOrganizer1", "TProjform"},
    {"ManageUsers1", "TMgruser"},
    {"Options1", "TEnvForm"},
    {"EvalButton", "TEvalForm"},
    {"WizButton1", "TWizMsg"},
    {"SQLButton", "TWizDB"},
}};

namespace {

// One row of the button-to-command table. The same button may appear once for each type code:
// RoutineButton with 'C' runs a TFilters command, and with 'M' a TRepository command.
struct EditorButton {
  std::string_view button;
  char code;
  EditorCommand command;
};

// Only the codes 'C' and 'M' appear, and no button and code pair is listed twice. Any pair that is
// not listed has no command, so its click is dropped.
constexpr EditorButton kEditorButtons[] = {
    {"TreeViewButton", 'C', {"TFilters", "tv1"}},
    {"TreeViewButton", 'M', {"TRepository", "buildtree"}},
    {"ToolButton19", 'C', {"TFilters", "SpeedButton5Click"}},
    {"ToolButton20", 'C', {"TFilters", "SpeedButton4Click"}},
    {"RoutineButton", 'C', {"TFilters", "MaintainRoutines1Click"}},
    {"RoutineButton", 'M', {"TRepository", "BusinessRules1Click"}},
    {"ShowFButton", 'C', {"TFilters", "ShowFormulae1Click"}},
    {"ShowFButton", 'M', {"TRepository", "ShowFormulae1Click"}},
    {"XwizButton", 'C', {"TFilters", "F2HMenuClick"}},
    {"loadsegbutton", 'M', {"TRepository", "SpeedButton1Click"}},
    {"SyntaxButton", 'M', {"TRepository", "CheckSyntax"}},
    {"stdrefbutton", 'M', {"TRepository", "StandardCodes1Click"}},
    {"patrefbutton", 'M', {"TRepository", "CrossReference1Click"}},
};

}  // namespace

// A linear search on both keys. ('SyntaxButton', 'C') finds no row and yields nullopt, while
// ('SyntaxButton', 'M') yields TRepository's CheckSyntax.
std::optional<EditorCommand> EditorCommandOf(std::string_view button, char code) {
  for (const EditorButton& each : kEditorButtons) {
    if (each.button == button && each.code == code) return each.command;
  }
  return std::nullopt;
}

MenuCommands::MenuCommands(MainFormState& state, MainFormHost& host, Prompt& prompt,
                           DesktopOpener& desktop, LoginStep* login)
    : state_(state), host_(host), prompt_(prompt), desktop_(desktop), login_(login) {}

bool MenuCommands::ShowModalCommand(std::string_view name) {
  // The return is true whatever the user answers, because the name was a known command even when
  // the form stays closed.
  if (name == "Scheduler1") {
    Scheduler1Click();
    return true;
  }
  for (const ModalCommand& each : kModalCommands) {
    if (each.name == name) {
      host_.ShowModalForm(each.className);
      return true;
    }
  }
  return false;
}

void MenuCommands::Scheduler1Click() {
  const Answer answer =
      prompt_.Message(MessageKind::Warning, std::string(kStopSchedulerQuestion), Buttons::YesNo);
  if (answer == Answer::Yes) host_.ShowModalForm("TSchedulerForm");
}

void MenuCommands::UserProfile1Click() {
  // Without a login step there is no profile to edit, and the stored password stays as it was.
  if (login_ == nullptr) return;
  Credentials user{state_.UserName, state_.UserPassword};
  login_->UpdateProfile(user);
  // Only the password is copied back after the call; UserName is left as it was.
  state_.UserPassword = user.password;
}

bool MenuCommands::EditorButtonClick(std::string_view button) {
  // Acts only when the selection's NodeLevel is "1". The root or a level-2 node returns false
  // without asking the host.
  if (state_.objectType.NodeLevel != "1") return false;
  const std::optional<EditorCommand> command = EditorCommandOf(button, state_.objectType.code);
  if (!command) return false;
  // Also false when the host has no editor of that class open.
  return host_.RunEditorCommand(command->className, command->command);
}

void MenuCommands::showhelp(const std::vector<std::string>& guides) {
  const std::string helpFile = base::JoinPath(state_.HomeDir, kHelpFileName);
  std::string chosen;
  // The home directory's help file wins over every guide. The guides are tried in the order given,
  // and the first one that exists is used.
  if (base::FileExists(helpFile)) {
    chosen = helpFile;
  } else {
    for (const std::string& guide : guides) {
      if (base::FileExists(guide)) {
        chosen = guide;
        break;
      }
    }
  }
  // Reached when the help file is missing and either guides is empty or none of them exists.
  if (chosen.empty()) {
    prompt_.Fail("No help is installed: neither " + helpFile + " nor the user guide was found");
    return;
  }
  // The desktop is asked first. Only a file ending in .html or .htm, in any case, gets a second
  // try in the program's own window; any other file fails at once.
  if (desktop_.OpenWithDesktop(chosen)) return;
  const bool page = base::EndsWithNoCase(chosen, ".html") || base::EndsWithNoCase(chosen, ".htm");
  if (page && desktop_.ShowInProgram(chosen)) return;
  prompt_.Fail("Cannot open " + chosen + ": the desktop has no program for it");
}

}  // namespace shell
