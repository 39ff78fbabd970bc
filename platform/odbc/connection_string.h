// Connection strings: the form that the definition files store (items of the
// ODBC provider, "Provider=MSDASQL.1;Data Source=...;User ID=...") and the
// form the ODBC driver manager takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odbc {

// Turns a stored connection string into an ODBC connection string.
//
// A string without any provider-form item (Provider, Data Source, User ID,
// Password, Initial Catalog, Extended Properties, Persist Security Info) is
// already an ODBC string ("DSN=...", "Driver=...") and is returned unchanged.
// Otherwise the items are read with the provider form's quoting ("..." or
// '...' with the quote doubled inside, {...} with "}}" inside) and written
// out again as ODBC items:
//   Provider            dropped; any provider but MSDASQL is refused
//   Data Source         DSN
//   User ID             UID
//   Password            PWD
//   Initial Catalog     DATABASE
//   Extended Properties its content, read as an ODBC string, item by item
//   Persist Security Info, Mode, Prompt, Connect Timeout, Location,
//   Locale Identifier, OLE DB Services, Window Handle   dropped
//   anything else       kept as written
// A value holding ";", "{", "}" or blanks at an end is written in braces
// (a "}" doubled), so it stays one value and can never start another item.
// Throws DbError for an unterminated quote or brace, a value followed by
// stray text, another provider, or a keyword that ODBC cannot express; the
// message never shows a password.
std::string ToOdbcConnectionString(std::string_view connectionString);

// The connection string with the value of every PWD or Password item (also
// inside Extended Properties) replaced by "***". Never throws: text that
// cannot be read to its end is masked from the password keyword on.
std::string MaskConnectionString(std::string_view connectionString);

// The password values of a connection string (of either form), for masking
// them in text that a driver may have copied them into.
std::vector<std::string> ConnectionPasswords(std::string_view connectionString);

// text with every whole occurrence of a non-empty secret replaced by "***",
// the secrets tried in the order given (the longest first masks a secret
// that holds another one whole). An occurrence is whole when no letter or
// digit (nor a byte above 127) touches it on either side: a password "p"
// is masked in "PWD=p;" or "user:p@host", never inside "response".
std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace odbc
