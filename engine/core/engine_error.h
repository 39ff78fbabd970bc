// Everything that ends a translation early (a file that cannot be opened, a
// number that cannot be read, an aborted step dialog) is raised as one
// exception type. Translation errors found in the data are never raised: they
// are counted and logged and the run goes on.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace norq {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
  EngineError(const std::string& message, std::string subject)
      : std::runtime_error(message), subject_(std::move(subject)) {}

  // The file (its path) or the property (its name) the error concerns, so
  // that a caller can point at it without reading the message; empty when
  // the error concerns neither.
  const std::string& subject() const noexcept { return subject_; }

 private:
  std::string subject_;
};

}  // namespace norq
