// Copying and moving files without ever replacing one: the runner's backups
// and its moves of processed files into their directories. A file already
// at the destination is someone's data (an earlier job's file, a backup of
// the same second), so it stays as it is and the copy or move is refused.
//
// A move is a rename where the file system allows it; across file systems
// it is a copy that is flushed to disk before the source is deleted, so the
// file is at every moment in one place or the other, never in neither.
//
// Failures throw FileError naming both files: "Cannot copy file <source> to
// <destination>: <reason>", "Cannot move file <source> to <destination>:
// <reason>".
#pragma once

#include <string>

namespace base {

// Copies source into the new file destination, with the source's
// permission bits, flushed to disk. Returns false, and changes nothing,
// when destination exists already. The copy is written under a work-file
// name beside destination (platform/base/work_files.h) and takes its name
// only when whole: a copy that fails part way leaves nothing behind, and one
// whose process is killed leaves at most that work file, which no mask
// matches, never a short file under the name.
bool CopyToNewFile(const std::string& source, const std::string& destination);

// Keeps the file that source names now under the new name destination, as
// CopyToNewFile does, but as a second hard link of source's own directory
// entry where the file system allows it (no byte copied, a symbolic link
// kept as the link it is, never followed); else a copy. Only for a file that
// is then replaced by a rename and never written in place, so that the new
// name keeps the old content. Returns false when destination exists.
bool KeepAsNewFile(const std::string& source, const std::string& destination);

// Moves source to destination, which must not exist ("File exists"
// otherwise). A failure leaves source where it was.
void MoveToNewFile(const std::string& source, const std::string& destination);

}  // namespace base
