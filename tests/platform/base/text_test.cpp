#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>

namespace base {
namespace {

struct CompareCase {
  const char* name;
  std::string_view a;
  std::string_view b;
  bool expected;
};

TEST(Text, PrefixesAndSuffixesCompareBytes) {
  const CompareCase starts[] = {
      {"empty prefix", "ISA*00", "", true},
      {"equal", "ISA", "ISA", true},
      {"prefix", "ISA*00", "ISA", true},
      {"longer than the text", "IS", "ISA", false},
      {"case counts", "isa*00", "ISA", false},
      {"bytes above 127", "\xE9t\xE9", "\xE9t", true},
      {"NUL is a byte like any other", std::string_view("A\0B", 3), std::string_view("A\0", 2),
       true},
  };
  for (const CompareCase& c : starts) EXPECT_EQ(StartsWith(c.a, c.b), c.expected) << c.name;

  const CompareCase ends[] = {
      {"empty suffix", "LIN_*", "", true},
      {"suffix", "LIN_*", "_*", true},
      {"longer than the text", "*", "_*", false},
      {"not at the end", "_*LIN", "_*", false},
  };
  for (const CompareCase& c : ends) EXPECT_EQ(EndsWith(c.a, c.b), c.expected) << c.name;
}

TEST(Text, CaseIsFoldedForAsciiLettersOnly) {
  const CompareCase equal[] = {
      {"letters", "norq.EDI", "NORQ.edi", true},
      {"different lengths", "norq", "norq.", false},
      {"empty", "", "", true},
      // Pairs 32 apart that are no letter pair: a fold by bit 5 would join them.
      {"bracket and brace", "[", "{", false},
      {"at sign and grave accent", "@", "`", false},
      {"Latin-1 letters stay as they are", "\xC9", "\xE9", false},
  };
  for (const CompareCase& c : equal) EXPECT_EQ(EqualsNoCase(c.a, c.b), c.expected) << c.name;

  const CompareCase starts[] = {
      {"either case", "execute procedure P", "EXECUTE PROCEDURE ", true},
      {"mixed", "InSeRt into", "INSERT", true},
      {"longer than the text", "INS", "INSERT", false},
      {"bracket is no brace", "{x", "[", false},
  };
  for (const CompareCase& c : starts) EXPECT_EQ(StartsWithNoCase(c.a, c.b), c.expected) << c.name;

  EXPECT_EQ(ToLowerAscii("AbZ[@`{\xC9\xE9]"), "abz[@`{\xC9\xE9]");
  EXPECT_EQ(ToUpperAscii("aBz[@`{\xC9\xE9]"), "ABZ[@`{\xC9\xE9]");
}

TEST(Text, TrimmingTakesBlanksAndControlsOrSpacesAndTabs) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view blanksAndControls;
    std::string_view spacesAndTabs;
  };
  const Case cases[] = {
      {"nothing to take", "a b", "a b", "a b"},
      {"spaces and tabs", " \ta b\t ", "a b", "a b"},
      {"line ends and controls", "\r\n\001a\037", "a", "\r\n\001a\037"},
      {"DEL and non-breaking space stay", "\177a\240", "\177a\240", "\177a\240"},
      {"all blank", " \t\r\n", "", "\r\n"},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimBlanksAndControls(c.text), c.blanksAndControls) << c.name;
    EXPECT_EQ(TrimSpacesAndTabs(c.text), c.spacesAndTabs) << c.name;
  }
}

TEST(Text, IdHashIsSixtyFourBitFnv1a) {
  // Published test vectors of 64-bit FNV-1a.
  EXPECT_EQ(Fnv1a(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(Fnv1a("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(Fnv1a("foobar"), 0x85944171f73967e8ull);
  // A text hashed in pieces hashes as a whole.
  EXPECT_EQ(Fnv1a("bar", Fnv1a("foo")), Fnv1a("foobar"));

  // Transparent: a segment id as a view finds the stored text.
  const std::unordered_set<std::string, IdHash, std::equal_to<>> ids = {"ISA", "GS", "ST"};
  EXPECT_NE(ids.find(std::string_view("GSX").substr(0, 2)), ids.end());
  EXPECT_EQ(ids.find(std::string_view("SE")), ids.end());
}

}  // namespace
}  // namespace base
