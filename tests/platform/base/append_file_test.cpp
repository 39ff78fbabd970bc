/*
 * Tests AppendFile: Start::AtEnd keeps what the file holds and Start::Empty truncates it; two
 * writers open on one file each add at its current end; and a failed Open throws FileError naming
 * the path and leaves the object closed, so Write throws too. Each test works in a fresh mkdtemp
 * directory removed in TearDown.
 */
#include "platform/base/append_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/errors.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class AppendFileTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, so it needs the string's writable buffer.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "append_file_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(AppendFileTest, EmptyStartsAnewAndAtEndKeepsWhatTheFileHolds) {
  const std::string path = Path("log.txt");
  std::ofstream(path, std::ios::binary) << "old\r\n";

  AppendFile kept;
  kept.Open(path, AppendFile::Start::AtEnd);
  kept.Write("more\r\n");
  kept.Close();
  EXPECT_EQ(Bytes(path), "old\r\nmore\r\n");

  AppendFile emptied;
  emptied.Open(path, AppendFile::Start::Empty);
  emptied.Write("new\r\n");
  emptied.Close();
  EXPECT_EQ(Bytes(path), "new\r\n");
}

// The writes alternate between the two objects and come out in call order, so each lands at the
// end of the file, not at an offset its writer kept.
TEST_F(AppendFileTest, WritersSharingAFileEachWriteAtItsEnd) {
  // The runner and the translator both add to a job's error log.
  const std::string path = Path("log.txt");
  AppendFile runner;
  AppendFile translator;
  runner.Open(path, AppendFile::Start::Empty);
  translator.Open(path, AppendFile::Start::AtEnd);
  runner.Write("1\r\n");
  translator.Write("2\r\n");
  runner.Write("3\r\n");
  // The file is read while both writers are still open, so each Write must reach the file on its
  // own.
  EXPECT_EQ(Bytes(path), "1\r\n2\r\n3\r\n");
}

TEST_F(AppendFileTest, FailuresNameTheFile) {
  const std::string missing = Path("missing/log.txt");
  AppendFile file;
  try {
    file.Open(missing, AppendFile::Start::Empty);
    FAIL() << "opened a file in a missing directory";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing + ": No such file or directory");
  }
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(file.Write("x"), FileError);

  try {
    file.Open(dir_.string(), AppendFile::Start::AtEnd);
    FAIL() << "opened a directory";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), dir_.string());
  }
}

}  // namespace
}  // namespace base
