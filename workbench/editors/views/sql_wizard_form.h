// "Manage SQL's and Stored Procedures": the SQL wizard's window. It only
// draws its model (workbench/editors/model/sql_wizard.h) and passes clicks
// on; the caller decides what it shows (the file buttons for editing DB
// link files, the two message panels for making a message) and empties or
// presets it as it opens it.
#pragma once

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <memory>
#include <string>
#include <vector>

#include "workbench/editors/model/sql_wizard.h"
#include "workbench/editors/views/message_wizard_forms.h"

namespace editors {

class TWizDB : public QDialog {
  Q_OBJECT
 public:
  explicit TWizDB(WizardHooks hooks, QWidget* parent = nullptr);

  SqlWizard& wizard() { return wizard_; }
  // What the callers choose: the file buttons (and the separator beside
  // them), and the panels of the two message buttons.
  void ShowFileButtons(bool shown);
  void ShowMessagePanels(bool shown);
  // Every content emptied, then the SQL text given: what a caller does as
  // it opens the window.
  void Empty();
  void PresetSql(const std::vector<std::string>& lines);

  // Handlers, each with the window's content handed to the model first.
  void FormActivate();
  bool ToolButton7Click();
  bool ToolButton1Click();
  bool ToolButton2Click();
  bool BitBtn2Click();
  void BitBtn3Click();
  bool ListBox2Click();
  void SpeedButton9Click();
  bool BitBtn1Click();
  bool BitBtn4Click();
  bool BitBtn5Click();
  void AddParameterButtonClick();
  void RefreshParametersButtonClick();
  // The navigator's buttons: "first", "prior", "next", "last", "refresh".
  void Navigate(const std::string& button);

  QAction* Action(const char* name) const;
  QLineEdit* ConnectionString() const { return connection_; }
  QPlainTextEdit* Memo1() const { return memo_; }
  QTableWidget* StringGrid1() const { return parameters_; }
  QListWidget* ListBox2() const { return tables_; }
  QListWidget* ListBox3() const { return fields_; }
  QTableWidget* DBGrid1() const { return result_; }
  QStatusBar* StatusBar1() const { return status_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Widgets into the model; false after a message when a text holds a
  // character a DB link file cannot store.
  bool Push();
  void Pull();
  void PullResult();

  WizardHooks hooks_;
  // hooks_.prompt, lifting this window's hourglass while a box is up.
  std::unique_ptr<shell::Prompt> prompt_;
  shell::FrameWork frameWork_;
  SqlWizard wizard_;
  QToolBar* toolBar_;
  QLineEdit* connection_;
  QPlainTextEdit* memo_;
  QTableWidget* parameters_;
  QListWidget* tables_;
  QListWidget* fields_;
  QTableWidget* result_;
  QWidget* tablePanel_;
  QWidget* statementPanel_;
  QStatusBar* status_;
};

}  // namespace editors
