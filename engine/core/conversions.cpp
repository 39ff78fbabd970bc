#include "engine/core/conversions.h"

#include "engine/core/engine_error.h"

namespace norq {

std::optional<int32_t> TryStrToInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  // Accumulate in 64 bits and stop as soon as the magnitude leaves the
  // 32-bit range, so long digit strings cannot overflow.
  constexpr int64_t kLimit = int64_t{1} << 32;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    magnitude = magnitude * base + digit;
    if (magnitude >= kLimit) return std::nullopt;
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (base == 16 && !negative && value > INT32_MAX) {
    // "$FFFFFFFF" is the bit pattern of -1, as hexadecimal constants are.
    value -= kLimit;
  }
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

int32_t StrToInt(std::string_view text) {
  if (auto value = TryStrToInt(text)) return *value;
  throw EngineError("'" + std::string(text) + "' is not a valid integer value");
}

int32_t StrToIntDef(std::string_view text, int32_t fallback) {
  return TryStrToInt(text).value_or(fallback);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

}  // namespace norq
