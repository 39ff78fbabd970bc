#include "platform/base/file_update.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/base/errors.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class FileUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_update_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Everything in the directory but the named files: leftover temporaries.
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  fs::path dir_;
};

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST_F(FileUpdateTest, WritesAndReplacesBytesExactly) {
  std::string path = Path("a.ini");
  const std::string binary("x\0y\r\n\xFF\x80", 7);
  WriteFileAtomic(path, binary);
  EXPECT_EQ(ReadWholeFile(path), binary);
  WriteFileAtomic(path, "short");
  EXPECT_EQ(ReadWholeFile(path), "short");
  WriteFileAtomic(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(Others({"a.ini"}).empty());
}

TEST_F(FileUpdateTest, ModeIsHonoured) {
  mode_t old = ::umask(022);
  WriteFileAtomic(Path("secret.ini"), "DBSERV+pw\r\n", 0600);
  WriteFileAtomic(Path("plain.ini"), "x", 0644);
  // Rewriting a readable file as a secret one narrows it.
  WriteFileAtomic(Path("plain.ini"), "y", 0600);
  WriteFileAtomic(Path("other.ini"), "x");
  ::umask(old);
  EXPECT_EQ(ModeOf(Path("secret.ini")), 0600u);
  EXPECT_EQ(ModeOf(Path("plain.ini")), 0600u);
  EXPECT_EQ(ModeOf(Path("other.ini")), 0644u);
}

TEST_F(FileUpdateTest, UnwritableDirectoryThrowsAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  std::string path = Path("a.ini");
  WriteFileAtomic(path, "old");
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_THROW(WriteFileAtomic(path, "new"), FileError);
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(ReadWholeFile(path), "old");
}

TEST_F(FileUpdateTest, WriteFailingHalfwayKeepsTheOldFileAndLeavesNoTemporary) {
  std::string path = Path("a.ini");
  WriteFileAtomic(path, "old content");
  // A file size limit makes the write stop after a few bytes, even for root.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    WriteFileAtomic(path, std::string(100000, 'n'));
    ADD_FAILURE() << "the write did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_NE(std::string(e.what()).find("Cannot write file " + path), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadWholeFile(path), "old content");
  EXPECT_TRUE(Others({"a.ini"}).empty());
}

TEST_F(FileUpdateTest, RenameFailureLeavesNoTemporary) {
  // The target is a non-empty directory: everything works but the rename.
  fs::create_directories(dir_ / "taken" / "inside");
  EXPECT_THROW(WriteFileAtomic(Path("taken"), "x"), FileError);
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_TRUE(Others({"taken"}).empty());
}

TEST_F(FileUpdateTest, MissingFilesAreNamedInTheError) {
  std::string missing = Path("missing.ini");
  try {
    ReadWholeFile(missing);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), missing);
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing + ": No such file or directory");
  }
  EXPECT_THROW(WriteFileAtomic(Path("no/such/dir/a.ini"), "x"), FileError);
}

TEST_F(FileUpdateTest, UpdateStartsFromEmptyAndAFailedUpdateChangesNothing) {
  std::string path = Path("counter.txt");
  UpdateFileLocked(path, [](const std::string& current) {
    EXPECT_EQ(current, "");
    return std::string("1");
  });
  EXPECT_EQ(ReadWholeFile(path), "1");
  EXPECT_TRUE(fs::exists(path + ".lock"));
  EXPECT_THROW(UpdateFileLocked(path, [](const std::string&) -> std::string {
                 throw std::runtime_error("no");
               }),
               std::runtime_error);
  EXPECT_EQ(ReadWholeFile(path), "1");
  // The lock was released with the failure.
  UpdateFileLocked(path, [](const std::string& c) { return c + "2"; }, 0600);
  EXPECT_EQ(ReadWholeFile(path), "12");
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(FileUpdateTest, TwoProcessesNeverHandOutTheSameNumber) {
  std::string path = Path("counter.txt");
  WriteFileAtomic(path, "0");
  auto increment = [&path] {
    for (int i = 0; i < 200; ++i) {
      UpdateFileLocked(path, [](const std::string& current) {
        return std::to_string(std::stoi(current) + 1);
      });
    }
  };
  pid_t children[2];
  for (pid_t& child : children) {
    child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int rc = 0;
      try {
        increment();
      } catch (...) {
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
  EXPECT_EQ(ReadWholeFile(path), "400");
}

}  // namespace
}  // namespace base
