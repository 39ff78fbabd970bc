// Definition and crosswalk files as every run must see them, edits and all;
// what is kept between runs is only the parsed form of the bytes read last
// time. A file whose bytes are exactly those is not parsed again, and a file
// that has settled and still bears the stamp it had when they were read
// (platform/base/file_stamp.h) is not even read again. Shared by every
// engine of the process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/file_stamp.h"

namespace norq {

namespace detail {
std::shared_ptr<const void> CachedParse(
    std::string_view kind, const std::string& path,
    const std::function<std::shared_ptr<const void>(std::string_view bytes)>& parse,
    const std::optional<base::FileStamp>* stampNow);
}  // namespace detail

// The parsed form of the file at path as it is now. kind keeps apart files
// read in different ways. Throws base::FileError like the line reader;
// whatever parse throws goes to the caller and nothing is kept. stampNow,
// when given, is the file's stamp (base::LookAt) as the caller looked at it
// a moment ago with nothing written since: it stands for the look the cache
// would take itself.
template <typename Parsed>
std::shared_ptr<const Parsed> ParseFileCached(
    std::string_view kind, const std::string& path,
    const std::function<Parsed(std::string_view)>& parse,
    const std::optional<base::FileStamp>* stampNow = nullptr) {
  return std::static_pointer_cast<const Parsed>(detail::CachedParse(
      kind, path,
      [&parse](std::string_view bytes) -> std::shared_ptr<const void> {
        return std::make_shared<const Parsed>(parse(bytes));
      },
      stampNow));
}

// Forgets every parsed file (for tests and memory pressure).
void ClearDefinitionCache();

}  // namespace norq
