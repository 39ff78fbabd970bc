// Run databases for the runner's tests: SQLite files, and databases of
// their own on the PostgreSQL server that the test set-up starts, each
// made with the table definitions the repository ships.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/odbc/connection.h"

namespace runner::testing {

// The shipped definitions' statements: comment lines dropped, cut at ";".
inline std::vector<std::string> ShippedStatements(const std::string& file) {
  std::ifstream in(std::string(RUNNER_SQL_DIR) + "/" + file);
  EXPECT_TRUE(in) << "no " << file << " in " << RUNNER_SQL_DIR;
  std::string text;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--", 0) != 0) text += line + "\n";
  }
  std::vector<std::string> statements;
  std::size_t start = 0;
  for (std::size_t semicolon = text.find(';'); semicolon != std::string::npos;
       semicolon = text.find(';', start)) {
    statements.push_back(text.substr(start, semicolon - start));
    start = semicolon + 1;
  }
  return statements;
}

inline void CreateRunTables(odbc::Connection& database, const std::string& file) {
  for (const std::string& statement : ShippedStatements(file)) database.ExecuteCommand(statement);
}

// The SQLite driver library found when the build was configured; without it
// the driver registered as "SQLite3".
inline std::string SqliteConnectionString(const std::string& databaseFile) {
  const std::string driver = SQLITE_ODBC_DRIVER;
  return "Provider=MSDASQL.1;Extended Properties=\"Driver=" +
         (driver.empty() ? std::string("SQLite3") : driver) + ";Database=" + databaseFile + "\"";
}

// The rows of a query, each as its values joined by "|" (NULL as "<null>").
inline std::vector<std::string> Rows(odbc::Connection& database, const std::string& sql) {
  std::vector<std::string> rows;
  const std::optional<odbc::ResultSet> result = database.Execute(sql);
  if (!result) return rows;
  for (const odbc::Row& row : result->rows) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += "|";
      text += row[i] ? *row[i] : std::string("<null>");
    }
    rows.push_back(text);
  }
  return rows;
}

}  // namespace runner::testing
