#include "platform/base/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>

namespace base {

namespace {

std::atomic<int64_t> settleNanoseconds{5'000'000'000};

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The time of the clock that stamps the files, asked of the kernel itself: a
// process may be shown another time (a frozen clock in tests), and a stamp
// compared with that could pass for settled when it is not.
std::optional<int64_t> FileClockNow() {
  timespec now{};
  if (::syscall(SYS_clock_gettime, CLOCK_REALTIME, &now) != 0) return std::nullopt;
  return Nanoseconds(now);
}

int64_t Nanoseconds(const statx_timestamp& t) {
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

// The times as the file's own file system has them now: a network file
// system is asked again rather than answered from attributes it cached,
// which another machine's edit may have outdated (opening and reading a
// file asks again all the same).
FileLook LookAt(const std::string& path) {
  struct statx st {};
  constexpr unsigned kWanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_CTIME;
  FileLook look;
  if (::statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, kWanted, &st) != 0) return look;
  look.found = true;
  look.device = makedev(st.stx_dev_major, st.stx_dev_minor);
  look.inode = st.stx_ino;
  if ((st.stx_mask & kWanted) != kWanted || !S_ISREG(st.stx_mode)) return look;
  FileStamp& stamp = look.stamp.emplace();
  stamp.device = look.device;
  stamp.inode = look.inode;
  stamp.size = static_cast<off_t>(st.stx_size);
  stamp.modified = Nanoseconds(st.stx_mtime);
  stamp.changed = Nanoseconds(st.stx_ctime);
  return look;
}

std::optional<FileStamp> SettledStamp(const std::string& path) {
  // The clock is read before the file: whatever changes the file after the
  // look gets a change time no earlier than this moment, less one tick.
  const std::optional<int64_t> now = FileClockNow();
  if (!now) return std::nullopt;
  std::optional<FileStamp> stamp = LookAt(path).stamp;
  const int64_t settle = settleNanoseconds.load(std::memory_order_relaxed);
  if (!stamp || stamp->changed > *now - settle || stamp->modified > *now - settle) {
    return std::nullopt;
  }
  return stamp;
}

bool HasStamp(const std::string& path, const FileStamp& stamp) {
  return LookAt(path).stamp == stamp;
}

std::chrono::nanoseconds SetSettleTime(std::chrono::nanoseconds time) {
  return std::chrono::nanoseconds(settleNanoseconds.exchange(time.count()));
}

}  // namespace base
