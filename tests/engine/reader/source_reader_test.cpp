/*
 * Checks how a source file becomes records. DecodeSourceFormat turns a format word into a
 * SourceFormat, SetEdifactSeparators fills the EDIFACT separators from it, and SourceReader then
 * hands out records one at a time through ReadRecord or ReadRecordInPlace until AtEnd. The reader
 * can be opened on a file, on a path with "@UNICODE", or on a row callback. The ReaderTest fixture
 * writes each source into a scratch directory, and ReadAll reads it twice, once copied and once in
 * place; the two reads must agree on records, final separators and split copy. Cases cover X12
 * headers and terminators, EDIFACT release and repetition, fixed-length, line and FORM formats,
 * Unicode conversion, segments that straddle the 1 MiB read buffer, and opening errors.
 */
#include "engine/io/source_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/errors.h"

namespace norq {
namespace {

namespace fs = std::filesystem;
using Records = std::vector<std::string>;

::testing::AssertionResult SameRecords(const Records& got, const Records& want);

// Collects every byte the reader passes to it, so a test can compare the X12_SPLIT copy with the
// text it expects.
class StringSink : public SplitSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// A scratch directory per test, removed afterwards.
class ReaderTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the XXXXXX and creates the directory. A null return stops the test before any
  // file is written.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "reader_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the directory with every source a test wrote into it.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = (dir_ / name).string();
    // Binary mode, so CR and LF bytes reach the file unchanged.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return path;
  }

  // Every record of the file, read with the given format word. The file is
  // read a second time with segments handed out in place: that must give
  // the same records, leave the last one in the record text at the end, and
  // end with the same separators and the same split copy.
  Records ReadAll(const std::string& bytes, const std::string& word, Separators& seps,
                  SplitSink* sink = nullptr) {
    // Every call writes "source.txt", replacing the previous source of the test.
    std::string path = Write("source.txt", bytes);
    SourceFormat format = DecodeSourceFormat(word);
    // Copied before SetEdifactSeparators changes seps, so the in-place read starts from the same
    // separators the copied read started from. Each read then changes only its own copy, from the
    // file's UNA or ISA.
    Separators inPlaceSeps = seps;
    SetEdifactSeparators(seps, format);
    SourceReader reader;
    reader.Open(path, format, seps, sink);
    Records records;
    std::string record;
    while (reader.ReadRecord(record)) records.push_back(record);
    EXPECT_TRUE(reader.AtEnd());

    SetEdifactSeparators(inPlaceSeps, format);
    StringSink inPlaceSink;
    SourceReader inPlace;
    // The in-place read gets its own sink only when the caller passed one, so the split behaviour
    // is compared like for like.
    inPlace.Open(path, format, inPlaceSeps, sink != nullptr ? &inPlaceSink : nullptr);
    Records inPlaceRecords;
    std::string inPlaceRecord;
    std::string_view inBuffer;
    // Each record comes either as a view into the reader's buffer or, when the view is null, in
    // inPlaceRecord. Whichever one is set is the record.
    while (inPlace.ReadRecordInPlace(inPlaceRecord, inBuffer)) {
      inPlaceRecords.push_back(inBuffer.data() != nullptr ? std::string(inBuffer) : inPlaceRecord);
      // Recognition protects no release pair in an EDIFACT segment handed
      // out in place.
      if (format.kind == SourceKind::Edifact && inBuffer.data() != nullptr) {
        EXPECT_EQ(inBuffer.find('?'), std::string_view::npos) << inBuffer;
      }
      // Blocks may be loaded past the view's end (what the sanitizer build
      // checks): the bytes there mean nothing, but may be read.
      if (inBuffer.data() != nullptr) {
        const std::string past(inBuffer.data() + inBuffer.size(), SourceReader::kReadableRoom);
        EXPECT_EQ(past.size(), SourceReader::kReadableRoom);
      }
    }
    EXPECT_TRUE(inPlace.AtEnd());
    EXPECT_TRUE(SameRecords(inPlaceRecords, records)) << "read in place";
    EXPECT_EQ(inBuffer.data(), nullptr);
    EXPECT_TRUE(SameRecords({inPlaceRecord}, {record})) << "last record read in place";
    // All five separators are compared as one string, so a mismatch prints them all at once.
    EXPECT_EQ(std::string({inPlaceSeps.segmentTerminator, inPlaceSeps.componentSeparator,
                           inPlaceSeps.releaseCharacter, inPlaceSeps.repetitionCharacter,
                           inPlaceSeps.x12ElementSeparator}),
              std::string({seps.segmentTerminator, seps.componentSeparator, seps.releaseCharacter,
                           seps.repetitionCharacter, seps.x12ElementSeparator}));
    // Only a StringSink's text can be compared. A null sink or another sink type skips the check.
    if (const auto* stringSink = dynamic_cast<const StringSink*>(sink)) {
      EXPECT_TRUE(inPlaceSink.text == stringSink->text) << "split copy read in place";
    }
    return records;
  }
  // Starts from default Separators; the separators the read ends with are dropped.
  Records ReadAll(const std::string& bytes, const std::string& word) {
    Separators seps;
    return ReadAll(bytes, word, seps);
  }

  // For readers a test opened itself, such as Unicode paths, row sources and formula evaluators,
  // which the double read in ReadAll does not cover.
  static Records Drain(SourceReader& reader) {
    Records out;
    std::string record;
    while (reader.ReadRecord(record)) out.push_back(record);
    EXPECT_TRUE(reader.AtEnd());
    return out;
  }

  fs::path dir_;
};

// For long records: names the first record that differs and shows only its
// start, instead of printing megabytes.
::testing::AssertionResult SameRecords(const Records& got, const Records& want) {
  // Shows the length and at most the first 40 bytes. Bytes outside printable ASCII appear as \xNN,
  // so "a\r" shows as "(2 bytes) a\x0D".
  auto show = [](const std::string& r) {
    std::string out = "(" + std::to_string(r.size()) + " bytes) ";
    for (char c : r.substr(0, 40)) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 32 && u < 127) {
        out += c;
      } else {
        char hex[8];
        // "\xNN" takes four characters plus the terminating NUL, which fits the eight-byte buffer.
        std::snprintf(hex, sizeof hex, "\\x%02X", u);
        out += hex;
      }
    }
    return out;
  };
  // Sizes are compared first, so the loop below only indexes within both vectors.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " records, expected " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure()
             << "record " << i << ": " << show(got[i]) << ", expected " << show(want[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------
// Format words

struct FormatCase {
  std::string raw;
  // The word left once the modifiers are stripped from the raw word; "X12_SPLIT" gives "X12".
  std::string word;
  SourceKind kind;
  // The flags expected from "#13", the HEADER_ prefix, the TITLED_ prefix and "_SPLIT", in that
  // order.
  bool crlf1, header, titled, split;
};

TEST(DecodeSourceFormat, WordsAndModifiers) {
  // Only an exact word picks its kind. "X12_4010", "FIXED" with no length, "FIXED0", "FIXED8X" and
  // "CSV_LINES" all fall back to Lines, and "_4010" is not a modifier.
  const FormatCase cases[] = {
      {"EDIFACT", "EDIFACT", SourceKind::Edifact, false, false, false, false},
      {"X12", "X12", SourceKind::X12, false, false, false, false},
      {"X12_SPLIT", "X12", SourceKind::X12, false, false, false, true},
      {"X12#13", "X12", SourceKind::X12, true, false, false, false},
      {"X12_4010", "X12_4010", SourceKind::Lines, false, false, false, false},
      {"FIXED80", "FIXED80", SourceKind::Fixed, false, false, false, false},
      {"FIXED", "FIXED", SourceKind::Lines, false, false, false, false},
      {"FIXED0", "FIXED0", SourceKind::Lines, false, false, false, false},
      {"FIXED8X", "FIXED8X", SourceKind::Lines, false, false, false, false},
      {"FORM", "FORM", SourceKind::Form, false, false, false, false},
      {"TITLED_FORM", "FORM", SourceKind::Form, false, false, true, false},
      {"HEADER_FORM", "FORM", SourceKind::Form, false, true, false, false},
      {"HEADER_FORM,,80,2#13", "FORM", SourceKind::Form, true, true, false, false},
      {"TITLED", "TITLED", SourceKind::Lines, false, false, true, false},
      {"TAB", "TAB", SourceKind::Tab, false, false, false, false},
      {"TAB#13", "TAB", SourceKind::Tab, true, false, false, false},
      {"TABNSI", "TABNSI", SourceKind::TabNsi, false, false, false, false},
      {"IDOC", "IDOC", SourceKind::Idoc, false, false, false, false},
      {"SQL", "SQL", SourceKind::Sql, false, false, false, false},
      {"XMLDTD", "XMLDTD", SourceKind::Xml, false, false, false, false},
      {"XMLRNM", "XMLRNM", SourceKind::Xml, false, false, false, false},
      {"CSV_LINES", "CSV_LINES", SourceKind::Lines, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    SourceFormat f = DecodeSourceFormat(c.raw);
    EXPECT_EQ(f.rawWord, c.raw);
    EXPECT_EQ(f.word, c.word);
    EXPECT_EQ(f.kind, c.kind);
    EXPECT_EQ(f.crlf1, c.crlf1);
    EXPECT_EQ(f.headerForm, c.header);
    EXPECT_EQ(f.titled, c.titled);
    EXPECT_EQ(f.x12Split, c.split);
    // The xml flag must be set exactly for the Xml kind, that is for both XMLDTD and XMLRNM.
    EXPECT_EQ(f.xml, c.kind == SourceKind::Xml);
  }
}

TEST(DecodeSourceFormat, FixedLengthAndEdifactCharacters) {
  // The number after FIXED becomes the record length. 1 is accepted, while FIXED0 above decodes as
  // Lines.
  EXPECT_EQ(DecodeSourceFormat("FIXED80").fixedLength, 80u);
  EXPECT_EQ(DecodeSourceFormat("FIXED1").fixedLength, 1u);

  // The six characters may hold a comma or "#13" without being modifiers.
  SourceFormat six = DecodeSourceFormat("EDIFACT:+.?*'");
  EXPECT_EQ(six.word, "EDIFACT");
  EXPECT_EQ(six.edifactCharacters, ":+.?*'");
  // A comma as the first of the six characters belongs to them, so no form parameters are split
  // off.
  SourceFormat comma = DecodeSourceFormat("EDIFACT,+.?*#");
  EXPECT_EQ(comma.edifactCharacters, ",+.?*#");
  EXPECT_TRUE(comma.formParameters.empty());
  // "#13" as the first three of the six characters is not the CR modifier, so crlf1 stays false.
  SourceFormat hash = DecodeSourceFormat("EDIFACT#13?*'");
  EXPECT_EQ(hash.edifactCharacters, "#13?*'");
  EXPECT_FALSE(hash.crlf1);
  // "#13" after six complete characters is the modifier: it is left out of the six and sets crlf1.
  SourceFormat sixCr = DecodeSourceFormat("EDIFACT:+.? '#13");
  EXPECT_EQ(sixCr.edifactCharacters, ":+.? '");
  EXPECT_TRUE(sixCr.crlf1);
}

struct FormParamCase {
  std::string raw;
  std::string marker;
  std::size_t length;
  int lines;
};

TEST(DecodeSourceFormat, FormParameters) {
  // "FORM" alone gives 0 and 0, and "TITLED_FORM" alone defaults to 2000 and 1. The last two comma
  // fields are the numbers, and everything before them, commas included, is the marker. Missing
  // numbers are 0, as in "FORM,MARK,30".
  const FormParamCase cases[] = {
      {"FORM", "", 0, 0},
      {"FORM,INVOICE,40,3", "INVOICE", 40, 3},
      {"FORM,,2000,1", "", 2000, 1},
      {"TITLED_FORM", "", 2000, 1},
      {"HEADER_FORM,PAGE,80,2", "PAGE", 80, 2},
      {"FORM,A,B,12,4", "A,B", 12, 4},  // the numbers are the last two fields
      {"FORM,MARK", "MARK", 0, 0},
      {"FORM,MARK,30", "MARK", 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    SourceFormat f = DecodeSourceFormat(c.raw);
    EXPECT_EQ(f.kind, SourceKind::Form);
    EXPECT_EQ(f.formMarker, c.marker);
    EXPECT_EQ(f.formLength, c.length);
    EXPECT_EQ(f.formLineCount, c.lines);
    // A plain marker never counts as a formula marker.
    EXPECT_FALSE(f.formFormulaMarker);
  }
}

TEST(DecodeSourceFormat, FormulaMarkerMayHoldCommasAndCarets) {
  // A marker of the form ^start^length^formula^ is a formula marker. The formula keeps its own
  // commas and caret, and only the fields after the closing caret are the length and the line
  // count.
  SourceFormat f = DecodeSourceFormat("FORM,^3^2^IF(SELF,1,2^2)^,80,5");
  EXPECT_TRUE(f.formFormulaMarker);
  EXPECT_EQ(f.formMarker, "^3^2^IF(SELF,1,2^2)^");
  // Start and length pick the part of a line the formula sees as SELF. Counting is from 1: ^2^3^
  // on " HDR abc" gives "HDR" in the evaluator test below.
  EXPECT_EQ(f.formSliceStart, 3u);
  EXPECT_EQ(f.formSliceLength, 2u);
  EXPECT_EQ(f.formFormula, "IF(SELF,1,2^2)");
  EXPECT_EQ(f.formLength, 80u);
  EXPECT_EQ(f.formLineCount, 5);
}

TEST(DecodeSourceFormat, BadNumbersRaise) {
  // A non-numeric length, a non-numeric line count, a non-numeric slice start and a negative
  // length each raise runtime_error.
  for (const char* raw : {"FORM,X,abc,2", "FORM,X,10,two", "FORM,^a^2^F^,10,2", "FORM,X,-5,2"}) {
    SCOPED_TRACE(raw);
    EXPECT_THROW(DecodeSourceFormat(raw), std::runtime_error);
  }
}

TEST(SetEdifactSeparators, DefaultsSixCharactersAndOtherFormats) {
  // Starts from values none of the EDIFACT defaults use, so every check shows that the field was
  // written.
  Separators seps{'~', '>', '!', '^', '|'};
  SetEdifactSeparators(seps, DecodeSourceFormat("EDIFACT"));
  EXPECT_EQ(seps.segmentTerminator, '\'');
  EXPECT_EQ(seps.componentSeparator, ':');
  EXPECT_EQ(seps.releaseCharacter, '?');
  // A blank repetition character means no repetitions, as the UNA case with a blank fifth
  // character shows.
  EXPECT_EQ(seps.repetitionCharacter, ' ');
  EXPECT_EQ(seps.x12ElementSeparator, '|');  // not an EDIFACT separator

  // Of the six characters, the first becomes the component separator and the fourth to sixth the
  // release, repetition and terminator. "x" and "y" in second and third place land in none of the
  // fields checked.
  SetEdifactSeparators(seps, DecodeSourceFormat("EDIFACT|xy\\*!"));
  EXPECT_EQ(seps.componentSeparator, '|');
  EXPECT_EQ(seps.releaseCharacter, '\\');
  EXPECT_EQ(seps.repetitionCharacter, '*');
  EXPECT_EQ(seps.segmentTerminator, '!');

  // Other sources keep what the previous source left.
  SetEdifactSeparators(seps, DecodeSourceFormat("X12"));
  SetEdifactSeparators(seps, DecodeSourceFormat("TAB"));
  EXPECT_EQ(seps.segmentTerminator, '!');
  EXPECT_EQ(seps.componentSeparator, '|');
}

// ---------------------------------------------------------------------------
// X12

// An interchange header of 105 characters, up to and including ISA16.
std::string IsaHeader(char e = '|', char component = '>') {
  // Every '|' becomes e and the final character becomes component, so one template serves any pair
  // of separators.
  std::string isa =
      "ISA|00|          |00|          |ZZ|SENDER         |ZZ|RECEIVER       "
      "|210101|1200|U|00401|000000001|0|P|>";
  for (char& c : isa) {
    if (c == '|') c = e;
  }
  // ISA16 is the last character. It is not a '|', so the loop above leaves it, and it is replaced
  // here.
  isa.back() = component;
  return isa;
}

// The tests below cut the header at fixed offsets, so its length is pinned here.
TEST_F(ReaderTest, IsaHeaderIsOneHundredAndFiveCharacters) { EXPECT_EQ(IsaHeader().size(), 105u); }

TEST_F(ReaderTest, X12HeaderBrokenOverTwoLinesIsReadWhole) {
  std::string isa = IsaHeader();
  // The header is broken by a CR LF after 50 characters and is still read as one record. Later
  // segments end in '~' followed by CR LF, then by LF.
  std::string file = isa.substr(0, 50) + "\r\n" + isa.substr(50) + "~\r\nGS|IN|A>B~\nST|810|0001~";
  Separators seps;
  Records got = ReadAll(file, "X12", seps);
  // The header record keeps its "~", while the records after it lose their terminator.
  EXPECT_EQ(got, (Records{isa + "~", "GS|IN|A>B", "ST|810|0001"}));
  // All three separators come from the header: the element separator from the character after
  // "ISA", the component separator from ISA16, and the terminator from the character that follows
  // ISA16.
  EXPECT_EQ(seps.x12ElementSeparator, '|');
  EXPECT_EQ(seps.componentSeparator, '>');
  EXPECT_EQ(seps.segmentTerminator, '~');
}

TEST_F(ReaderTest, X12HeaderEndingAtLineEndMakesCarriageReturnTheTerminator) {
  // The header is followed directly by a line end. With CR LF and with a bare LF alike, the
  // terminator becomes '\r' and the header record carries no terminator.
  for (const std::string eol : {"\r\n", "\n"}) {
    // Traces 2 for CR LF and 1 for LF.
    SCOPED_TRACE(eol.size());
    std::string isa = IsaHeader('*', ':');
    Separators seps;
    Records got = ReadAll(isa + eol + "GS*IN*A" + eol + "ST*810" + eol, "X12", seps);
    EXPECT_EQ(got, (Records{isa, "GS*IN*A", "ST*810"}));
    EXPECT_EQ(seps.segmentTerminator, '\r');
    EXPECT_EQ(seps.x12ElementSeparator, '*');
    EXPECT_EQ(seps.componentSeparator, ':');
  }
}

TEST_F(ReaderTest, X12HeaderTerminatedByLoneCarriageReturns) {
  std::string isa = IsaHeader('*', ':');
  Separators seps;
  Records got = ReadAll(isa + "\rGS*IN\rST*810\r", "X12", seps);
  // A lone CR after the header stays on the header record, as "~" did.
  EXPECT_EQ(got, (Records{isa + "\r", "GS*IN", "ST*810"}));
  EXPECT_EQ(seps.segmentTerminator, '\r');
}

TEST_F(ReaderTest, X12SegmentsEndAtTerminatorOrLineEndAndSkipOpeningBlanks) {
  Separators seps;
  // With no ISA, the separators passed in are used, so '~' is set here for the segments to split
  // at.
  seps.segmentTerminator = '~';
  // No header here: the previous source's separators hold.
  Records got = ReadAll("  GS*1~ST*2~\r\n\t SE*3\r\n\r\n   \r\n", "X12", seps);
  // Opening blanks and tabs are dropped, and empty or blank-only lines give no record.
  EXPECT_EQ(got, (Records{"GS*1", "ST*2", "SE*3"}));
}

// Between records the reader passes over blanks, tabs and line ends (line
// ends alone in fixed-length sources); a record that follows at once or
// after one LF, as most do, starts at the same byte as any other.
TEST_F(ReaderTest, RecordsStartAtTheirFirstByteWhateverComesBetween) {
  struct Case {
    const char* word;
    std::string bytes;
    Records records;
  };
  // A record may start with a byte above 0x7F, whether it comes right after a line end or right
  // after a terminator.
  const std::string high = "\x80X*2";
  const Case cases[] = {
      {"X12", "GS*1~ST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\nST*2~\n", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\n ST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\n\tST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\n\nST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\r\nST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\n\r\nST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~ \nST*2~", {"GS*1", "ST*2"}},
      {"X12", "GS*1~\n" + high + "~", {"GS*1", high}},
      {"X12", "GS*1~" + high + "~", {"GS*1", high}},
      {"X12", "GS*1~\nS", {"GS*1", "S"}},
      {"EDIFACT", "UNH+1'\nBGM+2'", {"UNH+1'", "BGM+2'"}},
      {"EDIFACT", "UNH+1'\n BGM+2'", {"UNH+1'", "BGM+2'"}},
      {"FIXED80", "AB\n CD\nEF", {"AB", " CD", "EF"}},
      {"FIXED80", "AB\n\n\tCD", {"AB", "\tCD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " '" + c.bytes + "'");
    Separators seps;
    // EDIFACT cases keep the apostrophe; the others split at '~'.
    seps.segmentTerminator = std::string_view(c.word) == "EDIFACT" ? '\'' : '~';
    EXPECT_EQ(ReadAll(c.bytes, c.word, seps), c.records);
  }
}

TEST_F(ReaderTest, X12SplitCopiesEveryCharacterRead) {
  std::string isa = IsaHeader();
  // The header is cut by a CR LF after 20 characters, and blanks precede GS. The copy holds
  // neither those blanks nor the line ends.
  std::string file = isa.substr(0, 20) + "\r\n" + isa.substr(20) + "~\r\n  GS|IN~ST|810~\nSE|2\n";
  Separators seps;
  StringSink sink;
  Records got = ReadAll(file, "X12_SPLIT", seps, &sink);
  EXPECT_EQ(got, (Records{isa + "~", "GS|IN", "ST|810", "SE|2"}));
  // Each segment is followed by its terminator, except SE|2: it ended at a line end, and the line
  // end is not copied.
  EXPECT_EQ(sink.text, isa + "~GS|IN~ST|810~SE|2");

  // With CR as terminator the line ends stand for it in the copy.
  StringSink crSink;
  ReadAll(isa + "\r\nGS|IN\r\nST|810\r\n", "X12_SPLIT", seps, &crSink);
  // Each CR LF appears in the copy as a single '\r'.
  EXPECT_EQ(crSink.text, isa + "\rGS|IN\rST|810\r");
}

TEST_F(ReaderTest, SplitSinkIsIgnoredWithoutSplitMode) {
  StringSink sink;
  Separators seps;
  // Plain X12 never writes to the sink, even when one is passed.
  ReadAll(IsaHeader() + "~GS|1~", "X12", seps, &sink);
  EXPECT_TRUE(sink.text.empty());
}

// ---------------------------------------------------------------------------
// EDIFACT

struct EdifactCase {
  const char* name;
  std::string word;
  std::string file;
  Records records;
};

TEST_F(ReaderTest, EdifactRecords) {
  const EdifactCase cases[] = {
      {"default separators, terminator kept, released terminator is data",
       "EDIFACT",
       "UNB+UNOA:1+S+R'UNH+1+ORDERS:D:96A:UN'\r\nFTX+AAA+IT?'S'",
       {"UNB+UNOA:1+S+R'", "UNH+1+ORDERS:D:96A:UN'", "FTX+AAA+IT?'S'"}},
      {"an escaped release character does not release the terminator after it",
       "EDIFACT",
       "FTX+AAA+C:?\?'DTM+1'FTX+B+??\?''",
       {"FTX+AAA+C:?\?'", "DTM+1'", "FTX+B+??\?''"}},
      {"a line end ends a segment",
       "EDIFACT",
       "BGM+220\r\nDTM+137\n  NAD+BY'",
       {"BGM+220", "DTM+137", "NAD+BY'"}},
      {"UNA with a blank fifth character: no repetitions",
       "EDIFACT",
       "UNA:+.? 'FTX+AAA+A*B'",
       {"UNA:+.? '", "FTX+AAA+A*B'"}},
      {"repetitions expand into records of the same segment",
       "EDIFACT",
       "UNA:+.?*'FTX+AAA+A*B*C+Z'\nDTM+1'",
       {"UNA:+.?*'", "FTX+AAA+A+Z'", "FTX+AAA+B+Z'", "FTX+AAA+C+Z'", "DTM+1'"}},
      {"repetition in the last element, composite repetitions",
       "EDIFACT",
       "UNA:+.?*'NAD+BY+1:A*2:B'",
       {"UNA:+.?*'", "NAD+BY+1:A'", "NAD+BY+2:B'"}},
      {"released repetition character is data",
       "EDIFACT",
       "UNA:+.?*'FTX+A?*B*C'",
       {"UNA:+.?*'", "FTX+A?*B'", "FTX+C'"}},
      {"repetitions in two elements: one element is split per record read",
       "EDIFACT",
       "UNA:+.?*'S+A*B+X*Y'",
       {"UNA:+.?*'", "S+A+X*Y'", "S+B+X'", "S+B+Y'"}},
      {"UNA sets component separator and terminator",
       "EDIFACT",
       "UNA;+.? !UNB+A;1!UNH+1!",
       {"UNA;+.? !", "UNB+A;1!", "UNH+1!"}},
      {"second UNA sets the separators again",
       "EDIFACT",
       "UNA:+.?*'A+1*2'UNA#+.? !B+1*2!C+3!",
       {"UNA:+.?*'", "A+1'", "A+2'", "UNA#+.? !", "B+1*2!", "C+3!"}},
      {"UNA cut by a line end: CR becomes the terminator",
       "EDIFACT",
       "UNA:+.?*\r\nUNB+1*2\rUNH+1\r\n",
       {"UNA:+.?*", "UNB+1\r", "UNB+2\r", "UNH+1"}},
      {"another release character releases terminators of a long segment; a ? is data, also "
       "in front",
       "EDIFACT:+.\\ '",
       "UNB+1'FTX+AAA+ABCDEFGHIJKLMNOP\\'Q\\'R'FTX+AAA+WHAT?ABCDEFGHIJKLMN'"
       "?FTX+A'DTM+1:ABCDEFGHIJKLMNOP'\n",
       {"UNB+1'", "FTX+AAA+ABCDEFGHIJKLMNOP\\'Q\\'R'", "FTX+AAA+WHAT?ABCDEFGHIJKLMN'", "?FTX+A'",
        "DTM+1:ABCDEFGHIJKLMNOP'"}},
      {"six characters in the format word",
       "EDIFACT|+.?*!",
       "UNB+A|1!FTX+A*B!\nUNZ+1!",
       {"UNB+A|1!", "FTX+A!", "FTX+B!", "UNZ+1!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No separators are passed, so the read starts from defaults and the format word or UNA alone
    // sets them.
    EXPECT_EQ(ReadAll(c.file, c.word), c.records);
  }
}

TEST_F(ReaderTest, EdifactSeparatorsAfterUna) {
  Separators seps;
  // UNA's first, fourth, fifth and sixth characters set the component separator, release,
  // repetition and terminator.
  ReadAll("UNA;+.?*!UNB+1!", "EDIFACT", seps);
  EXPECT_EQ(seps.componentSeparator, ';');
  EXPECT_EQ(seps.repetitionCharacter, '*');
  EXPECT_EQ(seps.segmentTerminator, '!');
  EXPECT_EQ(seps.releaseCharacter, '?');
}

TEST_F(ReaderTest, PendingRepetitionKeepsTheSourceOpen) {
  std::string path = Write("rep.edi", "UNA:+.?*'FTX+A*B'");
  Separators seps;
  SourceFormat format = DecodeSourceFormat("EDIFACT");
  SetEdifactSeparators(seps, format);
  SourceReader reader;
  reader.Open(path, format, seps);
  std::string record;
  ASSERT_TRUE(reader.ReadRecord(record));
  // The second record is the first of two repetitions. The file has been read to its end, yet one
  // record is still due.
  ASSERT_TRUE(reader.ReadRecord(record));
  EXPECT_EQ(record, "FTX+A'");
  EXPECT_FALSE(reader.AtEnd());  // "FTX+B'" waits, though the file is read
  ASSERT_TRUE(reader.ReadRecord(record));
  EXPECT_EQ(record, "FTX+B'");
  EXPECT_TRUE(reader.AtEnd());
  // Once AtEnd is true, ReadRecord returns false.
  EXPECT_FALSE(reader.ReadRecord(record));
}

// ---------------------------------------------------------------------------
// Fixed-length and line formats

TEST_F(ReaderTest, FixedRecordsCutLinesAndKeepOpeningBlanks) {
  // A run of a..z, so each 80-byte cut can be told apart: 80, 80, then 40.
  std::string line(200, 'x');
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  // Long lines are cut into 80-byte records, with 160 z's giving two records. The empty line after
  // CR LF is skipped, opening blanks and tabs are kept, and a final line without LF is still a
  // record.
  Records got = ReadAll(line + "\r\n\r\n  AB \tC\n" + std::string(160, 'z') + "\nQ", "FIXED80");
  EXPECT_EQ(got, (Records{line.substr(0, 80), line.substr(80, 80), line.substr(160), "  AB \tC",
                          std::string(80, 'z'), std::string(80, 'z'), "Q"}));
}

TEST_F(ReaderTest, LineFormatsTakeLfAndCrLfAndKeepLoneCr) {
  // Unlike X12, an empty line gives an empty record. A lone CR stays in the data, and opening
  // blanks are kept. An empty file gives no records, and SQL reads lines the same way.
  EXPECT_EQ(ReadAll("a\r\n\r\n  b\rc\nlast", "TAB"), (Records{"a", "", "  b\rc", "last"}));
  EXPECT_EQ(ReadAll("", "TAB"), Records{});
  EXPECT_EQ(ReadAll("only\n", "SQL"), Records{"only"});
}

TEST_F(ReaderTest, TitledDropsTheFirstLine) {
  // The first line is dropped, so a file holding only a title gives nothing.
  EXPECT_EQ(ReadAll("Name\tQty\r\nA\t1\r\nB\t2\r\n", "TITLED"), (Records{"A\t1", "B\t2"}));
  EXPECT_EQ(ReadAll("title only\n", "TITLED"), Records{});
}

TEST_F(ReaderTest, TabNsiAndIdocRecords) {
  // TABNSI prefixes "TAB\t" to every line. IDOC prefixes "CONTROL_RECORD" to exactly the lines
  // listed, and "EDI_DC4" followed by blanks gets no prefix.
  EXPECT_EQ(ReadAll("a\tb\r\nc\n", "TABNSI"), (Records{"TAB\ta\tb", "TAB\tc"}));
  EXPECT_EQ(ReadAll("EDI_DC40  0001\nE1EDK01   x\nEDI_DC40  0002\nEDI_DC4   y\n", "IDOC"),
            (Records{"CONTROL_RECORDEDI_DC40  0001", "E1EDK01   x", "CONTROL_RECORDEDI_DC40  0002",
                     "EDI_DC4   y"}));
}

TEST_F(ReaderTest, CarriageReturnRecords) {
  // LF inside a record is data; CR LF and CR both end a record.
  EXPECT_EQ(ReadAll("a\nb\rc\r\n  d\r\re", "TAB#13"), (Records{"a\nb", "c", "d", "e"}));
  // The title ends at a CR LF, and the rest splits at each CR.
  EXPECT_EQ(ReadAll("Title\r\nA\rB\r\n", "TITLED#13"), (Records{"A", "B"}));
  EXPECT_EQ(ReadAll("x\ry\r", "TABNSI#13"), (Records{"TAB\tx", "TAB\ty"}));
}

TEST_F(ReaderTest, CarriageReturnX12TakesHeaderSeparators) {
  std::string isa = IsaHeader('^', '<');
  Separators seps;
  // With #13 the terminator is '\r', while the element and component separators still come from
  // the header.
  Records got = ReadAll(isa + "\r\nGS^1\r\n", "X12#13", seps);
  EXPECT_EQ(got, (Records{isa, "GS^1"}));
  EXPECT_EQ(seps.x12ElementSeparator, '^');
  EXPECT_EQ(seps.componentSeparator, '<');
  EXPECT_EQ(seps.segmentTerminator, '\r');
}

// ---------------------------------------------------------------------------
// FORM

TEST_F(ReaderTest, FormRecords) {
  // Records get "L" and a line number of at least three digits, then "~". A marker fixes the start
  // column, and formLength characters are taken from there: "  INVOICE 123" gives "INVOICE 12".
  // Lines before the first marker pass as they are. A plain-number formula sets the first line
  // number, so 3 to 5 repeat.
  const EdifactCase cases[] = {
      {"marker gives the start column; lines before it as they are",
       "FORM,INVOICE,10,3",
       "junk\n  INVOICE 123\nline2abcdefghijkl\nl3\nINVOICE 456\nx\n",
       {"junk", "L001~INVOICE 12", "L002~ne2abcdefg", "L003~", "L001~INVOICE 45", "L002~x"}},
      {"no marker: numbering starts again after the line count",
       "FORM,,5,2",
       "abcdefgh\nb\nc\n",
       {"L001~abcde", "L002~b", "L001~c"}},
      {"no parameters: the whole line, never starting again",
       "FORM",
       "a\nb\nc\n",
       {"L001~a", "L002~b", "L003~c"}},
      {"header form: after the first line every line is 2",
       "HEADER_FORM,,80,2",
       "h\na\nb\nc\n",
       {"L001~h", "L002~a", "L002~b", "L002~c"}},
      {"titled form", "TITLED_FORM", "Title line\nabc\r\ndef\n", {"L001~abc", "L001~def"}},
      {"formula that is a plain number",
       "FORM,^1^1^3^,,5",
       "a\nb\nc\nd\n",
       {"L003~a", "L004~b", "L005~c", "L003~d"}},
      {"line numbers above 999", "FORM,^1^1^1000^,,0", "a\nb\n", {"L1000~a", "L1001~b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadAll(c.file, c.word), c.records);
  }
}

TEST_F(ReaderTest, TitledFormCutsLinesTo2000Characters) {
  // TITLED_FORM's default length of 2000 cuts the 2500-character line.
  std::string longLine(2500, 'q');
  EXPECT_TRUE(SameRecords(ReadAll("T\n" + longLine + "\n", "TITLED_FORM"),
                          Records{"L001~" + std::string(2000, 'q')}));
}

TEST_F(ReaderTest, FormFormulaMarkerUsesTheSliceAsSelf) {
  // Slice 2 for 3 on " HDR abc" gives "HDR". "xx" is too short and gives "x".
  std::string path = Write("form.txt", "xx\n HDR abc\nyy\nzz\nqq\n HDR d\n");
  SourceFormat format = DecodeSourceFormat("FORM,^2^3^HEAD^,,3");
  Separators seps;
  SourceReader reader;
  std::vector<std::string> selves;
  // The evaluator's result is the number the form starts at. "1" starts one at L001, while "0"
  // starts none, so "xx" and "qq" pass unprefixed.
  reader.SetFormulaEvaluator([&](const std::string& self, const std::string& formula) {
    EXPECT_EQ(formula, "HEAD");
    selves.push_back(self);
    return std::string(self == "HDR" ? "1" : "0");
  });
  reader.Open(path, format, seps);
  EXPECT_EQ(Drain(reader),
            (Records{"xx", "L001~ HDR abc", "L002~yy", "L003~zz", "qq", "L001~ HDR d"}));
  // The formula runs only where a form may begin.
  EXPECT_EQ(selves, (std::vector<std::string>{"x", "HDR", "q", "HDR"}));
}

TEST_F(ReaderTest, FormFormulaWithoutEvaluatorMustBeANumber) {
  std::string path = Write("form.txt", "a\n");
  Separators seps;
  SourceReader reader;
  // Without an evaluator, the non-numeric formula raises on the first read, not at Open.
  reader.Open(path, DecodeSourceFormat("FORM,^1^1^SELF^,,3"), seps);
  std::string record;
  EXPECT_THROW(reader.ReadRecord(record), std::runtime_error);

  SourceReader other;
  // An evaluator result that is not a number raises in the same way.
  other.SetFormulaEvaluator(
      [](const std::string&, const std::string&) { return std::string("two"); });
  other.Open(path, DecodeSourceFormat("FORM,^1^1^SELF^,,3"), seps);
  EXPECT_THROW(other.ReadRecord(record), std::runtime_error);
}

// ---------------------------------------------------------------------------
// Unicode sources

std::string Utf16(const std::u16string& text, bool bigEndian, bool bom) {
  std::string out;
  // Writes one UTF-16 unit in the chosen byte order. The emoji is two units in the u16string, so
  // its surrogate pair passes through as it is.
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8);
    char lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  if (bom) put(0xFEFF);
  for (char16_t u : text) put(u);
  return out;
}

TEST_F(ReaderTest, UnicodeSourcesBecomeLatin2) {
  const std::u16string text = u"\u0141\u00f3d\u017a\r\n\r\nx\u20ac\U0001F600y\r\nlast";
  // "Łódź" in ISO 8859-2; the euro sign and the emoji are not in it.
  const Records expected{
      "\xA3\xF3"
      "d\xBC",
      "x??y", "last"};
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA\r\n\r\nx\xE2\x82\xAC\xF0\x9F\x98\x80y\r\nlast"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF\xC5\x81\xC3\xB3"
       "d\xC5\xBA\n\nx\xE2\x82\xAC\xF0\x9F\x98\x80y\nlast"},
      {"UTF-16LE with mark", Utf16(text, false, true)},
      {"UTF-16BE with mark", Utf16(text, true, true)},
      {"UTF-16LE without mark", Utf16(text, false, false)},
      {"UTF-16BE without mark", Utf16(text, true, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write("uni.txt", c.bytes);
    // Removed before each case, so the check below sees the marker written by that case's own
    // open.
    fs::remove(dir_ / "unicodeline.inp");
    Separators seps;
    SourceReader reader;
    // "@UNICODE" selects conversion, and the file opened is the path without it. The reader also
    // writes "unicodeline.inp" beside the source.
    reader.Open(path + "@UNICODE", DecodeSourceFormat("TAB"), seps);
    EXPECT_EQ(Drain(reader), expected);
    std::ifstream marker(dir_ / "unicodeline.inp", std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(marker)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "UNICODE_LINE\r\n");
  }
}

TEST_F(ReaderTest, UnicodeInvalidBytesBecomeQuestionMarks) {
  // The 0xFF byte and a lead byte cut off by the end of the file each become one '?'.
  std::string path = Write("bad.txt",
                           "a\xFF"
                           "b\nc\xC5");
  Separators seps;
  SourceReader reader;
  reader.Open(path + "@UNICODE", DecodeSourceFormat("TAB"), seps);
  EXPECT_EQ(Drain(reader), (Records{"a?b", "c?"}));
}

TEST_F(ReaderTest, UnicodeLinesGoThroughTheFormat) {
  // Conversion comes before the format. The title is dropped, the two-byte character becomes one
  // byte, and the empty line gives no record.
  std::string path = Write("uni.txt", "Title\nab\xC5\x82\n\ncd\n");
  Separators seps;
  SourceReader reader;
  reader.Open(path + "@UNICODE", DecodeSourceFormat("TITLED_FORM"), seps);
  EXPECT_EQ(Drain(reader), (Records{"L001~ab\xB3", "L001~cd"}));
}

// A character cut by the end of a read chunk must come out whole.
TEST_F(ReaderTest, UnicodeAcrossReadChunks) {
  // Each case ends a read chunk inside one character. kChunk-1 'a's leave the second byte of a
  // two-byte sequence in the next chunk. For UTF-16, 2 mark bytes plus kChunk-4 bytes of 'a' put
  // the high surrogate in the chunk's last two bytes.
  constexpr std::size_t kChunk = 256 * 1024;
  struct Case {
    const char* name;
    std::string bytes;
    std::string line;
  } cases[] = {
      {"UTF-8 two bytes", std::string(kChunk - 1, 'a') + "\xC5\x81\n",
       std::string(kChunk - 1, 'a') + "\xA3"},
      {"UTF-8 three bytes", std::string(kChunk - 2, 'a') + "\xE2\x82\xAC",
       std::string(kChunk - 2, 'a') + "?"},
      {"UTF-16 surrogate pair",
       Utf16(std::u16string((kChunk - 4) / 2, u'a') + u"\U0001F600b", false, true),
       std::string((kChunk - 4) / 2, 'a') + "?b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Write("chunk.txt", c.bytes);
    Separators seps;
    SourceReader reader;
    reader.Open(path + "@UNICODE", DecodeSourceFormat("TAB"), seps);
    EXPECT_TRUE(SameRecords(Drain(reader), Records{c.line}));
  }
}

// A CR LF pair that straddles the end of the read buffer is a line end, not
// data.
TEST_F(ReaderTest, LineEndAcrossBufferEnd) {
  // The CR is the buffer's last byte and the LF the first byte of the next fill. FIXED2000000
  // keeps the 1 MiB line from being cut.
  const std::string head(1024 * 1024 - 1, 'x');
  EXPECT_TRUE(SameRecords(ReadAll(head + "\r\nyy", "FIXED2000000"), Records{head, "yy"}));
  EXPECT_TRUE(SameRecords(ReadAll(head + "\r\nyy", "TAB"), Records{head, "yy"}));
  Separators seps;
  seps.segmentTerminator = '~';
  // The long line ends at the line end, and "yy" ends at '~'.
  EXPECT_TRUE(SameRecords(ReadAll(head + "\r\nyy~", "X12", seps), Records{head, "yy"}));
}

// Segments lying whole in the read buffer are taken in one piece; one that
// runs over the buffer's end, or whose terminator is released, is read on
// and gives the same record. So does one that follows its predecessor
// after a line end, which may itself straddle the buffer's end; an
// X12_SPLIT copy holds every byte of them but the line ends.
TEST_F(ReaderTest, SegmentsAcrossBufferEnd) {
  constexpr std::size_t kBuffer = 1024 * 1024;
  struct Case {
    const char* word;
    std::string segment;  // the segment that runs over the buffer's end
    std::string record;   // what it gives
  };
  const Case cases[] = {
      {"X12", "SEG*ABC*DEF~", "SEG*ABC*DEF"},
      {"EDIFACT", "SEG+ABC+DEF'", "SEG+ABC+DEF'"},
      {"EDIFACT", "SEG+A?'BC+D'", "SEG+A?'BC+D'"},
      {"EDIFACT", "SEG+A?\?'", "SEG+A?\?'"},
  };
  for (const Case& c : cases) {
    for (const std::string between : {"", "\n", "\r\n"}) {
      // Shift runs from 0 to the length of segment plus line ends, so the buffer's end falls on
      // every byte of the straddling segment and its line ends.
      for (std::size_t shift = 0; shift <= c.segment.size() + between.size(); ++shift) {
        SCOPED_TRACE(std::string(c.word) + " " + c.segment + " " + std::to_string(between.size()) +
                     " " + std::to_string(shift));
        const bool x12 = std::string(c.word) == "X12";
        const char terminator = x12 ? '~' : '\'';
        // first plus its terminator ends at byte kBuffer-shift-1. Shift 0 puts the terminator on
        // the buffer's last byte; shift 1 puts the first following byte there.
        const std::string first(kBuffer - shift - 1, 'x');
        const std::string bytes =
            first + terminator + between + c.segment + between + "AB" + terminator + "\n";
        Separators seps;
        // '~' serves X12. For EDIFACT, SetEdifactSeparators sets the apostrophe in its place.
        seps.segmentTerminator = '~';
        // X12 records lose their terminator, while EDIFACT records keep it.
        const std::string end = x12 ? "" : "'";
        const Records records = {first + end, c.record, "AB" + end};
        EXPECT_TRUE(SameRecords(ReadAll(bytes, c.word, seps), records));
        if (!x12) continue;
        StringSink sink;
        EXPECT_TRUE(SameRecords(ReadAll(bytes, "X12_SPLIT", seps, &sink), records));
        // The copy holds first, '~', the segment with its terminator and "AB~"; neither the line
        // ends between them nor the final LF.
        EXPECT_TRUE(sink.text == first + "~" + c.segment + "AB~");
      }
    }
  }
}

// Segments handed out in place, one of them ending at the last byte the
// buffer holds: the first record, of 3 to 18 bytes, shifts the others over
// more places than a segment is long. ReadAll reads past each one's end.
TEST_F(ReaderTest, SegmentsEndingAtTheBufferEndAreHandedOutWithRoomPastThem) {
  const std::string segments[] = {"SEG*ABCDEFG~", "SEG+ABCDEF'"};
  for (const std::string& segment : segments) {
    // The fourth character tells the two: '*' for X12, '+' for EDIFACT.
    const bool x12 = segment[3] == '*';
    for (std::size_t shift = 0; shift < 16; ++shift) {
      SCOPED_TRACE(segment + " " + std::to_string(shift));
      // "AB", shift 'x's and the terminator give a first record of 3 to 18 bytes. That moves where
      // every later segment falls by more than a segment's length.
      std::string bytes = "AB" + std::string(shift, 'x') + segment.back();
      Records records = {"AB" + std::string(shift, 'x') + (x12 ? "" : "'")};
      // About 80 KiB stays under the 1 MiB buffer, so the last segment ends at the last byte
      // loaded.
      while (bytes.size() < 80 * 1024) {
        bytes += segment;
        records.push_back(x12 ? segment.substr(0, segment.size() - 1) : segment);
      }
      Separators seps;
      seps.segmentTerminator = '~';
      EXPECT_TRUE(SameRecords(ReadAll(bytes, x12 ? "X12" : "EDIFACT", seps), records));
    }
  }
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(ReaderTest, MissingSourceRaisesNamingTheFile) {
  std::string path = (dir_ / "nowhere.edi").string();
  // Both the plain name and the @UNICODE name must report the path without the suffix.
  for (const std::string& name : {path, path + "@UNICODE"}) {
    SCOPED_TRACE(name);
    Separators seps;
    SourceReader reader;
    try {
      reader.Open(name, DecodeSourceFormat("EDIFACT"), seps);
      ADD_FAILURE() << "no exception";
    } catch (const base::FileError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
      EXPECT_EQ(e.path(), path);
    }
  }
  // A failed @UNICODE open leaves no marker file behind.
  EXPECT_FALSE(fs::exists(dir_ / "unicodeline.inp"));
}

TEST_F(ReaderTest, DirectoryAsSourceRaises) {
  Separators seps;
  SourceReader reader;
  // A directory as the source raises FileError, just as a missing file does.
  EXPECT_THROW(reader.Open(dir_.string(), DecodeSourceFormat("TAB"), seps), base::FileError);
}

// A source no handle of the run writes ends where its size at opening says,
// without one more read to find the end: it gives what reading on to the
// end gives, wherever its end falls against the reader's buffer (1 MiB).
TEST_F(ReaderTest, ASourceNobodyWritesEndsAtItsSize) {
  constexpr std::size_t kBuffer = 1024 * 1024;
  // SetSourceUnwritten comes before Open. afterOpening runs between Open and the first read, which
  // is where the append below happens.
  const auto read = [](const std::string& path, bool unwritten,
                       const std::function<void()>& afterOpening = nullptr) {
    Separators seps;
    SourceReader reader;
    reader.SetSourceUnwritten(unwritten);
    reader.Open(path, DecodeSourceFormat("TAB"), seps);
    if (afterOpening) afterOpening();
    return Drain(reader);
  };
  // Sizes around 0 and 1 and on either side of one and two buffer lengths.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, kBuffer - 1,
                                 kBuffer, kBuffer + 1, 2 * kBuffer, 2 * kBuffer + 7}) {
    SCOPED_TRACE(size);
    std::string bytes;
    for (std::size_t line = 0; bytes.size() < size; ++line) {
      bytes += "LINE\t" + std::to_string(line) + "\n";
    }
    // resize cuts the last line partway. The unwritten read must give the same records as the
    // ordinary read at every size.
    bytes.resize(size);
    const std::string path = Write("source.txt", bytes);
    const Records records = read(path, false);
    // Only the empty file gives no records.
    EXPECT_EQ(records.empty(), size == 0);
    EXPECT_TRUE(SameRecords(read(path, true), records));
  }
  // Grown after opening, by more than one read takes: read on to where a
  // read finds the end.
  const std::string path = Write("source.txt", "LINE\t1\n");
  const std::string longLine(2 * kBuffer, 'x');
  // The append adds over 2 MiB after opening, and the unwritten read still returns all three
  // lines.
  EXPECT_TRUE(SameRecords(
      read(path, true, [&] { std::ofstream(path, std::ios::app) << longLine << "\nLINE\t3\n"; }),
      Records{"LINE\t1", longLine, "LINE\t3"}));
  // The kernel's own files show a size of 0 and have bytes all the same.
  if (fs::exists("/proc/self/mounts")) EXPECT_FALSE(read("/proc/self/mounts", true).empty());
}

TEST_F(ReaderTest, RowsComeFromTheRowSource) {
  Records rows{"ROW\t1", "ROW\t2"};
  std::size_t next = 0;
  Separators seps;
  SourceReader reader;
  // Records come from the callback until it returns false, and under TAB they pass unchanged.
  reader.OpenRows(DecodeSourceFormat("TAB"), seps, [&](std::string& record) {
    if (next == rows.size()) return false;
    record = rows[next++];
    return true;
  });
  EXPECT_EQ(Drain(reader), rows);
}

TEST_F(ReaderTest, ReopenStartsAfresh) {
  std::string first = Write("a.txt", "T\nEDI_DC40  1\n");
  std::string second = Write("b.txt", "T\nEDI_DC99  2\nEDI_DC40  3\n");
  Separators seps;
  SourceReader reader;
  SourceFormat format = DecodeSourceFormat("IDOC");
  // Set directly on the decoded format, so the "T" line of each file is dropped.
  format.titled = true;
  reader.Open(first, format, seps);
  EXPECT_EQ(Drain(reader), Records{"CONTROL_RECORDEDI_DC40  1"});
  // A second Open without Close in between; the records must match exactly as listed.
  reader.Open(second, format, seps);
  EXPECT_EQ(Drain(reader), (Records{"CONTROL_RECORDEDI_DC99  2", "EDI_DC40  3"}));
  // After Close, ReadRecord returns false and AtEnd is true.
  reader.Close();
  std::string record;
  EXPECT_FALSE(reader.ReadRecord(record));
  EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
}  // namespace norq
