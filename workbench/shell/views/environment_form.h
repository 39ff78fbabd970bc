// The options window, "Environment Options", over EnvironmentOptions.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <array>
#include <string>

#include "workbench/shell/model/environment_options.h"

namespace shell {

// A dialog whose widgets mirror one EnvironmentOptions model that it holds by value, so the model
// lives exactly as long as the dialog.
class TEnvForm : public QDialog {
 public:
  TEnvForm(MainFormState& main, MainFormHost& host, const std::string& userHome,
           QWidget* parent = nullptr);
  EnvironmentOptions& options() { return options_; }
  // Shows the model again.
  void Pull();

 private:
  void PullGrid();
  void PushGrid();
  void PushMetadata();

  EnvironmentOptions options_;
  // These widgets are children of the dialog, so Qt's parent ownership deletes them with it.
  QLineEdit* root_;
  // One field per home subdirectory, null until the constructor fills every slot.
  std::array<QLineEdit*, kHomeSubdirectoryCount> paths_{};
  QCheckBox* requireLogin_;
  QCheckBox* showWelcome_;
  QTableWidget* grid_;
  QLabel* status_;
  QPlainTextEdit* metadata_;
};

}  // namespace shell
