// What every settings file shares: how a missing file fails, that reading
// changes nothing, the modes of written files, and that a failed rewrite
// leaves the old file whole.
#include "runner/settings/settings_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runner/settings/data_link_file.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "settings_test_support.h"

namespace runner {
namespace {

namespace fs = std::filesystem;
using testing::FileBytes;
using testing::PutFile;

// A default store, used by the data link kind both to build its default content and to read its
// file.
const store::SettingsStore kDefaults;

// Keeps only the permission bits. A failed stat is reported against the path, and the function
// then returns 0 from the zeroed struct.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// One kind of settings file: a reader, and a writer that rewrites the file
// with what the reader gave plus a change.
struct Kind {
  // Shown by SCOPED_TRACE and written into the full-device report.
  const char* name;
  // A bare file name, joined by the caller to the scratch directory or to the mount point.
  const char* fileName;
  std::string content;  // a file of this kind as the writer writes it
  std::function<void(const std::string&)> read;
  std::function<void(const std::string&, const std::string&)> rewrite;  // path, new text
};

// Returns the four kinds. Each one's content is built by its own text function from default
// values, so a file holding it is exactly what its writer would write.
std::vector<Kind> Kinds() {
  return {
      {"configuration", "kalmora.ini", ConfigurationText(SettingsRecord()),
       [](const std::string& path) { ReadConfigurationFile(path, path); },
       [](const std::string& path, const std::string& text) {
         SettingsRecord record = ReadConfigurationFile(path, path);
         record.SetValue(Key::ErrorLogDir, text);
         WriteConfigurationFile(path, record);
       }},
      {"partner", "Acme.ini", PartnerText(SettingsRecord()),
       [](const std::string& path) { ReadPartnerFile(path); },
       [](const std::string& path, const std::string& text) {
         SettingsRecord record = ReadPartnerFile(path);
         record.SetValue(Key::PartnerName, text);
         WritePartnerFile(path, record);
       }},
      {"scenario", "A.bat", ScenarioLineText("/edi", ScenarioLine()),
       [](const std::string& path) { ReadScenarioFile(path); },
       [](const std::string& path, const std::string& text) {
         ScenarioLine line = ReadScenarioFile(path);
         line[ScenarioArgument::ScenarioName] = text;
         WriteScenarioFile(path, "/edi", line);
       }},
      {"data link", "Source_A.lik", DataLinkText(DataLink(LinkSide::Source, kDefaults)),
       [](const std::string& path) { ReadDataLinkFile(path, LinkSide::Source, kDefaults); },
       [](const std::string& path, const std::string& text) {
         DataLink link = ReadDataLinkFile(path, LinkSide::Source, kDefaults);
         link.SetValue(LinkKey::Pop3Host, text);
         WriteDataLinkFile(path, link);
       }},
  };
}

class SettingsFilesTest : public testing::ScratchDirTest {};

TEST_F(SettingsFilesTest, AMissingFileFailsNamingIt) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string path = Path(kind.fileName);
    try {
      kind.read(path);
      ADD_FAILURE() << "read";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()), "File not found: " + path);
      EXPECT_EQ(e.path(), path);
    }
    // Something that is no file gives its own reason.
    fs::create_directory(path);
    try {
      kind.read(path);
      ADD_FAILURE() << "read a directory";
    } catch (const SettingsError& e) {
      // The reason after the colon is the system's text for EISDIR.
      EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": Is a directory");
    }
    // The directory is removed so that nothing of this kind is left in the scratch directory when
    // the loop moves on.
    fs::remove(path);
  }
}

TEST_F(SettingsFilesTest, AStoredPathWithBackslashesIsFound) {
  PutFile(Path("Acme.ini"), "DESC+Acme\r\n");
  std::string stored = Path("Acme.ini");
  // Turns every / into a backslash, so the reader must map the separators back to find the file.
  for (char& c : stored) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(ReadPartnerFile(stored).Value(Key::PartnerName), "Acme");
}

TEST_F(SettingsFilesTest, ReadingChangesNoFile) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string path = Path(kind.fileName);
    // An unknown NOTE line is appended; the unchanged bytes show the reader leaves lines it does
    // not know in place.
    PutFile(path, kind.content + "NOTE+an unknown line\r\n");
    // With mode 0444 a non-root user cannot open the file for writing. The unchanged mtime and
    // inode show the file was neither rewritten nor replaced by a new one.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    kind.read(path);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(FileBytes(path), kind.content + "NOTE+an unknown line\r\n");
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // Four entries, one per kind, show that reading left no temporary or backup file beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 4);
}

TEST_F(SettingsFilesTest, ANewFileGetsNoAccessForOthersAndARewriteKeepsTheMode) {
  // With a zero umask the created mode is exactly what the writer asks for, which must be 0660 for
  // a new file.
  const mode_t oldMask = ::umask(0);
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string fresh = Path(std::string("new_") + kind.fileName);
    WriteSettingsFile(fresh, kind.content);
    EXPECT_EQ(ModeOf(fresh), 0660u);

    const std::string shared = Path(kind.fileName);
    PutFile(shared, kind.content);
    // A mode set outside the writer must survive the rewrite.
    ASSERT_EQ(::chmod(shared.c_str(), 0644), 0);
    kind.rewrite(shared, "changed");
    EXPECT_NE(FileBytes(shared), kind.content);
    EXPECT_EQ(ModeOf(shared), 0644u);
  }
  ::umask(oldMask);
}

// Runs in a child process: a private mount namespace with a small tmpfs at
// mountPoint, the four files written there, the device filled, and each
// file rewritten. Writes one line per kind to fd: name, TAB, the error's
// message (or "no error"), TAB, "kept" when the old bytes are still there.
// Exits 77 when the namespace or the mount cannot be made.
[[noreturn]] void RewriteOnAFullDevice(const std::string& mountPoint, int fd) {
  // As non-root, the child enters a new user namespace in which it is root, which lets it make a
  // mount namespace and mount tmpfs. Writing "deny" to setgroups must come before an unprivileged
  // process writes gid_map.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    PutFile("/proc/self/setgroups", "deny");
    PutFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    PutFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Making every mount private keeps the tmpfs from propagating back into the parent's mount
  // namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(77);

  std::string report;
  const std::vector<Kind> kinds = Kinds();
  for (const Kind& kind : kinds) PutFile(mountPoint + "/" + kind.fileName, kind.content);
  {
    // Writes 4096-byte blocks until a write returns 0 or fails, which leaves no free space on the
    // 64k device.
    const int filler = ::open((mountPoint + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
  }
  for (const Kind& kind : kinds) {
    const std::string path = mountPoint + "/" + kind.fileName;
    std::string message = "no error";
    try {
      // A 20000-byte value makes each new file too large to fit on the full device, so the rewrite
      // must fail.
      kind.rewrite(path, std::string(20000, 'x'));
    } catch (const SettingsError& e) {
      message = e.what();
    }
    report += std::string(kind.name) + "\t" + message + "\t" +
              (FileBytes(path) == kind.content ? "kept" : "changed") + "\n";
  }
  std::size_t entries = 0;
  // Counting the entries shows whether a failed rewrite left a temporary file behind.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(mountPoint)) ++entries;
  report += "entries\t" + std::to_string(entries) + "\n";
  const bool written =
      ::write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size());
  ::_exit(written ? 0 : 1);
}

TEST_F(SettingsFilesTest, ARewriteOntoAFullDeviceFailsNamingTheFileAndKeepsTheOldOne) {
  const std::string mountPoint = Path("device");
  fs::create_directory(mountPoint);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    RewriteOnAFullDevice(mountPoint, pipeFds[1]);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 77 means the child could not get its namespace or mount, so the test is skipped rather
  // than failed.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace for a small device";
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::string expected;
  for (const Kind& kind : Kinds()) {
    // Each rewrite must fail with the write error naming its file, and each old file must be kept.
    expected += std::string(kind.name) + "\tCannot write file " + mountPoint + "/" + kind.fileName +
                ": No space left on device\tkept\n";
  }
  expected += "entries\t5\n";  // the four files and the filler: no temporary left
  EXPECT_EQ(report, expected);
}

}  // namespace
}  // namespace runner
