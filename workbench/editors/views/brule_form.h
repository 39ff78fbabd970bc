// The rule-list popup: one column of statements over a RuleList, a toolbar
// (Save, Insert, Delete, Evaluate) and a status bar. It lives for the whole
// program and is shown modally by whoever opens it on a cell.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QStatusBar>
#include <QTableWidget>
#include <functional>
#include <string>

#include "workbench/editors/model/rule_list.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

class TEvalForm;

class TBruleform : public QDialog {
  Q_OBJECT
 public:
  TBruleform(shell::Prompt& prompt, const std::string& captionPrefix, QWidget* parent = nullptr);

  RuleList& list() { return list_; }
  QTableWidget* StringGrid1() const { return grid_; }
  // Draws the list; call after the list was opened on a cell.
  void Draw();

  void SaveButtonClick();
  void InsertButtonClick();
  void DeleteButtonClick();

  // The routines files' folder and the evaluator: until they are given the
  // combo and Evaluate stay idle.
  void SetRoutines(std::function<std::string()> routinesDir, TEvalForm* evaluator);
  void SpeedButton2Click();
  void ComboBox1Enter();
  void ComboBox1Change(int index);

 private:
  void CellEdited(QTableWidgetItem* item);
  void CursorToModel();

  shell::Prompt& prompt_;
  RuleList list_;
  QTableWidget* grid_;
  QComboBox* routines_;
  QStatusBar* status_;
  bool drawing_ = false;
  QAction* evaluate_ = nullptr;
  std::function<std::string()> routinesDir_;
  TEvalForm* evaluator_ = nullptr;
};

}  // namespace editors
