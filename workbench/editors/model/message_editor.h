// The message editor's behaviour without its window: the file it edits, the
// layout it reads, the tree it shows, the grids' cursors and every command
// of the window. The window only draws this and passes clicks on.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "workbench/editors/model/message_model.h"
#include "workbench/editors/model/rule_list.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/object_tree.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

// Where the file choosers of the tools start and what they offer.
struct MessagePlaces {
  std::string messageFolder, messageFilter;
  std::string codesFolder, codesFilter;
};

class MessageEditor {
 public:
  MessageEditor(shell::Prompt& prompt, shell::FrameWork& frameWork, MessagePlaces places = {});
  // The toolbar's operations must not keep a grid of a closed editor.
  ~MessageEditor();
  MessageEditor(const MessageEditor&) = delete;
  MessageEditor& operator=(const MessageEditor&) = delete;

  MessageModel model;
  shell::StringGrid grid2{model.StringGrid2};  // segments
  shell::StringGrid grid3{model.StringGrid3};  // elements
  std::string FileName;                        // the file being edited
  std::string LayoutChoice = "4.0";            // ComboBox1
  std::vector<shell::TreeNode> tree;           // TreeView1's nodes
  // Called with the new file name (without folder) when a save wrote the
  // message under another name.
  std::function<void(const std::string&)> onRenamed;

  // Reads FileName; a file that cannot be read is reported and leaves the
  // message as it was. The segment grid becomes the current grid.
  bool loadmessage();
  // Writes the message under its code and version beside FileName.
  bool savemessage();
  void cleangrids();
  void gridinit();

  // The message tree; the formulae report, sorted. A message that cannot
  // be drawn is reported and the tree keeps what it showed.
  bool buildtree();
  bool ShowFormulae1Click();
  // Ask for a file and copy cells from it; false when nothing changed.
  bool StandardCodes1Click();
  bool CrossReference1Click();
  // Opens the list on the current cell; false where there are no rules
  // (the popup is then not shown). After the popup closes, call
  // RulesClosed.
  bool BusinessRules1Click(RuleList& list);
  void RulesClosed();

  // Scrolls the element grid to the first element of the current segment.
  void viewtoprow();
  // The details box of the elements named by a node.
  void TreeView1DblClick(const std::string& nodeText);
  // A grid (2 or 3) got the focus: it is the current grid.
  void GridEnter(int grid);
  void GridExit(int grid);

  // Where the file choosers of the tools start.
  const MessagePlaces& places() const { return places_; }

 private:
  bool ShowTree(const std::function<std::string()>& text, bool sorted);

  shell::Prompt& prompt_;
  shell::FrameWork& frameWork_;
  MessagePlaces places_;
  shell::StringGrid* rulesFrom_ = nullptr;
  RuleList* rules_ = nullptr;
};

}  // namespace editors
