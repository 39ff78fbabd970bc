/*
 * Tests how target records are built, kept, flushed and written. The TargetWriting fixture fills
 * the segment table (Tarraysg22) and the element table (Tarraysg33), stages collected values in
 * the temp table, and then drives PlaceValue, KeepRecord, the flush calls and the header and
 * trailer writers against one RunState. Target() closes the target file before reading it back, so
 * each test reads it only once all of its writes are done. The ShortCopies tests check run_text's
 * copy, fill and upper-case copy byte for byte against memcpy, memset and base::UpperAscii.
 */
#include "engine/writing/target_writing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/state/run_text.h"
#include "engine/writing/crosswalk.h"
#include "engine/writing/target_actions.h"
#include "engine_test_files.h"
#include "platform/base/text.h"
#include "platform/base/ui_hook.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;

// Each test gets a fresh RunState whose error log and target file live in the test's own
// directory, with target options decoded from "TAB".
class TargetWriting : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    // An empty UI hook is installed before the run state is built.
    base::SetUiHook({});
    RunSettings settings;
    settings.mapSwitch = 1;
    state_ = std::make_unique<RunState>(settings, Separators());
    state_->files.errorLog.Create(Path("error.log"), "error file");
    state_->files.targetFile.Create(Path("target.txt"), "target file");
    Format("TAB");
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Options such as recordSuffix, noLineEnd and the target kind are derived from destFormat only
  // by DecodeTargetOptions. A test that changes the format word must therefore go through here, or
  // those options keep the old word's values.
  void Format(const std::string& word) {
    state_->definitions.destFormat = word;
    DecodeTargetOptions(*state_);
  }
  // Appends an 11-cell segment row: the id goes in cell 1, the separator in cell 2, the element
  // count in cell 6, the rule in cell 7, the level in cell 9 and the kind in cell 10.
  void Segment(const std::string& id, const std::string& separator, int count,
               const std::string& rule = "", const std::string& level = "",
               const std::string& kind = "") {
    state_->definitions.Tarraysg22.Append(
        {"", id, separator, "", "", "", std::to_string(count), rule, "", level, kind});
  }
  // Appends an 11-cell element row: the owning segment goes in cell 0, the position in cell 1, the
  // element id in cell 2, the length in cell 3, the separator in cell 4 and the kind in cell 10.
  void Element(const std::string& segment, int position, const std::string& id,
               const std::string& length = "", const std::string& separator = "|",
               const std::string& kind = "") {
    state_->definitions.Tarraysg33.Append(
        {segment, std::to_string(position), id, length, separator, "", "", "", "", "", kind});
  }
  // A collected value, as a crosswalk row leaves it.
  void Value(const std::string& record, const std::string& fields, const std::string& value,
             const std::string& formula = "") {
    // Fills the table's last row and then appends a blank one, so the table always ends in a blank
    // row for the next call. This expects the temp table to hold at least one row, as it does
    // after ResetTempArray.
    GenerationTable& temp = state_->target.TempValues();
    const size_t last = temp.size() - 1;
    temp.Set(last, kTempRecord, record);
    temp.Set(last, kTempFields, fields);
    temp.Set(last, kTempValue, value);
    temp.Set(last, kTempFormula, formula);
    temp.Append(TableRow(kTempValueColumns));
  }
  // listIndex picks which list group of each value row is used; the tests use 1 for the first
  // group.
  std::string Build(const std::string& name, size_t listIndex = 1, bool closeTags = false) {
    PlaceValue(*state_, name, listIndex, closeTags);
    return state_->target.DestRecord;
  }
  std::string Target() {
    state_->files.targetFile.Close();
    return ReadFile(Path("target.txt"));
  }

  std::filesystem::path dir_;
  std::unique_ptr<RunState> state_;
};

// Values, fields and their fills are laid into records by short copies and
// fills done in place: at every length around the word sizes, and from and
// to places not aligned to them, each gives what the library call gives and
// leaves the bytes around the place alone.
TEST(ShortCopies, GiveWhatTheLibraryCopyGives) {
  // Bytes cycle from 'A' over 50 values, so all 48 source bytes differ and a copy from the wrong
  // offset shows.
  std::string source(48, '\0');
  for (size_t at = 0; at < source.size(); ++at) source[at] = static_cast<char>('A' + at % 50);
  for (size_t length = 0; length <= 40; ++length) {
    for (size_t from = 0; from < 4; ++from) {
      for (size_t to = 0; to < 4; ++to) {
        SCOPED_TRACE(std::to_string(length) + " bytes from " + std::to_string(from) + " to " +
                     std::to_string(to));
        // The largest write ends at byte 3 + 40 = 43 of 52. The '#' bytes past it are part of the
        // comparison, which is what proves the bytes around the place stay untouched.
        std::string copied(52, '#');
        std::string expected = copied;
        run_text::Copy(copied.data() + to, source.data() + from, length);
        std::memcpy(expected.data() + to, source.data() + from, length);
        EXPECT_EQ(copied, expected);
      }
    }
  }
}

TEST(ShortCopies, FillsGiveWhatTheLibraryFillGives) {
  // '\xFF' checks that a byte with the high bit set is spread through a word fill unchanged.
  for (const char byte : {'0', ' ', '\xFF'}) {
    for (size_t length = 0; length <= 40; ++length) {
      for (size_t to = 0; to < 4; ++to) {
        SCOPED_TRACE(std::to_string(length) + " bytes at " + std::to_string(to));
        std::string filled(48, '#');
        std::string expected = filled;
        run_text::Set(filled.data() + to, byte, length);
        std::memset(expected.data() + to, byte, length);
        EXPECT_EQ(filled, expected);
      }
    }
  }
}

// Upper-case copies go a word at a time: every byte value, at every
// length and place, gives what the byte by byte change gives, and the
// bytes around are left alone.
TEST(ShortCopies, UpperCopiesGiveWhatEachByteUpperGives) {
  // Holds each of the 256 byte values, then 40 more, so every length can start anywhere in the
  // table.
  std::string source(256 + 40, '\0');
  for (size_t at = 0; at < source.size(); ++at) source[at] = static_cast<char>(at % 256);
  for (size_t length = 0; length <= 40; ++length) {
    // Stepping by 3 shifts each byte value through different alignments. The bound keeps every
    // read inside the source.
    for (size_t from = 0; from + length <= source.size(); from += 3) {
      for (size_t to = 0; to < 4; ++to) {
        SCOPED_TRACE(std::to_string(length) + " bytes from " + std::to_string(from) + " to " +
                     std::to_string(to));
        std::string copied(48, '#');
        std::string expected = copied;
        run_text::CopyUpper(copied.data() + to, source.data() + from, length);
        for (size_t i = 0; i < length; ++i) {
          expected[to + i] = base::UpperAscii(source[from + i]);
        }
        // ASSERT stops at the first mismatch; the loops run thousands of cases.
        ASSERT_EQ(copied, expected);
      }
    }
  }
}

TEST_F(TargetWriting, TargetFormatWordGivesSuffixAndLineEnd) {
  struct Case {
    const char* word;
    const char* suffix;
    bool noLineEnd;
  };
  const Case cases[] = {
      {"X12", "", false},        {"X12,~", "~", false}, {"TAB,x12", "x", true},
      {"TAB, ~", "", false},     {"TAB, ab", "", true}, {"FORM,~", "", false},
      {"EDIFACT,'", "'", false}, {"X12,", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // noLineEnd is set true before each decode, so a false result shows that decoding itself
    // cleared it. For example, "TAB,x12" keeps it true with suffix "x", while "TAB, ~" clears it
    // and gives no suffix.
    state_->target.noLineEnd = true;
    Format(c.word);
    EXPECT_EQ(state_->target.recordSuffix, c.suffix);
    EXPECT_EQ(state_->target.noLineEnd, c.noLineEnd);
  }
}

// The kind of target is the beginning of the word before the options'
// comma; a kind's name behind the comma, or cut by it, is none.
TEST_F(TargetWriting, TargetKindIsTheBeginningOfTheFormatWord) {
  struct Case {
    const char* word;
    bool xml;
    bool x12;
    bool edifact;
  };
  // "XMLX" still counts as XML, but "XM,L" does not, because the comma cuts the kind's name.
  const Case cases[] = {
      {"XML", true, false, false},        {"XML,~", true, false, false},
      {"XMLX", true, false, false},       {"XM,L", false, false, false},
      {"FIXED,XML", false, false, false}, {"X12,~", false, true, false},
      {"X1,2", false, false, false},      {"EDIFACT,'", false, false, true},
      {"EDI,FACT", false, false, false},  {"", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Format(c.word);
    EXPECT_EQ(IsXmlTarget(*state_), c.xml);
    EXPECT_EQ(IsX12Target(*state_), c.x12);
    EXPECT_EQ(IsEdifactTarget(*state_), c.edifact);
  }
}

TEST_F(TargetWriting, ValuesArePaddedOrCutToTheirLength) {
  struct Case {
    const char* length;
    std::string value;
    std::string placed;
  };
  // Lengths of 0, empty or negative leave the value as it is. A positive length pads with spaces
  // or cuts, so "ABCDEF" at length 3 gives "ABC".
  const Case cases[] = {
      {"10", "ABC", "ABC       "},
      {"3", "ABCDEF", "ABC"},
      {"5", "", "     "},
      {"0", "ABC", "ABC"},
      {"", "ABC", "ABC"},
      {"-2", "ABC", "ABC"},
      // Far beyond any pad text: still the full length.
      {"200", "A", "A" + std::string(199, ' ')},
      // A value is data, never formula text.
      {"8", "A|B)x(", "A|B)x(  "},
      {"7", "KEEP1", "KEEP1  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.length) + " " + c.value);
    // Both tables and the temp values are reset for each case, so rows from the previous case
    // cannot match record R.
    state_->definitions.Tarraysg22 = EmptyTable(11);
    state_->definitions.Tarraysg33 = EmptyTable(11);
    ResetTempArray(*state_);
    // Empty segment and element separators leave the record as the id followed directly by the
    // placed value.
    Segment("R", "", 1);
    Element("R", 1, "F", c.length, "");
    Value("R", "F", c.value);
    EXPECT_EQ(Build("R"), "R" + c.placed);
  }
}

TEST_F(TargetWriting, EveryRowNamingAFieldPlacesItsValue) {
  Segment("R", "+", 4);
  Element("R", 2, "F2");
  Element("R", 1, "F1");
  Element("R", 3, "C3", "", "|", "C");  // composite header: no value of its own
  Element("R", 3, "F3");
  Element("R", 5, "F5");  // beyond the segment's element count
  Element("Q", 4, "F4");  // another segment
  Value("R", "F1", "x");
  Value("R", "F1,F3", "y");
  Value("S", "F2", "other record");
  // Only rows of record R reach the record: the S row's text does not appear in the expected
  // result.
  EXPECT_EQ(Build("R"), "R+x|y||y|");
}

TEST_F(TargetWriting, ListGroupsPickFieldsAndFormulasOfEachRecord) {
  Segment("R", "+", 2);
  Element("R", 1, "F1");
  Element("R", 2, "F2");
  // Each field takes the formula in the same comma position, so F1 gets VAL(one) and F2 gets
  // VAL(two).
  Value("R", "F1,F2", "v", "VAL(one),VAL(two)");
  EXPECT_EQ(Build("R", 1), "R+one|two|");
  EXPECT_EQ(Build("R", 2), "R+||") << "a plain cell is the first record's group";

  ResetTempArray(*state_);
  // In list group 2, F2 pairs with an empty formula and keeps the row's value "w", while F1 pairs
  // with VAL(first). Group 1 names only G1, which is no element of R, so both slots stay empty.
  Value("R", "(G1),(F2,F1)", "w", "[VAL(g)],[,VAL(first)]");
  EXPECT_EQ(Build("R", 1), "R+||");
  EXPECT_EQ(Build("R", 2), "R+first|w|");
}

TEST_F(TargetWriting, RecordNamesWithPrefixOrInstance) {
  Segment("LOOP", "", 1, "", "", "L");  // a loop row is never a record
  Segment("R", "+", 1);
  Element("R", 1, "F");
  struct Case {
    const char* name;
    bool built;
    const char* record;
  };
  // A "pre/" prefix and an "_*12" instance suffix still resolve to R. "R_*" with no number, an
  // unknown id, and a loop row build nothing and leave DestRecord empty.
  const Case cases[] = {
      {"R", true, "R+a|"},        {"pre/R", true, "R+a|"}, {"R_*12", true, "R+a|"},
      {"pre/R_*2", true, "R+a|"}, {"Q", false, ""},        {"LOOP", false, ""},
      {"R_*", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTempArray(*state_);
    Value(c.name, "F", "a");
    const PlacedRecord placed = PlaceValue(*state_, c.name, 1, false);
    EXPECT_EQ(placed.built, c.built);
    EXPECT_EQ(state_->target.DestRecord, c.record);
  }
  ResetTempArray(*state_);
  Value("R", "F", "a");
  // The value row is recorded under "R", so asking for instance 1 finds no matching values.
  EXPECT_FALSE(PlaceValue(*state_, "R_*1", 1, false).built) << "no values for this instance";
}

TEST_F(TargetWriting, XmlValuesBecomeElementsAndAttributesEscaped) {
  Format("XMLDTD");
  Segment("<order>", "", 6, "", "2");
  Element("<order>", 1, "no", "", "");
  Element("<order>", 2, "<Value>", "", "");
  Element("<order>", 3, "<id>", "", "");
  Element("<order>", 4, "NULL", "", "");
  Element("<order>", 5, "kind", "", "");
  Element("<order>", 6, "<note>", "", "");
  Value("<order>", "no,<Value>,<id>", "a<b & \"c\">");
  // Escaping is the same in the attribute and in the text. Element ids without brackets become
  // attributes and "<Value>" becomes bare text, so the valueless "kind" attribute is absent while
  // the valueless "<note>" element is still written empty.
  EXPECT_EQ(Build("<order>"),
            "<order no=\"a&lt;b &amp; &quot;c&quot;&gt;\">"
            "a&lt;b &amp; &quot;c&quot;&gt;"
            "<id>a&lt;b &amp; &quot;c&quot;&gt;</id><note></note>");
}

TEST_F(TargetWriting, NoEmptyTagsLeavesOutBlankElementsAndAttributes) {
  Format("XMLDTD");
  Segment("<r>", "", 3, "", "2");
  Element("<r>", 1, "at", "", "");
  Element("<r>", 2, "<a>", "", "");
  Element("<r>", 3, "<b>", "", "");
  Value("<r>", "at,<a>", "   ");
  Value("<r>", "<b>", "x");
  EXPECT_EQ(Build("<r>"), "<r at=\"   \"><a>   </a><b>x</b>");
  // The three-space value now counts as blank, so both the attribute and the element it filled are
  // dropped.
  state_->target.noEmptyTags = true;
  EXPECT_EQ(Build("<r>"), "<r><b>x</b>");
}

// Records of "Y" rows close the open records of their level and below.
TEST_F(TargetWriting, ClosingTagsFollowTheRecordLevels) {
  Format("XMLDTD");
  Segment("<?xml>", "", 1, "", "1");
  Segment("<a>", "", 1, "", "2");
  Segment("<b>", "", 1, "", "3");
  Element("<a>", 1, "<x>", "", "");
  Element("<b>", 1, "<x>", "", "");
  Element("<?xml>", 1, "<x>", "", "");
  // At level 3, a second <b> first writes </b>. At level 2, an <a> closes the open <b> and <a>.
  // The level-1 "<?xml>" closes both <a> records still open.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"<?xml>", "1"},
                                                        {"<a>", "1"},
                                                        {"<b>", "2"},
                                                        {"<b>", "3"},
                                                        {"<a>", "4"},
                                                        {"at@3/<a>", "5"},
                                                        {"<?xml>", "7"}}) {
    ResetTempArray(*state_);
    Value(name, "<x>", value);
    PlaceValue(*state_, name, 1, true);
    WriteTargetRecord(*state_, state_->target.DestRecord);
  }
  // The trailer adds nothing here: the expected file ends with the last record.
  WriteTrailer(*state_);
  EXPECT_EQ(Target(),
            "<?xml><x>1</x>\r\n"
            "<a><x>1</x>\r\n"
            "<b><x>2</x>\r\n"
            "</b>\r\n<b><x>3</x>\r\n"
            "</b>\r\n</a>\r\n<a><x>4</x>\r\n"
            "<a><x>5</x>\r\n"
            // The declaration's own closing tag is never written.
            "</a>\r\n</a>\r\n<?xml><x>7</x>\r\n");
}

TEST_F(TargetWriting, KeptXmlRecordsNestInsideTheRecordBefore) {
  Format("XMLDTD");
  Segment("<a>", "", 0, "", "2");
  Segment("<b>", "", 0, "", "3");
  // Segments with element count 0 give records with no elements, so only the tags show in the
  // buffer.
  for (const char* name : {"<a>", "<b>", "<b>"}) {
    ResetTempArray(*state_);
    Value(name, "", "");
    const PlacedRecord placed = PlaceValue(*state_, name, 1, false);
    KeepRecord(*state_, placed);
  }
  // Each closing tag is its own buffer entry, and the second <b> goes in before </a>, so the
  // entries nest instead of being appended at the end. OutputLevels holds the level on each
  // closing entry.
  EXPECT_EQ(state_->target.OutputBuffer,
            (std::vector<std::string>{"<a>", "<b>", "</b>", "<b>", "</b>", "</a>"}));
  EXPECT_EQ(state_->target.OutputLevels, (std::vector<std::string>{"", "", "3", "", "3", "2"}));
  EXPECT_EQ(state_->target.lastKeptEntry, 4u);
  FlushOutputBuffer(*state_);
  // A flush writes each buffer entry on its own line.
  EXPECT_EQ(Target(), "<a>\r\n<b>\r\n</b>\r\n<b>\r\n</b>\r\n</a>\r\n");
}

TEST_F(TargetWriting, OutputBufferGrowsBeyondItsOldSize) {
  Segment("R", "", 0);
  for (int i = 0; i < 100005; ++i) {
    state_->target.DestRecord = "R";
    // A segment with no elements and no level keeps one entry per record, so the size equals the
    // number of records kept.
    KeepRecord(*state_, PlacedRecord{true, "R", "", 0, nullptr});
  }
  EXPECT_EQ(state_->target.OutputBuffer.size(), 100005u);
}

TEST_F(TargetWriting, GetIdSelectsTheRecordsTaggedBySetId) {
  Format("XMLDTD");
  Segment("<a>", "", 0, "", "2");
  const auto keep = [&](const std::string& tag) {
    state_->target.DestRecord = "<a " + tag + ">";
    KeepRecord(*state_, PlacedRecord{true, "<a>", "", 2, nullptr});
    // SETID tags the record just kept. The third record is kept without a tag.
    if (!tag.empty()) EvalFormula(*state_, "SETID(" + tag + ")", 0);
  };
  keep("A");
  keep("B");
  keep("");
  keep("A");
  // With a GETID selection, the first flush writes only the two A-tagged records and leaves the
  // buffer in place. Once the selection is cleared, the second flush writes all four records.
  EvalFormula(*state_, "GETID(A)", 0);
  FlushOutputBuffer(*state_);
  state_->target.GetIdSelection.clear();
  FlushOutputBuffer(*state_);
  EXPECT_EQ(Target(),
            "<a A>\r\n</a>\r\n<a A>\r\n</a>\r\n"
            "<a A>\r\n</a>\r\n<a B>\r\n</a>\r\n<a >\r\n</a>\r\n<a A>\r\n</a>\r\n");
}

// A flush runs the current row's BEFORE COMMIT on every entry and stores the
// result back; "N" counts without writing; the post-action runs per entry.
TEST_F(TargetWriting, FlushUsesTheCurrentCrosswalkRow) {
  state_->target.OutputBuffer = {"one", "", "two"};
  state_->target.OutputTags = {"", "", ""};
  state_->target.OutputLevels = {"", "", ""};
  // Cell 5 holds "  N", cell 6 the BEFORE COMMIT formula and cell 7 the post-action run for each
  // entry.
  state_->definitions.Tfiltergrid.Append({"", "", "", "", "", "  N", "KEEP1=UPPER(SELF)", "SCT4", ""});
  state_->target.currentFilterRow = 1;
  FlushOutputBuffer(*state_);
  EXPECT_EQ(state_->target.OutputBuffer, (std::vector<std::string>{"ONE", "", "TWO"}));
  // COUNTREC counts all three entries, the empty one included. Accumulator 4 reaches 2, matching
  // the two non-empty entries.
  EXPECT_EQ(state_->target.COUNTREC, 3);
  EXPECT_EQ(state_->formula.accumulators[4], 2.0);
  // The flush gives SELF back the value it had before.
  EXPECT_EQ(state_->source.SelfValue, "");
  // The flush a "KM" row asked for writes whatever the "N" says.
  FlushRequestedRecords(*state_);
  // The empty entry is not written.
  EXPECT_EQ(Target(), "ONE\r\nTWO\r\n");
}

TEST_F(TargetWriting, RecordFormulaSeesTheRecordAsSelf) {
  state_->target.DestRecord = "N1*a~";
  state_->source.SelfValue = "element";
  // A KEEP with no assignment stores the whole record, leaves DestRecord as it was and gives SELF
  // back afterwards.
  RunRecordFormula(*state_, "KEEP9");
  EXPECT_EQ(state_->formula.KeepVars[9], "N1*a~");
  EXPECT_EQ(state_->target.DestRecord, "N1*a~");
  EXPECT_EQ(state_->source.SelfValue, "element");
  // DREPLACE's x/a/b changes "a" to "b" inside DestRecord itself.
  RunRecordFormula(*state_, "KEEP8=DREPLACE(x/a/b)");
  EXPECT_EQ(state_->target.DestRecord, "N1*b~");
}

TEST_F(TargetWriting, TrailingEmptyElementsAreTrimmed) {
  struct Case {
    const char* format;
    const char* record;
    const char* id;
    const char* written;  // empty: not written
  };
  // In X12 and EDIFACT, trailing empty elements and components are dropped before the suffix. A
  // record left with only its id is not written. ISA keeps its empty elements, and TAB records are
  // never trimmed.
  const Case cases[] = {
      {"X12,~", "N1*ST*ACME****~", "N1", "N1*ST*ACME~"},
      {"X12,~", "N1*~", "N1", ""},
      {"X12,~", "N1~", "N1", ""},
      {"X12,~", "N1*A::~", "N1", "N1*A~"},
      {"X12,~", "N1*A:::*B~", "N1", "N1*A*B~"},
      {"X12,~", "N1*A:B*:*~", "N1", "N1*A:B~"},
      {"X12,~", "ISA*00*   ****~", "ISA", "ISA*00*   ****~"},
      {"X12,~", "~", "N1", ""},
      {"X12", "N1*A**", "N1", "N1*A*"},
      {"EDIFACT", "NAD+BY+++:'", "NAD", "NAD+BY'"},
      {"EDIFACT", "NAD+'", "NAD", ""},
      {"TAB", "R\t\t", "R", "R\t\t"},
      {"TAB", "", "R", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.record);
    Format(c.format);
    state_->target.DestRecord = c.record;
    // The result is true exactly when a record is left to write.
    EXPECT_EQ(TrimTrailingEmpty(*state_, "", c.id), *c.written != '\0');
    EXPECT_EQ(state_->target.DestRecord, c.written);
  }
}

TEST_F(TargetWriting, HeaderAndTrailerAreTitleRecords) {
  Segment("H", "\t", 2, "@HEADER@");
  Element("H", 1, "NAME", "", "\t");
  Element("H", 2, "QTY", "", "");
  Segment("T", "\t", 1, "@TRAILER@");
  Element("T", 1, "END", "", "");
  state_->target.noLineEnd = true;
  // The header row's element ids become the title record, and each id is followed by its element
  // separator.
  WriteHeader(*state_);
  EXPECT_EQ(state_->target.header, HeaderState::Written);
  WriteTargetRecord(*state_, "R");
  WriteTrailer(*state_);
  // Three records: header, "R" and trailer.
  EXPECT_EQ(state_->target.COUNTREC, 3);
  // "R" gets no line end because noLineEnd is set, but the header and trailer end their lines
  // anyway.
  EXPECT_EQ(Target(), "H\tNAME\tQTY\r\nRT\tEND\r\n") << "title records always end their line";
}

// The title records are read with the run's target index while the tables
// stand as the index read them, and from the tables once a cell changed:
// with or without the caches, a run writes the title records of its tables.
TEST_F(TargetWriting, TitleRecordsAreThoseOfTheTablesAsTheyStand) {
  struct Case {
    const char* name;
    std::function<void(RunState&)> change;
    const char* target;
  };
  const Case cases[] = {
      {"nothing changed", [](RunState&) {}, "H\tNAME\tQTY\r\nRT\tEND\r\n"},
      {"a header element renamed",
       [](RunState& s) { s.definitions.Tarraysg33.Set(1, kElementId, "WHO"); },
       "H\tWHO\tQTY\r\nRT\tEND\r\n"},
      {"the trailer's rule taken off",
       [](RunState& s) { s.definitions.Tarraysg22.Set(2, kSegmentRule, ""); }, "H\tNAME\tQTY\r\nR"},
      {"another segment made the header",
       [](RunState& s) { s.definitions.Tarraysg22.Set(2, kSegmentRule, "@HEADER@"); },
       "T\tEND\r\nR"},
      {"the id stripped by the last flags",
       [](RunState& s) { s.target.lastCommitFlags = "Y S"; }, "NAME\tQTY\r\nREND\r\n"},
  };
  for (const Case& c : cases) {
    for (const bool caches : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (caches ? ", with the caches" : ", without them"));
      RunSettings settings;
      settings.mapSwitch = 1;
      // A fresh state and a file named after the caches flag give each pass its own output.
      state_ = std::make_unique<RunState>(settings, Separators());
      const std::string target = Path(std::string("titles-") + (caches ? "1" : "0") + ".txt");
      state_->files.targetFile.Create(target, "target file");
      Format("TAB");
      Segment("H", "\t", 2, "@HEADER@");
      Element("H", 1, "NAME", "", "\t");
      Element("H", 2, "QTY", "", "");
      Segment("T", "\t", 1, "@TRAILER@");
      Element("T", 1, "END", "", "");
      state_->target.noLineEnd = true;
      // The change is made after BuildTargetCaches, so the cached pass shows that an edited cell
      // is read from the tables and not from the stale cache.
      if (caches) BuildTargetCaches(*state_);
      c.change(*state_);
      WriteHeader(*state_);
      WriteTargetRecord(*state_, "R");
      WriteTrailer(*state_);
      state_->files.targetFile.Close();
      EXPECT_EQ(ReadFile(target), c.target);
    }
  }
}

TEST_F(TargetWriting, HeaderLosesItsIdWhenTheLastFlagsStrip) {
  Segment("H", "\t", 1, "@HEADER@");
  Element("H", 1, "NAME", "", "");
  // "Y S" as the last commit flags drops the segment id from the title record.
  state_->target.lastCommitFlags = "Y S";
  WriteHeader(*state_);
  EXPECT_EQ(Target(), "NAME\r\n");
}

TEST_F(TargetWriting, NoHeaderRowMeansNoHeader) {
  Segment("R", "\t", 1);
  WriteHeader(*state_);
  WriteTrailer(*state_);
  // No "@HEADER@" rule means the header stays None and the file stays empty.
  EXPECT_EQ(state_->target.header, HeaderState::None);
  EXPECT_EQ(state_->target.COUNTREC, 1);
  EXPECT_EQ(Target(), "");
}

TEST_F(TargetWriting, EditModeWritesNoTrailer) {
  Segment("T", "\t", 0, "@TRAILER@");
  // In Edit mode, a "@TRAILER@" segment is still not written.
  state_->definitions.crosswalkMode = CrosswalkMode::Edit;
  WriteTrailer(*state_);
  EXPECT_EQ(Target(), "");
}

TEST_F(TargetWriting, LineEndKeywordsSwitchDuringTheRun) {
  Format("TAB,x12");
  // "TAB,x12" starts without line ends. CRLF turns them on for "b", and NOCRLF turns them off
  // again for "c".
  WriteTargetRecord(*state_, "a");
  EvalFormula(*state_, "CRLF", 0);
  WriteTargetRecord(*state_, "b");
  EvalFormula(*state_, "NOCRLF", 0);
  WriteTargetRecord(*state_, "c");
  EXPECT_EQ(Target(), "ab\r\nc");
}

TEST_F(TargetWriting, NoTargetFileWritesNothing) {
  state_->files.targetFile.Close();
  WriteTargetRecord(*state_, "a");
  // After the target file is closed, the write does not reach it and the file stays empty.
  EXPECT_EQ(ReadFile(Path("target.txt")), "");
}

TEST_F(TargetWriting, SplitFileStandsInForTheTarget) {
  std::filesystem::create_directories(dir_ / "in");
  state_->settings.SourceFile = Path("in/source.x12");
  // The existing split file's content is replaced: only the new record is read back.
  engine_test::WriteFile(Path("in/x12_temp_split.txt"), "old piece");
  OpenSplitFile(*state_);
  // The split file sits next to the source file, and DestFile now names it, so later target writes
  // go there.
  EXPECT_EQ(state_->settings.DestFile, Path("in/x12_temp_split.txt"));
  WriteTargetRecord(*state_, "N1*a~");
  state_->files.splitFile.Close();
  EXPECT_EQ(ReadFile(Path("in/x12_temp_split.txt")), "N1*a~\r\n");
}

TEST_F(TargetWriting, InnermostClosingTagBeforeTheTrailingLines) {
  Format("XMLDTD");
  state_->target.ClosingTags = {"", "", "</a>", "</b>"};
  // Depth 3 selects "</b>". It is written before the trailing lines, whose empty entry is skipped,
  // and "</a>" follows them.
  state_->target.closingDepth = 3;
  state_->target.TrailingLines = {"<t>", "", "</t>"};
  state_->target.lastCommitFlags = "T C";
  FinishTargetRecords(*state_);
  WriteTrailer(*state_);
  EXPECT_EQ(Target(), "</b>\r\n<t>\r\n</t>\r\n</a>\r\n");
}

TEST_F(TargetWriting, RequestedFlushClosesTheInnermostTagExceptAtDepthTwo) {
  Format("XMLDTD");
  state_->target.lastCommitFlags = "KMC";
  state_->target.OutputBuffer = {"<k>"};
  state_->target.OutputTags = {""};
  state_->target.OutputLevels = {""};
  // The buffer is not cleared between the two flushes, so "<k>" is written twice. Only the depth-3
  // flush writes "</b>" before it.
  for (int depth : {3, 2}) {
    state_->target.ClosingTags = {"", "", "</a>", "</b>"};
    state_->target.closingDepth = depth;
    FlushRequestedRecords(*state_);
  }
  EXPECT_EQ(Target(), "</b>\r\n<k>\r\n<k>\r\n");
}

}  // namespace
}  // namespace norq
