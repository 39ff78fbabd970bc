#include "platform/odbc/catalog.h"

#include <sql.h>
#include <sqlext.h>

#include <optional>

namespace odbc {
namespace {

// Result columns of SQLTables and SQLColumns (from 0).
constexpr size_t kSchemaColumn = 1;
constexpr size_t kTableColumn = 2;
constexpr size_t kTableTypeColumn = 3;
constexpr size_t kColumnNameColumn = 3;

const std::string& Text(const Row& row, size_t column) {
  static const std::string kEmpty;
  return column < row.size() && row[column] ? *row[column] : kEmpty;
}

SQLCHAR* Chars(const std::string& text) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data()));
}

}  // namespace

std::vector<std::string> TableNames(Connection& connection) {
  Query query = connection.RunCatalog(
      [](void* statement) -> int16_t {
        return SQLTables(static_cast<SQLHSTMT>(statement), nullptr, 0, nullptr, 0, nullptr, 0,
                         nullptr, 0);
      },
      "Cannot list the tables");
  std::vector<std::string> names;
  Row row;
  while (query.Next(row)) {
    // Drivers name the system ones "SYSTEM TABLE", "SYSTEM VIEW" and the
    // like; only the user's tables and views are listed.
    const std::string& type = Text(row, kTableTypeColumn);
    if (type == "TABLE" || type == "VIEW") names.push_back(Text(row, kTableColumn));
  }
  return names;
}

std::vector<std::string> ColumnNames(Connection& connection, const std::string& table) {
  // The table argument is a search pattern, in which "_" and "%" match other
  // characters too; the rows are kept only for the exact name, so no
  // driver-specific escaping is needed.
  Query query = connection.RunCatalog(
      [&table](void* statement) -> int16_t {
        return SQLColumns(static_cast<SQLHSTMT>(statement), nullptr, 0, nullptr, 0, Chars(table),
                          static_cast<SQLSMALLINT>(table.size()), nullptr, 0);
      },
      "Cannot list the fields of " + table);
  std::vector<std::string> names;
  std::optional<std::string> schema;
  Row row;
  while (query.Next(row)) {
    if (Text(row, kTableColumn) != table) continue;
    if (!schema) schema = Text(row, kSchemaColumn);
    if (Text(row, kSchemaColumn) != *schema) continue;
    names.push_back(Text(row, kColumnNameColumn));
  }
  return names;
}

}  // namespace odbc
