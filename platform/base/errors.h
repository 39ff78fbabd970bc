#pragma once

#include <stdexcept>
#include <string>

namespace base {

// A file could not be opened, read or written; the message names the file.
class FileError : public std::runtime_error {
 public:
  FileError(const std::string& message, std::string path)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace base
