// The product's identity, compiled into the workbench: the product word that
// names the configuration file and the program in scenario lines, the
// version shown in the caption, the company and contact lines.
#pragma once

#include <string_view>

namespace shell {

struct ProductIdentity {
  std::string_view ProductName;  // "Kalmora": application title, runner's ProdName
  std::string_view Subtitle;
  std::string_view Version;
  char EditionLetters[2];  // appended to the version
  std::string_view CompanyLine;
  std::string_view Street;
  std::string_view Town;
  std::string_view Country;
  std::string_view Telephone;
  std::string_view Fax;
  std::string_view Email;
  std::string_view ProdIni;  // the configuration file's name
};

extern const ProductIdentity kProductIdentity;

}  // namespace shell
