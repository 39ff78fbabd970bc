/*
 * Tests date and number formatting and date parsing against RegionalSettings. Regional() returns
 * shared, writable settings. Every test that changes them saves them first and puts them back
 * before it ends, because NowText and FloatToText read them. FormatDateTime takes format words
 * that ignore case, quoted literals and twelve-hour markers. ParseDate reads dates in three orders
 * with a chosen separator, two-digit years and a missing year. AddDays walks across months and
 * years and fails outside years 1 to 9999.
 */
#include "platform/base/regional.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <regex>
#include <vector>

namespace base {
namespace {

// Only the date and time fields are set; tm_wday stays 0. The "ddd" case later still expects
// Tuesday, so the weekday is worked out from the date itself.
std::tm Moment(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

struct FormatCase {
  const char* format;
  const char* expected;
};

TEST(FormatDateTime, FormatWords) {
  const std::tm early = Moment(2007, 3, 4, 5, 6, 7);
  const FormatCase cases[] = {
      {"d", "4"},          {"dd", "04"},        {"m", "3"},          {"mm", "03"},
      {"yy", "07"},        {"yyyy", "2007"},    {"h", "5"},          {"hh", "05"},
      {"n", "6"},          {"nn", "06"},        {"s", "7"},          {"ss", "07"},
      {"dd/mm/yyyy", "04/03/2007"},             {"hh:nn:ss", "05:06:07"},
      {"yymmdd", "070304"},                     {"YYMMDD", "070304"},
      {"yyyymmddhhnnss", "20070304050607"},     {"d.m.yy", "4.3.07"},
      {"x-q", "x-q"},      {"", ""},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, early), c.expected) << "format " << c.format;
  }
  const std::tm late = Moment(1999, 12, 31, 23, 59, 58);
  EXPECT_EQ(FormatDateTime("d/m/yy h:n:s", late), "31/12/99 23:59:58");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", late), "31/12/1999 23:59:58");
}

TEST(RegionalSettings, DefaultsDoNotComeFromTheProcessLocale) {
  RegionalSettings fresh;
  EXPECT_EQ(fresh.shortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(fresh.longTimeFormat, "hh:nn:ss");
  EXPECT_EQ(fresh.dateOrder, DateOrder::DayMonthYear);
  EXPECT_EQ(fresh.decimalSeparator, '.');
  EXPECT_EQ(fresh.listSeparator, ',');
}

TEST(NowText, ShortDateBlankLongTime) {
  // Regional() is shared by the whole process, so its settings are saved here and restored at the
  // end of the test.
  RegionalSettings saved = Regional();
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << NowText();
  Regional().shortDateFormat = "yyyy-mm-dd";
  Regional().longTimeFormat = "hh.nn";
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d)"))) << NowText();
  Regional() = saved;
}

TEST(FormatDateTime, NamesQuotesAndTwelveHourClock) {
  const std::tm morning = Moment(2024, 3, 5, 9, 7, 0);   // a Tuesday
  const std::tm evening = Moment(2024, 12, 29, 0, 45, 30);  // a Sunday, just after midnight
  const FormatCase cases[] = {
      {"ddd", "Tue"},  {"dddd", "Tuesday"},  {"mmm", "Mar"},  {"mmmm", "March"},
      {"hh:mm", "09:07"},  {"h.m", "9.7"},  {"hh:nn mm", "09:07 03"},  {"mm hh", "03 09"},
      {"'dd' dd", "dd 05"},  {"\"yyyy\"yyyy", "yyyy2024"},  {"'open", "open"},
      {"h:nn am/pm", "9:07 am"},  {"h:nn AM/PM", "9:07 AM"},  {"hh a/p", "09 a"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, morning), c.expected) << "format " << c.format;
  }
  EXPECT_EQ(FormatDateTime("dddd d mmmm", evening), "Sunday 29 December");
  // Hour 0 reads as 12 am and hour 12 as 12 pm, and 23 becomes 11 with "A/P" giving "P". The
  // marker keeps the case it is written in.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", evening), "12:45 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", Moment(2024, 1, 1, 12, 0, 0)), "12:00 pm");
  EXPECT_EQ(FormatDateTime("h:nn A/P", Moment(2024, 1, 1, 23, 0, 0)), "11:00 P");
}

struct DateCase {
  const char* text;
  int year;  // 0: the text is no date
  int month;
  int day;
};

void ExpectDates(const RegionalSettings& settings, const std::vector<DateCase>& cases) {
  for (const DateCase& c : cases) {
    const std::optional<std::tm> date = ParseDate(c.text, settings);
    if (c.year == 0) {
      EXPECT_FALSE(date.has_value()) << "text \"" << c.text << "\"";
      continue;
    }
    ASSERT_TRUE(date.has_value()) << "text \"" << c.text << "\"";
    EXPECT_EQ(date->tm_year + 1900, c.year) << c.text;
    EXPECT_EQ(date->tm_mon + 1, c.month) << c.text;
    EXPECT_EQ(date->tm_mday, c.day) << c.text;
    // A parsed date always starts at midnight.
    EXPECT_EQ(date->tm_hour, 0) << c.text;
  }
}

int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, so the year is the local year at the time the test
  // runs.
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

TEST(ParseDate, DayMonthYear) {
  ExpectDates(RegionalSettings(), {
      {"31/12/2024", 2024, 12, 31}, {"1/2/2024", 2024, 2, 1},    {" 01/02/2024 ", 2024, 2, 1},
      {"29/02/2024", 2024, 2, 29},  {"29/02/2000", 2000, 2, 29}, {"01/01/0001", 1, 1, 1},
      {"31/12/9999", 9999, 12, 31},
      {"29/02/2023", 0, 0, 0},      {"29/02/1900", 0, 0, 0},     {"31/04/2024", 0, 0, 0},
      {"0/1/2024", 0, 0, 0},        {"1/0/2024", 0, 0, 0},       {"1/13/2024", 0, 0, 0},
      {"1/1/0000", 0, 0, 0},        {"1/1/10000", 0, 0, 0},      {"", 0, 0, 0},
      {"31/12", CurrentYear(), 12, 31 }, {"31", 0, 0, 0},         {"1/1/1/1", 0, 0, 0},
      {"31-12-2024", 0, 0, 0},      {"31//2024", 0, 0, 0},       {"31/12/2024/", 0, 0, 0},
      {"a1/12/2024", 0, 0, 0},      {"+1/12/2024", 0, 0, 0},     {"31/12/2024 10:00", 0, 0, 0},
      {"0000031/12/2024", 0, 0, 0},
  });
}

TEST(ParseDate, TwoDigitYearsFallInAHundredYearWindow) {
  // The window begins 50 years before the current year.
  const int first = CurrentYear() - 50;
  // If first were 1950, "1/1/50" must read as 1950 and "1/1/49" as 2049.
  const int firstTwoDigits = first % 100;
  const int lastTwoDigits = (first + 99) % 100;
  char firstText[16];
  char lastText[16];
  std::snprintf(firstText, sizeof firstText, "1/1/%02d", firstTwoDigits);
  std::snprintf(lastText, sizeof lastText, "1/1/%02d", lastTwoDigits);
  ExpectDates(RegionalSettings(), {{firstText, first, 1, 1}, {lastText, first + 99, 1, 1}});
  // Three digits are a year as written.
  ExpectDates(RegionalSettings(), {{"1/1/024", 24, 1, 1}});
}

TEST(ParseDate, OtherOrdersAndSeparators) {
  RegionalSettings american;
  american.dateOrder = DateOrder::MonthDayYear;
  // In month-day order, "31/12" would put 31 in the month, so that text is refused.
  ExpectDates(american, {{"12/31/2024", 2024, 12, 31}, {"31/12/2024", 0, 0, 0},
                         {"2/1", CurrentYear(), 2, 1}});
  RegionalSettings iso;
  iso.dateOrder = DateOrder::YearMonthDay;
  iso.dateSeparator = '-';
  // Only the separator that is set is accepted, so "/" fails once it is "-".
  ExpectDates(iso, {{"2024-12-31", 2024, 12, 31}, {"2024/12/31", 0, 0, 0},
                    {"12-31", CurrentYear(), 12, 31}});
}

TEST(AddDays, CrossesMonthsYearsAndLeapDays) {
  const std::tm start = *ParseDate("31/01/2024", RegionalSettings());
  struct Case {
    int64_t days;
    const char* expected;
  };
  // 2024 is a leap year, so 29 days after 31 January is 29 February, and 366 days later lands on
  // 31 January 2025.
  const Case cases[] = {
      {0, "31/01/2024"},   {1, "01/02/2024"},    {29, "29/02/2024"},  {30, "01/03/2024"},
      {-31, "31/12/2023"}, {366, "31/01/2025"},  {-365, "31/01/2023"},
  };
  for (const Case& c : cases) {
    const std::optional<std::tm> result = AddDays(start, c.days);
    ASSERT_TRUE(result.has_value()) << c.days;
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", *result), c.expected) << c.days;
  }
  // Stepping past the range of years 1 to 9999 gives no date.
  EXPECT_FALSE(AddDays(*ParseDate("31/12/9999", RegionalSettings()), 1).has_value());
  EXPECT_FALSE(AddDays(*ParseDate("01/01/0001", RegionalSettings()), -1).has_value());
  // A day count too large for the date arithmetic gives no date instead of wrapping around.
  EXPECT_FALSE(AddDays(start, INT64_MAX).has_value());
  EXPECT_FALSE(AddDays(start, INT64_MIN).has_value());
}

TEST(FloatToText, GeneralNumberFormat) {
  struct Case {
    double value;
    const char* expected;
  };
  // Up to 15 significant digits are written. From 1e15 upwards, and below 0.0001, the exponent
  // form is used without a plus sign or leading zeros.
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {12.5, "12.5"},
      {-7, "-7"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1E15"},
      {1234567890123456789.0, "1.23456789012346E18"},
      {1e20, "1E20"},
      {-2.5e-7, "-2.5E-7"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {0.000123, "0.000123"},
      {100, "100"},
  };
  // FloatToText takes its decimal separator from the shared settings, so they are reset to the
  // defaults and restored at the end.
  const RegionalSettings saved = Regional();
  Regional() = RegionalSettings();
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToText(c.value), c.expected) << c.expected;
  }
  // The separator that is set is used in both the plain and the exponent forms.
  Regional().decimalSeparator = ',';
  EXPECT_EQ(FloatToText(-12.5), "-12,5");
  EXPECT_EQ(FloatToText(1.5e20), "1,5E20");
  Regional() = saved;
}

}  // namespace
}  // namespace base
