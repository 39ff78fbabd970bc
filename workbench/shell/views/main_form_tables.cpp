// The routines, validation code and translation table editors as the main
// window opens them, and the formula evaluator they share with the rule-list
// popup and the toolbar.
#include <unistd.h>

#include <QMdiSubWindow>
#include <filesystem>

#include "platform/base/paths.h"
#include "workbench/editors/views/brule_form.h"
#include "workbench/editors/views/rules_forms.h"
#include "workbench/shell/views/main_form.h"

namespace shell {

void TMainForm::RegisterTableEditors(editors::TBruleform* rules) {
  // One evaluator for the program run: its KEEP values last until it ends.
  // What its formulas count goes to a file of this process, read back after
  // each evaluation.
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = ".";
  const std::string errorFile =
      (temp / ("kalmora-evaluator-" + std::to_string(getpid()) + ".log")).string();
  evalForm_ = new editors::TEvalForm(prompt_, norq::RunSettings(), errorFile, this);
  evalForm_->refreshSettings = [this](norq::RunSettings& settings) {
    settings.TrnTabDir = state_.TreeDirectory('T');
  };
  rules->SetRoutines([this] { return state_.TreeDirectory('B'); }, evalForm_);

  editors::TableEditorsWiring wiring;
  wiring.prompt = &prompt_;
  wiring.evaluator = evalForm_;
  wiring.openPath = [this](std::string_view className) {
    const std::string& name = state_.objectType.NodeName;
    const char code = state_.objectType.code;
    const bool ours = (className == "TRuleForm" && code == 'B') ||
                      (className == "TStdcodes" && code == 'V') ||
                      (className == "TTrform" && code == 'T');
    if (!ours || name.empty()) return std::string();
    return base::JoinPath(state_.TreeDirectory(code), name);
  };
  editors::RegisterTableEditors(editors_, std::move(wiring));
}

std::optional<editors::OpenCodeList> TMainForm::OpenCodes() const {
  const QList<QMdiSubWindow*> windows = clientArea_->subWindowList(QMdiArea::CreationOrder);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto* codes = qobject_cast<editors::TStdcodes*>((*it)->widget())) {
      return codes->editor().CodeList();
    }
  }
  return std::nullopt;
}

}  // namespace shell
