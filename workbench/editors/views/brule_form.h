// The rule-list popup: one column of statements over a RuleList, a toolbar
// (Save, Insert, Delete, Evaluate) and a status bar. It lives for the whole
// program and is shown modally by whoever opens it on a cell.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QStatusBar>
#include <QTableWidget>

#include "workbench/editors/model/rule_list.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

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

 private:
  void CellEdited(QTableWidgetItem* item);
  void CursorToModel();

  shell::Prompt& prompt_;
  RuleList list_;
  QTableWidget* grid_;
  QComboBox* routines_;
  QStatusBar* status_;
  bool drawing_ = false;
};

}  // namespace editors
