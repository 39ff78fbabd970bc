#include "workbench/shell/model/batch_mode.h"

#include <syslog.h>

#include <charconv>
#include <exception>
#include <utility>
#include <vector>

#include "platform/base/paths.h"
#include "runner/settings/partner_file.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/run_commands.h"

namespace shell {

namespace {

// No box waits for anyone: each message is written out, questions are
// answered No, choosers cancelled. An error marks the run failed.
class BatchPrompt : public Prompt {
 public:
  explicit BatchPrompt(std::ostream& out) : out_(out) {}

  Answer Message(MessageKind kind, const std::string& text, Buttons buttons) override {
    if (kind == MessageKind::Error) failed = true;
    if (holding) {
      held.emplace_back(kind, text);
    } else {
      Write(kind, text);
    }
    return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
  }
  void Write(MessageKind kind, const std::string& text) {
    out_ << "kalmora: " << text << "\n";
    syslog(kind == MessageKind::Error ? LOG_ERR : LOG_NOTICE, "%s", text.c_str());
  }
  // Writes what was held back and stops holding.
  void Release() {
    for (const auto& [kind, text] : held) Write(kind, text);
    held.clear();
    holding = false;
  }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> FolderName(const std::string&, const std::string&) override {
    return std::nullopt;
  }

  bool failed = false;
  // While the start-up may still fall back to the home configuration, its
  // messages wait.
  bool holding = false;
  std::vector<std::pair<MessageKind, std::string>> held;

 private:
  std::ostream& out_;
};

class NoWindows : public MainFormHost {
 public:
  void ShowWelcomeForm() override {}
  void ShowModalForm(std::string_view) override {}
  void PopupTreeMenu(int, int) override {}
  int ChildCount() const override { return 0; }
  void CloseChildren() override {}
  void OpenEditors(const OpenRequest&) override {}
  void Terminate() override {}
};

// The error count of a run's result ("2/10/0////"): -1 when nothing was
// translated or the result is not one.
int ErrorCount(const std::string& result) {
  const std::string field = result.substr(0, result.find('/'));
  int count = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (error != std::errc() || end != field.data() + field.size()) return -1;
  return count;
}

}  // namespace

void MainFormState::OpenScenarioFile(const std::string& path) {
  ScenarioFilePath = path;
  objectType.code = 'S';
  objectType.NodeLevel = "2";
  objectType.NodeName = base::FileNamePart(path);
  OpenScenario();
}

int RunBatch(const std::string& homeDir, const std::vector<std::string>& arguments,
             std::ostream& messages) {
  if (arguments.empty()) return kBatchFailed;
  openlog("kalmora", LOG_PID, LOG_USER);
  BatchPrompt prompt(messages);
  NoWindows host;
  MainFormState state(host, prompt, nullptr, SystemClock());
  StartContext context;
  context.currentDir = homeDir;
  context.arguments = arguments;
  prompt.holding = true;
  state.FormCreate(context);
  if (prompt.failed && arguments.size() >= 2) {
    // No configuration beside the partner file: the home's holds.
    prompt.failed = false;
    prompt.held.clear();
    state.IniPath = runner::HomeConfigurationPath(state.HomeDir, state.ProdIni);
    state.init();
  }
  prompt.Release();
  if (prompt.failed) return kBatchFailed;
  if (!base::FileExists(arguments[0])) {
    prompt.Fail("Scenario file " + arguments[0] + " does not exist");
    return kBatchFailed;
  }
  state.OpenScenarioFile(arguments[0]);
  if (prompt.failed || !state.ScForm) return kBatchFailed;

  ScenarioRuns runs(state, prompt);
  const bool crossWalk = !state.ScForm->Text("FIlterEdit").empty();
  const bool manual = state.ScForm->Checked("CheckBox26");
  if (!crossWalk && manual) {
    // Manual input needs a person at the grid.
    prompt.Fail(std::string(kManualInputRefused));
    return kBatchFailed;
  }
  if (crossWalk) {
    runs.ToolButton14Click();
  } else {
    runs.ToolButton16Click();
  }
  if (prompt.failed) return kBatchFailed;
  // A run that found no source file to translate leaves no result: it
  // ended without errors.
  if (runs.LastRslt.empty()) return kBatchClean;
  const int errors = ErrorCount(runs.LastRslt);
  if (errors < 0) return kBatchFailed;
  return errors == 0 ? kBatchClean : kBatchErrors;
}

}  // namespace shell
