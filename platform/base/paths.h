// Stored paths may use "\" or "/"; the system joins with "/". An empty
// directory means the home directory, never the file-system root.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string NormalizePath(std::string_view path);  // "\" -> "/"
std::string JoinPath(std::string_view dir, std::string_view name, std::string_view homeDir = ".");
std::string FileNamePart(std::string_view path);   // after the last "\" or "/"
std::string DirectoryPart(std::string_view path);  // up to and including the last separator
std::string ChangeExtension(std::string_view path, std::string_view ext);
bool FileExists(const std::string& path);

}  // namespace base
