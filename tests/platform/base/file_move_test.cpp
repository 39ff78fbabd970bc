// Copies and moves that never replace a file: the destination that exists
// stays byte for byte, and so does the source of a refused move.
#include "platform/base/file_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/errors.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// Every test works in a fresh mkdtemp directory removed in TearDown.
class FileMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_move_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CopyToNewFile returns true when it made the copy, with the bytes (NUL and CR LF included) and
// the 0640 mode carried over, and false when the destination already exists, which stays
// untouched.
TEST_F(FileMoveTest, ACopyKeepsTheBytesAndModeAndNeverReplaces) {
  Put(Path("a.txt"), std::string("A\0\r\nB", 5));
  ::chmod(Path("a.txt").c_str(), 0640);
  ASSERT_TRUE(CopyToNewFile(Path("a.txt"), Path("b.txt")));
  EXPECT_EQ(Bytes(Path("b.txt")), std::string("A\0\r\nB", 5));
  struct stat st {};
  ASSERT_EQ(::stat(Path("b.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  Put(Path("c.txt"), "taken");
  EXPECT_FALSE(CopyToNewFile(Path("a.txt"), Path("c.txt")));
  EXPECT_EQ(Bytes(Path("c.txt")), "taken");
}

// A missing source throws FileError naming both paths, and no destination file is created.
TEST_F(FileMoveTest, AFailedCopyNamesBothFilesAndLeavesNoDestination) {
  try {
    CopyToNewFile(Path("none.txt"), Path("b.txt"));
    ADD_FAILURE() << "copied a missing file";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot copy file " + Path("none.txt") + " to " +
                                         Path("b.txt") + ": No such file or directory");
  }
  EXPECT_FALSE(fs::exists(Path("b.txt")));
}

// The move leaves only the destination; a second move onto that name fails with "File exists" and
// both files keep their bytes.
TEST_F(FileMoveTest, AMoveLeavesOneFileAndRefusesATakenName) {
  Put(Path("a.txt"), "source");
  MoveToNewFile(Path("a.txt"), Path("a.txt.7"));
  EXPECT_FALSE(fs::exists(Path("a.txt")));
  EXPECT_EQ(Bytes(Path("a.txt.7")), "source");

  Put(Path("b.txt"), "second");
  try {
    MoveToNewFile(Path("b.txt"), Path("a.txt.7"));
    ADD_FAILURE() << "replaced a file";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot move file " + Path("b.txt") + " to " + Path("a.txt.7") + ": File exists");
  }
  EXPECT_EQ(Bytes(Path("b.txt")), "second");
  EXPECT_EQ(Bytes(Path("a.txt.7")), "source");
}

// The source must still be in place after the failed move.
TEST_F(FileMoveTest, AMoveIntoAMissingDirectoryLeavesTheSource) {
  Put(Path("a.txt"), "source");
  EXPECT_THROW(MoveToNewFile(Path("a.txt"), Path("none/a.txt.7")), FileError);
  EXPECT_EQ(Bytes(Path("a.txt")), "source");
}

// /dev/shm is a file system of its own on most machines: the move there is
// a copy on disk, then the source deleted.
TEST_F(FileMoveTest, AMoveToAnotherFileSystemCopiesThenDeletes) {
  // The test is skipped when /dev/shm cannot be examined or lies on the same device as the
  // temporary directory.
  struct stat here {
  }, there{};
  if (::stat(dir_.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
      here.st_dev == there.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string pattern = "/dev/shm/file_move_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string other = pattern;
  Put(Path("a.txt"), "source");
  Put(other + "/taken.txt", "taken");

  MoveToNewFile(Path("a.txt"), other + "/a.txt.7");
  EXPECT_FALSE(fs::exists(Path("a.txt")));
  EXPECT_EQ(Bytes(other + "/a.txt.7"), "source");

  Put(Path("b.txt"), "second");
  // The refusal across file systems leaves both the source and the existing destination as they
  // were.
  EXPECT_THROW(MoveToNewFile(Path("b.txt"), other + "/taken.txt"), FileError);
  EXPECT_EQ(Bytes(Path("b.txt")), "second");
  EXPECT_EQ(Bytes(other + "/taken.txt"), "taken");
  // This directory lies outside dir_, so TearDown does not remove it.
  fs::remove_all(other);
}

}  // namespace
}  // namespace base
