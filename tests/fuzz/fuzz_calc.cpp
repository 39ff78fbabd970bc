// CALC arithmetic: the evaluator on arbitrary text, and the formatting of
// whatever value it gives with a few decimal counts. The same text read as a
// plan (with no slots, or with each number of it a slot) must write what the
// text reads and formats to, or raise what it raises.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/calc.h"
#include "fuzz_support.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text formatted the general way: its text, or the error it raises.
std::string General(const std::string& text, int decimals) {
  try {
    return norq::FormatCalcResult(norq::CalcExpression(text), decimals);
  } catch (const norq::EngineError& e) {
    return std::string("raised: ") + e.what();
  }
}

// The plan's text; nothing written when it declines.
std::string Planned(const norq::CalcPlan& plan, const std::vector<std::string_view>& values,
                    int decimals, bool& declined) {
  std::string text;
  try {
    declined = !norq::FormatCalcPlanInto(plan, values, decimals, text);
    return text;
  } catch (const norq::EngineError& e) {
    declined = false;
    return std::string("raised: ") + e.what();
  }
}

void ExpectSame(const std::string& text, const norq::CalcPlan& plan,
                const std::vector<std::string_view>& values, bool mayDecline) {
  for (int decimals : {-1, 0, 2, 17, 40}) {
    bool declined = false;
    const std::string planned = Planned(plan, values, decimals, declined);
    if (declined && mayDecline) continue;
    const std::string general = General(text, decimals);
    if (declined || planned != general) {
      std::fprintf(stderr, "plan and text differ at %d decimals: \"%s\" against \"%s\"\n",
                   decimals, planned.c_str(), general.c_str());
      std::abort();
    }
    // Written to a buffer where the digits give it: the same text.
    char buffer[norq::kCalcTextRoom];
    if (const size_t written = norq::PutDecimalCalcPlan(plan, values, decimals, buffer);
        written != 0 && std::string_view(buffer, written) != general) {
      std::fprintf(stderr,
                   "the digits and the text differ at %d decimals: \"%.*s\" against \"%s\"\n",
                   decimals, static_cast<int>(written), buffer, general.c_str());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::AsText(data, size));
  fuzz::Guarded([&] {
    const long double value = norq::CalcExpression(text);
    for (int decimals : {-1, 0, 2, 17, 40}) {
      fuzz::Guarded([&] { norq::FormatCalcResult(value, decimals); });
    }
  });
  fuzz::Guarded([&] {
    // The whole text as a plan without slots.
    const norq::CalcPiece whole{text, false};
    if (const auto plan = norq::ReadCalcPlan({&whole, 1})) ExpectSame(text, *plan, {}, false);
    // Each number token a slot, its digits the slot's value.
    std::vector<norq::CalcPiece> pieces;
    std::vector<std::string_view> values;
    const std::string_view view(text);
    size_t from = 0;
    for (size_t at = 0; at < view.size();) {
      if (!IsDigit(view[at])) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < view.size() && (IsDigit(view[end]) || view[end] == '.')) ++end;
      if (at > from) pieces.push_back({view.substr(from, at - from), false});
      pieces.push_back({std::string_view(), true});
      values.push_back(view.substr(at, end - at));
      from = at = end;
    }
    if (from < view.size()) pieces.push_back({view.substr(from), false});
    // A value the plan takes as no plain number sends the caller to the
    // text: the plan may decline then.
    if (const auto plan = norq::ReadCalcPlan(pieces)) ExpectSame(text, *plan, values, true);
  });
  return 0;
}
