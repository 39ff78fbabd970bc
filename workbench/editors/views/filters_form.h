// "CrossWalks": the crosswalk editor's window over a CrosswalkEditor. The
// message fields and their trees on the left; on the right the pages
// "CrossWalk" (the grid), "Zoom", "Cross Reference" and "Parameters".
// Tree nodes are dragged onto the grids; the window only draws the model and
// passes clicks and drops on.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>

#include "workbench/editors/model/crosswalk_editor.h"
#include "workbench/editors/views/brule_form.h"
#include "workbench/shell/model/editor_registry.h"

namespace editors {

// The drag payload of a tree node: which tree it left and its text.
inline constexpr const char* kCrosswalkNodeMime = "application/x-kalmora-crosswalk-node";

class TFilters : public QWidget {
  Q_OBJECT
 public:
  TFilters(shell::Prompt& prompt, shell::FrameWork& frameWork, CrosswalkPlaces places,
           TBruleform* rules, QWidget* parent = nullptr);

  CrosswalkEditor& editor() { return editor_; }
  QTabWidget* PageControl1() const { return pages_; }
  QTableWidget* StringGrid1() const { return grid1_; }
  QTableWidget* Formulagrid() const { return zoom_; }
  QTableWidget* CrossRef() const { return crossRef_; }
  QTreeWidget* TreeView1() const { return tree1_; }
  QTreeWidget* TreeView2() const { return tree2_; }
  // The main window's status text.
  std::function<void(const std::string&)> onStatus;

  // Opens a file: reads it, loads both trees and shows it.
  void OpenFile(const std::string& path);
  bool savefilter();
  void tv1();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void MaintainRoutines1Click();
  void ShowFormulae1Click();
  void F2HMenuClick();
  // Shows a page as the user would by clicking its tab.
  void ShowPage(CrosswalkPage page);

 public slots:
  void Draw();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawGrid(QTableWidget* table, const shell::Control& grid, shell::StringGrid* cursor);
  void DrawTrees();
  void PageChanged(int index);
  void CursorToModel();
  // Columns 1 to 7 share the grid's width; the target field fits its panel.
  void PageControl1Resize();
  void Panel9Resize();
  void CellEdited(shell::Control& grid, QTableWidgetItem* item);
  void FieldEdited(std::string& field, QLineEdit* edit);
  bool DropOn(QTableWidget* table, QEvent* event, bool drop);

  CrosswalkEditor editor_;
  shell::Prompt& prompt_;
  TBruleform* rules_;
  QLineEdit *edit1_, *edit2_, *edit7_, *source_, *target_;
  QLineEdit* zoomEdits_[4];
  QComboBox* layout_;
  QTabWidget* pages_;
  QTableWidget *grid1_, *zoom_, *crossRef_;
  QTreeWidget *tree1_, *tree2_;
  QWidget* panel9_;
  bool drawing_ = false;
  int shownPage_ = 0;
};

// What the main window gives the crosswalk editor.
struct CrosswalkEditorWiring {
  shell::Prompt* prompt;
  std::function<shell::FrameWork&()> frameWork;
  std::function<CrosswalkPlaces()> places;
  // The file of the crosswalk being opened; empty opens nothing.
  std::function<std::string()> openPath;
  // A save wrote the crosswalk under a new file name.
  std::function<void(const std::string&)> savedAs;
  std::function<void(const std::string&)> status;
  TBruleform* rules;
};

// Registers "TFilters" with its save and its toolbar commands.
void RegisterCrosswalkEditor(shell::EditorRegistry<QWidget>& registry,
                             CrosswalkEditorWiring wiring);

}  // namespace editors
