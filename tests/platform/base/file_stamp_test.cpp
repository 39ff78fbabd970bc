/*
 * Tests how a file's stamp tells whether a file has settled and whether it has changed since it
 * was last seen. Each test works in its own directory made by mkdtemp. The fixture sets a
 * five-second settle time when it is built and puts the earlier setting back in TearDown.
 * SettleAtOnce lets a test treat a file it has just written as settled. The tests check
 * SettledStamp, HasStamp and LookAt against regular files, links, directories and missing names. A
 * final table of changes shows that a stamp notices changes that keep the size the same.
 */
#include "platform/base/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace base {
namespace {

namespace fs = std::filesystem;

// The trunc flag means a second write of five bytes leaves the file at exactly five bytes. The
// stream is a temporary, so the file is flushed and closed at the end of the statement, before the
// next check reads it.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class FileStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_stamp_XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so after this call pattern holds
    // the name of the directory it created. A null result means the directory was not made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Puts back the settle time that was in force before this fixture was built, so later tests in
    // the process see it unchanged.
    SetSettleTime(settleBefore_);
    fs::remove_all(dir_);
  }
  // Every file counts as settled, however recent its last change.
  void SettleAtOnce() { SetSettleTime(-std::chrono::hours(1)); }

  fs::path dir_;
  // This initializer runs when the fixture is constructed, before SetUp, so every test starts with
  // a five-second settle time. SetSettleTime returns the previous setting, which is kept here for
  // TearDown.
  std::chrono::nanoseconds settleBefore_ = SetSettleTime(std::chrono::seconds(5));
};

TEST_F(FileStampTest, AFileJustWrittenHasNotSettled) {
  Write(dir_ / "a", "bytes");
  // Under the five-second settle time, a file written a moment ago yields no stamp.
  EXPECT_FALSE(SettledStamp((dir_ / "a").string()));
}

TEST_F(FileStampTest, OnlyARegularFileThatIsThereHasAStamp) {
  SettleAtOnce();
  Write(dir_ / "a", "bytes");
  fs::create_symlink(dir_ / "a", dir_ / "link");
  EXPECT_TRUE(SettledStamp((dir_ / "a").string()));
  // The stamp follows the link, so a link and its target give equal stamps.
  EXPECT_EQ(SettledStamp((dir_ / "link").string()), SettledStamp((dir_ / "a").string()));
  EXPECT_FALSE(SettledStamp((dir_ / "missing").string()));
  // A directory gets no stamp, even though it exists.
  EXPECT_FALSE(SettledStamp(dir_.string()));
  // The stamp is taken while the file exists. The file is then removed so the check below compares
  // against a file that is gone.
  const FileStamp stamp = *SettledStamp((dir_ / "a").string());
  fs::remove(dir_ / "a");
  EXPECT_FALSE(HasStamp((dir_ / "a").string(), stamp));
}

// One look tells which file a name leads to, whatever it is, and gives a
// regular file the stamp HasStamp compares.
TEST_F(FileStampTest, ALookTellsWhichFileANameLeadsToAndItsStamp) {
  SettleAtOnce();
  Write(dir_ / "a", "bytes");
  fs::create_symlink(dir_ / "a", dir_ / "link");
  // Unlike SettledStamp, LookAt reports on any kind of entry. Only a regular file also carries a
  // stamp.
  const FileLook file = LookAt((dir_ / "a").string());
  ASSERT_TRUE(file.found);
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "a").c_str(), &st), 0);
  // Device and inode are compared with stat, which follows links. This is why the link's look
  // below must match the file's.
  EXPECT_EQ(file.device, st.st_dev);
  EXPECT_EQ(file.inode, st.st_ino);
  EXPECT_EQ(file.stamp, SettledStamp((dir_ / "a").string()));
  const FileLook link = LookAt((dir_ / "link").string());
  EXPECT_TRUE(link.found && link.device == file.device && link.inode == file.inode);

  const FileLook directory = LookAt(dir_.string());
  EXPECT_TRUE(directory.found);
  // A directory is found but carries no stamp, and its inode differs from the file's.
  EXPECT_FALSE(directory.stamp);
  EXPECT_NE(directory.inode, file.inode);
  EXPECT_FALSE(LookAt((dir_ / "missing").string()).found);
}

// Each change a reader must notice without reading the bytes, made so that
// the size (and, where it says so, the modification time) stays as it was.
TEST_F(FileStampTest, EveryChangeThatKeepsTheSizeGivesAnotherStamp) {
  SettleAtOnce();
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& dir)> change;
  };
  // Every case leaves the file at five bytes except the second. The second keeps the modification
  // time and changes only the size.
  const Case cases[] = {
      {"other bytes, a later modification second",
       [](const fs::path& file, const fs::path&) {
         const auto time = fs::last_write_time(file);
         Write(file, "BBBBB");
         // The bytes differ but the length does not, so the only visible sign of the change is a
         // modification time one second later.
         fs::last_write_time(file, time + std::chrono::seconds(1));
       }},
      {"another size, the same modification time",
       [](const fs::path& file, const fs::path&) {
         const auto time = fs::last_write_time(file);
         Write(file, "AAAAAA");
         fs::last_write_time(file, time);
       }},
      {"another file renamed over it, the same modification time",
       [](const fs::path& file, const fs::path& dir) {
         const auto time = fs::last_write_time(file);
         Write(dir / "new", "BBBBB");
         // The new file gets the old modification time and the same size, so after the rename only
         // its identity as another file differs.
         fs::last_write_time(dir / "new", time);
         fs::rename(dir / "new", file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same name is reused for every case. Write truncates it back to "AAAAA", so each case
    // starts from a fresh five-byte file.
    const fs::path file = dir_ / "f";
    Write(file, "AAAAA");
    const auto before = SettledStamp(file.string());
    ASSERT_TRUE(before);
    // Before the change, the stamp just taken must still match, so any false result afterwards
    // comes from the change alone.
    EXPECT_TRUE(HasStamp(file.string(), *before));
    c.change(file, dir_);
    EXPECT_FALSE(HasStamp(file.string(), *before));
    const auto after = SettledStamp(file.string());
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before);
  }
}

}  // namespace
}  // namespace base
