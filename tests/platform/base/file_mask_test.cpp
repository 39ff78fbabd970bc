// File masks: the cases where a listing or a source scan would take a wrong
// file or miss a right one.
#include "platform/base/file_mask.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/base/work_files.h"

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

// What a writer leaves while it writes, and a kill leaves for good: the
// temporary file of a rewrite, the copy in progress of a move. No mask of a
// scenario or a tree reaches it, however wide.
TEST(FileMask, NoMaskMatchesAWorkFileLeftBehind) {
  const std::string path = base::WorkFileFor("/in/order.x12");
  ASSERT_TRUE(path.starts_with("/in/")) << path;
  const std::string left = path.substr(4);
  ASSERT_TRUE(base::IsWorkFileName(left));
  for (const std::string_view mask : {"*", "*.*", "?*", ".*", ".~*", "*x12*", "*.x12", "order*"}) {
    EXPECT_FALSE(base::MatchesFileMask(mask, left)) << mask << " takes " << left;
  }
  EXPECT_EQ(base::WorkFileOwner(left), static_cast<long>(::getpid()));
  EXPECT_EQ(base::WorkFileOwner(".~kalmora-job_BUYERCO.ini"), 0);
  EXPECT_TRUE(base::MatchesFileMask("*", "order.x12"));
}

}  // namespace
