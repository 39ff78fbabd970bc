// What the readers and writers of the run-configuration files share: the
// one error they raise, reading a file into tagged lines, rewriting a file
// safely, and reading whole numbers.
//
// Reading never changes a file. Every write goes to a temporary file in the
// target's directory that is renamed over the old file only when complete,
// so a failed write (a full device, a missing directory) leaves the old file
// byte for byte and names the file in its message. A rewrite keeps the old
// file's mode and group; a new file gets no access for others, since these
// files hold passwords and connection strings that the service's group
// shares.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

// Mode of a new configuration, partner, scenario or data-link file: owner and
// group, who run the workbench and the service, read and write it; others get
// nothing.
inline constexpr unsigned kSettingsFileMode = 0660;

// A settings file could not be read or written, or holds a value that cannot
// be taken; path() names the file (empty when there is none yet).
class SettingsError : public std::runtime_error {
 public:
  SettingsError(const std::string& message, std::string path)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// The file's lines under the tagged-line rules (bytes of code 32 or lower
// skipped before each line, so blank lines vanish; LF, CR LF or a lone CR
// end a line, and a leading UTF-8 byte-order mark is passed over, since
// these files are also written by hand). A stored path may use "\" or "/".
// A missing file raises "File not found: <path>"; any other failure raises
// the reason, naming the file.
std::vector<std::string> ReadSettingsLines(const std::string& path);
// A document read the same way, except that only LF and CR LF end a line:
// in a document a lone CR is data.
std::vector<std::string> ReadDataFileLines(const std::string& path);

// Replaces the file with text atomically, as said above.
void WriteSettingsFile(const std::string& path, const std::string& text);

// A whole number as the settings files write it: an optional sign and
// decimal digits (or "$" and hexadecimal digits), nothing else, within 32
// bits. Otherwise raises "'<text>' is not a valid integer value" naming the
// file, the text cut as base::CutForMessage cuts it.
int32_t ReadInteger(std::string_view text, const std::string& path);

}  // namespace runner
