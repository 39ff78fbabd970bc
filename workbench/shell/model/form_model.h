// The editor windows' contents as plain data, keyed by component name, so
// the readers and writers of the settings files move values between files
// and forms by tables, and tests check a form without drawing it. A form's
// layout is a table too (page, component, kind, caption, default); the
// window builds its widgets from that table and edits this model.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class ControlKind {
  Edit,        // one line of text
  ComboBox,    // text with a list of choices (items), typed text kept
  ComboList,   // a choice of items only: itemIndex and its text
  CheckBox,    // checked
  RadioGroup,  // itemIndex of items
  Memo,        // lines
  Grid,        // cells, row 0 the titles
  ListBox,     // items
  Note,        // a text shown on the page
  Button,      // caption and hint only
};

enum ControlFlags : unsigned {
  kNoFlags = 0,
  kHidden = 1,    // a carrier of a value that the page does not show
  kMasked = 2,    // a password: shown as dots
  kDisabled = 4,  // filled by the program, not typed
  kChecked = 8,   // a check box checked by default
  kSorted = 16,   // a combo box whose list is kept sorted
};

// One component of a form's layout. page is the path of tab captions that
// holds it, outermost first, joined by ">" ("Data Sources>Database Link").
struct ControlLayout {
  std::string_view page;
  std::string_view name;
  ControlKind kind;
  std::string_view caption;
  std::string_view defaultText;  // an edit's text; a choice's item; a grid's "columns x rows"
  std::string_view items;        // choices joined by "|"
  unsigned flags = kNoFlags;
  std::string_view group = {};  // the captioned group that frames it, if any
  std::string_view hint = {};   // a button's hint
};

// A page control and the page path it stands on ("" the form itself).
struct PageControlSpec {
  std::string_view page;
  std::string_view name;
};

struct FormLayout {
  std::string_view className;  // "TScForm"
  std::string_view caption;    // "Scenario Control"
  std::span<const PageControlSpec> pageControls;
  std::span<const ControlLayout> controls;
};

struct Control {
  std::string text;
  bool checked = false;
  int itemIndex = -1;
  std::vector<std::string> items;  // choices, or a list box's entries
  std::vector<std::string> lines;  // a memo's lines
  std::vector<std::vector<std::string>> cells;
  int fixedRows = 0, fixedColumns = 0;

  bool operator==(const Control&) const = default;
};

class FormModel {
 public:
  // Every component of the layout at its default.
  explicit FormModel(const FormLayout& layout);

  const FormLayout& layout() const { return *layout_; }
  // Back to the defaults.
  void Reset();

  // The component by name; std::out_of_range names an unknown one.
  Control& operator[](std::string_view name);
  const Control& operator[](std::string_view name) const;

  // The plain cases.
  const std::string& Text(std::string_view name) const { return (*this)[name].text; }
  void SetText(std::string_view name, std::string text) { (*this)[name].text = std::move(text); }
  bool Checked(std::string_view name) const { return (*this)[name].checked; }
  void SetChecked(std::string_view name, bool on) { (*this)[name].checked = on; }
  int ItemIndex(std::string_view name) const { return (*this)[name].itemIndex; }
  // Selects the item, or none for an index out of the list; a choice's text
  // follows.
  void SetItemIndex(std::string_view name, int index);
  // Sets a choice's text and selects its item when the list holds it.
  void SetChoice(std::string_view name, std::string text);

 private:
  const FormLayout* layout_;
  std::map<std::string, Control, std::less<>> controls_;
};

// The choices of a layout entry.
std::vector<std::string> ItemsOf(const ControlLayout& entry);
// The layout entry of a component; nullptr for an unknown name.
const ControlLayout* FindControlLayout(const FormLayout& layout, std::string_view name);

}  // namespace shell
