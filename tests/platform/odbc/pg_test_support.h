// What the PostgreSQL tests share: pg_start.sh leaves the server's port and
// password in files of its directory, and connection strings quote values.
#pragma once

#include <fstream>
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

}  // namespace pg_test
