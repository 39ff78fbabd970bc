#include "engine/recognition/element_validation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/definitions/code_tables.h"
#include "engine/formula/formula.h"
#include "engine/reporting/error_reporting.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"

namespace norq {

namespace {

constexpr int kFirstKeep = 1;
constexpr int kLastKeep = 499;

void Report(RunState& state, ErrorKind kind) { ReportElementError(state, TranslationError(kind)); }

void Report(RunState& state, ErrorKind kind, const std::string& pattern) {
  ReportElementError(state, TranslationError::WithPattern(kind, pattern));
}

// Ids and words are compared for every element: in place, without a
// library call.
using run_text::Is;

bool IsKeepPattern(std::string_view pattern) {
  return pattern.size() >= 4 && pattern[0] == 'K' && pattern[1] == 'E' && pattern[2] == 'E' &&
         pattern[3] == 'P';
}

// Envelope segments keep their fixed-width, zero-padded values.
bool IsEnvelopeSegment(std::string_view segment) {
  return Is(segment, "ISA") || Is(segment, "GS") || Is(segment, "ST") || Is(segment, "SE") ||
         Is(segment, "GE") || Is(segment, "IEA");
}

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int DigitsValue(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// ---------------------------------------------------------------------------
// Dates and times, read in the date order of the regional settings (the
// American order when American dates are on), never through the locale.

// The regional block with the date order in which element dates are read:
// the block itself, or with American dates a copy in american (only then
// is one made).
const base::RegionalSettings& DateSettings(const RunState& state,
                                           std::optional<base::RegionalSettings>& american) {
  if (!state.settings.americanDates) return base::Regional();
  american.emplace(base::Regional());
  american->dateOrder = base::DateOrder::MonthDayYear;
  return *american;
}

// "h:m" or "h:m:s".
bool ConvertsAsTime(std::string_view text, char separator) {
  const size_t first = text.find(separator);
  if (first == std::string_view::npos) return false;
  const std::string_view hours = text.substr(0, first);
  const std::string_view rest = text.substr(first + 1);
  const size_t second = rest.find(separator);
  const std::string_view minutes = rest.substr(0, second);
  const std::string_view seconds =
      second == std::string_view::npos ? std::string_view("0") : rest.substr(second + 1);
  for (const std::string_view part : {hours, minutes, seconds}) {
    if (!AllDigits(part) || part.size() > 2) return false;
  }
  return DigitsValue(hours) < 24 && DigitsValue(minutes) < 60 && DigitsValue(seconds) < 60;
}

// A date in the regional order; withTime: a blank and a time follow.
std::optional<std::tm> ConvertsAsDate(std::string_view text, const base::RegionalSettings& settings,
                                      bool withTime) {
  if (withTime) {
    const size_t blank = text.rfind(' ');
    if (blank == std::string_view::npos ||
        !ConvertsAsTime(text.substr(blank + 1), settings.timeSeparator)) {
      return std::nullopt;
    }
    text = text.substr(0, blank);
  }
  return base::ParseDate(text, settings);
}

// The edit masks "aa/aa/aa", "aa/aa/aaaa" and "aa/aa/aaaa aa:aa": the
// value's characters with the separators put between them.
std::string ShapeByMask(std::string_view value, const base::RegionalSettings& settings) {
  std::string shaped;
  shaped += value.substr(0, 2);
  shaped += settings.dateSeparator;
  shaped += value.substr(2, 2);
  shaped += settings.dateSeparator;
  shaped += value.substr(4, value.size() == 6 ? 2 : 4);
  if (value.size() == 12) {
    shaped += ' ';
    shaped += value.substr(8, 2);
    shaped += settings.timeSeparator;
    shaped += value.substr(10, 2);
  }
  return shaped;
}

// An X12 date (YYMMDD, CCYYMMDD or CCYYMMDDHHMM) put into the order in
// which dates are read, so that it reads as the calendar date it names.
std::string ArrangeX12Date(std::string_view value, const base::RegionalSettings& settings) {
  const size_t yearDigits = value.size() == 6 ? 2 : 4;
  const std::string_view year = value.substr(0, yearDigits);
  const std::string_view month = value.substr(yearDigits, 2);
  const std::string_view day = value.substr(yearDigits + 2, 2);
  std::string_view parts[3] = {day, month, year};
  if (settings.dateOrder == base::DateOrder::MonthDayYear) {
    parts[0] = month;
    parts[1] = day;
  } else if (settings.dateOrder == base::DateOrder::YearMonthDay) {
    parts[0] = year;
    parts[2] = day;
  }
  std::string arranged = std::string(parts[0]) + settings.dateSeparator + std::string(parts[1]) +
                         settings.dateSeparator + std::string(parts[2]);
  if (value.size() == 12) {
    arranged += ' ';
    arranged += value.substr(8, 2);
    arranged += settings.timeSeparator;
    arranged += value.substr(10, 2);
  }
  return arranged;
}

// An X12 date of eight digits (CCYYMMDD) within the years 1900 to 2099: the
// same answer as putting it into the regional order and reading it back,
// which a date separator that is no digit leaves unchanged.
bool IsCalendarDate(std::string_view digits) {
  // Read in fixed places: every caller has eight digits in hand.
  const auto twoDigits = [&digits](size_t at) {
    return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
  };
  const int year = twoDigits(0) * 100 + twoDigits(2);
  const int month = twoDigits(4);
  const int day = twoDigits(6);
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day <= kDays[month - 1]) return true;
  // Only 29 February asks whether the year is a leap year.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && day == 29 && leap;
}

bool IsValidDateWith(const RunState& state, std::string_view value, bool withTime,
                     const base::RegionalSettings& settings) {
  const bool hasSeparator = value.find(settings.dateSeparator) != std::string_view::npos;
  const bool maskLength = value.size() == 6 || value.size() == 8 || value.size() == 12;
  if (state.IsX12Source() && maskLength) {
    if (!AllDigits(value)) return false;
    if (value.size() == 8 && !withTime && !IsDigit(settings.dateSeparator)) {
      return IsCalendarDate(value);
    }
    const std::optional<std::tm> date =
        ConvertsAsDate(ArrangeX12Date(value, settings), settings, withTime);
    return date && date->tm_year + 1900 >= 1900 && date->tm_year + 1900 <= 2099;
  }
  const std::string text =
      !hasSeparator && maskLength ? ShapeByMask(value, settings) : std::string(value);
  return ConvertsAsDate(text, settings, withTime).has_value();
}

bool IsValidDate(const RunState& state, std::string_view value, bool withTime) {
  // Without American dates the regional block is read as it is: no copy of
  // it is made (nor an empty place for one cleared).
  if (!state.settings.americanDates)
    return IsValidDateWith(state, value, withTime, base::Regional());
  std::optional<base::RegionalSettings> american;
  return IsValidDateWith(state, value, withTime, DateSettings(state, american));
}

// Hours 0 to 24, minutes 0 to 59, seconds of a six-character value 0 to 59,
// characters 7 and 8 of a longer one 0 to 59.
bool IsValidTime(std::string_view value) {
  const auto inRange = [](std::string_view digits, int maximum) {
    return AllDigits(digits) && DigitsValue(digits) <= maximum;
  };
  if (value.size() == 5) return false;
  if (!inRange(value.substr(0, 2), 24)) return false;
  if (!inRange(value.substr(std::min<size_t>(2, value.size()), 2), 59)) return false;
  if (value.size() == 6 && !inRange(value.substr(4, 2), 59)) return false;
  if (value.size() > 6 && !inRange(value.substr(6, 2), 59)) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Patterns.

struct LengthRange {
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// "n" or "min..max"; a maximum of 9999 means exactly the minimum. A length
// that is not a number gives no length check.
std::optional<LengthRange> ReadLength(std::string_view argument) {
  const size_t dots = argument.find("..");
  if (dots == std::string_view::npos) {
    const std::optional<int32_t> exact = TryStrToInt(argument);
    if (!exact) return std::nullopt;
    return LengthRange{*exact, *exact};
  }
  const std::optional<int32_t> minimum = TryStrToInt(argument.substr(0, dots));
  const std::optional<int32_t> maximum = TryStrToInt(argument.substr(dots + 2));
  if (!minimum || !maximum) return std::nullopt;
  return LengthRange{*minimum, *maximum == 9999 ? *minimum : *maximum};
}

bool MatchesWordList(std::string_view value, std::string_view words) {
  while (true) {
    const size_t comma = words.find(',');
    if (words.substr(0, comma) == value) return true;
    if (comma == std::string_view::npos) return false;
    words.remove_prefix(comma + 1);
  }
}

// "?" fits any character (or none); every other pattern character must
// equal the value's character at its place. Characters beyond the pattern
// are free.
bool FitsShape(std::string_view value, std::string_view shape) {
  for (size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '?') continue;
    if (i >= value.size() || value[i] != shape[i]) return false;
  }
  return true;
}

bool FitsOneShape(std::string_view value, std::string_view shapes) {
  while (true) {
    const size_t bang = shapes.find('!');
    if (FitsShape(value, shapes.substr(0, bang))) return true;
    if (bang == std::string_view::npos) return false;
    shapes.remove_prefix(bang + 1);
  }
}

bool FitsType(char type, char c, bool first) {
  if (IsDigit(c)) return true;
  if (first && (c == '+' || c == '-') && (type == 'N' || type == 'R')) return true;
  return type == 'R' && c == '.';
}

// "KEEP" n takes the pattern from that variable; X12 type codes taken that
// way become patterns of ours. Returns the pattern to check with.
std::string ResolvePattern(RunState& state, const std::string& pattern) {
  if (!IsKeepPattern(pattern)) return pattern;
  const int32_t number = StrToInt(std::string_view(pattern).substr(4));
  if (number < kFirstKeep || number > kLastKeep) {
    throw EngineError("Pattern " + pattern + " names a variable beyond KEEP1 to KEEP499");
  }
  std::string taken = state.formula.KeepVars[static_cast<size_t>(number)];
  if (!state.IsX12Source()) return taken;
  if (taken == "RD8") {
    if (state.source.SelfValue.find('-') == std::string::npos) {
      Report(state, ErrorKind::InvalidDateRange, taken);
    }
    return "D1..35";
  }
  if (taken == "TM") return "T4";
  if (taken == "DT") return "D12";
  return taken;
}

void CheckDate(RunState& state, const std::string& pattern) {
  const std::string& value = state.source.SelfValue;
  const bool withTime = value.size() == 12 && pattern == "D12";
  bool valid;
  const size_t dash = value.find('-');
  if (dash == std::string::npos) {
    valid = IsValidDate(state, value, withTime);
  } else {
    valid = IsValidDate(state, std::string_view(value).substr(0, dash), withTime) &&
            IsValidDate(state, std::string_view(value).substr(dash + 1), withTime);
  }
  if (!valid) {
    Report(state, ErrorKind::InvalidDate, pattern);
  }
}

void CheckCharacterType(RunState& state, char type, const std::string& pattern) {
  const std::string& value = state.source.SelfValue;
  int32_t count = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (FitsType(type, value[i], i == 0)) ++count;
  }
  const bool zeroCheck =
      !state.settings.ignoreLeadingZeros && !IsEnvelopeSegment(state.recognition.SegmentId);
  const bool doubleZero = value.size() >= 2 && value[0] == '0' && value[1] == '0';
  const bool zeroAlone = value.size() == 1 && value[0] == '0';
  if (zeroCheck) {
    if (doubleZero) --count;
    if (type == 'N' && !zeroAlone && value[0] == '0') --count;
    if (type == 'R' && !zeroAlone && value[0] == '0' && (value.size() < 2 || value[1] != '.')) {
      --count;
    }
  }
  if (count == static_cast<int32_t>(value.size())) return;
  if (zeroCheck && doubleZero) {
    Report(state, ErrorKind::TooManyLeadingZeros, pattern);
  } else {
    Report(state, ErrorKind::CharacterTypeError, pattern);
  }
}

// ---------------------------------------------------------------------------
// Validation code lists.

std::string CodeListPath(const RunState& state, const std::string& cell) {
  const std::string& directory = state.settings.StdTabDir;
  return directory.empty() ? base::NormalizePath(cell) : base::JoinPath(directory, cell);
}

[[gnu::noinline]] void CheckCodeList(RunState& state, const ElementRow& element) {
  const std::string path = CodeListPath(state, element.codeList);
  if (path != state.definitions.stdCodesFileName && !LoadStdCodes(state, path)) {
    ReportElementError(state, TranslationError::WithDetail(ErrorKind::CodeFileNotFound, path));
    return;
  }

  std::string_view elementId = element.id;
  if (state.IsX12Source() || state.IsEdifactSource()) {
    elementId = elementId.substr(0, elementId.find('_'));
  }
  const std::string& value = state.source.SelfValue;
  const std::string place = state.recognition.SegmentParent() + "/" + state.recognition.SegmentId;
  bool notUsed = false;
  for (size_t row = 1; row < state.definitions.Tstdcdgrid.size(); ++row) {
    const TableRow& code = state.definitions.Tstdcdgrid[row];
    if (CodeElementId(code[kStdCode]) != elementId) continue;
    std::string listed = code[kStdValue];
    if (listed != value && value[0] == '0' && listed.size() < value.size()) {
      listed.insert(0, value.size() - listed.size(), '0');
    }
    if (listed != value) continue;
    const std::string& where = code[kStdNotUsed];
    if (where.empty() ||
        (where.find('/') != std::string::npos && where.find(place) == std::string::npos)) {
      return;
    }
    notUsed = true;
  }
  if (notUsed) {
    Report(state, ErrorKind::CodeNotUsed);
  } else {
    Report(state, ErrorKind::InvalidCode);
  }
}

// What each byte is to the character checks of an element value: out of
// range (below 32, or above 128 without extended characters), and an X12
// separator; and whether it is no digit, and neither digit nor point, which
// lets the type check of an N or R pattern skip its own pass over a value
// of digits. Built for the separators in effect, again when they change.
constexpr uint8_t kOutOfRange = kCharacterOutOfRange;
constexpr uint8_t kSeparator = kCharacterSeparator;
constexpr uint8_t kNoDigit = kCharacterNoDigit;
constexpr uint8_t kNoDigitOrPoint = kCharacterNoDigitOrPoint;
constexpr uint8_t kBadCharacter = kOutOfRange | kSeparator;
using CharacterClasses = RecognitionCaches::CharacterClasses;

// The classes that hold whatever the separators: the two tables (without
// and with extended characters) are made when compiled, so that a run over a
// small file pays only for copying one and marking its two separators.
constexpr std::array<uint8_t, 256> ClassesOfEverySource(bool extended) {
  std::array<uint8_t, 256> of{};
  for (unsigned code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    uint8_t kind = 0;
    if (code < 32 || (code > 128 && !extended)) kind |= kOutOfRange;
    if (c == '~' || c == '^') kind |= kSeparator;
    if (!IsDigit(c)) kind |= kNoDigit;
    if (!IsDigit(c) && c != '.') kind |= kNoDigitOrPoint;
    of[code] = kind;
  }
  return of;
}

// Built rarely: kept out of line, so that the checks of every element carry
// none of it.
[[gnu::noinline]] void BuildClasses(CharacterClasses& classes, char element, char component,
                                    bool extended) {
  static constexpr std::array<uint8_t, 256> kPlain = ClassesOfEverySource(false);
  static constexpr std::array<uint8_t, 256> kExtended = ClassesOfEverySource(true);
  classes.of = extended ? kExtended : kPlain;
  classes.of[static_cast<unsigned char>(element)] |= kSeparator;
  classes.of[static_cast<unsigned char>(component)] |= kSeparator;
  classes.key = CharacterClassesKey(element, component, extended);
}

// True when the row's own pattern certainly finds nothing to report in the
// value (not empty): a type of A, N or R with a length read from the row, the
// length within it, no trailing blank where one counts, and for N and R every
// character of the type and no leading zero; or a D with such a length and
// an X12 value of eight digits that names a calendar date (what CheckDate
// reads it as where the date separator is no digit). Anything else (and any
// value that might be reported) is left to ValidateElement.
// found: the classes of the value's bytes together.
bool PatternSurelyPasses(const RunState& state, const ElementRow& element, const std::string& value,
                         uint8_t found) {
  if (!element.patternRead || !element.patternHasLength) return false;
  const char type = element.pattern[0];
  const auto size = static_cast<int32_t>(value.size());
  if (type == 'D') {
    return size == 8 && size >= element.patternMinimum && size <= element.patternMaximum &&
           (found & kNoDigit) == 0 && state.IsX12Source() &&
           !IsDigit(base::Regional().dateSeparator) && IsCalendarDate(value);
  }
  if (type != 'A' && type != 'N' && type != 'R') return false;
  if (size < element.patternMinimum || size > element.patternMaximum) return false;
  if (type == 'A') return state.settings.ignoreTrailingBlanks || value.back() != ' ';
  if (value[0] == '0') return false;
  // Digits alone (or with points, for R) fit the type wherever they stand.
  if ((found & (type == 'N' ? kNoDigit : kNoDigitOrPoint)) == 0) return true;
  for (size_t i = 0; i < value.size(); ++i) {
    if (!FitsType(type, value[i], i == 0)) return false;
  }
  return true;
}

// The row's formula acts on a copy of the value: only what it leaves in KEEP
// variables and the like counts.
[[gnu::noinline]] void RunElementFormula(RunState& state, const std::string& formula) {
  const std::string value = state.source.SelfValue;
  ProcessKeepList(state, formula);
  state.source.SelfValue = value;
}

}  // namespace

QuickCheck QuickCheckOf(const ElementRow& element) {
  QuickCheck check;
  if (!element.formula.empty() || !element.codeList.empty()) return check;
  if (element.pattern.empty()) {
    check.applies = true;
    return check;
  }
  // What PatternSurelyPasses takes as surely passing, and nothing more.
  const char type = element.pattern[0];
  if (!element.patternRead || !element.patternHasLength) return check;
  if (type != 'A' && type != 'N' && type != 'R') return check;
  check.applies = true;
  check.type = type;
  check.minimum = element.patternMinimum;
  check.maximum = element.patternMaximum;
  return check;
}

bool ReadPatternLength(std::string_view argument, int32_t& minimum, int32_t& maximum) {
  const std::optional<LengthRange> length = ReadLength(argument);
  if (!length) return false;
  minimum = length->minimum;
  maximum = length->maximum;
  return true;
}

namespace {

// The checks of a pattern: the row's own (keepPattern false) or one taken
// from a KEEP variable.
void ValidateWith(RunState& state, const ElementRow& element, const std::string& pattern,
                  bool keepPattern) {
  if (pattern.empty()) return;
  const std::string& value = state.source.SelfValue;
  const char type = pattern[0];
  const std::string_view argument = std::string_view(pattern).substr(1);

  switch (type) {
    case 'X':
      Report(state, ErrorKind::ExcludedElement, pattern);
      return;
    case 'V':
    case 'P':
      if (type == 'V' ? !MatchesWordList(value, argument) : !FitsOneShape(value, argument)) {
        Report(state, ErrorKind::PatternTypeError, pattern);
      }
      return;
    case 'T':
      if (state.IsX12Source() && !IsValidTime(value)) {
        Report(state, ErrorKind::InvalidTime, pattern);
      }
      break;
    case 'D':
      CheckDate(state, pattern);
      break;
    case 'A':
    case 'I':
    case 'N':
    case 'R':
    case 'J':
      break;
    default:
      return;
  }

  std::optional<LengthRange> length;
  if (!keepPattern && element.patternRead) {
    if (element.patternHasLength) {
      length = LengthRange{element.patternMinimum, element.patternMaximum};
    }
  } else {
    length = ReadLength(argument);
  }
  if (length) {
    const auto size = static_cast<int32_t>(value.size());
    if (size < length->minimum) {
      Report(state, ErrorKind::ElementTooShort, pattern);
    } else if (size > length->maximum) {
      Report(state, ErrorKind::ElementTooLong, pattern);
    }
  }

  if (type == 'A' && !state.settings.ignoreTrailingBlanks && value.back() == ' ' &&
      !IsEnvelopeSegment(state.recognition.SegmentId)) {
    Report(state, ErrorKind::TrailingBlanks, pattern);
  }

  if (type == 'N' || type == 'R' || type == 'J') CheckCharacterType(state, type, pattern);
}

}  // namespace

void ValidateElement(RunState& state, const ElementRow& element) {
  if (state.source.SelfValue.empty()) return;
  // A pattern of the row's own is used as read; a "KEEP" one is taken from
  // its variable.
  if (!IsKeepPattern(element.pattern)) {
    ValidateWith(state, element, element.pattern, false);
    return;
  }
  const std::string taken = ResolvePattern(state, element.pattern);
  ValidateWith(state, element, taken, true);
}

namespace {

// A value holds a character out of range or a separator: true when that is
// reported, and the value's checks end. Out of line, so that the checks of a clean value
// carry none of the messages.
[[gnu::noinline, gnu::cold]] bool ReportedBadCharacter(RunState& state,
                                                       const CharacterClasses& classes) {
  uint8_t found = 0;
  for (const char c : state.source.SelfValue) found |= classes.of[static_cast<unsigned char>(c)];
  // A character out of range is reported before a separator, wherever each
  // of them stands.
  if ((found & kOutOfRange) != 0) {
    Report(state, ErrorKind::NonAlphanumericCharacter);
    return true;
  }
  // Only a separator found asks whether the source checks for them.
  if (state.IsX12Source() && !Is(state.recognition.SegmentId, "ISA")) {
    Report(state, ErrorKind::UnexpectedSeparator);
    return true;
  }
  return false;
}

}  // namespace

void BuildElementCharacterClasses(RunState& state) {
  BuildClasses(state.recognition.caches.characterClasses,
               state.source.separators.x12ElementSeparator,
               state.source.separators.componentSeparator, state.settings.extendedCharacters);
}

void CheckElementValue(RunState& state, const ElementRow& element) {
  CheckElementValue(state, element, ElementCharacterClasses(state));
}

void CheckElementValue(RunState& state, const ElementRow& element,
                       const CharacterClasses& classes) {
  if (!element.formula.empty()) RunElementFormula(state, element.formula);
  const std::string& value = state.source.SelfValue;
  if (value.empty()) return;

  // One pass over the bytes, two a step with one test for both; the first
  // bad character leaves the rest to the reporting, which looks at the
  // whole value again.
  uint8_t found = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  const size_t size = value.size();
  size_t i = 0;
  bool bad = false;
  for (; i + 2 <= size; i += 2) {
    const uint8_t kinds = classes.of[bytes[i]] | classes.of[bytes[i + 1]];
    found |= kinds;
    if ((kinds & kBadCharacter) != 0) {
      bad = true;
      break;
    }
  }
  if (!bad && i < size) {
    found |= classes.of[bytes[i]];
    bad = (found & kBadCharacter) != 0;
  }
  if (bad) {
    if (ReportedBadCharacter(state, classes)) return;
    // A separator that is no error here: every other check runs, the type
    // check of the pattern with its own pass.
    found = kNoDigit | kNoDigitOrPoint;
  }

  if (!element.pattern.empty() && !PatternSurelyPasses(state, element, value, found)) {
    ValidateElement(state, element);
  }
  if (!element.codeList.empty()) CheckCodeList(state, element);
}

}  // namespace norq
