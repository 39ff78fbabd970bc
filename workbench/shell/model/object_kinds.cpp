/*
 * Holds the table of the seven tree kinds and looks a kind up by type code or by root caption,
 * falling back to the scenario kind when nothing matches.
 */
#include "workbench/shell/model/object_kinds.h"

namespace shell {

// Partners and scenarios share the '*.bat' pattern. Only translation tables and routines name an
// extension that listed names must end in.
const std::array<ObjectKind, 7> kObjectKinds = {{
    {'F', "Business Partners", "Business Partners", "MapperButton", "MapperButtonClick", "*.bat",
     ""},
    {'S', "Scenarios", "Scenarios", "ScenarioButton", "ScenarioButtonClick", "*.bat", ""},
    {'M', "Messages", "Messages", "MessageButton", "MessageButtonClick", "*.for", ""},
    {'C', "CrossWalks", "CrossWalks", "CrossWalkButton", "CrossWalkButtonClick", "*.fil", ""},
    {'V', "Validation Codes", "Validation Codes", "ValidationButton", "ValidationButtonClick",
     "*.csv", ""},
    {'T', "Translation Tables", "Translation Tables", "TranslationButton", "TranslationButtonClick",
     "*.tra", ".tra"},
    {'B', "Business Rules and Routines", "Rules and Routines", "BizRuleButton",
     "BizRuleButtonClick", "*.rtn", ".rtn"},
}};

const ObjectKind& KindOf(char code) {
  for (const ObjectKind& kind : kObjectKinds) {
    if (kind.code == code) return kind;
  }
  // kObjectKinds[1] is the 'S' row, so an unknown code such as 'X' answers the scenario kind,
  // matching CodeOfRootCaption's fallback.
  return kObjectKinds[1];
}

char CodeOfRootCaption(std::string_view caption) {
  for (const ObjectKind& kind : kObjectKinds) {
    if (kind.rootCaption == caption) return kind.code;
  }
  return 'S';
}

}  // namespace shell
