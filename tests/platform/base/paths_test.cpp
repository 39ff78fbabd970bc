/*
 * Tests the string helpers for paths, which accept both '/' and '\' as separators. JoinPath and
 * NormalizePath write '/'. DirectoryPart and FileNamePart split at the last separator of either
 * kind and leave the separators as written. ChangeExtension touches only the file name's last
 * extension. FileExists is checked against a real file, a missing file and a directory in a
 * per-process temporary directory.
 */
#include "platform/base/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace base {
namespace {

struct JoinCase {
  const char* dir;
  const char* name;
  const char* expected;
};

TEST(JoinPath, AcceptsEitherSeparatorAndJoinsWithSlash) {
  const JoinCase cases[] = {
      {"/data/in", "a.txt", "/data/in/a.txt"},
      {"/data/in/", "a.txt", "/data/in/a.txt"},
      {"\\data\\in\\", "a.txt", "/data/in/a.txt"},
      {"\\data\\in", "sub\\a.txt", "/data/in/sub/a.txt"},
      {"data/in", "a.txt", "data/in/a.txt"},
      {"/", "a.txt", "/a.txt"},
  };
  for (const JoinCase& c : cases) {
    // The third argument is the home directory. None of these cases uses it, because the directory
    // is never empty, not even the relative "data/in".
    EXPECT_EQ(JoinPath(c.dir, c.name, "/home/kal"), c.expected) << "dir=" << c.dir << " name=" << c.name;
  }
}

TEST(JoinPath, EmptyDirectoryIsTheHomeDirectoryNotTheRoot) {
  // A trailing slash on the home directory does not give a doubled separator.
  EXPECT_EQ(JoinPath("", "partner.ini", "/home/kal"), "/home/kal/partner.ini");
  EXPECT_EQ(JoinPath("", "partner.ini", "/home/kal/"), "/home/kal/partner.ini");
  // Without a home directory, an empty directory becomes ".".
  EXPECT_EQ(JoinPath("", "partner.ini"), "./partner.ini");
}

TEST(NormalizePath, TurnsBackslashesIntoSlashesAndKeepsOtherBytes) {
  EXPECT_EQ(NormalizePath("a\\b/c\\"), "a/b/c/");
  // Bytes above 0x7F pass through untouched; only the backslash is rewritten.
  EXPECT_EQ(NormalizePath("\xE9t\xE9\\x"), "\xE9t\xE9/x");
  EXPECT_EQ(NormalizePath(""), "");
}

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

TEST(PathParts, SplitAtTheLastSeparatorOfEitherKind) {
  const SplitCase cases[] = {
      {"/data/in/a.txt", "/data/in/", "a.txt"},
      {"\\data\\in\\a.txt", "\\data\\in\\", "a.txt"},
      {"/data\\in/a.txt", "/data\\in/", "a.txt"},
      {"/data/in\\a.txt", "/data/in\\", "a.txt"},
      {"a.txt", "", "a.txt"},
      {"/data/in/", "/data/in/", ""},
      {"", "", ""},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(DirectoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
  }
}

struct ExtensionCase {
  const char* path;
  const char* ext;
  const char* expected;
};

TEST(ChangeExtension, ReplacesOnlyTheFileNamesLastExtension) {
  const ExtensionCase cases[] = {
      {"/p/acme", ".ini", "/p/acme.ini"},
      {"/p/acme.txt", ".ini", "/p/acme.ini"},
      {"/p/acme.tar.gz", ".ini", "/p/acme.tar.ini"},
      {"/p.d/acme", ".ini", "/p.d/acme.ini"},
      {"\\p.d\\acme", ".ini", "\\p.d\\acme.ini"},
      {"/p/acme.txt", "", "/p/acme"},
  };
  for (const ExtensionCase& c : cases) {
    EXPECT_EQ(ChangeExtension(c.path, c.ext), c.expected) << c.path;
  }
}

TEST(FileExists, TrueOnlyForFiles) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs in parallel from sharing one directory.
  fs::path dir = fs::temp_directory_path() / ("paths_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "f.txt") << "x";
  EXPECT_TRUE(FileExists((dir / "f.txt").string()));
  EXPECT_FALSE(FileExists((dir / "missing.txt").string()));
  // A directory does not count as a file.
  EXPECT_FALSE(FileExists(dir.string()));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace base
