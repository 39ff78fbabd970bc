// The schedule editor's window, "EDI Scheduler": the group "Schedule
// Scenario" above the grid of the scheduler file, with "&New...", "&Edit"
// and "&Remove" beside it. It draws the ScheduleEditor model and hands it
// every click; opening the window stops the service and reads the file,
// closing it asks, saves and starts the service (the model's doing).
#pragma once

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <array>
#include <string>

#include "workbench/shell/model/schedule_editor.h"

namespace shell {

class TSchedulerForm : public QDialog {
 public:
  TSchedulerForm(const MainFormState& state, Prompt& prompt, Clock clock, std::string schedulerPath,
                 QWidget* parent = nullptr);

  ScheduleEditor& model() { return model_; }
  // The model drawn into the widgets, and the widgets read into it.
  void Pull();
  void Push();

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Reads the widgets, runs the command, draws the result.
  void Run(void (ScheduleEditor::*command)());

  ScheduleEditor model_;
  QGroupBox* groupBox1_;
  QLineEdit* edit1_;
  std::array<QSpinBox*, 4> spinEdits_{};
  QDateEdit* dateTimePicker1_;
  QTimeEdit* dateTimePicker2_;
  QComboBox* comboBox1_;
  QTableWidget* stringGrid1_;
};

}  // namespace shell
