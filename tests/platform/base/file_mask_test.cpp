// File masks: the cases where a listing or a source scan would take a wrong
// file or miss a right one.
#include "platform/base/file_mask.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct MaskCase {
  std::string_view name;
  std::string_view mask;
  std::string_view file;
  bool matches;
};

const MaskCase kMaskCases[] = {
    {"star dot star takes a name without a dot", "*.*", "README", true},
    {"star dot extension needs the extension", "*.for", "X12_850.fo", false},
    {"letters match without regard to case", "*.TRA", "rates.tra", true},
    {"question mark is exactly one character", "po?.inp", "po12.inp", false},
    {"question mark takes any one character", "po?.inp", "po1.inp", true},
    {"star backtracks past an early match", "*a.bat", "banana.bat", true},
    {"a prefix mask keeps its prefix", "ACME*.for", "ORDERS.for", false},
    {"trailing stars match nothing too", "a.bat**", "a.bat", true},
    {"a mask without wildcards is the whole name", "a.bat", "a.bat.bak", false},
};

TEST(FileMask, MatchesAsTheAnalystsPlatformDoes) {
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(base::MatchesFileMask(c.mask, c.file), c.matches) << c.name;
  }
}

}  // namespace
