/*
 * Defines the single compiled-in product identity record that the workbench reads for its product
 * word, version, edition letters and configuration file name.
 */
#include "workbench/shell/model/product_identity.h"

namespace shell {

const ProductIdentity kProductIdentity = {
    "Kalmora",
    "B2B Integration Software",
    "V8.2.3",
    {'L', 'X'},
    "Tessaly Systems",
    "14 Harbour Lane",
    "Port Elwen",
    "Tessaly",
    "Tel +00 100 2000",
    "Fax +00 100 2001",
    "E-mail : office@tessaly.invalid",
    "kalmora.ini",
};

}  // namespace shell
