// "Project Organizer" (TProjform) and its "Export / Import Project" window
// (TProjwrap): string grids over the ProjectOrganizer and ProjectTransfer
// models, which hold every rule; the windows copy the cells and cursors in
// before a command and draw them again after it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <functional>

#include "workbench/shell/model/projects.h"

namespace shell {

class TProjwrap : public QDialog {
  Q_OBJECT
 public:
  TProjwrap(ProjectTransfer& transfer, QWidget* parent = nullptr);

  QTableWidget* StringGrid1() const { return grid_; }
  QPushButton* BitBtn1() const { return action_; }
  // The model drawn: captions, edits, grid, status bar.
  void Draw();
  // Runs a command of the model between reading the grid and drawing it.
  void Run(const std::function<void()>& command);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ProjectTransfer& transfer_;
  QTableWidget* grid_;
  QLabel *label1_, *label2_;
  QLineEdit *code_, *directory_;
  QPushButton* action_;
  QStatusBar* status_;
};

class TProjform : public QDialog {
  Q_OBJECT
 public:
  TProjform(MainFormState& state, Prompt& prompt, QWidget* parent = nullptr);

  ProjectOrganizer& organizer() { return organizer_; }
  TProjwrap* Projwrap() const { return wrap_; }
  QTableWidget* StringGrid1() const { return projects_; }
  QTableWidget* StringGrid2() const { return files_; }
  void Draw();
  void Run(const std::function<void()>& command);
  // File > Export... and Import...: the export form prepared and shown.
  void Export1Click();
  void Import1Click();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadGrids();
  void ShowTransfer();

  ProjectTransfer transfer_;
  ProjectOrganizer organizer_;
  QTableWidget *projects_, *files_;
  QStatusBar* status_;
  TProjwrap* wrap_;
};

}  // namespace shell
