// What the PostgreSQL tests share: pg_start.sh leaves the server's port and
// password in files of its directory, and connection strings quote values.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace pg_test {

// The first line of a file; empty when it cannot be read.
inline std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A connection-string value in double quotes, inner quotes doubled.
inline std::string Quoted(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Sixteen hex digits of the running test's name, to name a database of the
// test's own: short, since the server cuts names at 63 bytes.
inline std::string OwnDatabaseSuffix() {
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016zx", std::hash<std::string>()(test));
  return suffix;
}

}  // namespace pg_test
