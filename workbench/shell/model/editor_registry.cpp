#include "workbench/shell/model/editor_registry.h"

#include <array>
#include <utility>

namespace shell {

std::vector<std::string_view> EditorClassesFor(char code, std::string_view level) {
  if (level == "2") {
    if (code == 'S') return {"TScForm", "TBpForm"};
    return {};
  }
  if (level != "1") return {};
  switch (code) {
    case 'S':
    case 'F':
      return {"TBpForm"};
    case 'C':
      return {"TRepository", "TFilters"};
    case 'M':
      return {"TStdcodes", "TRepository"};
    case 'V':
      return {"TStdcodes"};
    case 'T':
      return {"TTrform"};
    case 'B':
      return {"TRuleForm"};
    default:
      return {};
  }
}

std::string_view PlaceholderCaption(std::string_view className) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kCaptions = {{
      {"TScForm", "Scenario"},
      {"TBpForm", "Business Partner"},
      {"TFilters", "CrossWalk"},
      {"TRepository", "Message"},
      {"TStdcodes", "Validation Codes"},
      {"TTrform", "Translation Table"},
      {"TRuleForm", "Business Rules and Routines"},
      {"TWizMsg", "Create Messages Wizard"},
      {"TWizDB", "Manage SQL's and Stored Procedures"},
      {"TWizText", "Create Message from Text Files"},
  }};
  for (const auto& [name, caption] : kCaptions) {
    if (name == className) return caption;
  }
  return className;
}

}  // namespace shell
