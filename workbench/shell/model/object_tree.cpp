/*
 * Holds the tree as nested TreeNode values and answers index questions by flattening it:
 * InTreeOrder walks from the root depth first, parents before children, and NodeAt, LevelAt, size
 * and Select each rebuild that list, so an index such as selected holds only for the tree shape it
 * was taken from. SortAll orders each level with ListsBefore and ExpandAll marks every node
 * expanded. The free functions list files of configured directories, resolve such directories
 * against the home directory and derive a scenario's partner node text from its scenario line.
 */
#include "workbench/shell/model/object_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/base/file_mask.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "runner/settings/scenario_file.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

bool SortsBefore(const TreeNode& a, const TreeNode& b) { return ListsBefore(a.text, b.text); }

void SortChildren(TreeNode& node) {
  // stable_sort keeps byte-identical texts in the order they were added.
  std::stable_sort(node.children.begin(), node.children.end(), SortsBefore);
  for (TreeNode& child : node.children) SortChildren(child);
}

void ExpandFrom(TreeNode& node) {
  node.expanded = true;
  for (TreeNode& child : node.children) ExpandFrom(child);
}

void Walk(const TreeNode& node, int level, std::vector<NodeInTreeOrder>& out) {
  out.push_back({&node, level});
  for (const TreeNode& child : node.children) Walk(child, level + 1, out);
}

// Depth first, parent before children, so the node found is the same one Select picks.
TreeNode* FindFrom(TreeNode& node, std::string_view text) {
  if (node.text == text) return &node;
  for (TreeNode& child : node.children) {
    if (TreeNode* found = FindFrom(child, text)) return found;
  }
  return nullptr;
}

// Trailing slashes go but a lone "/" stays: "a/b/" becomes "a/b", so directories compare equal
// with or without one.
std::string Normal(std::string_view path) {
  std::string normal = fs::path(base::NormalizePath(path)).lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace

void ObjectTree::Clear(std::string rootCaption) {
  // The selection returns to the root, index 0.
  root_ = TreeNode{std::move(rootCaption), {}, false};
  selected = 0;
}

std::vector<NodeInTreeOrder> ObjectTree::InTreeOrder() const {
  std::vector<NodeInTreeOrder> nodes;
  Walk(root_, 0, nodes);
  return nodes;
}

const TreeNode& ObjectTree::NodeAt(std::size_t index) const {
  // at throws std::out_of_range for an index past the last node.
  return *InTreeOrder().at(index).node;
}

int ObjectTree::LevelAt(std::size_t index) const { return InTreeOrder().at(index).level; }

void ObjectTree::SortAll() { SortChildren(root_); }

void ObjectTree::ExpandAll() { ExpandFrom(root_); }

TreeNode* ObjectTree::Find(std::string_view text) { return FindFrom(root_, text); }

bool ObjectTree::Select(std::string_view text) {
  const std::vector<NodeInTreeOrder> nodes = InTreeOrder();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].node->text == text) {
      selected = i;
      return true;
    }
  }
  return false;
}

bool ListsBefore(std::string_view a, std::string_view b) {
  const std::string la = base::ToLowerAscii(a);
  const std::string lb = base::ToLowerAscii(b);
  // Example: "abc" sorts before "ABD" because lowercase is compared first; "ABC" sorts before
  // "abc" because equal lowercase falls back to bytes and 'A' (65) is below 'a' (97).
  return la != lb ? la < lb : a < b;
}

std::vector<std::string> ListFiles(const std::string& dir, std::string_view mask,
                                   std::string_view extension) {
  std::vector<std::string> names;
  std::error_code error;
  // A directory that cannot be opened, or a failing step, ends the listing without throwing and
  // keeps the names gathered so far.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!base::MatchesFileMask(mask, name)) continue;
    if (!extension.empty() &&
        !base::EqualsNoCase(
            std::string_view(name).substr(name.size() - std::min(name.size(), extension.size())),
            extension)) {
      continue;
    }
    std::error_code fileError;
    // Directories, other non-regular entries, empty files and entries whose status cannot be read
    // are skipped.
    if (!it->is_regular_file(fileError) || fileError) continue;
    const auto size = it->file_size(fileError);
    if (fileError || size == 0) continue;
    names.push_back(name);
  }
  return names;
}

std::string DirectoryAtHome(std::string_view homeDir, std::string_view dir) {
  if (dir.empty()) return Normal(homeDir);
  // A leading separator of either kind marks an absolute directory and homeDir is ignored.
  if (dir.front() == '/' || dir.front() == '\\') return Normal(dir);
  return Normal(base::JoinPath(homeDir, dir, homeDir));
}

std::string PartnerNodeText(const std::string& scenarioPath, std::string_view homeDir,
                            std::string_view scenarioDir) {
  const runner::ScenarioLine line = runner::ReadScenarioFile(scenarioPath);
  const std::string& named = line[runner::ScenarioArgument::BusinessPartner];
  // An argument without a file name part, such as an empty one, gives the placeholder node.
  if (base::FileNamePart(named).empty()) return std::string(kNoPartnerNode);
  const std::string folder = base::DirectoryPart(named);
  // A partner named without a folder gets homeDir through DirectoryAtHome's empty case.
  const std::string partner = DirectoryAtHome(homeDir, folder) + "/" + base::FileNamePart(named);
  // A partner lying in the scenario directory shows by file name alone; any other shows by its
  // full path.
  if (Normal(base::DirectoryPart(partner)) == DirectoryAtHome(homeDir, scenarioDir)) {
    return base::FileNamePart(named);
  }
  return partner;
}

}  // namespace shell
