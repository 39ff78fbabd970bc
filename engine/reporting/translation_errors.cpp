/*
 * Holds the single table of error kinds: each row gives a code, a text with markers, a category,
 * an acknowledgment code and, for the two over-maximum kinds, count and maximum labels. ErrorInfo
 * indexes the table by the kind's value, and a compile-time check keeps each row at its kind's
 * index. ErrorText fills a row's markers from the error, ErrorLocationText writes the error's
 * place, and ErrorFileLine joins both into the error-file line. RecordedSegmentOf gives the loop
 * and segment a result record names, and Ak3Code turns a kind's category into its AK3 code.
 */
#include "engine/reporting/translation_errors.h"

#include <array>

#include "engine/core/conversions.h"

namespace norq {

namespace {

using enum ErrorKind;
constexpr ErrorCategory kSegment = ErrorCategory::Segment;
constexpr ErrorCategory kEnvelope = ErrorCategory::Envelope;
constexpr ErrorCategory kElement = ErrorCategory::Element;

// In the order of ErrorKind. These are the texts and codes that error files
// and results show: every byte counts, trailing blanks too.
constexpr std::array<ErrorKindInfo, kErrorKindCount> kErrors = {{
    {UnrecognizedSegment, "S1", "Unrecognized segment ID )", kSegment, 1},
    {MandatorySegmentMissing, "S3", "Mandatory segment missing )", kSegment, 3},
    {ConditionalSegmentMissing, "S3", "Mandatory segment missing {detail})", kSegment, 3},
    {LoopOverMaximum, "S4", "Loop Occurs Over Maximum Times )", kSegment, 4, " Loop count/",
     " Expected Loops/"},
    {SegmentOverMaximum, "S5", "Segment Exceeds Maximum Use )", kSegment, 5, " Segment count/",
     " Expected segments/"},
    {SegmentNotInSet, "S6", "Segment Not in Defined Transaction Set )", kSegment, 6},
    {SegmentOutOfSequence, "S7", "Segment Not in Proper Sequence )", kSegment, 7},
    {BusinessRule, "S8", "Business Rule Error(50) {detail})", kSegment, 8},
    {SegmentCountMismatch, "T4", "Number of Included Segments Does Not Match Actual Count )",
     kEnvelope, 4},
    {MandatoryElementMissing, "D1", "Mandatory Data Element Missing)", kElement, 1},
    {ElementTooShort, "D4", "Data Element too short ({pattern}))", kElement, 4},
    {ElementTooLong, "D5", "Data Element too long ({pattern}))", kElement, 5},
    {NonAlphanumericCharacter, "D61",
     "Invalid character in data element - Non AlphaNumeric Character)", kElement, 6},
    {UnexpectedSeparator, "D61", "Invalid character in data element - Unexpected Separator)",
     kElement, 6},
    {TooManyLeadingZeros, "D62", "Invalid character - Too many leading zeros ({pattern}))",
     kElement, 6},
    {TrailingBlanks, "D63", "Invalid character - Trailing Blanks found ({pattern}))", kElement, 6},
    {PatternTypeError, "D64", "Data element type error ({pattern}))", kElement, 6},
    {CharacterTypeError, "D64", "Invalid character - Data Element Type Error ({pattern}))",
     kElement, 6},
    {InvalidCode, "D7", "Invalid code value)", kElement, 7},
    {TranslationMiss, "D7", "Invalid Code Value - Translation Error ({value})) ", kElement, 7},
    {InvalidDate, "D8", "Invalid Date - {value} ({pattern}))", kElement, 8},
    {InvalidDateRange, "D8", "Invalid Date Range - {value} ({pattern}))", kElement, 8},
    {InvalidTime, "D9", "Invalid Time ({pattern}))", kElement, 9},
    {ExcludedElement, "D101", "Exclusion condition violated ({pattern}))", kElement, 10},
    {CodeNotUsed, "D101", "Exclusion Condition Violated - Code not used)", kElement, 10},
    {UnexpectedHlNumber, "D102", "HL Hierarchy Error - Expected ID Number: {detail})", kElement,
     10},
    {WrongHlParent, "D102", "HL Hierarchy Error - Wrong Parent ID Number)", kElement, 10},
    {CodeFileNotFound, "35", "Standard Codes File Not Found ({detail}))", kElement, 0},
}};

// Checked when compiled: ErrorInfo indexes kErrors by the kind's value, so a row out of place
// would give another kind's text and codes.
constexpr bool InKindOrder() {
  for (size_t i = 0; i < kErrors.size(); ++i) {
    if (static_cast<size_t>(kErrors[i].kind) != i) return false;
  }
  return true;
}
static_assert(InKindOrder(), "every kind has its row, in the order of ErrorKind");

// ErrorFileLine erases exactly this many characters from the front of ErrorText's result, so both
// rely on this one constant.
constexpr std::string_view kCodePrefix = "(Error Code=";
constexpr std::string_view kCodeSeparator = " : ";

// The row's text with its variable parts put in. Inserted texts are never
// searched for markers: a value that reads "{pattern}" stays as it is.
void AppendText(std::string& out, std::string_view text, const TranslationError& error) {
  static constexpr std::string_view kValue = "{value}";
  static constexpr std::string_view kDetail = "{detail}";
  static constexpr std::string_view kPattern = "{pattern}";
  // Example: "Invalid Date - {value} ({pattern}))" with value ABC and pattern CCYYMMDD gives
  // "Invalid Date - ABC (CCYYMMDD))".
  while (!text.empty()) {
    const size_t brace = text.find('{');
    out += text.substr(0, brace);
    // With no brace left, find gives npos and substr copies the rest, so the last literal piece is
    // appended before returning.
    if (brace == std::string_view::npos) return;
    text.remove_prefix(brace);
    // The marker found at this brace is replaced by its field of the error, and the text moves
    // past the marker.
    for (const auto& [marker, part] :
         {std::pair{kValue, &error.value}, std::pair{kDetail, &error.detail},
          std::pair{kPattern, &error.pattern}}) {
      if (text.starts_with(marker)) {
        out += *part;
        text.remove_prefix(marker.size());
        break;
      }
    }
  }
}

}  // namespace

// Indexes by the kind's value; the kind must be one of the kErrorKindCount kinds that have a row.
const ErrorKindInfo& ErrorInfo(ErrorKind kind) { return kErrors[static_cast<size_t>(kind)]; }

int Ak3Code(ErrorKind kind) {
  const ErrorKindInfo& info = ErrorInfo(kind);
  // Segment rows give their own ackCode (S4 gives 4), every element row gives 8, and the envelope
  // row T4 gives 0.
  switch (info.category) {
    case ErrorCategory::Segment:
      return info.ackCode;
    case ErrorCategory::Element:
      return 8;
    case ErrorCategory::Envelope:
      break;
  }
  return 0;
}

// Example: MandatoryElementMissing gives "(Error Code=D1 : Mandatory Data Element Missing)".
std::string ErrorText(const TranslationError& error) {
  const ErrorKindInfo& info = ErrorInfo(error.kind);
  std::string text(kCodePrefix);
  text += info.code;
  text += kCodeSeparator;
  AppendText(text, info.text, error);
  return text;
}

std::string ErrorLocationText(const TranslationError& error) {
  const ErrorPlace& place = error.place;
  using Form = ErrorPlace::Form;
  // A record no row took names only its segment text, between " SEGMENT: " and a blank.
  if (place.form == Form::Record) return " SEGMENT: " + place.segment + " ";
  // InSegment places start straight with the loop, while the two row forms get " SEGMENT: " first;
  // a SequenceRow says " POSITION: " where the others say " PO: ". E.g. loop 2000, segment N1 and
  // position 0100 in a segment give "2000/N1 PO: 0100".
  std::string text = place.form == Form::InSegment ? std::string() : " SEGMENT: ";
  text += place.loop;
  text += '/';
  text += place.segment;
  text += place.form == Form::SequenceRow ? " POSITION: " : " PO: ";
  text += place.position;
  const ErrorKindInfo& info = ErrorInfo(error.kind);
  // Only the two over-maximum rows carry labels: a loop counted 3 against a maximum of 2 adds "
  // Loop count/3 Expected Loops/2".
  if (!info.countLabel.empty()) {
    text += info.countLabel;
    text += IntToStr(place.count);
    text += info.maximumLabel;
    text += IntToStr(place.maximum);
  }
  return text;
}

std::string ErrorFileLine(const TranslationError& error) {
  std::string line = ErrorText(error);
  // The line shows the text without "(Error Code=" and without its last
  // character: its closing parenthesis, or the blank after it.
  line.erase(0, kCodePrefix.size());
  line.pop_back();
  // E.g. "(Error Code=D1 : Mandatory Data Element Missing)" has become "D1 : Mandatory Data
  // Element Missing", and the element and location follow.
  line += " (D.E.";
  line += error.element;
  line += ' ';
  line += ErrorLocationText(error);
  line += " )";
  return line;
}

RecordedSegment RecordedSegmentOf(const TranslationError& error) {
  const ErrorPlace& place = error.place;
  // The segment-level forms name their own loop and segment, and a sequence row gives a record
  // with neither.
  switch (place.form) {
    case ErrorPlace::Form::InSegment:
    case ErrorPlace::Form::SegmentRow:
      return {place.loop, place.segment};
    case ErrorPlace::Form::SequenceRow:
      return {};
    case ErrorPlace::Form::Record:
      break;
  }
  // A record no row took has no loop or segment of its own: its result
  // record reads them off its location text the way a location names them
  // (before " PO:", past "SEGMENT: ", split at the first "/"). A record
  // whose text holds " PO:" is so named by what it holds before it; most
  // records name nothing.
  const std::string location = ErrorLocationText(error);
  std::string_view named = location;
  const size_t mark = named.find(" PO:");
  if (mark == std::string_view::npos) return {};
  named = named.substr(0, mark);
  static constexpr std::string_view kSegmentMark = "SEGMENT: ";
  const size_t segmentMark = named.find(kSegmentMark);
  if (segmentMark != std::string_view::npos) named.remove_prefix(segmentMark + kSegmentMark.size());
  // E.g. segment text "X/Y PO:1" gives the location " SEGMENT: X/Y PO:1 ", which is cut to "X/Y"
  // and yields loop X and segment Y; with no "/" the loop is empty.
  const size_t slash = named.find('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(named)};
  return {std::string(named.substr(0, slash)), std::string(named.substr(slash + 1))};
}

}  // namespace norq
