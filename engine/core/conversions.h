// Reading numbers written as text, the way the definition files and the
// automation properties expect: strictly, with no blanks and no locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norq {

// An optional sign followed by decimal digits, or by "$" and hexadecimal
// digits; nothing else, no blanks, and the value must fit 32 bits.
std::optional<int32_t> TryStrToInt(std::string_view text);
// As TryStrToInt; raises EngineError "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// As TryStrToInt; a text that is not a number gives fallback.
int32_t StrToIntDef(std::string_view text, int32_t fallback);

std::string IntToStr(int64_t value);

}  // namespace norq
