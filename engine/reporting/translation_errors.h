// The closed set of translation errors: everything the engine counts and
// logs while it reads data, each kind with its code, its fixed text, its
// category and its acknowledgment code, in one table. An error in hand is
// data (TranslationError: its kind, the variable parts of its text, and
// where it was found); the error file line, the error record of the result
// and the 997 lines are all written from these data.
//
// Errors that end a run are no translation errors: they are EngineError
// (engine/core/engine_error.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace norq {

enum class ErrorKind : uint8_t {
  // Segments: recognition and the keyword ERROR50.
  UnrecognizedSegment,        // S1
  MandatorySegmentMissing,    // S3
  ConditionalSegmentMissing,  // S3, with the message of the segment's RULE
  LoopOverMaximum,            // S4
  SegmentOverMaximum,         // S5
  SegmentNotInSet,            // S6
  SegmentOutOfSequence,       // S7
  BusinessRule,               // S8
  // Envelopes.
  SegmentCountMismatch,  // T4
  // Elements.
  MandatoryElementMissing,   // D1
  ElementTooShort,           // D4
  ElementTooLong,            // D5
  NonAlphanumericCharacter,  // D61
  UnexpectedSeparator,       // D61
  TooManyLeadingZeros,       // D62
  TrailingBlanks,            // D63
  PatternTypeError,          // D64, a V or P pattern
  CharacterTypeError,        // D64, an N, R or J pattern
  InvalidCode,               // D7, a validation code list
  TranslationMiss,           // D7, a translation table
  InvalidDate,               // D8
  InvalidDateRange,          // D8
  InvalidTime,               // D9
  ExcludedElement,           // D101, an X pattern
  CodeNotUsed,               // D101, a validation code list
  UnexpectedHlNumber,        // D102
  WrongHlParent,             // D102
  CodeFileNotFound,          // 35
};

inline constexpr size_t kErrorKindCount = static_cast<size_t>(ErrorKind::CodeFileNotFound) + 1;

enum class ErrorCategory : uint8_t { Segment, Envelope, Element };

// One row of the table.
struct ErrorKindInfo {
  ErrorKind kind;
  std::string_view code;  // "D8"
  // The text after "(Error Code=" + code + " : ", closing parentheses and
  // trailing blanks included; "{value}", "{detail}" and "{pattern}" stand
  // for the variable parts.
  std::string_view text;
  ErrorCategory category;
  // A segment error's AK3 code; an element error's AK4 code (0: the field
  // stays empty; its AK3 line carries 8); an envelope error's AK5 code.
  int ackCode;
  // Repeat errors add the counts to their location: these two labels, each
  // followed by its number.
  std::string_view countLabel = {};
  std::string_view maximumLabel = {};
};

const ErrorKindInfo& ErrorInfo(ErrorKind kind);

// The AK3 code of an error's own AK3 line: a segment error's code, 8 for an
// element error, 0 for an envelope error (which writes none).
int Ak3Code(ErrorKind kind);

// Where an error was found, as its texts name it.
struct ErrorPlace {
  enum class Form : uint8_t {
    // "loop/segment PO: position": the recognized segment (element and
    // keyword errors, T4).
    InSegment,
    // " SEGMENT: loop/segment PO: position": a row of the definition.
    SegmentRow,
    // " SEGMENT: loop/segment POSITION: position": a row reached out of
    // sequence, or missing when a source other than X12 or EDIFACT ends.
    SequenceRow,
    // " SEGMENT: record ": a record no row took; segment holds the record.
    Record,
  };
  ErrorPlace() = default;
  ErrorPlace(Form form, std::string loop, std::string segment, std::string position)
      : form(form),
        loop(std::move(loop)),
        segment(std::move(segment)),
        position(std::move(position)) {}

  Form form = Form::InSegment;
  std::string loop;
  std::string segment;
  std::string position;
  int64_t count = 0;    // repeat errors: the uses (or loop passes) with this one
  int64_t maximum = 0;  // and the most the row allows
};

struct TranslationError {
  TranslationError() = default;
  explicit TranslationError(ErrorKind kind) : kind(kind) {}
  // An error whose text shows a message, an expected HL number or a file
  // path.
  static TranslationError WithDetail(ErrorKind kind, std::string detail) {
    TranslationError error(kind);
    error.detail = std::move(detail);
    return error;
  }
  // An error whose text shows the pattern checked with.
  static TranslationError WithPattern(ErrorKind kind, std::string pattern) {
    TranslationError error(kind);
    error.pattern = std::move(pattern);
    return error;
  }

  ErrorKind kind = ErrorKind::UnrecognizedSegment;
  std::string detail;   // the message, expected HL number or file path the text shows
  std::string pattern;  // the pattern the text shows in parentheses
  ErrorPlace place;
  std::string element;  // "<element id> PO: <position>" of the element in hand; may be empty
  std::string value;    // the value in error; empty for segment errors
};

// "(Error Code=D8 : Invalid Date - 20230229 (D8))".
std::string ErrorText(const TranslationError& error);

// The place as the error file names it: " SEGMENT: N1/N1 PO: 30 Loop
// count/3 Expected Loops/2", "/BEG PO: 3".
std::string ErrorLocationText(const TranslationError& error);

// The error file's line of the error: its text without "(Error Code=" and
// without its last character, then " (D.E." + element + " " + location +
// " )".
std::string ErrorFileLine(const TranslationError& error);

// The loop and segment that the error record of the result names: a
// place's own when it has a " PO: " position, none for a sequence row.
struct RecordedSegment {
  std::string loop;
  std::string segment;
};
RecordedSegment RecordedSegmentOf(const TranslationError& error);

}  // namespace norq
