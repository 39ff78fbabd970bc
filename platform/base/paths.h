// Stored paths may use "\" or "/"; the system joins with "/". An empty
// directory means the home directory, never the file-system root.
#pragma once

#include <string>
#include <string_view>

namespace base {

std::string NormalizePath(std::string_view path);  // "\" -> "/"
// dir + "/" + name, both normalized; no second "/" when dir already ends
// with a separator. An empty dir stands for homeDir.
std::string JoinPath(std::string_view dir, std::string_view name, std::string_view homeDir = ".");
std::string FileNamePart(std::string_view path);   // after the last "\" or "/"
std::string DirectoryPart(std::string_view path);  // up to and including the last separator
// Replaces the extension of the file name (from its last "."), or appends
// ext when it has none; ext carries its dot (".ini"), "" removes it.
std::string ChangeExtension(std::string_view path, std::string_view ext);
// True for an existing file that is not a directory. The path is taken as
// it is (normalize stored paths first).
bool FileExists(const std::string& path);

// Where a file of the installation's own lives: the value of the
// environment variable named overrideVariable when set, otherwise
// "$XDG_CONFIG_HOME/kalmora/<name>" ("~/.config/kalmora/<name>").
std::string UserConfigFile(const char* overrideVariable, std::string_view name);

// Creates dir and every missing directory above it with the given mode.
// Returns 0, or the errno of the first directory that could not be made
// (ENOTDIR when a part of the path is not a directory).
int MakeDirectories(const std::string& dir, unsigned mode);

}  // namespace base
