// The tree's own commands on the files it lists: the popup menu and which of
// its items fit the selected node, New (skeleton files with time-stamped
// names), Copy, Delete, Rename in place and the drop of a scenario onto a
// business partner. They work on the files of the configured directories,
// then rebuild or adjust the main window's tree and select what they made.
// A business partner shows in the trees only through a scenario file that
// names it, so whatever makes a partner also makes a scenario for it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

// The popup's items in menu order: component name and caption.
struct PopupItem {
  std::string_view name;
  std::string_view caption;
};
extern const std::array<PopupItem, 10> kPopupItems;

// Where a drop lands on the partner's row.
enum class DropPlace { OnItem, OnIndent, Elsewhere };

// The skeleton of a new definition file of a type code (T, C, M, V, B):
// stem, extension and the lines, each ending in CR LF.
struct Skeleton {
  std::string_view stem;
  std::string_view extension;
  std::string text;
};
const Skeleton& SkeletonOf(char code);

// Creates path with these bytes and the given mode; never replaces a file.
// Empty on success, else why not ("File <path> already exists").
std::string CreateNewFile(const std::string& path, const std::string& bytes, unsigned mode);

class ObjectOperations {
 public:
  ObjectOperations(MainFormState& state, Prompt& prompt, Clock clock);

  // The names of the popup items that fit the selected node.
  std::vector<std::string_view> PopupMenu1Popup() const;
  // Performs the popup item by name; false when the name is none of them.
  bool PerformPopupItem(std::string_view name);

  // File > New: the New item that fits the selected node, or nothing.
  void FileNew1Execute();
  void NewBusinessPartner1Click();
  void NewScenario1Click();
  void NewTranslationTable1Click() { NewDefinition('T'); }
  void NewCrossWalk1Click() { NewDefinition('C'); }
  void NewMessage1Click() { NewDefinition('M'); }
  void NewValidationTable1Click() { NewDefinition('V'); }
  void NewRoutines1Click() { NewDefinition('B'); }
  void Copy1Click();
  void Delete1Click();

  // First half of a rename: remembers the old name; true when the view
  // should start editing the selected node in place.
  bool Rename1Click();
  // Second half, when the in-place edit is committed with this text: the
  // extension of the kind completes the name, the file is renamed (a
  // partner's scenarios rewritten) and the object opens. A refused rename
  // says why and changes nothing. The pending state ends either way.
  void RenameCommitted(const std::string& text);
  // An edit left without committing.
  void RenameCancelled() { PendingRename.clear(); }

  // Whether a drag inside the tree may drop here: scenario trees only.
  bool TreeView1DragOver() const;
  // The scenario at dragged dropped on the node at target. On a partner's
  // item or icon it becomes the partner's child, on its indent it goes
  // before the partner; the dragged scenario's own file then names the
  // partner, whatever scenario the editor shows. False when nothing moved.
  bool TreeView1DragDrop(std::size_t dragged, std::size_t target, DropPlace place);

  // The old name of the object being renamed; empty when none is pending.
  std::string PendingRename;

 private:
  void NewDefinition(char code);
  // Writes a scenario for the partner named by the selected node's text,
  // rebuilds the tree and, in the scenario tree, opens the new scenario.
  void NewScenarioFor(const std::string& partnerText);
  // Writes a new scenario file naming the partner; its name, or empty (the
  // user told why) when it could not be written.
  std::string WriteNewScenarioFor(const std::string& partnerText);
  std::string Stamp() const;
  std::string ScenarioDir() const { return state_.TreeDirectory('S'); }
  std::string PartnerPath(const std::string& nodeText) const;
  const std::string& SelectedText() const;
  int SelectedLevel() const;
  // Selects the first node with this text without opening it.
  void Reselect(const std::string& text);
  // Selects it for the tree's commands; the open object stays the one open.
  void SelectOnly(const std::string& text);
  // Copies into a new file; says why not and gives false.
  bool CopyFile(const std::string& from, const std::string& to);

  MainFormState& state_;
  Prompt& prompt_;
  Clock clock_;
};

}  // namespace shell
