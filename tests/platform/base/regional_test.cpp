#include "platform/base/regional.h"

#include <gtest/gtest.h>

#include <regex>

namespace base {
namespace {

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
  RegionalSettings saved = Regional();
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << NowText();
  Regional().shortDateFormat = "yyyy-mm-dd";
  Regional().longTimeFormat = "hh.nn";
  EXPECT_TRUE(std::regex_match(NowText(), std::regex(R"(\d{4}-\d\d-\d\d \d\d\.\d\d)"))) << NowText();
  Regional() = saved;
}

}  // namespace
}  // namespace base
