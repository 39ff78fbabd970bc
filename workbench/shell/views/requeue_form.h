// The window "Re-queue Processed Source Files": a scenario to choose, the
// partner's processed (or processed-with-error) files on the left, the
// scenario's source files on the right, and the buttons that copy or move
// files between them. It draws the RequeueFiles model and hands it every
// click.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <array>

#include "workbench/shell/model/requeue_files.h"

namespace shell {

class TRestore_prcessed : public QDialog {
 public:
  TRestore_prcessed(const MainFormState& state, Prompt& prompt, QWidget* parent = nullptr);

  RequeueFiles& model() { return model_; }
  void Pull();
  void Push();

 protected:
  // Each opening empties the lists; boxes shown from inside the window do
  // not.
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Run(void (RequeueFiles::*command)());

  RequeueFiles model_;
  QComboBox* comboBox1_;
  std::array<QRadioButton*, 2> radioGroup2_{};
  std::array<QRadioButton*, 4> radioGroup1_{};
  QListWidget* fileListBox1_;
  QListWidget* fileListBox2_;
  QLabel* statusBar1_;
  QLabel* statusBar2_;
};

}  // namespace shell
