// What the file system tells of a file without reading it: enough to know
// that bytes read from it before are still its bytes. Readers that keep what
// they parsed from a file (definitions, the class registry) take a stamp
// before they read and, on the next visit, compare it with the file's stamp
// instead of reading the file again.
//
// Size and modification time alone can be kept by a rewrite (an editor that
// restores the time, a copy tool); the change time cannot be set by anyone
// and moves with every write, but only in ticks of the kernel's coarse clock,
// so two writes within one tick may leave the same stamp. A stamp is therefore
// trusted only when the file's last change lies well behind the moment the
// stamp was taken ("settled"): any later change must then bear a later change
// time. A file changed moments ago is read again every time until it settles.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace base {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0;  // nanoseconds since the epoch
  int64_t changed = 0;   // the status change time, the same way

  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at path (symbolic links followed) when the
// file has settled; nothing when it has not, is no regular file or cannot be
// looked at. Take it before reading the bytes it is to vouch for: a change
// made after it was taken then gives the file another stamp.
std::optional<FileStamp> SettledStamp(const std::string& path);

// Whether the file at path bears the stamp now. For a stamp given by
// SettledStamp no clock is needed: any change since it was taken has given
// the file a later change time.
bool HasStamp(const std::string& path, const FileStamp& stamp);

// One look at whatever is at path (symbolic links followed): which file it
// is, and its stamp as HasStamp compares it when it is a regular file. A
// caller that must know both which file a name leads to and whether bytes
// kept from it are still its bytes asks the file system once.
struct FileLook {
  bool found = false;  // false: nothing there, or it cannot be looked at
  dev_t device = 0;
  ino_t inode = 0;
  std::optional<FileStamp> stamp;  // regular files only
};
FileLook LookAt(const std::string& path);

// How long after its last change a file counts as settled: a few seconds,
// well above the clock's tick and small clock differences of network file
// systems. Tests shorten it (a negative time settles every file at once) to
// reach the paths that trust a stamp; the previous value is returned.
std::chrono::nanoseconds SetSettleTime(std::chrono::nanoseconds time);

}  // namespace base
