/*
 * Implements the words of the expression language: number constants and generated variables, whose
 * eval procedure copies the node's first argument into its result, text constants, functions and
 * operators carrying a priority and an argument count, and text comparisons that yield 1 or 0.
 * TextToDouble reads numbers with a given decimal separator, turning values too small for a double
 * into 0 and rejecting values too large. TExpressList looks words up by name, comparing them byte
 * by byte without ASCII case.
 */
#include "engine/formula/expression_words.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/base/text.h"

namespace norq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal order of magnitude of a number text already known to be well
// formed: below 0 for values under 1. Decides whether a number that does not
// fit a double is too small (it becomes 0) or too large.
long long Magnitude(std::string_view text) {
  // Counts digits from the first nonzero one before the point, or the zeros that follow the point
  // when every digit before it is zero, then adds the exponent.
  std::size_t i = 0;
  long long digitsBefore = 0;
  bool significant = false;
  while (i < text.size() && IsDigit(text[i])) {
    if (text[i] != '0') significant = true;
    if (significant) ++digitsBefore;
    ++i;
  }
  long long zerosAfter = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (!significant && i < text.size() && text[i] == '0') {
      ++zerosAfter;
      ++i;
    }
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Once the exponent reaches 1000000 it stops growing, so a long run of exponent digits
      // cannot overflow, and the result stays far outside the double range.
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Example: "123.4e2" has digitsBefore 3 and exponent 2, giving 4 (1.234e4). "0.005" has
  // zerosAfter 2, giving -3 (5e-3).
  return exponent + (digitsBefore > 0 ? digitsBefore - 1 : -zerosAfter - 1);
}

}  // namespace

// The name is stored in lower case, matching the case-blind comparison in TExpressList::Compare.
TExprWord::TExprWord(std::string_view name, TExprFunc evalProc)
    : name_(base::ToLowerAscii(name)), evalProc_(evalProc) {}

void CopyStoredValue(ExprNode& node) { node.res = *node.args[0]; }

double TextToDouble(std::string_view text, char decimalSeparator) {
  if (text.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::string plain(text);
  // With separator ',' the text "1,5" becomes "1.5" and is read as 1.5, while "1.5" becomes "1,5":
  // from_chars stops at the ',' and the text is rejected.
  for (char& c : plain) {
    if (c == decimalSeparator) {
      c = '.';
    } else if (c == '.') {
      c = ',';  // a "." that is not the separator must not be read as one
    }
  }
  double value = 0;
  const char* first = plain.data();
  const char* last = first + plain.size();
  // from_chars takes no leading "+"; the sign is never part of our tokens
  // but a caller may pass one.
  bool negative = false;
  if (first != last && (*first == '+' || *first == '-')) {
    negative = *first == '-';
    ++first;
  }
  // A second sign leaves an empty range, which the check below rejects.
  if (first != last && (*first == '+' || *first == '-')) first = last;  // "--1" is no number
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
  // Rejects empty text, trailing characters, any error other than out of range, and an
  // out-of-range value of magnitude 0 or more. So "1e400" throws, while "1e-400" passes on to
  // become 0.
  if (first == last || end != last ||
      (error == std::errc::result_out_of_range &&
       Magnitude(std::string_view(first, static_cast<std::size_t>(last - first))) >= 0) ||
      (error != std::errc() && error != std::errc::result_out_of_range)) {
    throw EngineError("'" + std::string(text) + "' is not a valid floating point value");
  }
  if (error == std::errc::result_out_of_range) value = 0;
  return negative ? -value : value;
}

TDoubleConstant::TDoubleConstant(std::string_view name, double value)
    : TExprWord(name, CopyStoredValue), value_(value) {}

TDoubleConstant::TDoubleConstant(std::string_view name, std::string_view valueText,
                                 char decimalSeparator)
    : TExprWord(name, CopyStoredValue), value_(TextToDouble(valueText, decimalSeparator)) {}

TGeneratedVariable::TGeneratedVariable(std::string_view name)
    : TDoubleConstant(name, std::numeric_limits<double>::quiet_NaN()) {}

TStringConstant::TStringConstant(std::string_view token) : TExprWord(token, nullptr) {
  // A lone "'" counts as both opening and closing quote and gives empty text.
  if (!token.empty() && token.front() == '\'' && token.back() == '\'') {
    text_ = token.size() >= 2 ? std::string(token.substr(1, token.size() - 2)) : std::string();
  } else {
    text_ = std::string(token);
  }
}

TFunction::TFunction(std::string_view name, TExprFunc evalProc, bool isOperator, int priority,
                     int argCount)
    : TExprWord(name, evalProc), isOperator_(isOperator), priority_(priority), argCount_(argCount) {
  // Any count above kMaxArg is refused when the function is created.
  if (argCount > kMaxArg) throw EParserException("Too many arguments");
}

TLogicalStringOper::TLogicalStringOper(std::string_view operatorText, TExprWord* left,
                                       TExprWord* right)
    : TExprWord(operatorText, CompareStrings), left_(left), right_(right) {
  // Only these seven operator texts are accepted; "in" must already be in lower case.
  if (operatorText == "=") {
    kind_ = kEqual;
  } else if (operatorText == ">") {
    kind_ = kGreater;
  } else if (operatorText == "<") {
    kind_ = kLess;
  } else if (operatorText == ">=") {
    kind_ = kNotLess;
  } else if (operatorText == "<=") {
    kind_ = kNotGreater;
  } else if (operatorText == "<>") {
    kind_ = kDifferent;
  } else if (operatorText == "in") {
    kind_ = kInList;
  } else {
    throw EParserException(std::string(operatorText) + " is not a valid string operand");
  }
}

// Both sides are read as text again on every call, so the result follows their current values.
bool TLogicalStringOper::Holds() const {
  // std::string compares its bytes as unsigned values, which is the byte
  // order the comparison needs.
  const std::string a = left_->AsString();
  const std::string b = right_->AsString();
  switch (kind_) {
    case kEqual:
      return a == b;
    case kGreater:
      return a > b;
    case kLess:
      return a < b;
    case kNotLess:
      return a >= b;
    case kNotGreater:
      return a <= b;
    case kDifferent:
      return a != b;
    case kInList:
      return StringInList(a, b);
  }
  return false;
}

void CompareStrings(ExprNode& node) {
  node.res = static_cast<const TLogicalStringOper*>(node.word)->Holds() ? 1.0 : 0.0;
}

// Entries are matched exactly, without trimming. For example, "b" is found in "a,b,c", but not in
// "a, b". An empty list holds one empty entry, so empty text matches it.
bool StringInList(std::string_view text, std::string_view list) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const std::string_view entry = list.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (entry == text) return true;
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
}

// Example: "Abs" and "ABS" compare equal, and "ab" sorts before "abs" because it is a shorter
// equal prefix.
int TExpressList::Compare(std::string_view key1, std::string_view key2) const {
  const std::size_t n = key1.size() < key2.size() ? key1.size() : key2.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(base::LowerAscii(key1[i]));
    const auto b = static_cast<unsigned char>(base::LowerAscii(key2[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (key1.size() == key2.size()) return 0;
  return key1.size() < key2.size() ? -1 : 1;
}

// Returns nullptr when Search finds no word of that name.
TExprWord* TExpressList::Find(std::string_view name) const {
  std::size_t index = 0;
  return Search(name, index) ? Get(index) : nullptr;
}

}  // namespace norq
