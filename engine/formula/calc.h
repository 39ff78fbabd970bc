// The CALC keyword's arithmetic: a small recursive-descent reader that computes
// while it reads, over a text whose variables are already replaced by their
// values. It knows numbers, + - * /, powers, signs and parentheses, nothing
// else; EVAL has its own parser.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norq {

// Evaluates calcText and returns its value. Grammar, loosest binding first:
//   sum     := term { ("+" | "-") term }
//   term    := power { ("*" | "/") power }
//   power   := unary { "^" unary }          left to right: 2^3^2 is 64
//   unary   := "+" unary | "-" unary | primary   a sign binds tighter than ^
//   primary := "(" sum ")" | number
//   number  := digits [ "." { digit } ]     .5 is refused, 5. is 5
// Blanks and TABs may stand between tokens.
//
// Raises EngineError with one of these texts, N being one more than the
// number of characters read when the fault was found:
//   "Syntax error in expression at position N"
//   "Mismatched parentheses at position N"
//   "Unexpected end of expression at position N"
//   "Expression nested too deeply at position N"   (signs and parentheses)
//   "Floating point division by zero"
//   "Floating point overflow"                (a step gives an infinite value)
//   "Invalid floating point operation"       (a step gives no number, (-8)^0.5)
//   "'<number>' is not a valid floating point value"
// The last comes from a number that cannot be read: one with "." while the
// regional decimal separator is something else, or one out of range.
long double CalcExpression(std::string_view calcText);

// A CALC text read once with the values of its variables left open: the
// same grammar, each open place (a slot) standing where a number stands.
// It gives what CalcExpression gives for the text with the values written
// in, as long as each value is a plain number ("digits [. digits]"), which
// then reads as one number token of its own.
class CalcPlan;

// One piece of a CALC text in text order: written text, or a slot.
struct CalcPiece {
  std::string_view text;  // written text; empty for a slot
  bool slot = false;
};

// The plan of the pieces; null where a plan could not be sure to give what
// the written-in text gives: a slot next to a digit, a point or another
// slot (a value would run into its neighbour), a written part holding a
// byte below a blank other than TAB, or a text that raises whatever its
// values are (a syntax fault, nesting too deep, a number that cannot be
// read). Those texts keep going through CalcExpression.
std::shared_ptr<const CalcPlan> ReadCalcPlan(std::span<const CalcPiece> pieces);

// How many slots the plan has, in text order.
size_t CalcPlanSlots(const CalcPlan& plan);

// The value of the plan for the values of its slots (in slot order, as many
// as it has); nothing, with nothing raised, when some value is not a plain
// number: the caller writes the values in and reads the text instead. The
// errors raised are CalcExpression's for the written-in text.
std::optional<long double> EvaluateCalcPlan(const CalcPlan& plan,
                                            std::span<const std::string_view> values);

// The value of the plan written as FormatCalcResultInto writes it; false,
// with nothing written or raised, where EvaluateCalcPlan gives nothing. A
// plan of sums, differences, products and signs over decimals of a few
// digits is worked out on their digits as integers, to the same text.
bool FormatCalcPlanInto(const CalcPlan& plan, std::span<const std::string_view> values,
                        int decimals, std::string& text);
// The same text written to out (kCalcTextRoom bytes), where the plan is
// worked out on the digits of its values; 0, with nothing written or
// raised, where it is not (FormatCalcPlanInto then goes the long double
// way). Gives the bytes written.
constexpr size_t kCalcTextRoom = 48;
size_t PutDecimalCalcPlan(const CalcPlan& plan, std::span<const std::string_view> values,
                          int decimals, char* out);

// The value as the number pattern "0." followed by `decimals` zeros writes
// it: rounded half away from zero to that many decimal places, at least one
// digit before the separator, no separator when decimals is 0 or less, and
// the regional decimal separator. A value that rounds to zero has no sign.
// A value that is not finite raises the overflow or invalid-operation error.
std::string FormatCalcResult(long double value, int decimals);
// The same text written over `text` (its storage reused); `text` is left
// as it was when the value is not finite.
void FormatCalcResultInto(long double value, int decimals, std::string& text);
// The same, always rounded on the significant digits, the way that describes
// the text. FormatCalcResultInto writes a value close to a whole number of
// units of its last decimal straight from that number, and takes this way
// for every other value.
void FormatCalcResultFromDigits(long double value, int decimals, std::string& text);

// The significant digits FormatCalcResult rounds from: value (finite, not
// negative) written in scientific notation with as many digits as long
// double carries (printf's "%.17Le"), as the digits without the point and
// the power of ten of the first one.
void SignificantDigits(long double value, std::string& digits, int& exponent);

}  // namespace norq
