// The building blocks of the expression parser behind EVAL.
//
// Collections: a list that owns its items, a list that only refers to items
// owned elsewhere, and a sorted owning list with a binary search. The parser
// keeps its word table in a sorted list (TExpressList), the constants it makes
// while compiling in an owning list, and the tokens of one expression in a
// non-owning list (TExprCollection).
//
// Words: every token of an expression is one word object: a constant, a
// variable, a bracket, the list separator, an operator or a function.
// Operators and functions carry the operation that computes a tree node's
// value from the values of its arguments.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/engine_error.h"

namespace norq {

// Raised for every compile error of an expression. It ends a run like any
// other EngineError.
class EParserException : public EngineError {
 public:
  using EngineError::EngineError;
};

// ---------------------------------------------------------------------------
// Collections

// A list that owns its items: replacing, deleting or clearing an item frees
// it, and destroying the list clears it first.
template <typename T>
class TOCollection {
 public:
  explicit TOCollection(std::size_t capacity) { items_.reserve(capacity); }
  virtual ~TOCollection() { Clear(); }
  TOCollection(const TOCollection&) = delete;
  TOCollection& operator=(const TOCollection&) = delete;

  std::size_t Count() const { return items_.size(); }
  T* Get(std::size_t index) const { return items_.at(index).get(); }
  // Appends the item and returns it; the list owns it from now on.
  T* Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return items_.back().get();
  }
  // Puts the item at index; the item it replaces is freed.
  void Put(std::size_t index, std::unique_ptr<T> item) { items_.at(index) = std::move(item); }
  // Removes the item at index and frees it.
  void Delete(std::size_t index) {
    CheckIndex(index);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Frees every item from the first to the last, then empties the list.
  void Clear() {
    for (auto& item : items_) item.reset();
    items_.clear();
  }

 protected:
  void Insert(std::size_t index, std::unique_ptr<T> item) {
    if (index > items_.size()) throw std::out_of_range("List index out of bounds");
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  }
  void CheckIndex(std::size_t index) const {
    if (index >= items_.size()) throw std::out_of_range("List index out of bounds");
  }

  std::vector<std::unique_ptr<T>> items_;
};

// The same list operations over items that belong to someone else: nothing
// is ever freed here.
template <typename T>
class TNoOwnerCollection {
 public:
  explicit TNoOwnerCollection(std::size_t capacity) { items_.reserve(capacity); }

  std::size_t Count() const { return items_.size(); }
  T* Get(std::size_t index) const { return items_.at(index); }
  T* Add(T* item) {
    items_.push_back(item);
    return item;
  }
  void Put(std::size_t index, T* item) { items_.at(index) = item; }
  void Delete(std::size_t index) {
    if (index >= items_.size()) throw std::out_of_range("List index out of bounds");
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void Clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};

// An owning list kept sorted by a key that a subclass defines through
// Compare and KeyOf. Without Duplicates (the default) a key occurs once.
template <typename T, typename Key>
class TSortedCollection : public TOCollection<T> {
 public:
  explicit TSortedCollection(std::size_t capacity) : TOCollection<T>(capacity) {}

  bool Duplicates() const { return duplicates_; }
  void SetDuplicates(bool on) { duplicates_ = on; }

  // Negative, 0 or positive as key1 sorts before, with or after key2.
  virtual int Compare(Key key1, Key key2) const = 0;
  virtual Key KeyOf(const T* item) const = 0;

  // Binary search. True when the key is present; position is then the entry
  // with the key (the first one when Duplicates is on), otherwise the place
  // where the key belongs.
  virtual bool Search(Key key, std::size_t& position) const {
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(this->items_.size()) - 1;
    bool found = false;
    while (high >= low) {
      const std::ptrdiff_t middle = (low + high) / 2;
      const int c = Compare(KeyOf(this->items_[static_cast<std::size_t>(middle)].get()), key);
      if (c < 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
        if (c == 0) {
          found = true;
          if (!duplicates_) low = middle;
        }
      }
    }
    position = static_cast<std::size_t>(low);
    return found;
  }

  // The index of the entry with the item's key, or -1. With Duplicates the
  // entry must be the item itself.
  virtual std::ptrdiff_t IndexOfItem(const T* item) const {
    std::size_t index = 0;
    if (!Search(KeyOf(item), index)) return -1;
    if (duplicates_) {
      while (index < this->items_.size() && this->items_[index].get() != item) ++index;
      if (index >= this->items_.size()) return -1;
    }
    return static_cast<std::ptrdiff_t>(index);
  }

  // Inserts the item where its key belongs and returns null. When the key is
  // already present and Duplicates is off the list is left as it is and the
  // item is handed back to the caller.
  virtual std::unique_ptr<T> InsertItem(std::unique_ptr<T> item) {
    std::size_t index = 0;
    if (!Search(KeyOf(item.get()), index) || duplicates_) {
      this->Insert(index, std::move(item));
      return nullptr;
    }
    return item;
  }

  // Replaces the entry with the item's key, if any, by the item.
  virtual std::unique_ptr<T> ReinsertItem(std::unique_ptr<T> item) {
    std::size_t index = 0;
    if (Search(KeyOf(item.get()), index)) this->Delete(index);
    return InsertItem(std::move(item));
  }

 private:
  bool duplicates_ = false;
};

// ---------------------------------------------------------------------------
// Words

class TExprWord;

// The most arguments an operator or function can take.
constexpr int kMaxArg = 4;

// One node of a compiled expression. Each argument slot refers either to the
// stored value of a constant or variable or to the result of another node.
struct ExprNode;
// Computes node.res from the values behind node.args.
using TExprFunc = void (*)(ExprNode& node);

struct ExprNode {
  TExprWord* word = nullptr;
  TExprFunc evalProc = nullptr;
  std::array<double*, kMaxArg> args{};
  std::array<ExprNode*, kMaxArg> argNodes{};
  // The variable behind a slot, when the slot reads one: a variable that
  // still has no value is an unknown name.
  std::array<TExprWord*, kMaxArg> argVariables{};
  int filled = 0;  // argument slots filled while building the tree
  int height = 1;  // levels of the subtree below and including this node
  bool canVary = false;
  double res = 0;
};

enum class TResultType {
  Number = 0,
  Boolean = 1,
  Text = 2,
  LeftBracket = 3,
  RightBracket = 4,
  ListSeparator = 5,
};

class TExprWord {
 public:
  // The name is kept in lower case.
  TExprWord(std::string_view name, TExprFunc evalProc);
  virtual ~TExprWord() = default;
  TExprWord(const TExprWord&) = delete;
  TExprWord& operator=(const TExprWord&) = delete;

  const std::string& Name() const { return name_; }
  TExprFunc EvalProc() const { return evalProc_; }

  virtual bool IsOperator() const { return false; }
  virtual std::string AsString() const { return {}; }
  // The value can change between evaluations.
  virtual bool CanVary() const { return false; }
  virtual TResultType ResultType() const { return TResultType::Number; }
  virtual int ArgCount() const { return 0; }
  // Where the word's value is stored; none for words that compute it.
  virtual double* ValuePointer() { return nullptr; }

 private:
  std::string name_;
  TExprFunc evalProc_;
};

// Node operation of constants and variables: copies the stored value.
void CopyStoredValue(ExprNode& node);

// Reads a number written with the given decimal separator; an empty text
// gives NaN. Raises EngineError "'<text>' is not a valid floating point
// value" for anything else that is not a number in the range of a double.
double TextToDouble(std::string_view text, char decimalSeparator);

class TDoubleConstant : public TExprWord {
 public:
  TDoubleConstant(std::string_view name, double value);
  TDoubleConstant(std::string_view name, std::string_view valueText, char decimalSeparator);

  double Value() const { return value_; }
  double* ValuePointer() override { return &value_; }

 private:
  double value_;
};

class TBooleanConstant : public TDoubleConstant {
 public:
  using TDoubleConstant::TDoubleConstant;
  TResultType ResultType() const override { return TResultType::Boolean; }
};

// A name the parser met that is no word: a variable without a value (NaN)
// until an assignment stores one.
class TGeneratedVariable : public TDoubleConstant {
 public:
  explicit TGeneratedVariable(std::string_view name);

  std::string AsString() const override { return text_; }
  bool CanVary() const override { return true; }
  TResultType ResultType() const override { return type_; }

 private:
  std::string text_;
  TResultType type_ = TResultType::Number;
};

class TStringConstant : public TExprWord {
 public:
  // The text is the token without its quotes when it both begins and ends
  // with "'", else the token as written.
  explicit TStringConstant(std::string_view token);

  std::string AsString() const override { return text_; }
  TResultType ResultType() const override { return TResultType::Text; }

 private:
  std::string text_;
};

class TLeftBracket : public TExprWord {
 public:
  TLeftBracket() : TExprWord("(", nullptr) {}
  TResultType ResultType() const override { return TResultType::LeftBracket; }
};

class TRightBracket : public TExprWord {
 public:
  TRightBracket() : TExprWord(")", nullptr) {}
  TResultType ResultType() const override { return TResultType::RightBracket; }
};

// The list separator between function arguments.
class TComma : public TExprWord {
 public:
  explicit TComma(char listSeparator) : TExprWord(std::string(1, listSeparator), nullptr) {}
  TResultType ResultType() const override { return TResultType::ListSeparator; }
};

// Operators and functions. A lower priority number binds tighter; functions
// have priority 0. Raises EParserException "Too many arguments" for more than
// kMaxArg arguments.
class TFunction : public TExprWord {
 public:
  TFunction(std::string_view name, TExprFunc evalProc, bool isOperator, int priority, int argCount);

  bool IsOperator() const override { return isOperator_; }
  int ArgCount() const override { return argCount_; }
  int Priority() const { return priority_; }

 private:
  bool isOperator_;
  int priority_;
  int argCount_;
};

class TVaryingFunction : public TFunction {
 public:
  using TFunction::TFunction;
  bool CanVary() const override { return true; }
};

class TBooleanFunction : public TFunction {
 public:
  using TFunction::TFunction;
  TResultType ResultType() const override { return TResultType::Boolean; }
};

// A comparison of two texts, made from the operator between them. The sides
// belong to someone else.
class TLogicalStringOper : public TExprWord {
 public:
  enum Kind { kEqual = 0, kGreater, kLess, kNotLess, kNotGreater, kDifferent, kInList };

  // Raises EParserException "<operatorText> is not a valid string operand"
  // for anything but =, >, <, >=, <=, <> and in.
  TLogicalStringOper(std::string_view operatorText, TExprWord* left, TExprWord* right);

  bool CanVary() const override { return left_->CanVary() || right_->CanVary(); }
  TResultType ResultType() const override { return TResultType::Boolean; }
  Kind ComparisonKind() const { return kind_; }
  // Compares the sides' texts byte by byte, case-sensitively.
  bool Holds() const;

 private:
  Kind kind_;
  TExprWord* left_;
  TExprWord* right_;
};

// Node operation of text comparisons: 1 when the comparison holds, else 0.
void CompareStrings(ExprNode& node);
// True when text equals one of the entries of list cut at every ",".
bool StringInList(std::string_view text, std::string_view list);

// ---------------------------------------------------------------------------
// Token lists and the word table

// The tokens of one expression; the words belong to the parser.
class TExprCollection : public TNoOwnerCollection<TExprWord> {
 public:
  using TNoOwnerCollection::TNoOwnerCollection;
};

// The parser's word table, sorted by name; names compare without case.
class TExpressList : public TSortedCollection<TExprWord, std::string_view> {
 public:
  using TSortedCollection::TSortedCollection;

  int Compare(std::string_view key1, std::string_view key2) const override;
  std::string_view KeyOf(const TExprWord* item) const override { return item->Name(); }

  // The word with that name, or null.
  TExprWord* Find(std::string_view name) const;
};

}  // namespace norq
