// Small homes for the tests of opening and saving objects: a configuration
// that puts each kind of file in a folder of its own, and scenario lines
// built argument by argument.
#pragma once

#include <string>
#include <vector>

#include "tests/workbench/shell_fakes.h"

namespace shell_test {

inline const std::string kFoldersConfiguration =
    "CODE+Message Files\r\nCODE+*.for\r\nCODE+msg\r\n"
    "CODE+CrossWalk Files\r\nCODE+*.fil\r\nCODE+xw\r\n"
    "CODE+Scenario Files\r\nCODE+*.bat\r\nCODE+scen\r\n"
    "CODE+Source Files\r\nCODE+*.txt\r\nCODE+src\r\n"
    "CODE+Target Files\r\nCODE+*.out\r\nCODE+out\r\n"
    "CODE+Data Link Files\r\nCODE+*.lik\r\nCODE+links\r\n";

// A scenario line with these arguments (1 to 11), as the files hold it.
inline std::string ScenarioLineOf(const std::vector<std::string>& arguments) {
  std::string line = "/h/kalmora";
  for (const std::string& argument : arguments) line += " \"" + argument + "\"";
  return line + "\r\n";
}

// A home with the folders configuration, a partner P.ini beside it and the
// folders the writers write into.
inline void FoldersHome(const Home& home, const std::string& partner = "DESC+P\r\n") {
  home.Write("kalmora.ini", kFoldersConfiguration);
  home.Write("P.ini", partner);
  home.MakeFolder("links");
  home.MakeFolder("scen");
}

}  // namespace shell_test
