// CALC arithmetic: the evaluator on arbitrary text, and the formatting of
// whatever value it gives with a few decimal counts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/formula/calc.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::AsText(data, size));
  fuzz::Guarded([&] {
    const long double value = norq::CalcExpression(text);
    for (int decimals : {-1, 0, 2, 17, 40}) {
      fuzz::Guarded([&] { norq::FormatCalcResult(value, decimals); });
    }
  });
  return 0;
}
