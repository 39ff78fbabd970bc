// The kinds of object the main window's trees list, each with its one-letter
// type code, and the selection state every command consults.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace shell {

struct ObjectKind {
  char code;                       // 'F', 'S', 'M', 'C', 'V', 'T', 'B'
  std::string_view rootCaption;    // the tree's root: "Business Partners"
  std::string_view buttonCaption;  // the side button: "Rules and Routines"
  std::string_view buttonName;     // the side button's component name
  std::string_view handlerName;    // the side button's click handler
  std::string_view pattern;        // the files a tree lists; empty: none of its own
  std::string_view extension;      // an extension a listed name must end in, or empty
};

// The seven kinds in the order of the side buttons, top first.
extern const std::array<ObjectKind, 7> kObjectKinds;

// The kind of a type code; the scenario kind for an unknown code.
const ObjectKind& KindOf(char code);
// The type code a tree's root caption stands for; 'S' for any other text.
char CodeOfRootCaption(std::string_view caption);

// What is selected in the tree: the tree's kind and the node.
struct ObjectType {
  char code = 'S';
  std::string NodeLevel;  // "0" root, "1", "2"
  std::string NodeName;   // the node's text: a file name, or a partner's full path
};

}  // namespace shell
