/*
 * Carries the find and replace dialogs' signals to the FrameWork model. Each dialog signal becomes
 * one Run call, which brackets the model operation with the before and changed hooks and closes
 * the dialog that asked. The form itself stays hidden; callers open the dialogs through ShowFind
 * and ShowReplace.
 */
#include "workbench/shell/views/framework_form.h"

namespace shell {

namespace {
// Converts to the local 8-bit encoding, the byte form the FrameWork operations take.
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }
}  // namespace

TFrameWorkForm::TFrameWorkForm(FrameWork& frameWork, QWidget* dialogParent)
    : frameWork_(frameWork),
      findDialog_(new FindDialog(dialogParent)),
      replaceDialog_(new ReplaceDialog(dialogParent)) {
  setObjectName("FrameWorkForm");
  hide();
  // Each lambda copies the dialog's text into the operation it hands to Run, so the operation
  // carries its own arguments.
  connect(findDialog_, &FindDialog::Find, this, [this](const QString& text) {
    Run([this, text] { frameWork_.FindDialog1Find(Bytes(text)); }, findDialog_);
  });
  connect(replaceDialog_, &ReplaceDialog::Find, this, [this](const QString& text) {
    Run([this, text] { frameWork_.ReplaceDialog1Find(Bytes(text)); }, replaceDialog_);
  });
  connect(replaceDialog_, &ReplaceDialog::Replace, this,
          [this](const QString& text, const QString& replacement) {
            Run([this, text, replacement] { frameWork_.Replace(Bytes(text), Bytes(replacement)); },
                replaceDialog_);
          });
  connect(
      replaceDialog_, &ReplaceDialog::ReplaceAll, this,
      [this](const QString& text, const QString& replacement) {
        Run([this, text, replacement] { frameWork_.ReplaceAll(Bytes(text), Bytes(replacement)); },
            replaceDialog_);
      });
}

void TFrameWorkForm::ShowFind() {
  findDialog_->show();
  findDialog_->raise();
}

void TFrameWorkForm::ShowReplace() {
  replaceDialog_->show();
  replaceDialog_->raise();
}

// The order matters: before runs first so the model sees the grid's cursor, and the dialog closes
// before changed draws the grid again. Either hook may be empty and is then skipped.
void TFrameWorkForm::Run(const std::function<void()>& operation, QDialog* dialog) {
  if (before) before();
  operation();
  dialog->close();
  if (changed) changed();
}

}  // namespace shell
