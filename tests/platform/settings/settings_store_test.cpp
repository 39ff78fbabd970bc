/*
 * Tests a settings store that finds its file through environment variables, reads key=value lines
 * and writes changed values back. Each test gets a fresh directory from mkdtemp, which TearDown
 * deletes, so the names from Path never meet files left by another test. ScopedEnv sets variables
 * for one case and puts back what was there before, so DefaultPath sees only that case's values.
 * Load of a missing file gives the defaults without creating anything, Set checks a value before
 * taking it, and Save writes the store's lines back to its path.
 */
#include "platform/settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"

namespace store {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "settings_store_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so afterwards pattern holds the name of
    // the directory it created; a null result stops SetUp before dir_ is set.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // remove_all also takes the subdirectories a test creates, such as config/kalmora made by Save.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Binary mode keeps "\r\n" as written; the temporary stream is closed when the statement ends, so
// the bytes are on disk before the next Load reads them.
void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The mask keeps the permission bits and drops the file-type bits: a regular file with mode
// 0100600 gives 0600. A failed stat is recorded as a test failure and returns 0 from the zeroed
// st.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv or unsetenv runs, because those calls may
  // overwrite the storage that getenv's pointer refers to. A null value unsets the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the value seen at construction, or unsets the variable if it had none.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; every caller here passes a
  // string literal.
  const char* name_;
  // Empty when the variable was unset at construction.
  std::optional<std::string> old_;
};

TEST_F(SettingsStoreTest, ThePlaceOfTheStoreFollowsTheEnvironment) {
  struct Case {
    const char* name;
    const char* own;
    const char* xdg;
    std::string expected;
  };
  // The cases give the lookup order: the store's own variable is used as it stands, then
  // XDG_CONFIG_HOME with "/kalmora/settings" added, then HOME with "/.config/kalmora/settings"
  // added. Empty values count as unset.
  const Case cases[] = {
      {"own variable first", "/srv/kalmora/settings", "/xdg", "/srv/kalmora/settings"},
      {"XDG configuration directory", nullptr, "/xdg", "/xdg/kalmora/settings"},
      {"the home directory's .config", nullptr, nullptr, "/home/edi/.config/kalmora/settings"},
      {"an empty variable counts as unset", "", "", "/home/edi/.config/kalmora/settings"},
  };
  // HOME is fixed for the whole loop, so the last fallback has one known result in every case.
  const ScopedEnv home("HOME", "/home/edi");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both inner guards are destroyed at the end of each iteration, so each case starts again from
    // the outer environment.
    const ScopedEnv own("KALMORA_SETTINGS", c.own);
    const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(SettingsStore::DefaultPath(), c.expected);
  }
}

TEST_F(SettingsStoreTest, AKeyTheFileDoesNotSetHasItsDocumentedDefault) {
  // A store with no path still answers with the default.
  EXPECT_EQ(SettingsStore().Get(kFtpDefaultPassword), "quillbend");
  EXPECT_EQ(SettingsStore::Load(Path("missing")).Get(kFtpDefaultPassword), "quillbend");
  EXPECT_FALSE(fs::exists(Path("missing"))) << "reading creates nothing";
}

TEST_F(SettingsStoreTest, FileLinesAreReadByTheirRules) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"plain line", "FtpDefaultPassword=s3cret\n", "s3cret"},
      {"CR LF", "FtpDefaultPassword=s3cret\r\n", "s3cret"},
      {"key trimmed, value as written", "  FtpDefaultPassword\t= two words \n", " two words "},
      {"the later line counts", "FtpDefaultPassword=a\nFtpDefaultPassword=b\n", "b"},
      {"an empty value is a value", "FtpDefaultPassword=\n", ""},
      {"only the first = ends the key", "FtpDefaultPassword=a=b\n", "a=b"},
      {"comment", "# FtpDefaultPassword=x\n", "quillbend"},
      {"line without =", "FtpDefaultPassword\n", "quillbend"},
      {"other keys", "SchedulerFile=/x\n", "quillbend"},
      {"key case matters", "ftpdefaultpassword=x\n", "quillbend"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The default ofstream mode truncates, so each case reads only its own text.
    PutFile(Path("settings"), c.text);
    EXPECT_EQ(SettingsStore::Load(Path("settings")).Get(kFtpDefaultPassword), c.expected);
  }
}

TEST_F(SettingsStoreTest, SavingCreatesAPrivateFileAndDirectoryAndReadsBackTheSame) {
  const std::string path = Path("config/kalmora/settings");
  SettingsStore settings = SettingsStore::Load(path);
  settings.Set(kFtpDefaultPassword, " pass word ");
  // With umask 0, the modes checked below are the ones Save asks for rather than ones the process
  // mask reduced.
  const mode_t oldMask = ::umask(0);
  settings.Save();
  ::umask(oldMask);
  EXPECT_EQ(ModeOf(path), 0600u);
  // Save creates the missing parent directories as well as the file.
  EXPECT_EQ(ModeOf(Path("config/kalmora")), 0700u);
  EXPECT_EQ(base::ReadWholeFile(path), "FtpDefaultPassword= pass word \n");
  EXPECT_EQ(SettingsStore::Load(path).Get(kFtpDefaultPassword), " pass word ");
}

TEST_F(SettingsStoreTest, SavingChangesOnlyTheLineOfTheKeyAndKeepsTheFilesMode) {
  const std::string path = Path("settings");
  // The file mixes a CR LF line, another key and a line without "=". The expected text shows the
  // CR dropped, every other line kept in order and only the FtpDefaultPassword line replaced.
  PutFile(path, "# site settings\r\nSchedulerFile=/srv/s.txt\nFtpDefaultPassword=a\nx\n");
  // A mode other than 0600 shows that Save keeps the existing mode instead of applying the
  // new-file mode.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  SettingsStore settings = SettingsStore::Load(path);
  settings.Set(kFtpDefaultPassword, "b");
  settings.Save();
  EXPECT_EQ(base::ReadWholeFile(path),
            "# site settings\nSchedulerFile=/srv/s.txt\nFtpDefaultPassword=b\nx\n");
  EXPECT_EQ(ModeOf(path), 0640u);
}

TEST_F(SettingsStoreTest, FailuresNameTheFileOrKeyAndNeverTheValue) {
  // The path does not exist yet; Load still binds the store to it.
  SettingsStore settings = SettingsStore::Load(Path("settings"));
  try {
    settings.Set(kFtpDefaultPassword, "top\nsecret");
    ADD_FAILURE() << "a line break was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The setting FtpDefaultPassword cannot hold a line break");
  }
  // After the rejected value the store still takes a valid one, which the failing Save below must
  // then keep out of its message.
  settings.Set(kFtpDefaultPassword, "topsecret");
  // A directory in the file's place can be neither read nor replaced.
  fs::create_directory(Path("settings"));
  // Loading a directory throws rather than giving the defaults the way a missing path does.
  EXPECT_THROW(SettingsStore::Load(Path("settings")), base::FileError);
  try {
    settings.Save();
    ADD_FAILURE() << "saved over a directory";
  } catch (const base::FileError& e) {
    EXPECT_EQ(e.path(), Path("settings"));
    EXPECT_EQ(std::string(e.what()).find("topsecret"), std::string::npos) << e.what();
  }
  // A store built without a path has nowhere to save, which is a usage error rather than a file
  // error.
  EXPECT_THROW(SettingsStore().Save(), std::logic_error);
}

}  // namespace
}  // namespace store
