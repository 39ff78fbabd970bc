// Reading a file whole and rewriting files safely: a temporary file in the
// same directory renamed over the old one, and a read-update-write of a
// counter file under an exclusive lock held for its whole span. Everything
// in the system that reads a file whole or rewrites one goes through here.
//
// Failures throw FileError naming the file, in the texts of the line reader:
// "Cannot open file <path>: <reason>", "Cannot read file ...",
// "Cannot write file ...", "Cannot lock file ...".
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace base {

// The bytes of the file as they are. A directory fails to open.
std::string ReadWholeFile(const std::string& path);
// The same, or nothing when the file does not exist; any other failure throws.
std::optional<std::string> ReadWholeFileIfPresent(const std::string& path);

// What a rewrite does with the permissions of the file it replaces.
enum class Rewrite {
  // The written file takes the mode the caller gives, whatever the old one had.
  UseMode,
  // An existing file keeps its permission bits (0777), its group and, where
  // the writer may give it away, its owner: files that the service's group
  // shares stay shared after any writer saves them. When the group cannot be
  // kept (the writer is no member of it), the file gets no group access
  // rather than hand the old group's rights to the writer's own group. A new
  // file takes the mode the caller gives.
  KeepModeAndGroup,
};

// What a rewrite of a path that is a symbolic link replaces.
enum class Links {
  // The file at the end of the link's chain; the link stays (settings files).
  WriteThrough,
  // The link's own directory entry, which becomes a plain file; the file it
  // named is never written (a source handed in as a link to another file).
  ReplaceLink,
};

// When a rewrite's content is flushed to disk.
enum class Flush {
  // Before the rename: the file is on disk, whole, once the call returns.
  Now,
  // Left to the caller, who flushes everything it wrote in one go later
  // (FlushFileSystemOf); a kill still leaves the old file or the new one,
  // only a power cut before that flush may lose the new content.
  Later,
};

// Flushes everything written to the file system that holds path (syncfs):
// one flush for a batch of rewrites made with Flush::Later. Failures are
// ignored: the writes have happened, only their durability is at stake.
void FlushFileSystemOf(const std::string& path);

// Writes content to path atomically (temporary file beside the target, fsync,
// rename over it). mode is the permission of the written file, less the umask
// (0600 for files holding secrets); with Rewrite::KeepModeAndGroup only a new
// file takes it.
//
// A symbolic link is written through: the file it names (at the end of a
// chain of links, relative links read from the link's own directory) is
// replaced and the link stays. A target that exists but is not a regular file
// (a directory, a device such as /dev/null, a fifo, a socket) is refused
// ("Cannot write file <path>: Not a regular file") and left alone. A failure
// leaves the old file as it was and no temporary file behind.
//
// With Links::ReplaceLink a symbolic link at path is itself replaced by the
// new file, and the file it names stays as it was.
void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0644,
                     Rewrite rewrite = Rewrite::UseMode, Links links = Links::WriteThrough,
                     Flush flush = Flush::Now);

// Holds an exclusive lock on the side file "<file>.lock" (created when
// missing) while update runs on the file's current content (empty when the
// file does not exist yet), <file> being path or the file its symbolic links
// name. The text update returns replaces the content through WriteFileAtomic,
// written with mode and rewrite; when it returns nothing the file stays as it is (and is
// not created). Other processes doing the same wait for the lock. An
// exception from update leaves the file unchanged and releases the lock.
void UpdateFileLocked(const std::string& path,
                      const std::function<std::optional<std::string>(const std::string&)>& update,
                      unsigned mode = 0644, Rewrite rewrite = Rewrite::UseMode,
                      Flush flush = Flush::Now);

}  // namespace base
