/*
 * Path helpers that treat "/" and "\" alike as separators: normalizing, joining, splitting into
 * directory and name, and swapping extensions. They also locate a per-user config file from the
 * environment or the password database and make directory chains.
 */
#include "platform/base/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace base {

namespace {

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

// Only backslashes change, so "a\b" becomes "a/b"; "." and ".." and doubled slashes stay.
std::string NormalizePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// An empty dir falls back to homeDir, and "/" is added only when missing: ("d", "f") and ("d/",
// "f") both give "d/f".
std::string JoinPath(std::string_view dir, std::string_view name, std::string_view homeDir) {
  std::string out = NormalizePath(dir.empty() ? homeDir : dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += NormalizePath(name);
  return out;
}

std::string FileNamePart(std::string_view path) {
  std::size_t sep = LastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// Keeps the trailing separator, so "a/b.txt" splits into "a/" and FileNamePart's "b.txt".
std::string DirectoryPart(std::string_view path) {
  std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

// A dot counts only after the last separator: "dir.x/file" keeps its whole name and gets ext
// appended.
std::string ChangeExtension(std::string_view path, std::string_view ext) {
  std::size_t dot = path.find_last_of('.');
  std::size_t sep = LastSeparator(path);
  std::string_view stem = path;
  if (dot != std::string_view::npos && (sep == std::string_view::npos || dot > sep)) {
    stem = path.substr(0, dot);
  }
  std::string out(stem);
  out += ext;
  return out;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Without HOME and a password entry, home stays empty and the path starts at "/.config".
std::string UserConfigFile(const char* overrideVariable, std::string_view name) {
  if (std::string own = EnvValue(overrideVariable); !own.empty()) return own;
  std::string config = EnvValue("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::string home = EnvValue("HOME");
    if (home.empty()) {
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    config = home + "/.config";
  }
  return config + "/kalmora/" + std::string(name);
}

// Returns 0 or an errno. Parents are made first, and mkdir's EEXIST counts as success.
int MakeDirectories(const std::string& dir, unsigned mode) {
  if (dir.empty() || dir == "/" || dir == ".") return 0;
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const std::size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (const int err = MakeDirectories(dir.substr(0, slash), mode)) return err;
  }
  if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST) return errno;
  return 0;
}

}  // namespace base
