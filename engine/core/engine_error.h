// Everything that ends a translation early (a file that cannot be opened, a
// number that cannot be read, an aborted step dialog) is raised as one
// exception type. Translation errors found in the data are never raised: they
// are counted and logged and the run goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace norq {

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace norq
