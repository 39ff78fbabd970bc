/*
 * Checks how translation errors are rendered as error text, location text, error-file lines and
 * acknowledgment codes. The main test builds one TranslationError per kind, fills its value,
 * detail and pattern, and compares the result of ErrorText and the AK3/AK4/AK5 lines that
 * ErrorInfo and Ak3Code yield. A bool array sized kErrorKindCount makes the test fail for any kind
 * that has no case. Further tests cover literal handling of placeholder-like values, every
 * ErrorPlace form, and how ErrorFileLine joins the shortened text with the element and location.
 */
#include "engine/reporting/translation_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace norq {
namespace {

using Form = ErrorPlace::Form;

// The acknowledgment lines a kind writes, as one text: "AK3 6", "AK3 8 AK4
// 7" ("AK4 -" when the element's code field stays empty), "AK5 4".
std::string AckLinesOf(ErrorKind kind) {
  // The category picks the acknowledgment line: segment kinds give only the AK3 code, element
  // kinds add AK4 with their own code, and envelope kinds give AK5 with their own code.
  const ErrorKindInfo& info = ErrorInfo(kind);
  const std::string own = std::to_string(info.ackCode);
  switch (info.category) {
    case ErrorCategory::Segment:
      return "AK3 " + std::to_string(Ak3Code(kind));
    case ErrorCategory::Element:
      // An ackCode of 0 prints "-" instead of a number. For example, CodeFileNotFound gives "AK3 8
      // AK4 -", while InvalidCode (Ak3Code 8, ackCode 7) gives "AK3 8 AK4 7".
      return "AK3 " + std::to_string(Ak3Code(kind)) + " AK4 " + (info.ackCode == 0 ? "-" : own);
    case ErrorCategory::Envelope:
      return "AK5 " + own;
  }
  // Reached only for a category value outside the three cases; "?" then fails the comparison
  // against every expected ack.
  return "?";
}

TEST(TranslationErrors, EveryKindWritesItsTextAndAcknowledgment) {
  struct Case {
    ErrorKind kind;
    const char* value;
    const char* detail;
    const char* pattern;
    const char* text;
    const char* ack;
  };
  // Value, detail and pattern are filled in only where a kind shows them. For example,
  // ElementTooShort with pattern N3 ends in "(N3)", and BusinessRule appends its detail "closed
  // date" after "(50)" while its value "x1" stays out of the text.
  const Case cases[] = {
      {ErrorKind::UnrecognizedSegment, "", "", "", "(Error Code=S1 : Unrecognized segment ID )",
       "AK3 1"},
      {ErrorKind::MandatorySegmentMissing, "", "", "",
       "(Error Code=S3 : Mandatory segment missing )", "AK3 3"},
      {ErrorKind::ConditionalSegmentMissing, "", "no N3", "",
       "(Error Code=S3 : Mandatory segment missing no N3)", "AK3 3"},
      {ErrorKind::LoopOverMaximum, "", "", "", "(Error Code=S4 : Loop Occurs Over Maximum Times )",
       "AK3 4"},
      {ErrorKind::SegmentOverMaximum, "", "", "", "(Error Code=S5 : Segment Exceeds Maximum Use )",
       "AK3 5"},
      {ErrorKind::SegmentNotInSet, "", "", "",
       "(Error Code=S6 : Segment Not in Defined Transaction Set )", "AK3 6"},
      {ErrorKind::SegmentOutOfSequence, "", "", "",
       "(Error Code=S7 : Segment Not in Proper Sequence )", "AK3 7"},
      {ErrorKind::BusinessRule, "x1", "closed date", "",
       "(Error Code=S8 : Business Rule Error(50) closed date)", "AK3 8"},
      {ErrorKind::SegmentCountMismatch, "5", "", "",
       "(Error Code=T4 : Number of Included Segments Does Not Match Actual Count )", "AK5 4"},
      {ErrorKind::MandatoryElementMissing, "", "", "",
       "(Error Code=D1 : Mandatory Data Element Missing)", "AK3 8 AK4 1"},
      {ErrorKind::ElementTooShort, "12", "", "N3", "(Error Code=D4 : Data Element too short (N3))",
       "AK3 8 AK4 4"},
      {ErrorKind::ElementTooLong, "ABCD", "", "A1..3",
       "(Error Code=D5 : Data Element too long (A1..3))", "AK3 8 AK4 5"},
      {ErrorKind::NonAlphanumericCharacter, "A\x01", "", "AN1..3",
       "(Error Code=D61 : Invalid character in data element - Non AlphaNumeric Character)",
       "AK3 8 AK4 6"},
      {ErrorKind::UnexpectedSeparator, "A*B", "", "",
       "(Error Code=D61 : Invalid character in data element - Unexpected Separator)",
       "AK3 8 AK4 6"},
      {ErrorKind::TooManyLeadingZeros, "007", "", "N1..5",
       "(Error Code=D62 : Invalid character - Too many leading zeros (N1..5))", "AK3 8 AK4 6"},
      {ErrorKind::TrailingBlanks, "AB ", "", "A1..3",
       "(Error Code=D63 : Invalid character - Trailing Blanks found (A1..3))", "AK3 8 AK4 6"},
      {ErrorKind::PatternTypeError, "B", "", "VA,BB,C",
       "(Error Code=D64 : Data element type error (VA,BB,C))", "AK3 8 AK4 6"},
      {ErrorKind::CharacterTypeError, "1A", "", "N1..5",
       "(Error Code=D64 : Invalid character - Data Element Type Error (N1..5))", "AK3 8 AK4 6"},
      {ErrorKind::InvalidCode, "ZZ", "", "", "(Error Code=D7 : Invalid code value)", "AK3 8 AK4 7"},
      // The only text that ends after its closing parenthesis.
      {ErrorKind::TranslationMiss, "CA", "", "",
       "(Error Code=D7 : Invalid Code Value - Translation Error (CA)) ", "AK3 8 AK4 7"},
      {ErrorKind::InvalidDate, "20230229", "", "D8",
       "(Error Code=D8 : Invalid Date - 20230229 (D8))", "AK3 8 AK4 8"},
      {ErrorKind::InvalidDateRange, "20240101", "", "RD8",
       "(Error Code=D8 : Invalid Date Range - 20240101 (RD8))", "AK3 8 AK4 8"},
      {ErrorKind::InvalidTime, "2500", "", "T4", "(Error Code=D9 : Invalid Time (T4))",
       "AK3 8 AK4 9"},
      {ErrorKind::ExcludedElement, "A", "", "X",
       "(Error Code=D101 : Exclusion condition violated (X))", "AK3 8 AK4 10"},
      {ErrorKind::CodeNotUsed, "ZZ", "", "",
       "(Error Code=D101 : Exclusion Condition Violated - Code not used)", "AK3 8 AK4 10"},
      {ErrorKind::UnexpectedHlNumber, "3", "2", "",
       "(Error Code=D102 : HL Hierarchy Error - Expected ID Number: 2)", "AK3 8 AK4 10"},
      {ErrorKind::WrongHlParent, "5", "", "",
       "(Error Code=D102 : HL Hierarchy Error - Wrong Parent ID Number)", "AK3 8 AK4 10"},
      {ErrorKind::CodeFileNotFound, "00", "codes/x.csv", "",
       "(Error Code=35 : Standard Codes File Not Found (codes/x.csv))", "AK3 8 AK4 -"},
  };
  // Indexing by the enum's integer value assumes the kinds run from 0 to kErrorKindCount-1.
  std::array<bool, kErrorKindCount> covered{};
  for (const Case& c : cases) {
    covered[static_cast<size_t>(c.kind)] = true;
    // The expected text labels any failure, so a failing row can be found without an index.
    SCOPED_TRACE(c.text);
    TranslationError error(c.kind);
    error.value = c.value;
    error.detail = c.detail;
    error.pattern = c.pattern;
    EXPECT_EQ(ErrorText(error), c.text);
    EXPECT_EQ(AckLinesOf(c.kind), c.ack);
  }
  // Any kind that was never marked fails here, so a new ErrorKind needs a row in the table above.
  for (size_t kind = 0; kind < kErrorKindCount; ++kind) {
    EXPECT_TRUE(covered[kind]) << "kind " << kind << " has no case";
  }
}

// Variable parts are put in as they are, never read as markers.
TEST(TranslationErrors, VariablePartsAreTakenLiterally) {
  // The pattern holds "{value}" and the value holds "{pattern}". The expected text shows each in
  // its own slot unchanged, so the braces are never replaced.
  TranslationError error = TranslationError::WithPattern(ErrorKind::InvalidDate, "{value}");
  error.value = "{pattern}";
  EXPECT_EQ(ErrorText(error), "(Error Code=D8 : Invalid Date - {pattern} ({value}))");
}

TEST(TranslationErrors, LocationTextOfEveryPlace) {
  struct Case {
    ErrorKind kind;
    ErrorPlace place;
    const char* text;
  };
  // Count 3 against maximum 2 adds the suffix "Loop count/3 Expected Loops/2"; the SegmentRow case
  // at 131 shows the same for segment uses.
  ErrorPlace loops(Form::SegmentRow, "N1", "N1", "30");
  loops.count = 3;
  loops.maximum = 2;
  ErrorPlace uses(Form::SegmentRow, "PO1", "REF", "060");
  uses.count = 4;
  uses.maximum = 3;
  // InSegment with an empty loop starts with "/" and no leading blank, SequenceRow writes
  // "POSITION" where SegmentRow writes "PO", and Record prints the raw record followed by a blank.
  const Case cases[] = {
      {ErrorKind::MandatoryElementMissing, {Form::InSegment, "", "BEG", "3"}, "/BEG PO: 3"},
      {ErrorKind::SegmentNotInSet,
       {Form::SegmentRow, "N1", "REF", "40"},
       " SEGMENT: N1/REF PO: 40"},
      {ErrorKind::SegmentOutOfSequence,
       {Form::SequenceRow, "N1", "REF", "40"},
       " SEGMENT: N1/REF POSITION: 40"},
      {ErrorKind::UnrecognizedSegment, {Form::Record, "", "XYZ*1", ""}, " SEGMENT: XYZ*1 "},
      {ErrorKind::LoopOverMaximum, loops, " SEGMENT: N1/N1 PO: 30 Loop count/3 Expected Loops/2"},
      {ErrorKind::SegmentOverMaximum, uses,
       " SEGMENT: PO1/REF PO: 060 Segment count/4 Expected segments/3"},
  };
  for (const Case& c : cases) {
    TranslationError error(c.kind);
    error.place = c.place;
    EXPECT_EQ(ErrorLocationText(error), c.text);
  }
}

// The error file's line drops the text's last character: the closing
// parenthesis, or the blank after it.
TEST(TranslationErrors, FileLineDropsTheTextsLastCharacter) {
  // The file line drops the "(Error Code=" prefix and the last character of the text, then appends
  // " (D.E." + element + " " + location + " )". With the loop empty, the location is "/BEG PO: 3".
  TranslationError missing(ErrorKind::MandatoryElementMissing);
  missing.place = ErrorPlace(Form::InSegment, "", "BEG", "3");
  missing.element = "353 PO: 2";
  EXPECT_EQ(ErrorFileLine(missing),
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )");
  // The TranslationMiss text ends in "(CA)) ", so dropping the last character removes only the
  // blank and keeps both parentheses. A non-empty loop gives the location "N1/N1 PO: 4".
  TranslationError miss(ErrorKind::TranslationMiss);
  miss.place = ErrorPlace(Form::InSegment, "N1", "N1", "4");
  miss.element = "98 PO: 1";
  miss.value = "CA";
  EXPECT_EQ(ErrorFileLine(miss),
            "D7 : Invalid Code Value - Translation Error (CA)) (D.E.98 PO: 1 N1/N1 PO: 4 )");
}

}  // namespace
}  // namespace norq
