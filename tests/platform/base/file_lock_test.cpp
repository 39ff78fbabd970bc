/*
 * Tests FileLock, which takes the lock file's path and the guarded file's path. The probe opens
 * the lock file separately and tries a non-blocking exclusive flock, so a held lock shows up even
 * within this process. Moving hands the lock over and Release frees it; two forked processes
 * updating one counter under the lock show that their spans never overlap; and a failure names the
 * guarded file, not the lock file.
 */
#include "platform/base/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/errors.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_lock_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Whether another open file of the lock could take it now.
bool FreeForAnother(const std::string& lockPath) {
  // A separate open gives a separate open file description, which flock treats as another holder
  // even in the same process.
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Any failure other than the lock being taken fails the test.
  EXPECT_TRUE(free || errno == EWOULDBLOCK);
  ::close(fd);
  return free;
}

TEST_F(FileLockTest, AHeldLockKeepsOthersOutOfTheSameProcessTooUntilReleased) {
  const std::string lockPath = Path("data.txt.lock");
  FileLock lock(lockPath, Path("data.txt"));
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(FreeForAnother(lockPath));

  FileLock moved = std::move(lock);
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(FreeForAnother(lockPath));

  moved.Release();
  EXPECT_FALSE(moved.held());
  EXPECT_TRUE(FreeForAnother(lockPath));
}

// 2 children × 200 increments must give 400; _exit ends each child without running the parent's
// copied atexit handlers or flushing its copied stdio buffers.
TEST_F(FileLockTest, TwoProcessesNeverInterleaveTheirSpans) {
  // A read-increment-write that is not atomic by itself: only the lock
  // keeps the two processes from losing each other's increments.
  const std::string counter = Path("counter.txt");
  std::ofstream(counter) << 0;
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int rc = 0;
      try {
        for (int i = 0; i < 200; ++i) {
          // The lock is taken at the start of each iteration and released by its destructor at the
          // end, around one read and one write.
          const FileLock lock(counter + ".lock", counter);
          int value = 0;
          std::ifstream(counter) >> value;
          std::ofstream(counter, std::ios::trunc) << value + 1;
        }
      } catch (...) {
        // Any exception turns into exit status 1, which the parent reports.
        rc = 1;
      }
      ::_exit(rc);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  int value = 0;
  std::ifstream(counter) >> value;
  EXPECT_EQ(value, 400);
}

TEST_F(FileLockTest, ALockThatCannotBeMadeNamesTheGuardedFile) {
  const std::string guarded = Path("missing/data.txt");
  try {
    FileLock lock(guarded + ".lock", guarded);
    FAIL() << "locked in a missing directory";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot lock file " + guarded + ": No such file or directory");
    EXPECT_EQ(e.path(), guarded);
  }
}

}  // namespace
}  // namespace base
