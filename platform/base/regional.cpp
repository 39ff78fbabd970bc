/*
 * Formats and reads dates, times and numbers by the rules of the process-wide RegionalSettings
 * block rather than the C locale. Dates pass through a day count from 1970-01-01. This lets
 * ParseDate, AddDays and the day names share one calendar, with years checked to lie from 1 to
 * 9999, and MidnightOf fills in the weekday and day of year. FormatDateTime walks its format one
 * word at a time. NowText keeps its text per thread until the second or the settings change, and
 * FloatToText rounds once with std::to_chars and then lays the digits out itself.
 */
#include "platform/base/regional.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/base/text.h"

namespace base {

namespace {

// Writes value in decimal, zero-padded on the left to width digits after any minus sign; digits
// are gathered backwards and emitted in reverse, so 7 with width 2 gives "07", while 2025 with
// width 2 stays "2025" because width never cuts.
void AppendNumber(std::string& out, int value, int width) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

}  // namespace

// A function-local static, so the block is built on first use and every caller reads and edits the
// same object.
RegionalSettings& Regional() {
  static RegionalSettings settings;
  return settings;
}

namespace {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Whether text at pos begins with word, letters compared without case.
bool HasWordAt(const std::string& text, std::size_t pos, std::string_view word) {
  return StartsWithNoCase(std::string_view(text).substr(pos), word);
}

// The day count of a civil date, 1970-01-01 being day 0.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March so the leap day ends the year; January and February belong to the
  // year before. 146097 is the number of days in 400 Gregorian years. Worked through for
  // 1970-01-01: year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4*146097 +
  // 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 first makes the division round negative years down instead of towards zero.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // (153*m+2)/5 gives the days before month m counted from March, since month lengths from March
  // repeat the pattern 31, 30, 31, 30, 31.
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

// Undoes DaysFromCivil: back to the March-based count, split into 400-year eras, then year of era,
// day of year and month, and January and February move back into the following calendar year.
CivilDate CivilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const int month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// month must lie from 1 to 12; ParseDate checks it before calling.
int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The tm is at 00:00:00 with weekday and day of year filled in; the clock fields and tm_isdst stay
// zero.
std::tm MidnightOf(int64_t year, int month, int day) {
  std::tm t{};
  t.tm_year = static_cast<int>(year - 1900);
  t.tm_mon = month - 1;
  t.tm_mday = day;
  const int64_t days = DaysFromCivil(year, month, day);
  // % keeps the sign of days, so 7 is added before the Thursday offset; day -1 gives (-1+7+4)%7 =
  // 3, a Wednesday.
  t.tm_wday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
  t.tm_yday = static_cast<int>(days - DaysFromCivil(year, 1, 1));
  return t;
}

// Whether the format asks for a 12-hour clock (am/pm or a/p outside quotes).
bool UsesTwelveHours(const std::string& format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '"' || format[i] == '\'') {
      const std::size_t close = format.find(format[i], i + 1);
      // An unclosed quote makes FormatDateTime copy the rest as text, so no marker after it could
      // be written.
      if (close == std::string::npos) return false;
      i = close;
    } else if (HasWordAt(format, i, "am/pm") || HasWordAt(format, i, "a/p")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The 12-hour choice is made for the whole format first, so an h written before the am/pm marker
// is already on the 12-hour clock.
std::string FormatDateTime(const std::string& format, const std::tm& t) {
  const RegionalSettings& regional = Regional();
  const bool twelveHours = UsesTwelveHours(format);
  const int year = t.tm_year + 1900;
  const int month = t.tm_mon + 1;
  std::string out;
  bool afterHour = false;  // the last word was h or hh: an m now means minutes
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] == '"' || format[i] == '\'') {
      const std::size_t close = format.find(format[i], i + 1);
      if (close == std::string::npos) {
        out.append(format, i + 1, std::string::npos);
        break;
      }
      out.append(format, i + 1, close - i - 1);
      i = close + 1;
      continue;
    }
    if (HasWordAt(format, i, "am/pm")) {
      // The marker keeps the case it is written in: AM/PM gives AM or PM.
      out.append(format, t.tm_hour < 12 ? i : i + 3, 2);
      i += 5;
      continue;
    }
    if (HasWordAt(format, i, "a/p")) {
      // The letter before or after the slash is copied, so a/p gives a or p and A/P gives A or P.
      out += format[t.tm_hour < 12 ? i : i + 2];
      i += 3;
      continue;
    }
    char c = LowerAscii(format[i]);
    std::size_t run = 1;
    while (i + run < format.size() && LowerAscii(format[i + run]) == c) ++run;
    // Letters are matched without case, so "DD" means "dd", and run spans the whole stretch of
    // that letter.
    if (c == 'y') {
      // "y" and "yy" give two digits, longer runs the full year.
      if (run <= 2) {
        AppendNumber(out, year % 100, 2);
      } else {
        AppendNumber(out, year, 4);
      }
      i += run;
      afterHour = false;
      continue;
    }
    // After an hour, "mmm" skips this branch and is written as a two-digit minute. Longer runs
    // take four letters and start again, so "mmmmm" gives the long name and then a month number.
    if ((c == 'd' || (c == 'm' && !afterHour)) && run >= 3) {
      const bool isLong = run >= 4;
      if (c == 'd') {
        // The weekday is worked out from the date rather than read from t.tm_wday, so a tm with
        // that field unset still gets the right name.
        const int weekday = MidnightOf(year, month, t.tm_mday).tm_wday;
        out += isLong ? regional.longDayNames[weekday] : regional.shortDayNames[weekday];
      } else if (month >= 1 && month <= 12) {
        out += isLong ? regional.longMonthNames[month - 1] : regional.shortMonthNames[month - 1];
      }
      i += isLong ? 4 : 3;
      afterHour = false;
      continue;
    }
    int value;
    switch (c) {
      case 'd':
        value = t.tm_mday;
        break;
      case 'm':
        value = afterHour ? t.tm_min : month;
        break;
      case 'h':
        value = t.tm_hour;
        // 0 and 12 both become 12: hour 0 gives 12 and hour 13 gives 1.
        if (twelveHours) value = value % 12 == 0 ? 12 : value % 12;
        break;
      case 'n':
        value = t.tm_min;
        break;
      case 's':
        value = t.tm_sec;
        break;
      // Any other character, literal text included, leaves afterHour unchanged; that is what lets
      // the mm in "hh:mm" stand for minutes.
      default:
        out += format[i];
        ++i;
        continue;
    }
    afterHour = c == 'h';
    // "dd" pads to two digits, "d" does not; "hhh" is "hh" then "h".
    std::size_t width = run >= 2 ? 2 : 1;
    AppendNumber(out, value, static_cast<int>(width));
    i += width;
  }
  return out;
}

namespace {

std::string NowTextOf(std::time_t now, const RegionalSettings& r) {
  std::tm local{};
  localtime_r(&now, &local);
  return FormatDateTime(r.shortDateFormat, local) + " " + FormatDateTime(r.longTimeFormat, local);
}

}  // namespace

std::string NowText() {
  // Every run logs its start and end: runs over small files ask many times
  // a second, and the text changes only with the second or the settings.
  struct Kept {
    std::time_t second = -1;
    RegionalSettings settings;
    std::string text;
  };
  thread_local Kept kept;
  const std::time_t now = std::time(nullptr);
  const RegionalSettings& r = Regional();
  // Comparing the settings as well makes a change to Regional() show within the same second.
  if (now != kept.second || !(r == kept.settings)) {
    kept.text = NowTextOf(now, r);
    kept.second = now;
    kept.settings = r;
  }
  return kept.text;
}

std::optional<std::tm> ParseDate(std::string_view text, const RegionalSettings& settings) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

  // Up to three numbers between the separators; each at least one digit.
  int64_t numbers[3] = {0, 0, 0};
  std::size_t digitCounts[3] = {0, 0, 0};
  std::size_t count = 0;
  std::size_t i = 0;
  while (true) {
    // A fourth number rejects the text.
    if (count == 3) return std::nullopt;
    std::size_t digits = 0;
    int64_t value = 0;
    while (i < text.size() && IsDigitChar(text[i])) {
      // A seventh digit rejects the text, which also keeps value well within range.
      if (digits == 6) return std::nullopt;
      value = value * 10 + (text[i] - '0');
      ++digits;
      ++i;
    }
    // An empty number, as from a leading, doubled or trailing separator, rejects the text.
    if (digits == 0) return std::nullopt;
    numbers[count] = value;
    digitCounts[count] = digits;
    ++count;
    if (i == text.size()) break;
    if (text[i] != settings.dateSeparator) return std::nullopt;
    ++i;
  }
  // A single number is no date.
  if (count < 2) return std::nullopt;

  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const int64_t currentYear = local.tm_year + 1900;

  int64_t year = currentYear;
  int64_t month;
  int64_t day;
  std::size_t yearDigits = 4;
  // Only DayMonthYear puts the day first, so with two numbers both MonthDayYear and YearMonthDay
  // read month and then day.
  if (count == 2) {
    const bool dayFirst = settings.dateOrder == DateOrder::DayMonthYear;
    day = numbers[dayFirst ? 0 : 1];
    month = numbers[dayFirst ? 1 : 0];
  } else {
    switch (settings.dateOrder) {
      case DateOrder::DayMonthYear:
        day = numbers[0], month = numbers[1], year = numbers[2], yearDigits = digitCounts[2];
        break;
      case DateOrder::MonthDayYear:
        month = numbers[0], day = numbers[1], year = numbers[2], yearDigits = digitCounts[2];
        break;
      case DateOrder::YearMonthDay:
      default:
        year = numbers[0], month = numbers[1], day = numbers[2], yearDigits = digitCounts[0];
        break;
    }
    // Example in 2025: first is 1975 and the base is 1900, so 24 becomes 1924 and then 2024
    // because it falls below 1975; 75 stays 1975.
    if (yearDigits <= 2) {
      const int64_t first = currentYear - 50;
      year += first - first % 100;
      if (year < first) year += 100;
    }
  }
  if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > DaysInMonth(year, static_cast<int>(month))) return std::nullopt;
  return MidnightOf(year, static_cast<int>(month), static_cast<int>(day));
}

// The date becomes a day count, is moved and is turned back, so month lengths and leap years
// follow the same calendar as ParseDate; the clock fields of date are dropped.
std::optional<std::tm> AddDays(const std::tm& date, int64_t days) {
  // Far beyond any reachable date: keeps the sum below from overflowing.
  constexpr int64_t kSpan = int64_t{4} * 1000 * 1000;
  if (days > kSpan || days < -kSpan) return std::nullopt;
  const int64_t start = DaysFromCivil(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  const CivilDate result = CivilFromDays(start + days);
  if (result.year < 1 || result.year > 9999) return std::nullopt;
  return MidnightOf(result.year, result.month, result.day);
}

std::string FloatToText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // d.dddddddddddddde±x: fifteen significant digits, rounded once.
  constexpr int kSignificant = 15;
  char buffer[48];
  // This is the only rounding: 14 digits after the point make 15 significant. The digits and the
  // exponent are then read back from the buffer.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific, kSignificant - 1);
  std::string digits;
  const char* p = buffer;
  for (; p < written.ptr && *p != 'e'; ++p) {
    if (IsDigitChar(*p)) digits += *p;
  }
  int exponent = 0;
  // Steps over the 'e'.
  ++p;
  if (p < written.ptr && *p == '+') ++p;
  std::from_chars(p, written.ptr, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char separator = Regional().decimalSeparator;
  std::string text = value < 0 ? "-" : "";
  // Examples: 1234.5 gives digits "12345" with exponent 3, so "1234.5"; 0.00015 has exponent -4,
  // so "0.00015"; 1E15 has exponent 15, so "1E15".
  if (exponent < -4 || exponent >= kSignificant) {
    text += digits[0];
    if (digits.size() > 1) {
      text += separator;
      text.append(digits, 1, std::string::npos);
    }
    text += 'E';
    text += std::to_string(exponent);
  } else if (exponent < 0) {
    text += '0';
    text += separator;
    // -exponent-1 zeros come between the separator and the digits: exponent -3 with digits "15"
    // gives "0.0015".
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    text += digits;
  } else {
    const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
    // The digits fill only the front of the whole part: 150000 gives "15" with exponent 5, so four
    // zeros follow.
    if (digits.size() <= whole) {
      text += digits;
      text.append(whole - digits.size(), '0');
    } else {
      text.append(digits, 0, whole);
      text += separator;
      text.append(digits, whole, std::string::npos);
    }
  }
  return text;
}

}  // namespace base
