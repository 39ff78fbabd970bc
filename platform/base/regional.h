// Regional settings of our own: dates, times and numbers are read and written
// through this block, never through the process locale.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace base {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct RegionalSettings {
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string longTimeFormat = "hh:nn:ss";
  // The order of day, month and year when a date text is read. Keep it in
  // step with shortDateFormat, which only says how dates are written.
  DateOrder dateOrder = DateOrder::DayMonthYear;
  char decimalSeparator = '.';
  char listSeparator = ',';
  // The character between day, month and year when a date text is read.
  char dateSeparator = '/';
  char timeSeparator = ':';
  // Names for the format words mmm, mmmm (January first) and ddd, dddd
  // (Sunday first).
  std::array<std::string, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> longMonthNames = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
  std::array<std::string, 7> shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> longDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};

  bool operator==(const RegionalSettings&) const = default;
};

// The process-wide block (tests pin it); read from the settings store later.
RegionalSettings& Regional();

// Formats a broken-down time (only its date and clock fields are read) with
// the format words:
//   d, dd      day of the month      ddd, dddd  day name, short or long
//   m, mm      month                 mmm, mmmm  month name, short or long
//   yy         two-digit year        yyyy       four-digit year (y as yy)
//   h, hh      hour                  n, nn      minute
//   s, ss      second                am/pm, a/p 12-hour clock with its marker
// An m or mm that follows an h or hh (literal text may stand between) is the
// minute, so hh:mm reads as hours and minutes. Text in double or single
// quotes is copied without its quotes; anything else is copied as it stands.
// Names come from Regional().
std::string FormatDateTime(const std::string& format, const std::tm& t);
// "short date" + " " + "long time" of now, local time.
std::string NowText();

// Reads a date written as day, month and year (in settings.dateOrder)
// separated by settings.dateSeparator, with blanks allowed around the whole
// text. Two numbers are the day and month of the current year. A year of one
// or two digits falls in the hundred years that begin 50 years before the
// current year (in 2025: 24 is 2024, 75 is 1975). Years run from 1 to 9999.
// Gives the date at midnight, or nothing when the text is not such a date.
std::optional<std::tm> ParseDate(std::string_view text, const RegionalSettings& settings);

// The date `days` days after date (before it when negative), at midnight;
// nothing when that leaves the years 1 to 9999.
std::optional<std::tm> AddDays(const std::tm& date, int64_t days);

// A number in general format: the shortest text with up to 15 significant
// digits, no trailing zeros, the regional decimal separator, and an exponent
// ("1.5E20", "1E-7") only when the value is 1E15 or more, or below 1E-4.
std::string FloatToText(double value);

}  // namespace base
