// The welcome form of the start: a quick-start choice and the switch that
// stops it from showing again. Its OK hands both to the main window's state.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <array>

namespace shell {

class MainFormState;

class TWelcomeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TWelcomeForm(MainFormState& state, QWidget* parent = nullptr);

  // The items of "Quick Start Options", top first, and the check box.
  QRadioButton* Item(int index) const { return items_[static_cast<std::size_t>(index)]; }
  QCheckBox* CheckBox1() const { return checkBox1_; }

 public slots:
  void BitBtn1Click();

 private:
  MainFormState& state_;
  std::array<QRadioButton*, 3> items_;
  QCheckBox* checkBox1_;
};

}  // namespace shell
