// Rewriting files safely: a temporary file in the same directory renamed over
// the old one, and a read-increment-write of a counter file under an
// exclusive lock held for its whole span.
#pragma once

#include <functional>
#include <string>

namespace base {

// Writes content to path atomically (temp file + fsync + rename). mode is the
// permission of the written file, less the umask (0600 for files holding
// secrets). On failure throws FileError ("Cannot write file <path>: ...")
// and leaves the old file as it was.
void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0644);
std::string ReadWholeFile(const std::string& path);  // throws FileError

// Holds an exclusive lock on the side file "<path>.lock" (created when
// missing) while update runs on the file's current content (empty when the
// file does not exist yet); the returned text replaces it atomically, written
// with mode. Other processes doing the same wait for the lock. An exception
// from update leaves the file unchanged and releases the lock.
void UpdateFileLocked(const std::string& path,
                      const std::function<std::string(const std::string&)>& update,
                      unsigned mode = 0644);

}  // namespace base
