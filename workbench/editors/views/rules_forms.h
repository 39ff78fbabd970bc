// The windows over routines files, validation code lists and translation
// tables, and the formula evaluator they hand formulas to.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "workbench/editors/model/formula_evaluator.h"
#include "workbench/editors/model/routines.h"
#include "workbench/editors/model/table_editors.h"
#include "workbench/shell/model/editor_registry.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

// Created once, shown modally; its formula session lasts as long as it.
class TEvalForm : public QDialog {
  Q_OBJECT
 public:
  TEvalForm(shell::Prompt& prompt, const norq::RunSettings& settings, std::string errorFile,
            QWidget* parent = nullptr);
  ~TEvalForm() override;

  FormulaEvaluator& evaluator() { return evaluator_; }
  // Puts a formula list in the Formula field; clearResult also empties the
  // Result field and the KEEP list.
  void SetFormula(const std::string& formula, bool clearResult);
  void BitBtn1Click();
  void Draw();

  QLineEdit* Edit7() const { return edit7_; }
  QLineEdit* Edit8() const { return edit8_; }
  QPlainTextEdit* Memo1() const { return memo_; }

  // Brings the settings up to date (the tables' folder) each time the
  // window is shown; the KEEP values are not touched.
  std::function<void(norq::RunSettings&)> refreshSettings;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  shell::Prompt& prompt_;
  std::string errorFile_;
  FormulaEvaluator evaluator_;
  QComboBox* combo_;
  QPlainTextEdit* memo_;
  QLineEdit* edit7_;
  QLineEdit* edit8_;
};

// A grid window over a four-column or two-column table of bytes.
class GridWindow : public QWidget {
  Q_OBJECT
 public:
  GridWindow(shell::Prompt& prompt, shell::Control& cells, QWidget* parent);
  QTableWidget* grid() const { return grid_; }
  void Draw();

 protected:
  shell::Prompt& prompt_;
  QTableWidget* grid_;

 private:
  void CellEdited(QTableWidgetItem* item);
  shell::Control& cells_;
  bool drawing_ = false;
};

class TRuleForm : public GridWindow {
  Q_OBJECT
 public:
  TRuleForm(shell::Prompt& prompt, TEvalForm* evaluator, QWidget* parent = nullptr);
  RoutinesEditor& editor() { return editor_; }
  // Opens the file (a message and the grid as it was when it cannot).
  void OpenFile(const std::string& path);
  bool SaveTrans();
  void StringGrid2DblClick();

 private:
  RoutinesEditor editor_;
  TEvalForm* evaluator_;
};

class TStdcodes : public GridWindow {
  Q_OBJECT
 public:
  explicit TStdcodes(shell::Prompt& prompt, QWidget* parent = nullptr);
  StdcodesEditor& editor() { return editor_; }
  void OpenFile(const std::string& path);
  bool SaveTrans();

 private:
  StdcodesEditor editor_;
};

class TTrform : public GridWindow {
  Q_OBJECT
 public:
  explicit TTrform(shell::Prompt& prompt, QWidget* parent = nullptr);
  TrformEditor& editor() { return editor_; }
  QLineEdit* Edit2() const { return edit2_; }
  void OpenFile(const std::string& path);
  bool SaveTrans();

 private:
  TrformEditor editor_;
  QLineEdit* edit2_;
};

struct TableEditorsWiring {
  shell::Prompt* prompt;
  // The file of the object being opened for a class; empty opens nothing.
  std::function<std::string(std::string_view className)> openPath;
  TEvalForm* evaluator;
};

// Registers "TRuleForm", "TStdcodes" and "TTrform" with their saves.
void RegisterTableEditors(shell::EditorRegistry<QWidget>& registry, TableEditorsWiring wiring);

}  // namespace editors
