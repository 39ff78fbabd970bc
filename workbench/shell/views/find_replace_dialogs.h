// The find and replace dialogs of the grid operations: small dialogs of our
// own that search downwards only, with no case, whole-word or direction
// choices, as the grids' search does.
#pragma once

#include <QDialog>
#include <QLineEdit>

namespace shell {

class FindDialog : public QDialog {
  Q_OBJECT
 public:
  explicit FindDialog(QWidget* parent = nullptr);
  QString FindText() const { return findEdit_->text(); }
  void SetFindText(const QString& text) { findEdit_->setText(text); }

 signals:
  void Find(const QString& text);

 private:
  QLineEdit* findEdit_;
};

class ReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ReplaceDialog(QWidget* parent = nullptr);
  QString FindText() const { return findEdit_->text(); }
  QString ReplaceText() const { return replaceEdit_->text(); }
  void SetTexts(const QString& find, const QString& replacement);

 signals:
  void Find(const QString& text);
  void Replace(const QString& text, const QString& replacement);
  void ReplaceAll(const QString& text, const QString& replacement);

 private:
  QLineEdit* findEdit_;
  QLineEdit* replaceEdit_;
};

}  // namespace shell
