/*
 * Checks the collections and word classes that the expression parser builds on. An owning
 * collection frees items when they are deleted, replaced or cleared and when it is destroyed,
 * while a non-owning one never frees them; Tracked items count their live instances so the tests
 * can see which collection freed what. A sorted collection orders items through the Compare and
 * KeyOf hooks of a subclass, reports where a key is or would go, and hands refused items back to
 * the caller. TExpressList finds names without regard to ASCII case, and the word classes are
 * checked for their base answers, number and quote handling, and text comparisons.
 */
#include "engine/formula/expression_words.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>

namespace norq {
namespace {

// ---------------------------------------------------------------------------
// Collections

// An item that counts how many of its kind are alive, to see who frees what.
struct Tracked {
  // The constructor adds one to the shared counter and the destructor takes one away, so the
  // counter always equals the number of live items of one test; the counter must outlive them all.
  Tracked(std::string k, int& counter) : key(std::move(k)), alive(counter) { ++alive; }
  ~Tracked() { --alive; }
  std::string key;
  int& alive;
};

// Compare and KeyOf are the two hooks the sorted collection orders by. Compare passes on the sign
// of string_view::compare, so the order is by bytes.
class TrackedList : public TSortedCollection<Tracked, std::string_view> {
 public:
  using TSortedCollection::TSortedCollection;
  int Compare(std::string_view a, std::string_view b) const override { return a.compare(b); }
  // The view points into the item's own string, so it is valid only while the item is alive.
  std::string_view KeyOf(const Tracked* item) const override { return item->key; }
};

// Joining the keys in index order lets one string check the whole order.
std::string Keys(const TrackedList& list) {
  std::string keys;
  for (std::size_t i = 0; i < list.Count(); ++i) keys += list.Get(i)->key;
  return keys;
}

TEST(OwningCollection, FreesWhatItDeletesReplacesAndClears) {
  int alive = 0;
  {
    // Three items go into a list constructed with 2, so the list grows past that number.
    TOCollection<Tracked> list(2);
    list.Add(std::make_unique<Tracked>("a", alive));
    list.Add(std::make_unique<Tracked>("b", alive));
    list.Add(std::make_unique<Tracked>("c", alive));
    EXPECT_EQ(alive, 3);
    // Delete frees the item and moves the rest down, so "b" becomes index 0.
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(list.Get(0)->key, "b");
    // Put frees the old item at that index, so the live count stays at 2.
    list.Put(0, std::make_unique<Tracked>("d", alive));
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(list.Get(0)->key, "d");
    list.Clear();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(list.Count(), 0u);
    list.Add(std::make_unique<Tracked>("e", alive));
  }
  EXPECT_EQ(alive, 0);  // destroying the list frees the rest
}

TEST(OwningCollection, RefusesIndexesOutOfRange) {
  int alive = 0;
  // On an empty list, each of the three calls throws std::out_of_range, and the item handed to the
  // refused Put does not stay alive.
  TOCollection<Tracked> list(1);
  EXPECT_THROW(list.Get(0), std::out_of_range);
  EXPECT_THROW(list.Delete(0), std::out_of_range);
  EXPECT_THROW(list.Put(0, std::make_unique<Tracked>("a", alive)), std::out_of_range);
  EXPECT_EQ(alive, 0);
}

TEST(NoOwnerCollection, NeverFreesItsItems) {
  int alive = 0;
  // These items live on the stack and belong to the test; the list only holds their addresses.
  Tracked a("a", alive);
  Tracked b("b", alive);
  {
    TNoOwnerCollection<Tracked> list(1);
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
    EXPECT_EQ(list.Get(0), &b);
    list.Clear();
  }
  // Both items survive the Delete, the Clear and the list's destruction.
  EXPECT_EQ(alive, 2);
}

TEST(SortedCollection, KeepsItemsInKeyOrder) {
  int alive = 0;
  TrackedList list(4);
  // The keys are inserted out of order. A null return means the item was accepted and is now owned
  // by the list.
  for (const char* key : {"m", "c", "x", "a", "p"}) {
    EXPECT_EQ(list.InsertItem(std::make_unique<Tracked>(key, alive)), nullptr) << key;
  }
  EXPECT_EQ(Keys(list), "acmpx");

  // Position starts at 99 to show that Search overwrites it whether or not it finds the key.
  std::size_t position = 99;
  EXPECT_TRUE(list.Search("m", position));
  EXPECT_EQ(position, 2u);
  // When a key is missing, position is where the key would go: "n" falls between "m" at 2 and "p"
  // at 3, giving 3. "0" sorts before "a", giving 0, and "z" sorts after all five, giving 5, the
  // count.
  EXPECT_FALSE(list.Search("n", position));
  EXPECT_EQ(position, 3u);  // where "n" belongs
  EXPECT_FALSE(list.Search("0", position));
  EXPECT_EQ(position, 0u);
  EXPECT_FALSE(list.Search("z", position));
  EXPECT_EQ(position, 5u);
}

TEST(SortedCollection, RefusedItemGoesBackToTheCaller) {
  int alive = 0;
  TrackedList list(2);
  list.InsertItem(std::make_unique<Tracked>("k", alive));
  Tracked* first = list.Get(0);
  // Without duplicates, a second "k" is refused and returned as a unique_ptr. The list keeps its
  // first item, and the caller now owns and frees the refused one.
  std::unique_ptr<Tracked> refused = list.InsertItem(std::make_unique<Tracked>("k", alive));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(list.Get(0), first);
  refused.reset();
  EXPECT_EQ(alive, 1);
}

TEST(SortedCollection, DuplicatesKeepEqualKeysAndFindTheItemItself) {
  int alive = 0;
  TrackedList list(4);
  // Duplicates are switched on before inserting, so items with equal keys are all kept.
  list.SetDuplicates(true);
  list.InsertItem(std::make_unique<Tracked>("b", alive));
  list.InsertItem(std::make_unique<Tracked>("a", alive));
  auto second = std::make_unique<Tracked>("b", alive);
  Tracked* secondB = second.get();
  list.InsertItem(std::move(second));
  list.InsertItem(std::make_unique<Tracked>("b", alive));
  EXPECT_EQ(Keys(list), "abbb");

  std::size_t position = 0;
  EXPECT_TRUE(list.Search("b", position));
  EXPECT_EQ(position, 1u);  // the first entry with the key
  // IndexOfItem looks for this exact object among the equal keys. The test does not fix which of
  // the "b" slots it occupies, only that Get returns it there.
  const std::ptrdiff_t index = list.IndexOfItem(secondB);
  ASSERT_GE(index, 1);
  EXPECT_EQ(list.Get(static_cast<std::size_t>(index)), secondB);

  // A matching key is not enough: an object that is not in the list gives -1.
  Tracked stranger("b", alive);  // same key, not in the list
  EXPECT_EQ(list.IndexOfItem(&stranger), -1);
  Tracked absent("q", alive);
  EXPECT_EQ(list.IndexOfItem(&absent), -1);
}

// ReinsertItem replaces and frees the entry with the same key, keeping the new object in that
// slot. A key that is not present is inserted in order. Both return null.
TEST(SortedCollection, ReinsertReplacesTheEntryWithTheKey) {
  int alive = 0;
  TrackedList list(2);
  list.InsertItem(std::make_unique<Tracked>("a", alive));
  list.InsertItem(std::make_unique<Tracked>("b", alive));
  auto replacement = std::make_unique<Tracked>("a", alive);
  Tracked* replacementPtr = replacement.get();
  EXPECT_EQ(list.ReinsertItem(std::move(replacement)), nullptr);
  EXPECT_EQ(Keys(list), "ab");
  EXPECT_EQ(list.Get(0), replacementPtr);
  EXPECT_EQ(alive, 2);  // the replaced entry was freed
  list.ReinsertItem(std::make_unique<Tracked>("c", alive));
  EXPECT_EQ(Keys(list), "abc");
}

TEST(ExpressList, NamesAreLowerCasedAndFoundWithoutCase) {
  TExpressList words(30);
  // The constructor arguments are the name, the evaluation procedure, whether the word is an
  // operator, its priority and its argument count, as the checks in Words show for the last three.
  auto word = std::make_unique<TFunction>("logN", nullptr, false, 0, 2);
  TExprWord* logN = word.get();
  words.InsertItem(std::move(word));
  // The name is stored lower-cased, and Find matches it in any case but does not match the prefix
  // "log".
  EXPECT_EQ(logN->Name(), "logn");
  EXPECT_EQ(words.Find("LOGN"), logN);
  EXPECT_EQ(words.Find("logn"), logN);
  EXPECT_EQ(words.Find("log"), nullptr);
}

TEST(ExpressList, SecondWordWithAnExistingNameLeavesTheFirst) {
  TExpressList words(30);
  auto first = std::make_unique<TDoubleConstant>("pi", 3.0);
  TExprWord* firstPtr = first.get();
  words.InsertItem(std::move(first));
  // "PI" matches the existing "pi" apart from case, so it is refused and returned, and the first
  // constant with 3.0 stays.
  EXPECT_NE(words.InsertItem(std::make_unique<TDoubleConstant>("PI", 4.0)), nullptr);
  EXPECT_EQ(words.Count(), 1u);
  EXPECT_EQ(words.Find("pi"), firstPtr);
}

TEST(ExpressList, ComparesBytesAboveAsciiWithoutChangingThem) {
  TExpressList words(2);
  // ASCII letters compare without case, and a shorter prefix sorts first. Bytes above ASCII are
  // not folded and compare as unsigned values, so they sort after 'z'.
  EXPECT_LT(words.Compare("a", "B"), 0);
  EXPECT_EQ(words.Compare("ABC", "abc"), 0);
  EXPECT_LT(words.Compare("ab", "abc"), 0);
  EXPECT_LT(words.Compare("\xc9", "\xe9"), 0);  // no case folding above ASCII
  EXPECT_GT(words.Compare("\xe9", "z"), 0);
}

// ---------------------------------------------------------------------------
// Words

TEST(Words, BaseAnswersOfTheWordKinds) {
  // A numeric constant is neither an operator nor varying, takes no arguments, and ValuePointer
  // points at its value.
  TDoubleConstant constant("c", 2.5);
  EXPECT_FALSE(constant.IsOperator());
  EXPECT_FALSE(constant.CanVary());
  EXPECT_EQ(constant.ResultType(), TResultType::Number);
  EXPECT_EQ(constant.ArgCount(), 0);
  ASSERT_NE(constant.ValuePointer(), nullptr);
  EXPECT_EQ(*constant.ValuePointer(), 2.5);

  EXPECT_EQ(TBooleanConstant("b", 1.0).ResultType(), TResultType::Boolean);

  // The variable's name is lower-cased. A new variable holds NaN and has an empty text form.
  TGeneratedVariable variable("Qty");
  EXPECT_EQ(variable.Name(), "qty");
  EXPECT_TRUE(variable.CanVary());
  EXPECT_TRUE(std::isnan(variable.Value()));
  EXPECT_EQ(variable.AsString(), "");
  EXPECT_EQ(variable.ResultType(), TResultType::Number);

  EXPECT_EQ(TLeftBracket().ResultType(), TResultType::LeftBracket);
  EXPECT_EQ(TRightBracket().ResultType(), TResultType::RightBracket);
  // A list separator word takes its character as its name and has neither an evaluation procedure
  // nor a value.
  TComma comma(';');
  EXPECT_EQ(comma.Name(), ";");
  EXPECT_EQ(comma.ResultType(), TResultType::ListSeparator);
  EXPECT_EQ(comma.EvalProc(), nullptr);
  EXPECT_EQ(comma.ValuePointer(), nullptr);

  // The third, fourth and fifth constructor arguments are read back as IsOperator, Priority and
  // ArgCount.
  TFunction op("+", nullptr, true, 40, 2);
  EXPECT_TRUE(op.IsOperator());
  EXPECT_EQ(op.ArgCount(), 2);
  EXPECT_EQ(op.Priority(), 40);
  EXPECT_TRUE(TVaryingFunction("random", nullptr, false, 0, 0).CanVary());
  EXPECT_EQ(TBooleanFunction("=", nullptr, true, 50, 2).ResultType(), TResultType::Boolean);
}

// Four arguments is the limit; a fifth makes the constructor throw EParserException with "Too many
// arguments".
TEST(Words, FunctionTakesAtMostFourArguments) {
  EXPECT_NO_THROW(TFunction("f4", nullptr, false, 0, 4));
  try {
    TFunction("f5", nullptr, false, 0, 5);
    FAIL() << "no exception";
  } catch (const EParserException& e) {
    EXPECT_STREQ(e.what(), "Too many arguments");
  }
}

TEST(Words, DoubleConstantFromText) {
  // The third argument is the decimal separator, so "1,5" with ',' reads as 1.5.
  EXPECT_EQ(TDoubleConstant("n", "1.5", '.').Value(), 1.5);
  EXPECT_EQ(TDoubleConstant("n", "1,5", ',').Value(), 1.5);
  EXPECT_EQ(TDoubleConstant("n", "2e3", '.').Value(), 2000);
  EXPECT_EQ(TDoubleConstant("n", ".5", '.').Value(), 0.5);
  EXPECT_EQ(TDoubleConstant("n", "5.", '.').Value(), 5);
  EXPECT_EQ(TDoubleConstant("n", "1e-400", '.').Value(), 0);  // too small: zero
  // An empty text gives NaN rather than an error.
  EXPECT_TRUE(std::isnan(TDoubleConstant("n", "", '.').Value()));
  // The whole text must be a number under the given separator: "1.5" with ',' and the trailing
  // blank in "1 " are refused, and so are numbers too large to hold. The message quotes the text
  // as it was given.
  for (const auto& [text, separator] :
       {std::pair{"1.5", ','}, std::pair{"abc", '.'}, std::pair{"1e400", '.'}, std::pair{".", '.'},
        std::pair{"2e", '.'}, std::pair{"1 ", '.'}}) {
    try {
      TDoubleConstant("n", text, separator);
      ADD_FAILURE() << text << " was read";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
}

struct StringConstantCase {
  const char* token;
  const char* text;
};

TEST(Words, StringConstantDropsQuotesOnlyWhenBothArePresent) {
  const StringConstantCase cases[] = {
      {"'abc'", "abc"},
      {"'a b'", "a b"},
      {"''", ""},
      {"'", ""},
      // Without both quotes the token stays as written.
      {"'abc", "'abc"},
      {"abc'", "abc'"},
  };
  // The token "'" alone gives empty text, like "''". A token with only one of the two quotes keeps
  // its quote.
  for (const auto& c : cases) {
    TStringConstant s(c.token);
    EXPECT_EQ(s.AsString(), c.text) << c.token;
    EXPECT_EQ(s.ResultType(), TResultType::Text);
  }
}

struct StringCompareCase {
  const char* op;
  const char* left;
  const char* right;
  bool holds;
};

// At this level the comparison is case-sensitive, unlike in the parser, which lower-cases the
// whole text first. For "in", the right side is cut at every ','. So "b,c" is not one of the
// entries of "a,b,c", and the trailing ',' in "a," yields an empty entry that "" matches.
TEST(Words, TextComparisons) {
  const StringCompareCase cases[] = {
      // Byte by byte, case-sensitive.
      {"=", "abc", "abc", true},
      {"=", "abc", "ABC", false},
      {">", "b", "a", true},
      {">", "a", "a", false},
      {"<", "abc", "abd", true},
      {"<", "10", "9", true},
      {">=", "a", "a", true},
      {">=", "a", "b", false},
      {"<=", "a", "a", true},
      {"<=", "b", "a", false},
      {"<>", "a", "b", true},
      {"<>", "a", "a", false},
      {"<", "A", "a", true},
      {">", "\xe9", "z", true},  // bytes compare as unsigned values
      // "in": one of the entries of the right side cut at every ",".
      {"in", "a", "b,c,a", true},
      {"in", "d", "b,c,a", false},
      {"in", "b", "b", true},
      {"in", "", "a,", true},
      {"in", "a b", "x,a b", true},
      {"in", "b,c", "a,b,c", false},
  };
  for (const auto& c : cases) {
    // The texts are wrapped in quotes because TStringConstant drops them when both are present.
    TStringConstant left(std::string("'") + c.left + "'");
    TStringConstant right(std::string("'") + c.right + "'");
    TLogicalStringOper op(c.op, &left, &right);
    EXPECT_EQ(op.Holds(), c.holds) << c.left << ' ' << c.op << ' ' << c.right;
    EXPECT_EQ(op.ResultType(), TResultType::Boolean);
    EXPECT_FALSE(op.CanVary());

    // CompareStrings reads the operator through node.word and stores 1.0 or 0.0 in node.res, which
    // must agree with Holds.
    ExprNode node;
    node.word = &op;
    CompareStrings(node);
    EXPECT_EQ(node.res, c.holds ? 1.0 : 0.0);
  }
}

TEST(Words, TextComparisonVariesWithAVariableSide) {
  TStringConstant text("'a'");
  TGeneratedVariable variable("v");
  // If either side can vary, the comparison can vary too, whichever side that is.
  EXPECT_TRUE(TLogicalStringOper("=", &text, &variable).CanVary());
  EXPECT_TRUE(TLogicalStringOper("=", &variable, &text).CanVary());
}

TEST(Words, TextComparisonRefusesOtherOperators) {
  TStringConstant a("'a'");
  // Operators outside those used in the previous test, including near forms such as "==" and "=<",
  // are refused when the comparison is constructed.
  for (const char* op : {"+", "==", "=<", ","}) {
    try {
      TLogicalStringOper(op, &a, &a);
      ADD_FAILURE() << op << " was taken";
    } catch (const EParserException& e) {
      EXPECT_EQ(e.what(), std::string(op) + " is not a valid string operand");
    }
  }
}

}  // namespace
}  // namespace norq
