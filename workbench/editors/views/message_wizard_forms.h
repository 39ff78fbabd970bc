// The message wizards' windows: the launcher "Create Messages Wizard", the
// standards repository import and the text file wizard. Each only draws its
// model (workbench/editors/model/message_wizards.h) and passes clicks on.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <string>

#include "workbench/editors/model/message_wizards.h"

namespace editors {

// What the wizards take from the main window.
struct WizardHooks {
  shell::Prompt* prompt = nullptr;
  std::function<std::string()> docDir, sourceDir;
  // Presses Messages and New Message: the editor now holding the new
  // skeleton, or nullptr when none could be created.
  std::function<MessageEditor*()> newMessage;
  // The XML mapper's: the product word, the message files' folder and
  // dialog filter, and the folder of its preview file.
  std::function<std::string()> productWord, messageDir, messageFilter, tempDir;
  // The SQL wizard's: where DB link files are kept, and the connection
  // dialog (the new string when the user confirms it).
  std::function<std::string()> dataLinkDir;
  std::function<std::optional<std::string>(QWidget*, const std::string&)> editConnection;
};

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(WizardHooks hooks, QWidget* parent = nullptr);
  QTableWidget* StringGrid1() const { return grid1_; }
  QTableWidget* StringGrid2() const { return grid2_; }
  void FormActivate();
  void StringGrid1Click();
  bool BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CsvRow RowOf(QTableWidget* grid) const;
  WizardHooks hooks_;
  QTableWidget* grid1_;
  QTableWidget* grid2_;
  QLabel* status_;
};

class TWizText : public QDialog {
  Q_OBJECT
 public:
  explicit TWizText(WizardHooks hooks, QWidget* parent = nullptr);
  TextWizard& wizard() { return wizard_; }
  QLineEdit* Edit1() const { return edit1_; }
  QTableWidget* StringGrid1() const { return grid_; }
  // The file chosen (or typed) is read as the sample.
  void OpenSample(const std::string& path);
  void SpeedButton1Click();
  void FRDClick();
  void AddColumn();
  void RemoveColumn();
  bool BitBtn1Click();
  // Radio choices as if clicked.
  void Choose(int frd, int fty, int fdl, const std::string& other = {});

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowGrid();
  void ReadLengths();
  WizardHooks hooks_;
  TextWizard wizard_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QButtonGroup* frd_;
  QButtonGroup* fty_;
  QButtonGroup* fdl_;
  QTableWidget* grid_;
  bool showing_ = false;
};

class TWizMsg : public QDialog {
  Q_OBJECT
 public:
  explicit TWizMsg(WizardHooks hooks, QWidget* parent = nullptr);
  QPushButton* Button(const char* name) const;

 private:
  WizardHooks hooks_;
};

}  // namespace editors
