#include "platform/base/paths.h"

#include <sys/stat.h>

namespace base {

namespace {

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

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

std::string DirectoryPart(std::string_view path) {
  std::size_t sep = LastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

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

}  // namespace base
