#include "platform/base/regional.h"

#include <string_view>

namespace base {

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

RegionalSettings& Regional() {
  static RegionalSettings settings;
  return settings;
}

std::string FormatDateTime(const std::string& format, const std::tm& t) {
  std::string out;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = LowerAscii(format[i]);
    std::size_t run = 1;
    while (i + run < format.size() && LowerAscii(format[i + run]) == c) ++run;
    if (c == 'y') {
      // "y" and "yy" give two digits, longer runs the full year.
      int year = t.tm_year + 1900;
      if (run <= 2) {
        AppendNumber(out, year % 100, 2);
      } else {
        AppendNumber(out, year, 4);
      }
      i += run;
      continue;
    }
    int value;
    switch (c) {
      case 'd': value = t.tm_mday; break;
      case 'm': value = t.tm_mon + 1; break;
      case 'h': value = t.tm_hour; break;
      case 'n': value = t.tm_min; break;
      case 's': value = t.tm_sec; break;
      default:
        out += format[i];
        ++i;
        continue;
    }
    // "dd" pads to two digits, "d" does not; "ddd" is "dd" then "d".
    std::size_t width = run >= 2 ? 2 : 1;
    AppendNumber(out, value, static_cast<int>(width));
    i += width;
  }
  return out;
}

std::string NowText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const RegionalSettings& r = Regional();
  return FormatDateTime(r.shortDateFormat, local) + " " + FormatDateTime(r.longTimeFormat, local);
}

}  // namespace base
