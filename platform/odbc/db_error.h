// The one exception of the database layer.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace odbc {

// One diagnostic record of the driver manager or the driver.
struct Diagnostic {
  std::string sqlState;  // five characters, "" when the error is our own
  long nativeError = 0;
  std::string text;
};

// A connection, statement or connection-string failure. what() is one line:
// the diagnostic texts (line breaks turned into blanks) joined by "; ",
// preceded by a short context where one helps. Passwords never appear in it.
class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, std::vector<Diagnostic> diagnostics = {})
      : std::runtime_error(message), diagnostics_(std::move(diagnostics)) {}

  const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
  // SQLSTATE of the first diagnostic record, "" when there is none.
  std::string sqlState() const { return diagnostics_.empty() ? "" : diagnostics_[0].sqlState; }

 private:
  std::vector<Diagnostic> diagnostics_;
};

}  // namespace odbc
