// EVAL: the expression parser on arbitrary text, with and without constant
// folding, and a parser that compiles the same text twice (the second time
// it is found again) and evaluates it twice.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/formula/expression_parser.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::AsText(data, size));
  fuzz::Guarded([&] { norq::EvalExpression(text, true); });
  fuzz::Guarded([&] { norq::EvalExpression(text, false); });
  fuzz::Guarded([&] {
    norq::TExpressionParser parser;
    const int first = parser.AddExpression(text);
    const int again = parser.AddExpression(text);
    parser.EvaluateIndex(first);
    parser.ExpressionAsText(again);
  });
  return 0;
}
