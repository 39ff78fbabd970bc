// Reading a small file whole, with the same failure texts as the line
// reader: "Cannot open file <path>: <reason>", "Cannot read file ...".
#pragma once

#include <string>

namespace base {

// The bytes of the file as they are. Throws base::FileError naming the file;
// a directory fails to open.
std::string ReadWholeFile(const std::string& path);

}  // namespace base
