/*
 * Builds each form's values from its layout table and gives name-keyed access to them. The
 * constructor and Reset turn every named layout entry into a Control at its default through
 * DefaultOf, which takes an entry's choices from ItemsOf; the setters then edit those Controls in
 * place. The model keeps a pointer to the layout, so the layout must outlive it.
 */
#include "workbench/shell/model/form_model.h"

#include <stdexcept>

namespace shell {

namespace {

// Empty text gives no parts at all; otherwise a part is kept between every two separators, so
// "a||b" gives "a", "", "b".
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

Control DefaultOf(const ControlLayout& entry) {
  Control control;
  control.items = ItemsOf(entry);
  switch (entry.kind) {
    case ControlKind::CheckBox:
      control.checked = (entry.flags & kChecked) != 0;
      break;
    case ControlKind::ComboList:
    case ControlKind::RadioGroup:
    case ControlKind::ComboBox:
      control.text = entry.defaultText;
      // With duplicate items the last match wins; an empty default selects nothing and leaves -1.
      for (std::size_t i = 0; i < control.items.size(); ++i) {
        if (!entry.defaultText.empty() && control.items[i] == entry.defaultText) {
          control.itemIndex = static_cast<int>(i);
        }
      }
      break;
    case ControlKind::Grid: {
      // "columns x rows": every cell empty, the first row and column fixed.
      const std::size_t x = entry.defaultText.find('x');
      // A default of "3x9" gives 9 rows of 3 empty cells.
      const int columns = std::stoi(std::string(entry.defaultText.substr(0, x)));
      const int rows = std::stoi(std::string(entry.defaultText.substr(x + 1)));
      control.cells.assign(static_cast<std::size_t>(rows),
                           std::vector<std::string>(static_cast<std::size_t>(columns)));
      control.fixedRows = 1;
      control.fixedColumns = 1;
      break;
    }
    case ControlKind::Note:
    case ControlKind::Button:
      control.text = entry.caption;
      break;
    default:
      control.text = entry.defaultText;
      break;
  }
  return control;
}

}  // namespace

std::vector<std::string> ItemsOf(const ControlLayout& entry) { return Split(entry.items, '|'); }

const ControlLayout* FindControlLayout(const FormLayout& layout, std::string_view name) {
  for (const ControlLayout& entry : layout.controls) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

FormModel::FormModel(const FormLayout& layout) : layout_(&layout) { Reset(); }

void FormModel::Reset() {
  controls_.clear();
  for (const ControlLayout& entry : layout_->controls) {
    // Entries without a name get no Control, and a repeated name keeps the later entry's default.
    if (!entry.name.empty()) controls_[std::string(entry.name)] = DefaultOf(entry);
  }
}

Control& FormModel::operator[](std::string_view name) {
  // The transparent std::less<> comparator lets a string_view be looked up without building a
  // std::string.
  const auto it = controls_.find(name);
  if (it == controls_.end()) {
    throw std::out_of_range(std::string(layout_->className) + " has no component " +
                            std::string(name));
  }
  return it->second;
}

const Control& FormModel::operator[](std::string_view name) const {
  // Reuses the non-const lookup, which only finds and changes nothing.
  return const_cast<FormModel&>(*this)[name];
}

void FormModel::SetItemIndex(std::string_view name, int index) {
  Control& control = (*this)[name];
  // With items {"A","B"}, index 1 selects "B"; index 2 or -1 gives itemIndex -1 and empty text.
  const bool inList = index >= 0 && static_cast<std::size_t>(index) < control.items.size();
  control.itemIndex = inList ? index : -1;
  control.text = inList ? control.items[static_cast<std::size_t>(index)] : std::string();
}

void FormModel::SetChoice(std::string_view name, std::string text) {
  Control& control = (*this)[name];
  control.itemIndex = -1;
  // The text is kept even when no item matches; with duplicate items the last match is selected.
  for (std::size_t i = 0; i < control.items.size(); ++i) {
    if (control.items[i] == text) control.itemIndex = static_cast<int>(i);
  }
  control.text = std::move(text);
}

}  // namespace shell
