// Rewriting files safely: a temporary file in the same directory renamed over
// the old one, and a read-increment-write of a counter file under an
// exclusive lock held for its whole span.
#pragma once

#include <functional>
#include <string>

namespace base {

// Writes content to path atomically (temp file + fsync + rename). mode is the
// permission of a new file (0600 for files holding secrets).
void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0644);
std::string ReadWholeFile(const std::string& path);  // throws FileError

// Holds an exclusive lock on lockPath (created when missing) while update runs
// on the file's current content; the returned text replaces it atomically.
void UpdateFileLocked(const std::string& path,
                      const std::function<std::string(const std::string&)>& update);

}  // namespace base
