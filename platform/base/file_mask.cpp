#include "platform/base/file_mask.h"

#include <cstddef>

#include "platform/base/text.h"
#include "platform/base/work_files.h"

namespace base {

namespace {

// Greedy matching with one remembered star: on a mismatch the last star
// takes one more character, which is enough for masks of "*" and "?".
bool MatchFrom(std::string_view mask, std::string_view name) {
  std::size_t m = 0, n = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starAt = m++;
      resumeAt = n;
    } else if (m < mask.size() && (mask[m] == '?' || LowerAscii(mask[m]) == LowerAscii(name[n]))) {
      ++m;
      ++n;
    } else if (starAt != std::string_view::npos) {
      m = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool MatchesFileMask(std::string_view mask, std::string_view name) {
  // A file on its way to another name is nobody's data yet.
  if (IsWorkFileName(name)) return false;
  if (mask == "*.*") return !name.empty();
  return MatchFrom(mask, name);
}

}  // namespace base
