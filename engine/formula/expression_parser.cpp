/*
 * Compiles EVAL expression texts into trees of nodes and runs them. AddExpression reuses a
 * compiled text or calls CompileExpression, which tokenizes the lowercased text into words,
 * rewrites the tokens in CheckTokens, pairs the brackets, builds the tree by operator priority and
 * optionally folds fixed subtrees into constants. The result is a post-order evaluation list.
 * EvaluateIndex runs that list, each node writing its res, which parents read through their args
 * pointers. Words live in wordList_ and constantList_, so names found later in any text resolve to
 * the same variable, and nodes point into both tables.
 */
#include "engine/formula/expression_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string_view>

#include "platform/base/regional.h"
#include "platform/base/text.h"

namespace norq {

namespace {

// Deepest tree a compiled expression may have. Every walk over the tree is
// recursive, so this bounds the stack no matter what the text holds;
// realistic expressions stay far below it.
constexpr int kMaxDepth = 512;

constexpr double kPi = 3.141592653589793;
// Tolerance of the =, <>, >= and <= comparisons: a difference smaller than this counts as equal.
constexpr double kTiny = 1e-30;

// ---------------------------------------------------------------------------
// Arithmetic errors, with the texts the run reports.

[[noreturn]] void RaiseZeroDivide() { throw EngineError("Floating point division by zero"); }
[[noreturn]] void RaiseInvalidOperation() { throw EngineError("Invalid floating point operation"); }
[[noreturn]] void RaiseOverflow() { throw EngineError("Floating point overflow"); }

// Nearest whole number, halves to the even neighbour.
double RoundHalfEven(double x) {
  // Halves are found exactly and sent to the even side: 2.5 gives 2*round(1.25) = 2, 3.5 gives
  // 2*round(1.75) = 4, and -2.5 gives -2. Every other value goes to std::round.
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

// A value rounded to a 64-bit whole number; out of range is an invalid
// operation, as it is for the processor's own conversion.
int64_t WholeNumber(double x) {
  const double r = RoundHalfEven(x);
  // The negated test also refuses NaN, since every comparison with NaN is false. The upper bound
  // is exclusive because 2^63 does not fit in int64_t, while -2^63 does.
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseInvalidOperation();
  return static_cast<int64_t>(r);
}

// Like WholeNumber but toward zero, so 2.9 gives 2 and -2.9 gives -2, with the same range check.
int64_t Truncated(double x) {
  const double r = std::trunc(x);
  if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) RaiseInvalidOperation();
  return static_cast<int64_t>(r);
}

// Both zero cases are raised before dividing: 0/0 is an invalid operation and any other x/0 a
// division by zero. A division therefore never yields an infinity or NaN of its own.
double Quotient(double a, double b) {
  if (b == 0) {
    if (a == 0) RaiseInvalidOperation();
    RaiseZeroDivide();
  }
  return a / b;
}

// Zero to a negative power is reported as division by zero. Other cases outside pow's domain, such
// as (-8)^0.5, return NaN, which RunNode reports as an invalid operation.
double Power(double a, double b) {
  if (a == 0 && b < 0) RaiseZeroDivide();
  return std::pow(a, b);
}

// Zero is a division by zero and a negative value an invalid operation. Both are checked before
// std::log, so ln, log10 and logN report the same errors.
double NaturalLog(double x) {
  if (x == 0) RaiseZeroDivide();
  if (x < 0) RaiseInvalidOperation();
  return std::log(x);
}

double Bool(bool b) { return b ? 1.0 : 0.0; }

// ---------------------------------------------------------------------------
// Random numbers for "random" and "randg". Each thread draws from its own
// generator, seeded once.

std::mt19937_64& Generator() {
  // Seeded once from std::random_device, on the first call in each thread.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

// Uniform in [0, 1): 53 random bits.
double UniformRandom() { return static_cast<double>(Generator()() >> 11) * 0x1.0p-53; }

// A standard normal deviate by the polar method.
double NormalRandom() {
  // Draws points in the square [-1,1) x [-1,1) until one falls strictly inside the unit circle and
  // off the origin, where log(s) would be infinite. Only one of the pair of deviates is returned.
  while (true) {
    const double u = 2.0 * UniformRandom() - 1.0;
    const double v = 2.0 * UniformRandom() - 1.0;
    const double s = u * u + v * v;
    if (s > 0 && s < 1) return u * std::sqrt(-2.0 * std::log(s) / s);
  }
}

// ---------------------------------------------------------------------------
// Node operations of the standard words.

double A(const ExprNode& n) { return *n.args[0]; }
// A, B and C read what the argument slots point at: a constant's or variable's stored value, or a
// child node's res (see SetArgument).
double B(const ExprNode& n) { return *n.args[1]; }
double C(const ExprNode& n) { return *n.args[2]; }

// Every value up to 1.1, negatives and zero included, gives 1. Larger values are rounded half to
// even first, so 2.5 gives 2! = 2 and 3.5 gives 4! = 24. The negated bound check also catches NaN.
void OpFactorial(ExprNode& n) {
  const double x = A(n);
  if (x <= 1.1) {
    n.res = 1;
    return;
  }
  const double whole = RoundHalfEven(x);
  if (!(whole <= 170)) RaiseOverflow();  // 171! is beyond the range of a double
  double product = 1;
  for (int k = 2; k <= static_cast<int>(whole); ++k) product *= k;
  n.res = product;
}
// Postfix percent: 50% gives 0.5.
void OpPercent(ExprNode& n) { n.res = A(n) * 0.01; }
void OpNegate(ExprNode& n) { n.res = -A(n); }
void OpUnaryPlus(ExprNode& n) { n.res = A(n); }
void OpPower(ExprNode& n) { n.res = Power(A(n), B(n)); }
// The exponent is rounded half to even before the power is taken: 2 ^@ 2.5 uses exponent 2 and
// gives 4. CheckTokens produces ^@ only for a literal whole exponent, and "intpower" uses this
// operation too.
void OpIntPower(ExprNode& n) { n.res = Power(A(n), static_cast<double>(WholeNumber(B(n)))); }
void OpMultiply(ExprNode& n) { n.res = A(n) * B(n); }
void OpDivide(ExprNode& n) { n.res = Quotient(A(n), B(n)); }
// Both operands are rounded half to even, then divided with C++ truncation toward zero: 7 div -2
// gives -3. A zero divisor gets its own message, different from the one for "/".
void OpDiv(ExprNode& n) {
  const int64_t a = WholeNumber(A(n));
  const int64_t b = WholeNumber(B(n));
  if (b == 0) throw EngineError("Division by zero");
  // The one quotient that leaves the 64-bit range.
  n.res = b == -1 ? -static_cast<double>(a) : static_cast<double>(a / b);
}
// The sign follows the dividend: -7 mod 2 gives -1. A divisor of -1 gives 0 directly, which keeps
// the INT64_MIN % -1 case out of the % operator.
void OpMod(ExprNode& n) {
  const int64_t a = WholeNumber(A(n));
  const int64_t b = WholeNumber(B(n));
  if (b == 0) throw EngineError("Division by zero");
  n.res = b == -1 ? 0.0 : static_cast<double>(a % b);
}
void OpAdd(ExprNode& n) { n.res = A(n) + B(n); }
void OpSubtract(ExprNode& n) { n.res = A(n) - B(n); }
void OpGreater(ExprNode& n) { n.res = Bool(A(n) > B(n)); }
void OpLess(ExprNode& n) { n.res = Bool(A(n) < B(n)); }
// a >= b within kTiny: a value up to kTiny below b still counts.
void OpNotLess(ExprNode& n) { n.res = Bool(A(n) + kTiny >= B(n)); }
void OpNotGreater(ExprNode& n) { n.res = Bool(B(n) + kTiny >= A(n)); }
// Also serves "in", whose word is registered with this same operation.
void OpEqual(ExprNode& n) { n.res = Bool(std::fabs(A(n) - B(n)) < kTiny); }
void OpDifferent(ExprNode& n) { n.res = Bool(!(std::fabs(A(n) - B(n)) < kTiny)); }
// Only the low 8 bits of the whole value are kept and flipped in bit 0: not 0 gives 1 and not 1
// gives 0, but not 2 gives 3.
void OpNot(ExprNode& n) { n.res = static_cast<double>((WholeNumber(A(n)) & 0xFF) ^ 1); }
// The bitwise operations act on the rounded whole numbers: 1 or 2 gives 3, 6 and 3 gives 2.
void OpOr(ExprNode& n) { n.res = static_cast<double>(WholeNumber(A(n)) | WholeNumber(B(n))); }
void OpAnd(ExprNode& n) { n.res = static_cast<double>(WholeNumber(A(n)) & WholeNumber(B(n))); }
void OpXor(ExprNode& n) { n.res = static_cast<double>(WholeNumber(A(n)) ^ WholeNumber(B(n))); }
// args[0] points straight at the target variable's stored value (SetArgument leaves that slot out
// of the unknown-name check), so this writes the variable. The expression's value is the assigned
// value.
void OpAssign(ExprNode& n) {
  *n.args[0] = B(n);
  n.res = B(n);
}

void FnRandom(ExprNode& n) { n.res = UniformRandom(); }
// randg(mean, spread): the mean plus the spread times a standard normal deviate.
void FnRandG(ExprNode& n) { n.res = A(n) + B(n) * NormalRandom(); }
void FnExp(ExprNode& n) { n.res = std::exp(A(n)); }
// The condition counts as true only when it rounds to exactly 1, so if(2, a, b) gives b. Both
// branches have already run, because every argument runs before its node.
void FnIf(ExprNode& n) { n.res = WholeNumber(A(n)) == 1 ? B(n) : C(n); }
void FnSqr(ExprNode& n) { n.res = A(n) * A(n); }
void FnSqrt(ExprNode& n) { n.res = std::sqrt(A(n)); }
void FnAbs(ExprNode& n) { n.res = std::fabs(A(n)); }
// Half to even, so round(2.5) gives 2 and round(3.5) gives 4.
void FnRound(ExprNode& n) { n.res = static_cast<double>(WholeNumber(A(n))); }
void FnTrunc(ExprNode& n) { n.res = static_cast<double>(Truncated(A(n))); }
void FnLn(ExprNode& n) { n.res = NaturalLog(A(n)); }
void FnLog10(ExprNode& n) {
  NaturalLog(A(n));  // the same errors as ln
  n.res = std::log10(A(n));
}
// logN(base, x) = ln x / ln base. A base of 1 makes the divisor zero: logN(1, 5) is a division by
// zero, and logN(1, 1) is 0/0, an invalid operation.
void FnLogN(ExprNode& n) { n.res = Quotient(NaturalLog(B(n)), NaturalLog(A(n))); }
void FnMax(ExprNode& n) { n.res = A(n) > B(n) ? A(n) : B(n); }
void FnMin(ExprNode& n) { n.res = A(n) < B(n) ? A(n) : B(n); }
void FnSin(ExprNode& n) { n.res = std::sin(A(n)); }
void FnCos(ExprNode& n) { n.res = std::cos(A(n)); }
void FnTan(ExprNode& n) { n.res = std::tan(A(n)); }
void FnArcSin(ExprNode& n) { n.res = std::asin(A(n)); }
void FnArcCos(ExprNode& n) { n.res = std::acos(A(n)); }
void FnArcTan2(ExprNode& n) { n.res = std::atan2(A(n), B(n)); }
void FnSinh(ExprNode& n) { n.res = std::sinh(A(n)); }
void FnCosh(ExprNode& n) { n.res = std::cosh(A(n)); }
void FnTanh(ExprNode& n) { n.res = std::tanh(A(n)); }
void FnArcSinh(ExprNode& n) { n.res = std::asinh(A(n)); }
void FnArcCosh(ExprNode& n) { n.res = std::acosh(A(n)); }
// ±1 is raised as a division by zero before std::atanh, which would otherwise return an infinite
// value.
void FnArcTanh(ExprNode& n) {
  if (std::fabs(A(n)) == 1) RaiseZeroDivide();
  n.res = std::atanh(A(n));
}
void FnDegToRad(ExprNode& n) { n.res = A(n) * (kPi / 180.0); }
void FnRadToDeg(ExprNode& n) { n.res = A(n) * (180.0 / kPi); }

// Runs one node. A slot that reads a variable without a value names
// something the language does not know; a result that is no finite number
// is an arithmetic error.
void RunNode(ExprNode& node, const std::string& expressionText) {
  // A read slot whose variable holds NaN counts as a name with no value. The target of := is left
  // out of argVariables, so assigning to a new name passes this check.
  for (TExprWord* variable : node.argVariables) {
    if (variable != nullptr && std::isnan(*variable->ValuePointer())) {
      throw EngineError(variable->Name() + " is an unknown name in expression " + expressionText);
    }
  }
  node.evalProc(node);
  // Catches every non-finite result, whatever operation made it: exp(1000) is infinite and
  // reported as overflow, and sqrt(-1) is NaN and reported as an invalid operation.
  if (!std::isfinite(node.res)) {
    if (std::isnan(node.res)) RaiseInvalidOperation();
    RaiseOverflow();
  }
}

// ---------------------------------------------------------------------------
// Token and tree helpers.

using base::IsBlankOrControl;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Lowercase only. Tokenize receives text that CompileExpression has already lowercased, so "$FF"
// reaches it as "$ff".
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

bool IsKind(const TExprWord* w, TResultType kind) { return w->ResultType() == kind; }
bool IsLeftBracket(const TExprWord* w) { return IsKind(w, TResultType::LeftBracket); }
bool IsRightBracket(const TExprWord* w) { return IsKind(w, TResultType::RightBracket); }
bool IsListSeparator(const TExprWord* w) { return IsKind(w, TResultType::ListSeparator); }
bool IsText(const TExprWord* w) { return dynamic_cast<const TStringConstant*>(w) != nullptr; }
bool IsVariable(const TExprWord* w) {
  return dynamic_cast<const TGeneratedVariable*>(w) != nullptr;
}
// True for number constants (any TDoubleConstant) and for text constants. CheckTokens uses it to
// find two operands standing side by side.
bool IsConstantOrVariable(const TExprWord* w) {
  return dynamic_cast<const TDoubleConstant*>(w) != nullptr || IsText(w);
}
bool TakesArguments(const TExprWord* w) { return w->ArgCount() > 0; }
// Words that are not functions have priority 0. A smaller number binds tighter: ^ is 20, * is 30
// and + is 40 (see DefineStandardWords).
int PriorityOf(const TExprWord* w) {
  const auto* f = dynamic_cast<const TFunction*>(w);
  return f != nullptr ? f->Priority() : 0;
}
// A node whose value is the stored value of its word: constants, variables.
bool IsValueLeaf(const ExprNode* node) { return node->word->ValuePointer() != nullptr; }

// "$" and hexadecimal digits as a 32-bit whole number: a value beyond 32
// bits is refused, and one with the high bit set is negative ("$ffffffff"
// is -1).
double HexValue(std::string_view token) {
  // token[0] is the hex character and is skipped. Checking the limit after each digit keeps value
  // below 2^36, so it never overflows. For example "$ff" is 255, and "$80000000" is 2147483648,
  // which becomes -2147483648.
  constexpr int64_t kLimit = int64_t{1} << 32;
  int64_t value = 0;
  for (std::size_t i = 1; i < token.size(); ++i) {
    const char c = token[i];
    value = value * 16 + (IsDigit(c) ? c - '0' : c - 'a' + 10);
    if (value >= kLimit) {
      throw EngineError("'" + std::string(token) + "' is not a valid integer value");
    }
  }
  if (value > INT32_MAX) value -= kLimit;
  return static_cast<double>(value);
}

// NaN gives an empty string and infinities "INF" or "-INF". Other values get at most 10
// significant digits, fixed or scientific, whichever is shorter, with the point replaced by the
// regional separator: 1/3 becomes "0.3333333333".
std::string FormatNumber(double value, char decimalSeparator) {
  if (std::isnan(value)) return {};
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // -0 == 0 is true, so a negative zero is replaced by positive zero here.
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == '.') c = decimalSeparator;
  }
  return text;
}

}  // namespace

// One compiled expression: the text as it was passed in, the nodes of its
// tree and the order in which they are run.
struct TExpressionParser::CompiledExpression {
  // Kept as passed, in its original case: AddExpression compares it without case, and error
  // messages quote it.
  std::string text;
  std::vector<std::unique_ptr<ExprNode>> nodes;
  // Points into nodes; a node that folding has replaced stays in nodes but is not listed here.
  std::vector<ExprNode*> evaluationList;
};

// The state of one compile: the tokens, the matching bracket of every
// bracket token (-1 for one without a partner) and the expression that
// receives the nodes.
struct TExpressionParser::Compilation {
  // References: the text and the receiving expression must outlive the compile. The tokens point
  // at words owned by wordList_ or constantList_.
  const std::string& text;
  std::vector<TExprWord*> tokens;
  std::vector<std::ptrdiff_t> match;
  CompiledExpression& expression;

  [[noreturn]] void SyntaxError() const {
    throw EParserException("Syntax error in expression " + text);
  }
};

namespace {

[[noreturn]] void RaiseTooDeep() {
  throw EParserException("Expression nested too deeply (more than " + std::to_string(kMaxDepth) +
                         " levels)");
}

// Marks canVary on every node, in post-order. A node varies when its own word can vary or any
// argument does. The loop does not stop at the first varying child, so every descendant gets its
// mark, which FoldConstants then reads.
bool SubtreeCanVary(ExprNode* node) {
  bool vary = node->word->CanVary();
  for (int i = 0; i < node->filled; ++i) {
    if (SubtreeCanVary(node->argNodes[static_cast<std::size_t>(i)])) vary = true;
  }
  node->canVary = vary;
  return vary;
}

// Runs a fixed subtree at compile time, in the order the evaluation list would use. Its errors
// therefore surface from AddExpression: with optimizing on, "1/0" raises while compiling.
double EvaluateSubtree(ExprNode* node, const std::string& text) {
  for (int i = 0; i < node->filled; ++i) {
    ExprNode* child = node->argNodes[static_cast<std::size_t>(i)];
    if (!IsValueLeaf(child)) EvaluateSubtree(child, text);
  }
  RunNode(*node, text);
  return node->res;
}

// Runs before folding, so FoldConstants never runs a node with a missing argument. Its recursion
// is bounded by the kMaxDepth check in Attach.
void HasAllArguments(const ExprNode* node) {
  if (node->filled < node->word->ArgCount()) {
    throw EParserException("Syntax error: function or operand has too few arguments");
  }
  for (int i = 0; i < node->filled; ++i)
    HasAllArguments(node->argNodes[static_cast<std::size_t>(i)]);
}

// Post-order: every argument before its node. Constants and variables have
// no entry; their parents read their values directly.
void LinkEvaluationList(ExprNode* node, std::vector<ExprNode*>& list) {
  for (int i = 0; i < node->filled; ++i) {
    ExprNode* child = node->argNodes[static_cast<std::size_t>(i)];
    if (!IsValueLeaf(child)) LinkEvaluationList(child, list);
  }
  list.push_back(node);
}

}  // namespace

// The list separator must differ from the decimal separator. When the regional settings give both
// as ",", lists use ";". DefineStandardWords comes last because the TComma word takes
// listSeparator_.
TExpressionParser::TExpressionParser() : wordList_(30), constantList_(10) {
  const base::RegionalSettings& regional = base::Regional();
  decimalSeparator_ = regional.decimalSeparator;
  if (regional.listSeparator != regional.decimalSeparator) {
    listSeparator_ = regional.listSeparator;
  } else {
    listSeparator_ = regional.decimalSeparator == ',' ? ';' : ',';
  }
  DefineStandardWords();
}

TExpressionParser::~TExpressionParser() = default;

void TExpressionParser::AddWord(std::unique_ptr<TExprWord> word) {
  wordList_.InsertItem(std::move(word));
}

// Registers brackets, the separator, pi, the operators and the functions. The Find calls at the
// end cache the words that CheckTokens and Attach compare by pointer.
void TExpressionParser::DefineStandardWords() {
  AddWord(std::make_unique<TLeftBracket>());
  AddWord(std::make_unique<TRightBracket>());
  AddWord(std::make_unique<TComma>(listSeparator_));
  AddWord(std::make_unique<TDoubleConstant>("pi", kPi));
  AddWord(std::make_unique<TVaryingFunction>("random", FnRandom, false, 0, 0));

  // The tokenizer never forms "-@", "+@" or "^@" as one token; they enter only through
  // CheckTokens' rewriting. A boolean word becomes a TBooleanFunction, so ExpressionAsText prints
  // its result as True or False.
  struct OperatorWord {
    const char* name;
    TExprFunc proc;
    int priority;
    int args;
    bool boolean;
  };
  static constexpr OperatorWord kOperators[] = {
      {"!", OpFactorial, 10, 1, false},  {"%", OpPercent, 10, 1, false},
      {"-@", OpNegate, 10, 1, false},    {"+@", OpUnaryPlus, 10, 1, false},
      {"in", OpEqual, 10, 2, true},      {"^", OpPower, 20, 2, false},
      {"^@", OpIntPower, 20, 2, false},  {"*", OpMultiply, 30, 2, false},
      {"/", OpDivide, 30, 2, false},     {"div", OpDiv, 30, 2, false},
      {"mod", OpMod, 30, 2, false},      {"+", OpAdd, 40, 2, false},
      {"-", OpSubtract, 40, 2, false},   {">", OpGreater, 50, 2, true},
      {"<", OpLess, 50, 2, true},        {">=", OpNotLess, 50, 2, true},
      {"<=", OpNotGreater, 50, 2, true}, {"=", OpEqual, 50, 2, true},
      {"<>", OpDifferent, 50, 2, true},  {"not", OpNot, 60, 1, true},
      {"or", OpOr, 70, 2, true},         {"and", OpAnd, 70, 2, true},
      {"xor", OpXor, 70, 2, true},       {":=", OpAssign, 200, 2, false},
  };
  for (const OperatorWord& op : kOperators) {
    if (op.boolean) {
      AddWord(std::make_unique<TBooleanFunction>(op.name, op.proc, true, op.priority, op.args));
    } else {
      AddWord(std::make_unique<TFunction>(op.name, op.proc, true, op.priority, op.args));
    }
  }

  // Functions are registered as non-operators with priority 0, and BuildTree requires their
  // arguments in brackets. "power" and "pow" share OpPower.
  struct FunctionWord {
    const char* name;
    TExprFunc proc;
    int args;
  };
  static constexpr FunctionWord kFunctions[] = {
      {"exp", FnExp, 1},           {"if", FnIf, 3},
      {"sqr", FnSqr, 1},           {"sqrt", FnSqrt, 1},
      {"abs", FnAbs, 1},           {"round", FnRound, 1},
      {"trunc", FnTrunc, 1},       {"ln", FnLn, 1},
      {"log10", FnLog10, 1},       {"logN", FnLogN, 2},
      {"power", OpPower, 2},       {"pow", OpPower, 2},
      {"intpower", OpIntPower, 2}, {"max", FnMax, 2},
      {"min", FnMin, 2},           {"sin", FnSin, 1},
      {"cos", FnCos, 1},           {"tan", FnTan, 1},
      {"arcsin", FnArcSin, 1},     {"arccos", FnArcCos, 1},
      {"arctan2", FnArcTan2, 2},   {"sinh", FnSinh, 1},
      {"cosh", FnCosh, 1},         {"tanh", FnTanh, 1},
      {"arcsinh", FnArcSinh, 1},   {"arccosh", FnArcCosh, 1},
      {"arctanh", FnArcTanh, 1},   {"degtorad", FnDegToRad, 1},
      {"radtodeg", FnRadToDeg, 1},
  };
  for (const FunctionWord& f : kFunctions) {
    AddWord(std::make_unique<TFunction>(f.name, f.proc, false, 0, f.args));
  }
  AddWord(std::make_unique<TVaryingFunction>("randg", FnRandG, false, 0, 2));

  minus_ = wordList_.Find("-");
  plus_ = wordList_.Find("+");
  negate_ = wordList_.Find("-@");
  unaryPlus_ = wordList_.Find("+@");
  not_ = wordList_.Find("not");
  power_ = wordList_.Find("^");
  intPower_ = wordList_.Find("^@");
  assign_ = wordList_.Find(":=");
}

// Empty text gives -1, which EvaluateIndex turns into NaN and ExpressionAsText into "". The lookup
// is linear and ignores case, so "PI*2" reuses "pi*2".
int TExpressionParser::AddExpression(const std::string& text) {
  if (text.empty()) {
    currentIndex_ = -1;
    return -1;
  }
  int index = -1;
  for (std::size_t i = 0; i < expressions_.size(); ++i) {
    if (base::EqualsNoCase(expressions_[i]->text, text)) {
      index = static_cast<int>(i);
      break;
    }
  }
  if (index < 0) index = CompileExpression(text);
  currentIndex_ = index;
  return index;
}

int TExpressionParser::CompileExpression(const std::string& text) {
  TExprCollection tokens(16);
  // Tokenize also registers new names as variables in wordList_ and new constants in
  // constantList_, even when a later step refuses the text.
  Tokenize(base::ToLowerAscii(text), tokens);
  CheckTokens(tokens);

  auto expression = std::make_unique<CompiledExpression>();
  expression->text = text;
  Compilation c{text, std::vector<TExprWord*>(tokens.begin(), tokens.end()), {}, *expression};

  // Pair the brackets once, so that skipping a bracketed group and removing
  // outer brackets cost nothing however deep they nest.
  c.match.assign(c.tokens.size(), -1);
  // CheckTokens has only balanced the counts. In ")1(" neither bracket finds a partner, and both
  // keep -1, which NextOperatorIndex and BuildArguments refuse.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < c.tokens.size(); ++i) {
    if (IsLeftBracket(c.tokens[i])) {
      open.push_back(i);
    } else if (IsRightBracket(c.tokens[i]) && !open.empty()) {
      c.match[open.back()] = static_cast<std::ptrdiff_t>(i);
      c.match[i] = static_cast<std::ptrdiff_t>(open.back());
      open.pop_back();
    }
  }

  ExprNode* root = BuildTree(c, 0, c.tokens.size(), 1);
  HasAllArguments(root);
  if (optimize_) {
    SubtreeCanVary(root);
    root = FoldConstants(c, root);
  }
  // A lone constant or variable is run as its own node. NewNode has pointed its args[0] at the
  // stored value, so a lone variable without a value is still reported by RunNode.
  if (IsValueLeaf(root)) {
    expression->evaluationList.push_back(root);
  } else {
    LinkEvaluationList(root, expression->evaluationList);
  }
  expressions_.push_back(std::move(expression));
  return static_cast<int>(expressions_.size()) - 1;
}

// Trims blanks and control characters at both ends, then cuts tokens left to right. The text
// arrives lowercased, so names and the "e" of an exponent are matched in lowercase.
void TExpressionParser::Tokenize(const std::string& text, TExprCollection& tokens) {
  std::size_t i = 0;
  std::size_t n = text.size();
  while (i < n && IsBlankOrControl(text[i])) ++i;
  while (n > i && IsBlankOrControl(text[n - 1])) --n;

  while (i < n) {
    if (IsBlankOrControl(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    const char first = text[i];
    enum { kName, kNumber, kHex, kText } kind = kName;
    // The hex character followed by a hex digit starts a hex number. Followed by anything else it
    // starts a name instead, so "$x" is looked up as a word or becomes a variable.
    if (first == hexChar_ && i + 1 < n && IsHexDigit(text[i + 1])) {
      kind = kHex;
      ++i;
      while (i < n && IsHexDigit(text[i])) ++i;
    } else if (first == hexChar_) {
      ++i;
      while (i < n && IsNameChar(text[i])) ++i;
    } else if (IsDigit(first) || first == decimalSeparator_) {
      kind = kNumber;
      while (i < n && IsDigit(text[i])) ++i;
      if (i < n && text[i] == decimalSeparator_) {
        ++i;
        while (i < n && IsDigit(text[i])) ++i;
      }
      if (i < n && text[i] == 'e') {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < n && IsDigit(text[i])) ++i;
      }
    } else if (first == '\'') {
      kind = kText;
      const std::size_t close = text.find('\'', i + 1);
      i = (close == std::string::npos || close >= n) ? n : close + 1;
    } else if (IsLetter(first) || first == '_') {
      while (i < n && IsNameChar(text[i])) ++i;
    } else if (first == '!' || first == ':') {
      ++i;
      if (i < n && text[i] == '=') ++i;
    } else if (first == '&' || first == '|') {
      ++i;
      if (i < n && text[i] == first) ++i;
    } else if (first == '<' || first == '>' || first == '=') {
      ++i;
      if (i < n && (text[i] == '<' || text[i] == '=' || text[i] == '>')) ++i;
    } else {
      ++i;
    }
    const std::string_view token(text.data() + start, i - start);

    switch (kind) {
      case kHex:
        tokens.Add(constantList_.Add(std::make_unique<TDoubleConstant>(token, HexValue(token))));
        break;
      case kNumber:
        tokens.Add(
            constantList_.Add(std::make_unique<TDoubleConstant>(token, token, decimalSeparator_)));
        break;
      case kText:
        tokens.Add(constantList_.Add(std::make_unique<TStringConstant>(token)));
        break;
      case kName: {
        TExprWord* word = wordList_.Find(token);
        if (word == nullptr) {
          // Kept in the word table, so that the same name later in the text
          // is the same variable.
          auto variable = std::make_unique<TGeneratedVariable>(token);
          word = variable.get();
          AddWord(std::move(variable));
        }
        tokens.Add(word);
        break;
      }
    }
  }
}

// Four passes: bracket counts, unary signs and "not", adjacency checks with the ^@ rewrite, then
// merging of text comparisons. The result replaces tokens.
void TExpressionParser::CheckTokens(TExprCollection& tokens) {
  // The brackets must at least balance in number.
  std::size_t opening = 0;
  std::size_t closing = 0;
  for (TExprWord* t : tokens) {
    if (IsLeftBracket(t)) ++opening;
    if (IsRightBracket(t)) ++closing;
  }
  if (opening != closing) throw EParserException("Unequal brackets");

  // Signs become the unary operators, and runs of "not" cancel in pairs.
  TExprCollection merged(tokens.Count());
  const std::size_t n = tokens.Count();
  for (std::size_t i = 0; i < n;) {
    TExprWord* t = tokens.Get(i);
    TExprWord* previous = merged.Count() > 0 ? merged.Get(merged.Count() - 1) : nullptr;
    const bool isSign = t == minus_ || t == plus_;
    // A sign is unary at the start, after a list separator, after "(" or after a two-argument
    // operator, and a run of signs collapses by its count of minuses. "2--3" keeps the first "-"
    // binary and makes the second -@, and "- - 3" becomes +@ 3.
    if (isSign && (previous == nullptr || IsListSeparator(previous) || IsLeftBracket(previous) ||
                   (previous->IsOperator() && previous->ArgCount() == 2))) {
      std::size_t minusCount = 0;
      std::size_t j = i;
      for (; j < n && (tokens.Get(j) == minus_ || tokens.Get(j) == plus_); ++j) {
        if (tokens.Get(j) == minus_) ++minusCount;
      }
      merged.Add(minusCount % 2 == 1 ? negate_ : unaryPlus_);
      i = j;
      continue;
    }
    // A "not" is unary at the start, after "(" or after any operator. "not not x" drops both, and
    // three keep one.
    if (t == not_ && (previous == nullptr || IsLeftBracket(previous) || previous->IsOperator())) {
      std::size_t j = i;
      while (j < n && tokens.Get(j) == not_) ++j;
      if ((j - i) % 2 == 1) merged.Add(not_);
      i = j;
      continue;
    }
    merged.Add(t);
    ++i;
  }

  // A number as written in the text (not "pi", not a variable).
  const auto isNumber = [this](const TExprWord* w) {
    const std::string& name = w->Name();
    return dynamic_cast<const TDoubleConstant*>(w) != nullptr && !IsVariable(w) && !name.empty() &&
           (IsDigit(name.front()) || name.front() == decimalSeparator_ || name.front() == hexChar_);
  };
  for (std::size_t i = 0; i + 1 < merged.Count(); ++i) {
    TExprWord* t = merged.Get(i);
    TExprWord* next = merged.Get(i + 1);
    if (IsConstantOrVariable(t) && IsConstantOrVariable(next)) {
      throw EParserException(t->Name() + " two space limited variables/constants");
    }
    if (IsVariable(t) && IsLeftBracket(next)) {
      throw EParserException(t->Name() + " is an unknown function");
    }
    if (IsLeftBracket(t) && IsRightBracket(next)) throw EParserException("Empty brackets ()");
    if (IsRightBracket(t) && IsLeftBracket(next)) {
      throw EParserException("Missing operand between )(");
    }
    if (IsRightBracket(t) && IsConstantOrVariable(next)) {
      throw EParserException("Missing operand between ) and constant/variable");
    }
    if (IsConstantOrVariable(t) && IsLeftBracket(next)) {
      throw EParserException("Missing operand between constant/variable and (");
    }
    // A power with a plain whole exponent, such as 2^3, is taken as a
    // repeated product.
    if (t == power_ && isNumber(next) &&
        next->Name().find(decimalSeparator_) == std::string::npos) {
      merged.Put(i, intPower_);
    }
  }

  // Text comparisons: text, operator, text become one word, from the end of
  // the list backwards.
  std::vector<TExprWord*> reversed;
  reversed.reserve(merged.Count());
  for (std::size_t i = merged.Count(); i > 0;) {
    if (i >= 3 && IsText(merged.Get(i - 3)) && IsText(merged.Get(i - 1))) {
      reversed.push_back(constantList_.Add(std::make_unique<TLogicalStringOper>(
          merged.Get(i - 2)->Name(), merged.Get(i - 3), merged.Get(i - 1))));
      i -= 3;
    } else {
      reversed.push_back(merged.Get(i - 1));
      --i;
    }
  }
  tokens.Clear();
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) tokens.Add(*it);
}

// The compiled expression owns the node through a unique_ptr, so the returned pointer stays valid
// as more nodes are added.
ExprNode* TExpressionParser::NewNode(Compilation& c, TExprWord* word) {
  auto node = std::make_unique<ExprNode>();
  node->word = word;
  node->evalProc = word->EvalProc();
  if (double* value = word->ValuePointer()) {
    // Only used when the constant or variable is the whole expression.
    node->args[0] = value;
    if (IsVariable(word)) node->argVariables[0] = word;
  }
  c.expression.nodes.push_back(std::move(node));
  return c.expression.nodes.back().get();
}

// Handles one-token ranges: a bracket or list separator alone is a syntax error, and a text alone
// is refused because only text comparisons can use it.
ExprNode* TExpressionParser::Leaf(Compilation& c, TExprWord* word) {
  if (IsLeftBracket(word) || IsRightBracket(word) || IsListSeparator(word)) c.SyntaxError();
  if (IsText(word)) {
    throw EParserException(word->Name() + " is a text, not a number; it can only be compared " +
                           "with another text");
  }
  return NewNode(c, word);
}

// A value-leaf child is not run. Its slot points straight at the word's stored value, so each run
// reads the variable's current value. Any other child's slot points at its res. argVariables
// records which slots RunNode checks for a missing value.
void TExpressionParser::SetArgument(ExprNode* parent, int slot, ExprNode* child) const {
  const auto s = static_cast<std::size_t>(slot);
  parent->argNodes[s] = child;
  if (IsValueLeaf(child)) {
    parent->args[s] = child->word->ValuePointer();
    // The target of an assignment is written, not read.
    const bool reads = !(parent->word == assign_ && slot == 0);
    parent->argVariables[s] = reads && IsVariable(child->word) ? child->word : nullptr;
  } else {
    parent->args[s] = &child->res;
    parent->argVariables[s] = nullptr;
  }
}

// Height is the longest path down. Refusing more than kMaxDepth bounds every recursive walk over
// the tree. The first argument of := must be a lone variable: "x := 3" passes, "(x) := 3" also
// passes after its brackets are stripped, and "x+1 := 3" is refused.
void TExpressionParser::Attach(ExprNode* parent, ExprNode* child) {
  if (parent->filled >= kMaxArg || parent->filled >= parent->word->ArgCount()) {
    throw EParserException("Syntax error: function " + parent->word->Name() +
                           " has too many arguments");
  }
  if (parent->word == assign_ && parent->filled == 0 &&
      !(IsValueLeaf(child) && IsVariable(child->word))) {
    throw EParserException(":= can only store into a variable");
  }
  if (child->height + 1 > parent->height) parent->height = child->height + 1;
  if (parent->height > kMaxDepth) RaiseTooDeep();
  SetArgument(parent, parent->filled, child);
  ++parent->filled;
}

// Scans [lo, hi), jumping over each bracket group through match. It returns the first word that
// takes arguments with priority at least minPriority, meaning one binding no tighter, or hi when
// there is none. In "2*3+4", searching from index 2 with *'s priority 30 stops at "+" (40).
std::size_t TExpressionParser::NextOperatorIndex(const Compilation& c, std::size_t lo,
                                                 std::size_t hi, int minPriority) const {
  std::size_t i = lo;
  while (i < hi) {
    TExprWord* t = c.tokens[i];
    if (IsLeftBracket(t)) {
      const std::ptrdiff_t close = c.match[i];
      if (close < 0 || static_cast<std::size_t>(close) >= hi) c.SyntaxError();
      i = static_cast<std::size_t>(close) + 1;
      continue;
    }
    if (IsRightBracket(t)) c.SyntaxError();  // a ")" before its "("
    if (TakesArguments(t) && PriorityOf(t) >= minPriority) return i;
    ++i;
  }
  return hi;
}

// Trace of "2+3*4": the first operator is "+". Its left is "2", and its right runs to the next
// word of priority 40 or more. "*" (30) does not qualify, so the right is "3*4". In "8-2-1" the
// second "-" ends the first one's right, which makes it left-associative: (8-2)-1.
ExprNode* TExpressionParser::BuildTree(Compilation& c, std::size_t lo, std::size_t hi, int depth) {
  if (depth > kMaxDepth) RaiseTooDeep();
  // Strips only a pair that encloses the whole range: "((1+2))" becomes "1+2", but "(1)+(2)"
  // stays, since the first bracket's partner is not the last token.
  while (hi - lo >= 2 && IsLeftBracket(c.tokens[lo]) &&
         c.match[lo] == static_cast<std::ptrdiff_t>(hi - 1)) {
    ++lo;
    --hi;
  }
  if (lo >= hi) c.SyntaxError();
  if (hi - lo == 1) return Leaf(c, c.tokens[lo]);

  std::size_t i = NextOperatorIndex(c, lo, hi, std::numeric_limits<int>::min());
  if (i == hi) c.SyntaxError();

  ExprNode* built = nullptr;
  std::size_t before = lo;  // first token standing before the operator in this pass
  while (true) {
    TExprWord* word = c.tokens[i];
    ExprNode* node = NewNode(c, word);
    std::size_t next;
    if (!word->IsOperator()) {
      // A function stands alone: nothing may come before it in its pass.
      if (built != nullptr || i > before) c.SyntaxError();
      next = BuildArguments(c, node, i, hi, depth);
    } else {
      if (built != nullptr) {
        Attach(node, built);
      } else if (i > before) {
        Attach(node, BuildTree(c, before, i, depth + 1));
      }
      next = i + 1;
      if (node->filled < word->ArgCount()) {
        // The next argument runs up to the next operator that binds no
        // tighter than this one; an empty one stays missing.
        next = NextOperatorIndex(c, i + 1, hi, PriorityOf(word));
        if (next > i + 1) Attach(node, BuildTree(c, i + 1, next, depth + 1));
      }
    }
    built = node;
    if (next >= hi) return built;
    // After an operand, only a word taking arguments may follow: "sin(1) 2" fails here.
    if (!TakesArguments(c.tokens[next])) c.SyntaxError();
    i = next;
    before = next;
  }
}

// Requires "(" right after the function and splits at list separators outside nested pairs. Each
// argument becomes its own subtree, and the index after ")" is returned. An empty argument, as in
// "max(1,,2)", is a syntax error.
std::size_t TExpressionParser::BuildArguments(Compilation& c, ExprNode* function, std::size_t at,
                                              std::size_t hi, int depth) {
  const std::size_t open = at + 1;
  if (open >= hi || !IsLeftBracket(c.tokens[open])) {
    throw EParserException("Syntax error: function " + function->word->Name() +
                           " must be followed by its arguments in brackets");
  }
  const std::ptrdiff_t closeIndex = c.match[open];
  if (closeIndex < 0 || static_cast<std::size_t>(closeIndex) >= hi) c.SyntaxError();
  const auto close = static_cast<std::size_t>(closeIndex);

  std::size_t start = open + 1;
  std::size_t p = start;
  while (true) {
    if (p == close || IsListSeparator(c.tokens[p])) {
      // Checked before the argument is built, so "sin(1,2)" fails at the separator with the
      // too-many-arguments message.
      if (function->filled >= function->word->ArgCount()) {
        throw EParserException("Syntax error: function " + function->word->Name() +
                               " has too many arguments");
      }
      if (p == start) c.SyntaxError();  // an empty argument
      Attach(function, BuildTree(c, start, p, depth + 1));
      if (p == close) break;
      start = ++p;
      continue;
    }
    if (IsLeftBracket(c.tokens[p])) {
      p = static_cast<std::size_t>(c.match[p]) + 1;  // pairs nest inside the argument list
      continue;
    }
    ++p;
  }
  return close + 1;
}

// Needs the marks of SubtreeCanVary. A fixed subtree is run now and replaced by one new constant
// node named after its word, and a boolean result stays a TBooleanConstant so it still prints as
// True or False. A varying node keeps its shape and has its children folded: in "a + 2*3", if a
// can vary, 2*3 becomes the constant 6.
ExprNode* TExpressionParser::FoldConstants(Compilation& c, ExprNode* node) {
  if (!node->canVary) {
    if (IsValueLeaf(node)) return node;
    const double value = EvaluateSubtree(node, c.text);
    std::unique_ptr<TExprWord> constant;
    if (node->word->ResultType() == TResultType::Boolean) {
      constant = std::make_unique<TBooleanConstant>(node->word->Name(), value);
    } else {
      constant = std::make_unique<TDoubleConstant>(node->word->Name(), value);
    }
    return NewNode(c, constantList_.Add(std::move(constant)));
  }
  for (int i = 0; i < node->filled; ++i) {
    ExprNode* child = node->argNodes[static_cast<std::size_t>(i)];
    ExprNode* folded = FoldConstants(c, child);
    if (folded != child) SetArgument(node, i, folded);
  }
  return node;
}

// An index out of range gives NaN without raising. The list runs in post-order, so every
// argument's res is ready before its parent, and the last node holds the result.
double TExpressionParser::EvaluateIndex(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= expressions_.size()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  currentIndex_ = index;
  CompiledExpression& expression = *expressions_[static_cast<std::size_t>(index)];
  for (ExprNode* node : expression.evaluationList) RunNode(*node, expression.text);
  return expression.evaluationList.back()->res;
}

// A boolean result within 0.1 of 0 or 1 prints as False or True. Anything else, such as "1 or 2"
// giving 3, goes through FormatNumber, and a NaN from an unknown index prints as "".
std::string TExpressionParser::ExpressionAsText(int index) {
  const double value = EvaluateIndex(index);
  if (!std::isnan(value)) {
    const ExprNode* last = expressions_[static_cast<std::size_t>(index)]->evaluationList.back();
    if (last->word->ResultType() == TResultType::Boolean) {
      if (value > -0.1 && value < 0.1) return "False";
      if (value > 0.9 && value < 1.1) return "True";
    }
  }
  return FormatNumber(value, decimalSeparator_);
}

void TExpressionParser::ClearExpressions() {
  expressions_.clear();
  currentIndex_ = -1;
}

// A fresh parser for each call, so no compiled expression, variable or constant carries over
// between calls. Compile and run errors both propagate to the caller.
std::string EvalExpression(const std::string& evalText, bool optimize) {
  TExpressionParser parser;
  parser.SetOptimize(optimize);
  const int index = parser.AddExpression(evalText);
  return parser.ExpressionAsText(index);
}

}  // namespace norq
