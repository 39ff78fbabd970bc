/*
 * Maps a tree node's type code and level to the editor classes it opens, and picks the one the
 * toolbar serves.
 */
#include "workbench/shell/model/editor_registry.h"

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

std::string_view MainEditorFor(char code, std::string_view level) {
  const std::vector<std::string_view> classes = EditorClassesFor(code, level);
  if (classes.empty()) return {};
  // A level 2 scenario gives TScForm; code 'C' at level 1 gives TFilters, the last of its two.
  return classes.front() == "TScForm" ? classes.front() : classes.back();
}

}  // namespace shell
