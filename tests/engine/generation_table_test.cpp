// The tables a run changes while lookups made from them are in use: every
// change through a setter moves the generations that a lookup of what
// changed checks, and leaves the others standing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/state/table.h"

namespace norq {
namespace {

// Three rows of three cells.
GenerationTable Sample() {
  return GenerationTable(Table{{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
}

struct Generations {
  uint64_t table;
  std::vector<uint64_t> rows;
  std::vector<uint64_t> columns;
};

Generations Read(const GenerationTable& table) {
  Generations generations{table.Generation(), {}, {}};
  for (size_t row = 0; row < table.size(); ++row) {
    generations.rows.push_back(table.RowGeneration(row));
  }
  for (size_t cell = 0; cell < 3; ++cell) {
    generations.columns.push_back(table.ColumnGeneration(cell));
  }
  return generations;
}

TEST(GenerationTable, EachChangeMovesWhatItChangedAndNothingElse) {
  struct Case {
    const char* change;
    std::function<void(GenerationTable&)> apply;
    Table rows;                        // afterwards
    std::vector<size_t> movedRows;     // of the rows still there
    std::vector<size_t> movedColumns;  // of cells 0 to 2
  };
  const Case cases[] = {
      {"a cell",
       [](GenerationTable& t) { t.Set(1, 2, "F"); },
       {{"a", "b", "c"}, {"d", "e", "F"}, {"g", "h", "i"}},
       {1},
       {2}},
      {"a cell to the text it holds",
       [](GenerationTable& t) { t.Set(0, 0, t[0][0]); },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}},
       {0},
       {0}},
      {"a whole row",
       [](GenerationTable& t) { t.SetRow(2, {"x"}); },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"x"}},
       {2},
       {0, 1, 2}},
      {"a row added",
       [](GenerationTable& t) {
         t.Append({"j", "k", "l"});
       },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"j", "k", "l"}},
       {3},
       {0, 1, 2}},
      {"a row put in front of the last",
       [](GenerationTable& t) {
         t.InsertBeforeLast({"j", "k", "l"});
       },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"j", "k", "l"}, {"g", "h", "i"}},
       {2, 3},
       {0, 1, 2}},
      {"two rows changing places",
       [](GenerationTable& t) { t.SwapRows(0, 2); },
       {{"g", "h", "i"}, {"d", "e", "f"}, {"a", "b", "c"}},
       {0, 2},
       {0, 1, 2}},
      {"rows taken off the end",
       [](GenerationTable& t) { t.Resize(1); },
       {{"a", "b", "c"}},
       {},
       {0, 1, 2}},
      {"rows added at the end",
       [](GenerationTable& t) { t.Resize(4, {"z"}); },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}, {"z"}},
       {3},
       {0, 1, 2}},
      {"the same rows assigned",
       [](GenerationTable& t) { t = Table(t.Rows()); },
       {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}},
       {0, 1, 2},
       {0, 1, 2}},
  };
  // Each change once on rows of the table's own, and once on rows it shares
  // (a parsed definition kept between runs), which must stay as they were.
  for (const bool shared : {false, true}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.change) + (shared ? ", rows shared" : ""));
    const auto kept = std::make_shared<const Table>(Sample().Rows());
    GenerationTable table = Sample();
    if (shared) table.Assign(kept);
    const Generations before = Read(table);
    c.apply(table);
    EXPECT_EQ(table, c.rows);
    EXPECT_EQ(*kept, Sample().Rows());
    const Generations after = Read(table);
    EXPECT_GT(after.table, before.table);
    for (size_t row = 0; row < after.rows.size(); ++row) {
      const bool moved =
          std::find(c.movedRows.begin(), c.movedRows.end(), row) != c.movedRows.end();
      if (row >= before.rows.size()) {
        EXPECT_TRUE(moved) << "row " << row << " is new";
        EXPECT_GT(after.rows[row], before.table) << "row " << row;
      } else if (moved) {
        EXPECT_GT(after.rows[row], before.rows[row]) << "row " << row;
      } else {
        EXPECT_EQ(after.rows[row], before.rows[row]) << "row " << row;
      }
    }
    for (size_t cell = 0; cell < 3; ++cell) {
      const bool moved =
          std::find(c.movedColumns.begin(), c.movedColumns.end(), cell) != c.movedColumns.end();
      if (moved) {
        EXPECT_GT(after.columns[cell], before.columns[cell]) << "cell " << cell;
      } else {
        EXPECT_EQ(after.columns[cell], before.columns[cell]) << "cell " << cell;
      }
    }
  }
  }
}

// Copies of a table that shares its rows, and the rows it hands out, are
// tables of their own: changing one changes nothing the others read.
TEST(GenerationTable, SharedRowsAreCopiedForTheTableThatChangesThem) {
  const auto kept = std::make_shared<const Table>(Sample().Rows());
  GenerationTable first;
  first.Assign(kept);
  GenerationTable second = first;
  GenerationTable third;
  third = first;
  second.Set(0, 0, "x");
  third.SetRow(1, {"y"});
  EXPECT_EQ(first, Sample().Rows());
  EXPECT_EQ(second, (Table{{"x", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}}));
  EXPECT_EQ(third, (Table{{"a", "b", "c"}, {"y"}, {"g", "h", "i"}}));

  Table handedOut = first.Release();
  handedOut[2][2] = "z";
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(*kept, Sample().Rows());

  // A copy of a table with rows of its own reads its own copy.
  GenerationTable own = Sample();
  GenerationTable ownCopy = own;
  own.Set(2, 0, "w");
  EXPECT_EQ(ownCopy, Sample().Rows());
  EXPECT_EQ(&ownCopy.Rows() == &own.Rows(), false);
}

// Whatever replaces the rows, the numbers go on growing: a lookup made from
// the rows before never takes the new ones for its own, not even after the
// table was copied or emptied and filled again.
TEST(GenerationTable, NumbersNeverComeBack) {
  GenerationTable table = Sample();
  const uint64_t row = table.RowGeneration(1);
  const uint64_t column = table.ColumnGeneration(1);
  const GenerationTable copy = Sample();
  table = copy;
  EXPECT_GT(table.RowGeneration(1), row);
  EXPECT_GT(table.ColumnGeneration(1), column);

  const uint64_t beforeRelease = table.Generation();
  Table rows = table.Release();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(rows.size(), 3u);
  table.Assign(std::move(rows));
  EXPECT_GT(table.RowGeneration(0), beforeRelease);

  const uint64_t beforeClear = table.Generation();
  table.Clear();
  table.Append({"a", "b", "c"});
  EXPECT_GT(table.RowGeneration(0), beforeClear);
}

}  // namespace
}  // namespace norq
