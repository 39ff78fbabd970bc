/*
 * Tests atomic file replacement, whole-file reads and locked read-modify-write updates. Each test
 * runs in a fresh mkdtemp directory. Others lists any entry a test did not expect, which is how
 * leftover temporaries show up after both success and failure. The cases cover exact bytes, modes
 * and groups under a fixed umask, and failures caused by permissions, size limits, renames and
 * non-regular targets. They also cover writes through symlinks, and two forked processes racing on
 * one counter.
 */
#include "platform/base/file_update.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/base/errors.h"
#include "platform/base/work_files.h"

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
    // One test leaves the directory with read and execute permission only. Adding the owner's
    // rights back lets remove_all delete what is inside.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Everything in the directory but the named files: leftover temporaries.
  std::vector<std::string> Others(std::initializer_list<std::string> known) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      // Any name not listed as known counts, so a temporary that a failed write left behind is
      // reported.
      if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
  }

  fs::path dir_;
};

// Creates a file with the bytes, without going through the code under test.
void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Keeps the permission and set-id bits and drops the file-type bits, so the result can be
  // compared with modes such as 0600.
  return st.st_mode & 07777;
}

TEST_F(FileUpdateTest, WritesAndReplacesBytesExactly) {
  std::string path = Path("a.ini");
  // The length argument keeps all seven bytes, including the NUL that a C string would stop at,
  // the CR LF and the two high bytes.
  const std::string binary("x\0y\r\n\xFF\x80", 7);
  WriteFileAtomic(path, binary);
  EXPECT_EQ(ReadWholeFile(path), binary);
  WriteFileAtomic(path, "short");
  EXPECT_EQ(ReadWholeFile(path), "short");
  // Empty content must give an empty file, not leave the previous bytes in place.
  WriteFileAtomic(path, "");
  EXPECT_EQ(ReadWholeFile(path), "");
  EXPECT_TRUE(Others({"a.ini"}).empty());
}

TEST_F(FileUpdateTest, ModeIsHonoured) {
  // A fixed umask of 022 makes the results independent of the caller's mask: 0600 with 022 cleared
  // stays 0600.
  mode_t old = ::umask(022);
  WriteFileAtomic(Path("secret.ini"), "DBSERV+pw\r\n", 0600);
  WriteFileAtomic(Path("plain.ini"), "x", 0644);
  // Rewriting a readable file as a secret one narrows it.
  WriteFileAtomic(Path("plain.ini"), "y", 0600);
  // With no mode given, the file comes out as 0644 under umask 022.
  WriteFileAtomic(Path("other.ini"), "x");
  ::umask(old);
  EXPECT_EQ(ModeOf(Path("secret.ini")), 0600u);
  EXPECT_EQ(ModeOf(Path("plain.ini")), 0600u);
  EXPECT_EQ(ModeOf(Path("other.ini")), 0644u);
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st;
}

TEST_F(FileUpdateTest, ARewriteThatKeepsModeAndGroupKeepsThemAndANewFileTakesTheGivenMode) {
  // Root may give a file any group; anyone else keeps a group of its own.
  const gid_t group = ::geteuid() == 0 ? 4242 : ::getegid();
  const std::string shared = Path("shared.ini");
  PutFile(shared, "old");
  // An owner of -1 leaves the owner unchanged and sets only the group.
  ASSERT_EQ(::chown(shared.c_str(), static_cast<uid_t>(-1), group), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0664), 0);
  const std::string narrow = Path("narrow.ini");
  PutFile(narrow, "old");
  ASSERT_EQ(::chmod(narrow.c_str(), 0600), 0);

  const mode_t oldMask = ::umask(022);
  // With KeepModeAndGroup, the existing file's 0664 and group win over the 0600 asked for.
  WriteFileAtomic(shared, "new", 0600, Rewrite::KeepModeAndGroup);
  // The existing 0600 is kept even though 0666 was asked for.
  WriteFileAtomic(narrow, "new", 0666, Rewrite::KeepModeAndGroup);
  // There is no old file here, so the given 0660 is used with umask 022 cleared from it: 0660 &
  // ~022 = 0640.
  WriteFileAtomic(Path("fresh.ini"), "new", 0660, Rewrite::KeepModeAndGroup);
  ::umask(oldMask);

  EXPECT_EQ(ReadWholeFile(shared), "new");
  EXPECT_EQ(ModeOf(shared), 0664u) << "the group keeps its right to write";
  EXPECT_EQ(StatOf(shared).st_gid, group);
  EXPECT_EQ(ModeOf(narrow), 0600u) << "a wider mode asked for does not open the old file";
  EXPECT_EQ(ModeOf(Path("fresh.ini")), 0640u) << "a new file takes the mode less the umask";
  EXPECT_TRUE(Others({"shared.ini", "narrow.ini", "fresh.ini"}).empty());
}

TEST_F(FileUpdateTest, AWriterOutsideTheOldGroupLeavesTheFileNoGroupAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the old file to a foreign group";
  const std::string path = Path("shared.ini");
  PutFile(path, "old");
  // Owner root and group 4242 mean the child below is neither the file's owner nor a member of its
  // group.
  ASSERT_EQ(::chown(path.c_str(), 0, 4242), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  // Opening the directory to everyone lets the unprivileged child create its temporary beside the
  // file and rename it.
  fs::permissions(dir_, fs::perms::all);
  // An ordinary user who may write into the directory but is no member of
  // the file's group.
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int rc = 0;
    // setgroups and setgid must come before setuid, because once the user id is dropped the
    // process can no longer change its groups. Exit code 2 marks a setup failure, and 1 marks a
    // failed write.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    try {
      WriteFileAtomic(path, "new", 0600, Rewrite::KeepModeAndGroup);
    } catch (...) {
      rc = 1;
    }
    ::_exit(rc);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadWholeFile(path), "new");
  // The group bits are dropped from 0664 and the read bit for others stays, giving 0604. The group
  // becomes the writer's own, since it cannot give its new file group 4242.
  EXPECT_EQ(ModeOf(path), 0604u);
  EXPECT_EQ(StatOf(path).st_gid, kNobody);
}

TEST_F(FileUpdateTest, UnwritableDirectoryThrowsAndKeepsTheOldFile) {
  // Root is not stopped by directory permissions, so this failure cannot be produced as root.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any directory";
  std::string path = Path("a.ini");
  WriteFileAtomic(path, "old");
  // With read and execute only, the old file can still be reached but no temporary can be created
  // beside it.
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
  // Past the size limit, the kernel would by default send SIGXFSZ and kill the process. Ignoring
  // the signal turns this into a write that fails with an error, which the code under test must
  // report.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, to 4 bytes, so a 100000-byte write stops almost at once.
  // Restoring it below is allowed because the hard limit is untouched.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  try {
    WriteFileAtomic(path, std::string(100000, 'n'));
    ADD_FAILURE() << "the write did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_NE(std::string(e.what()).find("Cannot write file " + path), std::string::npos)
        << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadWholeFile(path), "old content");
  EXPECT_TRUE(Others({"a.ini"}).empty());
}

TEST_F(FileUpdateTest, RenameFailureLeavesNoTemporary) {
  // The target is a non-empty directory: everything works but the rename.
  fs::create_directories(dir_ / "taken" / "inside");
  // A regular file cannot be renamed over a non-empty directory. Writing the temporary succeeds,
  // and the temporary must then be removed.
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
    // The message is "Cannot open file", the path, a colon, and the system's text for the error.
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + missing + ": No such file or directory");
  }
  // A missing parent directory also throws, since no temporary can be created there.
  EXPECT_THROW(WriteFileAtomic(Path("no/such/dir/a.ini"), "x"), FileError);
}

TEST_F(FileUpdateTest, AbsentFilesReadAsNothingAndOtherFailuresStillThrow) {
  // An absent file alone reads as nullopt. Any other failure to open still throws, as the
  // directory case below shows.
  EXPECT_EQ(ReadWholeFileIfPresent(Path("missing.ini")), std::nullopt);
  PutFile(Path("a.ini"), "bytes");
  EXPECT_EQ(ReadWholeFileIfPresent(Path("a.ini")), "bytes");
  fs::create_directory(dir_ / "sub");
  try {
    ReadWholeFileIfPresent(Path("sub"));
    ADD_FAILURE() << "a directory was read";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + Path("sub") + ": Is a directory");
  }
}

TEST_F(FileUpdateTest, ARewriteThroughLinksReplacesTheFileTheyNameAndKeepsTheLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, link text
    std::string written;                                     // the link written through
    std::string target;                                      // the file that changes
    bool targetExists = true;
  };
  fs::create_directory(dir_ / "real");
  const std::string absoluteTarget = Path("real") + "/abs.ini";
  const Case cases[] = {
      {"relative link", {{"rel.ini", "real/rel.ini"}}, "rel.ini", "real/rel.ini"},
      {"absolute link", {{"abs.ini", absoluteTarget}}, "abs.ini", "real/abs.ini"},
      {"link read from its own directory",
       {{"real/up.ini", "../top.ini"}},
       "real/up.ini",
       "top.ini"},
      {"chain of links",
       {{"first.ini", "second.ini"}, {"second.ini", "real/chain.ini"}},
       "first.ini",
       "real/chain.ini"},
      {"link to a file not there yet",
       {{"new.ini", "real/new.ini"}},
       "new.ini",
       "real/new.ini",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case writes through a link whose target does not exist yet, so no old file is put
    // there.
    if (c.targetExists) PutFile(Path(c.target.c_str()), "old");
    for (const auto& [link, text] : c.links) fs::create_symlink(text, dir_ / link);

    WriteFileAtomic(Path(c.written.c_str()), "new");

    EXPECT_EQ(ReadWholeFile(Path(c.target.c_str())), "new");
    for (const auto& [link, text] : c.links) {
      // The name written to must still be the same link with the same text. This shows the target
      // file was replaced and the link was left as it was.
      EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
      EXPECT_EQ(fs::read_symlink(dir_ / link).string(), text) << link;
    }
  }
  // IsWorkFileName recognises the temporaries that writes create. Both directories are checked
  // because the temporary belongs beside the target, not beside the link.
  for (const fs::path& dir : {dir_, dir_ / "real"}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_FALSE(IsWorkFileName(entry.path().filename().string())) << entry.path();
    }
  }
}

TEST_F(FileUpdateTest, TargetsThatAreNoRegularFileAreRefusedByNameAndLeftAlone) {
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  // The checks below depend on /dev/null being a character device. The test stops if it is not.
  ASSERT_TRUE(S_ISCHR(null.st_mode)) << "/dev/null is no character device";
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("/dev/null", dir_ / "null-link");
  struct Case {
    const char* name;
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"null device", "/dev/null", "Cannot write file /dev/null: Not a regular file"},
      {"link to the null device", Path("null-link"),
       "Cannot write file " + Path("null-link") + ": /dev/null is not a regular file"},
      {"fifo", Path("fifo"), "Cannot write file " + Path("fifo") + ": Not a regular file"},
      {"directory", Path("folder"), "Cannot write file " + Path("folder") + ": Not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WriteFileAtomic(c.path, "x");
      ADD_FAILURE() << "written";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.path(), c.path);
    }
    // A counter update refuses it before it makes a lock file beside it.
    EXPECT_THROW(UpdateFileLocked(c.path, [](const std::string&) { return std::string("1"); }),
                 FileError);
  }
  struct stat after {};
  ASSERT_EQ(::stat("/dev/null", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, null.st_rdev);
  // No "/dev/null.lock" exists, so UpdateFileLocked refused the target before creating its lock
  // file. As the counter test shows, that lock file is the path with ".lock" added.
  EXPECT_FALSE(fs::exists("/dev/null.lock"));
  // /dev is scanned for temporaries too, because a write to /dev/null would have created one
  // there.
  for (const auto& entry : fs::directory_iterator("/dev")) {
    EXPECT_FALSE(IsWorkFileName(entry.path().filename().string())) << entry.path();
  }
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "null-link"));
  EXPECT_TRUE(Others({"fifo", "folder", "null-link"}).empty());
}

TEST_F(FileUpdateTest, TheLongestNameIsRewrittenSinceTheTemporaryNameDoesNotGrowWithIt) {
  // The longest name the directory takes: the temporary beside it has a
  // short reserved name of its own, so the rewrite is made.
  const std::string name(NAME_MAX, 'n');
  const std::string path = (dir_ / name).string();
  PutFile(path, "old content");
  WriteFileAtomic(path, "new content");
  EXPECT_EQ(ReadWholeFile(path), "new content");
  EXPECT_TRUE(Others({name}).empty());
}

TEST_F(FileUpdateTest, ALinkIntoADirectoryThatIsAFileFailsAndChangesNothing) {
  // "gone" is a regular file, so the link's path uses a file as a directory and fails with
  // ENOTDIR.
  PutFile(Path("gone"), "a file where the directory was");
  fs::create_symlink("gone/a.ini", dir_ / "a.ini");
  try {
    WriteFileAtomic(Path("a.ini"), "new");
    ADD_FAILURE() << "written";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write file " + Path("a.ini") + ": Not a directory");
  }
  EXPECT_EQ(ReadWholeFile(Path("gone")), "a file where the directory was");
  // Neither the file standing in the directory's place nor the link has changed.
  EXPECT_EQ(fs::read_symlink(dir_ / "a.ini"), "gone/a.ini");
  EXPECT_TRUE(Others({"gone", "a.ini"}).empty());
}

TEST_F(FileUpdateTest, AnUpdateThatReturnsNothingWritesNothing) {
  const std::string path = Path("counter.txt");
  // An empty optional means the update writes nothing, so a file that did not exist is not
  // created.
  UpdateFileLocked(path, [](const std::string&) { return std::optional<std::string>(); });
  EXPECT_FALSE(fs::exists(path));
  PutFile(path, "7");
  // Returning nothing leaves an existing file's content as it was.
  UpdateFileLocked(path, [](const std::string& current) {
    EXPECT_EQ(current, "7");
    return std::optional<std::string>();
  });
  EXPECT_EQ(ReadWholeFile(path), "7");
}

TEST_F(FileUpdateTest, UpdateStartsFromEmptyAndAFailedUpdateChangesNothing) {
  std::string path = Path("counter.txt");
  // A missing file is given to the callback as an empty string.
  UpdateFileLocked(path, [](const std::string& current) {
    EXPECT_EQ(current, "");
    return std::string("1");
  });
  EXPECT_EQ(ReadWholeFile(path), "1");
  // The lock file, named after the path with ".lock" added, stays in place after the update.
  EXPECT_TRUE(fs::exists(path + ".lock"));
  EXPECT_THROW(UpdateFileLocked(
                   path, [](const std::string&) -> std::string { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(ReadWholeFile(path), "1");
  // The lock was released with the failure.
  UpdateFileLocked(
      path, [](const std::string& c) { return c + "2"; }, 0600);
  EXPECT_EQ(ReadWholeFile(path), "12");
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST_F(FileUpdateTest, TwoProcessesNeverHandOutTheSameNumber) {
  std::string path = Path("counter.txt");
  WriteFileAtomic(path, "0");
  auto increment = [&path] {
    for (int i = 0; i < 200; ++i) {
      UpdateFileLocked(
          path, [](const std::string& current) { return std::to_string(std::stoi(current) + 1); });
    }
  };
  pid_t children[2];
  for (pid_t& child : children) {
    // Each forked child has its own copy of path. The two children share only the counter file and
    // its lock.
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
  // Two children doing 200 increments each give 400 only if no increment was lost between a read
  // and a write.
  EXPECT_EQ(ReadWholeFile(path), "400");
}

}  // namespace
}  // namespace base
