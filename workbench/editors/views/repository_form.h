// "Messages": the message editor's window over a MessageEditor. Header
// fields on top, the message tree on the left, the Segments and Segment
// Structure grids on the right. One at a time; the main window creates it
// when a message is opened and frees it when it closes.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "workbench/editors/model/message_editor.h"
#include "workbench/editors/model/message_syntax.h"
#include "workbench/editors/views/brule_form.h"
#include "workbench/shell/model/editor_registry.h"

namespace editors {

class TRepository : public QWidget {
  Q_OBJECT
 public:
  // productWord labels the layout choice ("<word> Version").
  TRepository(shell::Prompt& prompt, shell::FrameWork& frameWork, MessagePlaces places,
              const std::string& productWord, TBruleform* rules, QWidget* parent = nullptr);

  MessageEditor& editor() { return editor_; }
  QTableWidget* StringGrid2() const { return grid2_; }
  QTableWidget* StringGrid3() const { return grid3_; }
  QTreeWidget* TreeView1() const { return tree_; }
  QComboBox* ComboBox1() const { return layout_; }
  // The help button's action.
  std::function<void()> onHelp;

  // Opens a file: reads it, draws its tree and shows it.
  void OpenFile(const std::string& path);
  bool loadmessage();
  bool savemessage();
  void buildtree();
  void ShowFormulae1Click();
  void StandardCodes1Click();
  void CrossReference1Click();
  void BusinessRules1Click();
  void viewtoprow();
  void TreeView1DblClick(QTreeWidgetItem* item);
  // The syntax check, the segment load and the tab-delimited file both ways.
  void CheckSyntax();
  void SpeedButton1Click();
  void Export1Click();
  void Import1Click();
  // Shows a text in the main window's status bar.
  std::function<void(const std::string&)> onStatus;
  // The validation code list open beside the editor, for the syntax check.
  std::function<std::optional<OpenCodeList>()> openCodes;

 public slots:
  // Shows the model: header fields, grids with their cursors, tree. The
  // main window calls it after the toolbar's grid operations.
  void Draw();

 public:
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawGrid(QTableWidget* table, shell::StringGrid& cursor);
  void DrawTree();
  void FitColumns();
  void CellEdited(int grid, QTableWidgetItem* item);
  void HeaderEdited(std::string& field, QLineEdit* edit);
  void CursorToModel();

  MessageEditor editor_;
  shell::Prompt& prompt_;
  TBruleform* rules_;
  QLineEdit* edits_[6];
  QComboBox* standard_;
  QComboBox* layout_;
  QTableWidget* grid2_;
  QTableWidget* grid3_;
  QTreeWidget* tree_;
  bool drawing_ = false;
};

// What the main window gives the message editor.
struct MessageEditorWiring {
  shell::Prompt* prompt;
  std::function<shell::FrameWork&()> frameWork;
  std::function<MessagePlaces()> places;
  std::function<std::string()> productWord;
  // The file of the object being opened; empty opens nothing.
  std::function<std::string()> openPath;
  // A save wrote the message under a new file name.
  std::function<void(const std::string&)> renamed;
  std::function<void()> help;
  TBruleform* rules;
  // The main window's status text.
  std::function<void(const std::string&)> status;
  // The validation code list open in the codes editor, if any.
  std::function<std::optional<OpenCodeList>()> openCodes;
};

// Registers "TRepository" with its save and its toolbar commands.
void RegisterMessageEditor(shell::EditorRegistry<QWidget>& registry, MessageEditorWiring wiring);

}  // namespace editors
