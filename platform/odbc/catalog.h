// What a database holds, read through the driver's catalog functions: the
// names arrive as arguments of those functions, never as SQL text, so a
// table named with quotes or ";" is only ever a name.
#pragma once

#include <string>
#include <vector>

#include "platform/odbc/connection.h"

namespace odbc {

// The tables and views of the database, system ones left out, in the order
// the driver lists them. Raises DbError.
std::vector<std::string> TableNames(Connection& connection);

// The column names of the table, in column order. A name held by tables of
// several schemas gives the columns of the first one listed. Raises DbError.
std::vector<std::string> ColumnNames(Connection& connection, const std::string& table);

}  // namespace odbc
