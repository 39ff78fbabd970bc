#include "engine/definitions/definition_cache.h"

#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/base/file_stamp.h"
#include "platform/base/file_update.h"

namespace norq {

namespace {

// A handful of definitions serve a whole scenario; files far larger than a
// definition are parsed every time rather than kept.
constexpr size_t kMaxEntries = 64;
constexpr size_t kMaxKeptBytes = 4 * 1024 * 1024;

struct Entry {
  std::string bytes;
  std::shared_ptr<const void> parsed;
  // Taken before the bytes were read, when the file had settled: while the
  // file keeps it, the bytes are still the file's and need not be read.
  std::optional<base::FileStamp> stamp;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
  size_t keptBytes = 0;
};

Cache& TheCache() {
  static Cache* cache = new Cache();  // never destroyed: engines may run at exit
  return *cache;
}

}  // namespace

namespace detail {

std::shared_ptr<const void> CachedParse(
    std::string_view kind, const std::string& path,
    const std::function<std::shared_ptr<const void>(std::string_view bytes)>& parse,
    const std::optional<base::FileStamp>* stampNow) {
  std::string key(kind);
  key += '\0';
  key += path;

  Cache& cache = TheCache();
  std::optional<base::FileStamp> kept;
  {
    const std::lock_guard lock(cache.mutex);
    const auto found = cache.entries.find(key);
    if (found != cache.entries.end()) kept = found->second.stamp;
  }
  if (kept && (stampNow != nullptr ? *stampNow == kept : base::HasStamp(path, *kept))) {
    const std::lock_guard lock(cache.mutex);
    const auto found = cache.entries.find(key);
    if (found != cache.entries.end() && found->second.stamp == kept) return found->second.parsed;
  }
  const std::optional<base::FileStamp> stamp = base::SettledStamp(path);
  std::string bytes = base::ReadWholeFile(path);
  {
    const std::lock_guard lock(cache.mutex);
    const auto found = cache.entries.find(key);
    if (found != cache.entries.end() && found->second.bytes == bytes) {
      found->second.stamp = stamp;
      return found->second.parsed;
    }
  }
  // Parsed outside the lock: another engine may parse the same file at the
  // same time, and either result is the same.
  std::shared_ptr<const void> parsed = parse(bytes);
  if (bytes.size() > kMaxKeptBytes) return parsed;

  const std::lock_guard lock(cache.mutex);
  const auto found = cache.entries.find(key);
  if (found != cache.entries.end()) {
    cache.keptBytes -= found->second.bytes.size();
    cache.entries.erase(found);
  }
  if (cache.entries.size() >= kMaxEntries || cache.keptBytes + bytes.size() > kMaxKeptBytes) {
    cache.entries.clear();
    cache.keptBytes = 0;
  }
  cache.keptBytes += bytes.size();
  cache.entries.emplace(std::move(key), Entry{std::move(bytes), parsed, stamp});
  return parsed;
}

}  // namespace detail

void ClearDefinitionCache() {
  Cache& cache = TheCache();
  const std::lock_guard lock(cache.mutex);
  cache.entries.clear();
  cache.keptBytes = 0;
}

}  // namespace norq
