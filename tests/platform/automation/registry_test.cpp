/*
 * Exercises the class-registry file: which path it lives at depending on the environment, how its
 * tab-separated lines (ProgID, CLSID, library path) are read, case-insensitive lookups, lookups
 * noticing every change, adding and removing entries, and refused writes. Apart from the path
 * test, every case uses OwnRegistryTest, so KALMORA_CLASSES points at a file in a directory of
 * that test's own. Files are written and read in binary mode so that CR LF and the absence of a
 * final newline reach the parser unchanged.
 */
#include "platform/automation/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/base/file_stamp.h"
#include "test_registry_file.h"

namespace automation {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets or unsets an environment variable for the span of one case.
class ScopedEnv {
 public:
  // The old value is saved before the change so the destructor can restore it; a null value unsets
  // the variable instead.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the saved value, or unsets the variable if it had none; name_ is kept as a pointer,
  // so the name passed in must outlive the object (string literals here).
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Precedence: a non-empty KALMORA_CLASSES is used as is; otherwise XDG_CONFIG_HOME +
// "/kalmora/classes"; otherwise HOME + "/.config/kalmora/classes". An empty value counts as unset
// for both variables.
TEST(AutomationRegistryPlace, FollowsEnvironment) {
  struct Case {
    const char* classes;
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/r/own-classes", "/x", "/h", "/r/own-classes"},
      {"", "/x", "/h", "/x/kalmora/classes"},
      {nullptr, "/x", "/h", "/x/kalmora/classes"},
      {nullptr, "", "/h", "/h/.config/kalmora/classes"},
      {nullptr, nullptr, "/h", "/h/.config/kalmora/classes"},
  };
  for (const auto& c : cases) {
    // The three objects are destroyed in reverse order at the end of each pass, restoring the
    // environment before the next case.
    ScopedEnv classes("KALMORA_CLASSES", c.classes);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(RegistryFilePath(), c.expected) << c.expected;
  }
}

class AutomationRegistry : public automation_test::OwnRegistryTest {};

// Lookups on an absent file find nothing and must not create it.
TEST_F(AutomationRegistry, MissingFileIsEmpty) {
  EXPECT_TRUE(ReadRegistry().empty());
  EXPECT_FALSE(FindByProgId("norq.EDI"));
  EXPECT_FALSE(fs::exists(registryPath_));
}

// CR before LF is dropped, blank lines and lines with fewer than two tabs are skipped, the library
// path takes the rest of the line including further tabs, and a last line without a line end is
// kept.
TEST_F(AutomationRegistry, ReadsLfAndCrLfAndSkipsLinesWithoutTwoTabs) {
  WriteFile(registryPath_,
            "a.One\t{A1}\t/lib/liba.so\r\n"
            "\r\n"
            "\n"
            "no tabs at all\n"
            "b.Two\t{B2}\n"
            "c.Three\t{C3}\t/lib/with\ttab and space.so\n"
            "d.Four\t{D4}\t/lib/libd.so");  // no line end at the very end
  const std::vector<RegistryEntry> expected = {
      {"a.One", "{A1}", "/lib/liba.so"},
      {"c.Three", "{C3}", "/lib/with\ttab and space.so"},
      {"d.Four", "{D4}", "/lib/libd.so"},
  };
  EXPECT_EQ(ReadRegistry(), expected);
}

// The lookups run while the array is built, all after the file is written; a CLSID matches in any
// case but must keep its braces.
TEST_F(AutomationRegistry, LookupsIgnoreCase) {
  WriteFile(registryPath_, "norq.EDI\t{81DD2FE7-5EA9-4974-9C71-7042207B0805}\t/l/libnorq.so\n");
  const struct {
    std::optional<RegistryEntry> found;
    bool expected;
  } cases[] = {
      {FindByProgId("norq.EDI"), true},
      {FindByProgId("NORQ.edi"), true},
      {FindByProgId("norq.ED"), false},
      {FindByClsid("{81dd2fe7-5ea9-4974-9c71-7042207b0805}"), true},
      {FindByClsid("81DD2FE7-5EA9-4974-9C71-7042207B0805"), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].found.has_value(), cases[i].expected) << "case " << i;
    if (cases[i].found) {
      EXPECT_EQ(cases[i].found->libraryPath, "/l/libnorq.so");
    }
  }
}

// Lookups keep what they read while the file keeps its stamp; every change
// of the registry between two lookups must still be seen. Files count as
// settled the moment they are written, so that the kept entries are used.
TEST_F(AutomationRegistry, LookupsSeeEveryChangeOfTheRegistry) {
  // The previous setting is returned and put back at the end of the test.
  const auto settleBefore = base::SetSettleTime(-std::chrono::hours(1));
  const std::string other = (fs::path(registryPath_).parent_path() / "other").string();
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* library;  // of a.One afterwards; nullptr: not registered
  };
  // The cases run in order on one registry and each starts from what the one before it left.
  const Case cases[] = {
      {"rewritten in place, same size, one second later",
       [&] {
         // The new content has the same size as the old, so only the raised modification time
         // tells the lookup that the file changed.
         const auto time = fs::last_write_time(registryPath_);
         WriteFile(registryPath_, "a.One\t{A1}\t/b/a.so\n");
         fs::last_write_time(registryPath_, time + std::chrono::seconds(1));
       },
       "/b/a.so"},
      {"the entry replaced", [] { AddRegistryEntries({{"a.One", "{A1}", "/c/a.so"}}); }, "/c/a.so"},
      {"the entry removed", [] { RemoveRegistryEntries({"a.One"}); }, nullptr},
      {"another registry named",
       [&] {
         // Pointing KALMORA_CLASSES at another file must make the next lookup read that file, not
         // the entries kept from the first one.
         WriteFile(other, "a.One\t{A1}\t/d/a.so\n");
         setenv("KALMORA_CLASSES", other.c_str(), 1);
       },
       "/d/a.so"},
      {"the registry removed", [&] { fs::remove(other); }, nullptr},
  };
  // These first lookups fill the kept entries that each change below must override.
  WriteFile(registryPath_, "a.One\t{A1}\t/a/a.so\n");
  ASSERT_EQ(FindByProgId("a.One")->libraryPath, "/a/a.so");
  ASSERT_EQ(FindByClsid("{A1}")->libraryPath, "/a/a.so");
  for (const Case& c : cases) {
    c.change();
    const std::optional<RegistryEntry> found = FindByProgId("a.One");
    EXPECT_EQ(found.has_value(), c.library != nullptr) << c.name;
    if (found && c.library) EXPECT_EQ(found->libraryPath, c.library) << c.name;
  }
  base::SetSettleTime(settleBefore);
}

// Adding drops every line whose ProgID or CLSID matches a new entry in any case (A.ONE replaces
// a.One, {b2} replaces {B2}), keeps the rest, appends the new entries in their given order and
// rewrites all lines with LF endings; removal matches ProgIDs in any case and ignores names not
// present.
TEST_F(AutomationRegistry, AddReplacesSameProgIdOrClsidAndRemoveIgnoresCase) {
  WriteFile(registryPath_,
            "a.One\t{A1}\t/old/a.so\r\n"
            "b.Two\t{B2}\t/old/b.so\r\n"
            "c.Three\t{C3}\t/old/c.so\r\n");
  AddRegistryEntries({{"A.ONE", "{A1-new}", "/new/a.so"}, {"b.Renamed", "{b2}", "/new/b.so"}});
  EXPECT_EQ(ReadFile(registryPath_),
            "c.Three\t{C3}\t/old/c.so\n"
            "A.ONE\t{A1-new}\t/new/a.so\n"
            "b.Renamed\t{b2}\t/new/b.so\n");

  RemoveRegistryEntries({"a.one", "not.There"});
  EXPECT_EQ(ReadFile(registryPath_),
            "c.Three\t{C3}\t/old/c.so\n"
            "b.Renamed\t{b2}\t/new/b.so\n");
}

// Missing parent directories are created, and after the write only the registry and its lock file
// remain there.
TEST_F(AutomationRegistry, WriteCreatesDirectoriesAndLeavesNoTemporaryFile) {
  const fs::path nested = fs::path(registryPath_).parent_path() / "x" / "y" / "classes";
  setenv("KALMORA_CLASSES", nested.c_str(), 1);
  AddRegistryEntries({{"a.One", "{A1}", "/lib/a.so"}});
  EXPECT_EQ(ReadFile(nested), "a.One\t{A1}\t/lib/a.so\n");
  for (const auto& f : fs::directory_iterator(nested.parent_path())) {
    const std::string name = f.path().filename().string();
    EXPECT_TRUE(name == "classes" || name == "classes.lock") << name;
  }
}

// The write fails naming the path and leaves the directory in place, with no temporary file beside
// it.
TEST_F(AutomationRegistry, DirectoryInPlaceOfTheFileFailsNamingIt) {
  fs::create_directories(registryPath_);
  try {
    AddRegistryEntries({{"a.One", "{A1}", "/lib/a.so"}});
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find(registryPath_), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::is_directory(registryPath_));
  for (const auto& f : fs::directory_iterator(fs::path(registryPath_).parent_path())) {
    const std::string name = f.path().filename().string();
    EXPECT_TRUE(name == "classes" || name == "classes.lock") << name;
  }
}

// The error names the file standing where a directory is needed, and that file keeps its content.
TEST_F(AutomationRegistry, ParentThatIsAFileFailsNamingIt) {
  WriteFile(registryPath_, "a.One\t{A1}\t/lib/a.so\n");
  const std::string below = registryPath_ + "/classes";
  setenv("KALMORA_CLASSES", below.c_str(), 1);
  try {
    AddRegistryEntries({{"b.Two", "{B2}", "/lib/b.so"}});
    FAIL() << "no error";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find(registryPath_), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFile(registryPath_), "a.One\t{A1}\t/lib/a.so\n");
}

// Empty fields and fields holding a tab, CR or LF are refused before anything is written, so the
// registry file is never created.
TEST_F(AutomationRegistry, FieldsThatWouldBreakTheLineAreRefused) {
  const std::vector<RegistryEntry> bad = {
      {"", "{A1}", "/lib/a.so"},
      {"a.One", "", "/lib/a.so"},
      {"a.One", "{A1}", ""},
      {"a\tOne", "{A1}", "/lib/a.so"},
      {"a.One", "{A1}\r", "/lib/a.so"},
      {"a.One", "{A1}", "/lib/a\n.so"},
  };
  for (const auto& entry : bad) {
    EXPECT_THROW(AddRegistryEntries({entry}), RegistryError) << entry.progId << entry.clsid;
  }
  EXPECT_FALSE(fs::exists(registryPath_));
}

}  // namespace
}  // namespace automation
