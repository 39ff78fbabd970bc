// The hidden form of the shared grid operations: it owns the find and
// replace dialogs and carries their buttons to the operations of the
// FrameWork model, which act on the current grid; the window draws the grid
// again through changed.
#pragma once

#include <QWidget>
#include <functional>

#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/views/find_replace_dialogs.h"

namespace shell {

class TFrameWorkForm : public QWidget {
  Q_OBJECT
 public:
  TFrameWorkForm(FrameWork& frameWork, QWidget* dialogParent);

  FindDialog* FindDialog1() const { return findDialog_; }
  ReplaceDialog* ReplaceDialog1() const { return replaceDialog_; }
  // Shows the dialog (not modal: the grid stays usable behind it).
  void ShowFind();
  void ShowReplace();

  // Called before an operation (the grid's cursor into the model) and after
  // it (the model drawn again).
  std::function<void()> before, changed;

 private:
  void Run(const std::function<void()>& operation, QDialog* dialog);

  FrameWork& frameWork_;
  FindDialog* findDialog_;
  ReplaceDialog* replaceDialog_;
};

}  // namespace shell
