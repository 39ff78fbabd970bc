// The navigation tree of the main window as data: nodes with their texts,
// which of them are expanded and which is selected, and the listings that
// fill it from the directories of the configuration. The window only draws
// what this holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct TreeNode {
  std::string text;
  std::vector<TreeNode> children;
  bool expanded = false;
};

// A node met walking the tree from the root, parents before their children.
struct NodeInTreeOrder {
  const TreeNode* node;
  int level;  // 0 the root
};

class ObjectTree {
 public:
  // One root node with this caption, nothing else.
  void Clear(std::string rootCaption);
  TreeNode& root() { return root_; }
  const TreeNode& root() const { return root_; }

  std::vector<NodeInTreeOrder> InTreeOrder() const;
  // The node at this place in tree order (0 is the root).
  const TreeNode& NodeAt(std::size_t index) const;
  int LevelAt(std::size_t index) const;
  std::size_t size() const { return InTreeOrder().size(); }

  // Every level: letters without regard to case, equal texts in byte order.
  void SortAll();
  void ExpandAll();

  // The first node anywhere in the tree with this text; nullptr when none.
  TreeNode* Find(std::string_view text);
  // Selects the first node in tree order with this text; false, leaving the
  // selection, when none has it.
  bool Select(std::string_view text);

  std::size_t selected = 0;  // in tree order

 private:
  TreeNode root_;
};

// The names of the files in dir that match mask (as source masks match),
// hold at least one byte and, when extension is not empty, end in it
// (without regard to case). A missing directory lists nothing.
std::vector<std::string> ListFiles(const std::string& dir, std::string_view mask,
                                   std::string_view extension = "");

// A directory of the configuration as a path: empty is homeDir, a relative
// one lies in homeDir; "\" becomes "/".
std::string DirectoryAtHome(std::string_view homeDir, std::string_view dir);

// The order of every list and tree of names in the workbench: letters
// without regard to case, names that differ only in case in byte order.
bool ListsBefore(std::string_view a, std::string_view b);

// The partner node text of a scenario file: the partner file its last line
// names, as a bare file name when that file lies in scenarioDir, else as its
// full path (a name without a folder lies in homeDir). A line that names no
// partner file gives kNoPartnerNode: the home folder is no partner to show
// or open.
inline constexpr std::string_view kNoPartnerNode = "(no Business Partner file)";
std::string PartnerNodeText(const std::string& scenarioPath, std::string_view homeDir,
                            std::string_view scenarioDir);

}  // namespace shell
