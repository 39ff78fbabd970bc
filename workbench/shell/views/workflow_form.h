// "Workflow Setup": the tree of workflows and their scenarios over the
// WorkflowSetup model, the scenario combo that adds to the workflow clicked
// last, the tree's popup and "Execute Workflow".
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <string>

#include "workbench/shell/model/workflows.h"

namespace shell {

class Tworkflow : public QDialog {
  Q_OBJECT
 public:
  // program: what runs each line (the workbench's own binary).
  Tworkflow(MainFormState& state, Prompt& prompt, const std::string& program,
            QWidget* parent = nullptr);

  WorkflowSetup& setup() { return setup_; }
  QTreeWidget* TreeView1() const { return tree_; }
  QComboBox* ComboBox1() const { return combo_; }
  QMenu* PopupMenu1() const { return popup_; }
  QPushButton* BitBtn1() const { return execute_; }

  // The model's handlers with the tree drawn again after each.
  void FormActivate();
  void ComboBox1Enter();
  void ComboBox1Change(const QString& name);
  void TreeView1Click(QTreeWidgetItem* item);
  void PopupMenu1Popup(const QPoint& at);
  void NewWorkflow1Click();
  void DeleteWorkflow1Click();
  void DeleteScenario1Click();
  void RenameWorkflow1Click();
  void BitBtn1Click();
  // The tree's item of a node.
  QTreeWidgetItem* Item(WorkflowNodeRef node) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Draw();
  WorkflowNodeRef RefOf(const QTreeWidgetItem* item) const;

  DetachedWorkflowStarter starter_;
  WorkflowSetup setup_;
  QComboBox* combo_;
  QTreeWidget* tree_;
  QPushButton* execute_;
  QMenu* popup_;
  bool drawing_ = false;
};

}  // namespace shell
