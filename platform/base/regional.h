// Regional settings of our own: dates, times and numbers are read and written
// through this block, never through the process locale.
#pragma once

#include <ctime>
#include <string>

namespace base {

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

struct RegionalSettings {
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string longTimeFormat = "hh:nn:ss";
  DateOrder dateOrder = DateOrder::DayMonthYear;
  char decimalSeparator = '.';
  char listSeparator = ',';
  char dateSeparator = '/';
  char timeSeparator = ':';
};

// The process-wide block (tests pin it); read from the settings store later.
RegionalSettings& Regional();

// Formats a broken-down time with the format words d, dd, m, mm, yy, yyyy,
// h, hh, n, nn, s, ss (anything else is copied).
std::string FormatDateTime(const std::string& format, const std::tm& t);
// "short date" + " " + "long time" of now, local time.
std::string NowText();

}  // namespace base
