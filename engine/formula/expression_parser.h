// The expression parser behind the formula keyword EVAL and the EVAL
// conditions of IF@. It compiles an arithmetic and logical expression into a
// tree of word nodes, folds the parts that cannot change, orders the nodes
// into an evaluation list and runs it. Beyond the CALC arithmetic it knows
// comparisons, logical operators, about thirty functions, text comparisons
// and hexadecimal numbers written with "$".
//
// Numbers are read and written with the regional decimal separator, never the
// process locale. Function arguments are separated by the regional list
// separator; when that is the decimal separator too, by ";" after a decimal
// ",", else by ",".
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/formula/expression_words.h"

namespace norq {

class TExpressionParser {
 public:
  TExpressionParser();
  ~TExpressionParser();
  TExpressionParser(const TExpressionParser&) = delete;
  TExpressionParser& operator=(const TExpressionParser&) = delete;

  char HexChar() const { return hexChar_; }
  char ListSeparator() const { return listSeparator_; }
  // Constant folding; on after creation.
  bool Optimize() const { return optimize_; }
  void SetOptimize(bool on) { optimize_ = on; }

  // -1 for an empty text. A text compiled before (compared without case) is
  // taken again; anything else is compiled. The index becomes current.
  int AddExpression(const std::string& text);
  // Compiles the text and returns the index of its new entry. Raises
  // EParserException for a malformed expression, and EngineError for a
  // number that cannot be read or an arithmetic error in a constant part.
  int CompileExpression(const std::string& text);
  // NaN for -1 (or any index that names no expression); otherwise the
  // expression becomes current and its value is computed. Raises EngineError
  // for an arithmetic error or a name that is no word and holds no value.
  double EvaluateIndex(int index);
  // The value as text: "True" or "False" for a comparison or logical result
  // near 1 or 0, otherwise at most 10 significant digits ("%.10g") with the
  // regional decimal separator. No expression (-1) gives empty text.
  std::string ExpressionAsText(int index);
  void ClearExpressions();

  int CurrentIndex() const { return currentIndex_; }
  std::size_t ExpressionCount() const { return expressions_.size(); }
  const TExpressList& WordList() const { return wordList_; }

 private:
  struct CompiledExpression;
  struct Compilation;

  void DefineStandardWords();
  void AddWord(std::unique_ptr<TExprWord> word);

  void Tokenize(const std::string& text, TExprCollection& tokens);
  void CheckTokens(TExprCollection& tokens);

  ExprNode* BuildTree(Compilation& c, std::size_t lo, std::size_t hi, int depth);
  std::size_t BuildArguments(Compilation& c, ExprNode* function, std::size_t at, std::size_t hi,
                             int depth);
  std::size_t NextOperatorIndex(const Compilation& c, std::size_t lo, std::size_t hi,
                                int minPriority) const;
  ExprNode* NewNode(Compilation& c, TExprWord* word);
  ExprNode* Leaf(Compilation& c, TExprWord* word);
  void Attach(ExprNode* parent, ExprNode* child);
  void SetArgument(ExprNode* parent, int slot, ExprNode* child) const;
  ExprNode* FoldConstants(Compilation& c, ExprNode* node);

  char hexChar_ = '$';
  char decimalSeparator_;
  char listSeparator_;
  bool optimize_ = true;
  TExpressList wordList_;
  TOCollection<TExprWord> constantList_;
  std::vector<std::unique_ptr<CompiledExpression>> expressions_;
  int currentIndex_ = -1;

  // Standard words the compiler treats specially.
  TExprWord* minus_ = nullptr;
  TExprWord* plus_ = nullptr;
  TExprWord* negate_ = nullptr;
  TExprWord* unaryPlus_ = nullptr;
  TExprWord* not_ = nullptr;
  TExprWord* power_ = nullptr;
  TExprWord* intPower_ = nullptr;
  TExprWord* assign_ = nullptr;
};

// EVAL(<expression>) and the EVAL conditions of IF@: compiles evalText (its
// variables already replaced by their values) in a parser of its own and
// returns the value as ExpressionAsText writes it. Catches nothing: every
// compile or evaluation error ends the run as EngineError (EParserException
// for compile errors), among them "<name> is an unknown name in expression
// <evalText>" for a name that is neither a number nor a word of the language.
std::string EvalExpression(const std::string& evalText, bool optimize = true);

}  // namespace norq
