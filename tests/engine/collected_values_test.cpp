// The collected values held in slots, checked step by step against a plain
// list of the rows the table would hold: which slots a record has filled, in
// which order, with which value, and the table made from them. The cases
// make slots while others are filled, fill a slot again, reset, let values
// outgrow their storage and ask for the table, where slots could give the
// rows of an earlier reset or lose a value. Slots may start from names made
// elsewhere (as a crosswalk read once for many runs makes them): those keep
// their numbers, and the names stay as they were made whatever the slots
// make beyond them.
#include "engine/state/collected_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/writing/target_writing.h"

namespace norq {
namespace {

struct Step {
  enum Kind { Fill, Reset, Table, Forget, Start } kind;
  std::string record = {};
  std::string fields = {};
  std::string value = {};
  // Start: the record names and fields cells of the names started from.
  std::vector<std::pair<std::string, std::string>> names = {};
};

Step FillOf(std::string record, std::string fields, std::string value) {
  return {Step::Fill, std::move(record), std::move(fields), std::move(value)};
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

// The rows the table would hold: record, fields and value, in the order the
// slots were first filled since the last reset.
struct Model {
  struct Row {
    std::string record, fields, value, formula;
  };
  std::vector<Row> rows;

  void Fill(const Step& step, const std::string& formula) {
    for (Row& row : rows) {
      if (row.record == step.record && row.fields == step.fields) {
        row.value = step.value;
        return;
      }
    }
    rows.push_back({step.record, step.fields, step.value, formula});
  }
  // The values of a record's rows, in table order.
  std::vector<std::string> ValuesOf(const std::string& record) const {
    std::vector<std::string> values;
    for (const Row& row : rows) {
      if (row.record == record) values.push_back(row.value);
    }
    return values;
  }
};

std::string Long(char byte, size_t size) { return std::string(size, byte); }

// More records than are told apart in place: values of every one, a reset,
// and values again, the records' names of several lengths.
std::vector<Step> ManyRecords() {
  std::vector<Step> steps;
  const auto name = [](size_t n) { return std::string(1 + n % 3, 'R') + std::to_string(n); };
  for (size_t n = 0; n < 40; ++n) steps.push_back(FillOf(name(n), "1", "v" + std::to_string(n)));
  steps.push_back({Step::Reset});
  for (size_t n = 40; n-- > 0;) {
    if (n % 3 != 0) steps.push_back(FillOf(name(n), std::to_string(n % 2), "w"));
  }
  steps.push_back({Step::Table});
  return steps;
}

// Values of every length around the one copied in place, one slot filled
// again and again until the storage is full many times over, while another
// keeps the value it was given first.
std::vector<Step> ValuesOfEveryShortLength() {
  std::vector<Step> steps{FillOf("A", "1", Long('k', 16)), FillOf("B", "1", "")};
  for (size_t n = 0; n < 600; ++n) {
    steps.push_back(FillOf("B", "1", Long(static_cast<char>('a' + n % 26), n % 19)));
  }
  steps.push_back(FillOf("A", "2", Long('m', 17)));
  steps.push_back({Step::Table});
  return steps;
}

class CollectedValuesSteps : public testing::TestWithParam<Case> {};

TEST_P(CollectedValuesSteps, HoldWhatTheTableWouldHold) {
  CollectedValues collected;
  // The names started from, as made, and what they held then.
  std::shared_ptr<const CollectedValues::SlotNames> started;
  std::vector<std::pair<std::string, std::string>> startedNames;
  Model model;
  std::map<std::string, std::string> formulas;  // kept alive for the slots
  std::vector<std::string> records;
  CollectedShape shape;
  bool tableAsked = false;
  for (size_t at = 0; at < GetParam().steps.size(); ++at) {
    const Step& step = GetParam().steps[at];
    SCOPED_TRACE("step " + std::to_string(at));
    switch (step.kind) {
      case Step::Fill: {
        ASSERT_FALSE(tableAsked);
        const std::string& formula =
            formulas.try_emplace(step.record + "|" + step.fields, "F(" + step.fields + ")")
                .first->second;
        const CollectedValues::Slot slot = collected.SlotOf(step.record, step.fields);
        collected.Fill(slot, &shape, &formula, step.value);
        model.Fill(step, formula);
        if (std::find(records.begin(), records.end(), step.record) == records.end()) {
          records.push_back(step.record);
        }
        break;
      }
      case Step::Reset:
        collected.Reset();
        model.rows.clear();
        tableAsked = false;
        break;
      case Step::Table: {
        std::vector<const CollectedShape*> shapes;
        const GenerationTable& table = collected.AsTable(shapes);
        ASSERT_EQ(table.size(), model.rows.size() + 1);
        for (size_t row = 0; row < model.rows.size(); ++row) {
          EXPECT_EQ(table[row][kTempRecord], model.rows[row].record);
          EXPECT_EQ(table[row][kTempFields], model.rows[row].fields);
          EXPECT_EQ(table[row][kTempValue], model.rows[row].value);
          EXPECT_EQ(table[row][kTempFormula], model.rows[row].formula);
        }
        EXPECT_EQ(table.back(), TableRow(CollectedValues::kColumns));
        EXPECT_EQ(shapes.size(), model.rows.size());
        EXPECT_FALSE(collected.InSlots());
        tableAsked = true;
        continue;  // the slots hold nothing now
      }
      case Step::Forget:
        collected.ForgetSlots();
        model.rows.clear();
        records.clear();
        formulas.clear();
        started.reset();
        break;
      case Step::Start: {
        ASSERT_FALSE(collected.HasSlots());
        auto names = std::make_shared<CollectedValues::SlotNames>();
        for (const auto& [record, fields] : step.names) names->SlotOf(record, fields);
        started = names;
        startedNames = step.names;
        collected.StartFrom(started);
        break;
      }
    }
    if (started) {
      EXPECT_TRUE(collected.StartedFrom(started.get()));
      EXPECT_EQ(started->size(), startedNames.size());
      for (const auto& [record, fields] : startedNames) {
        const CollectedValues::Slot slot = started->Find(record, fields);
        ASSERT_NE(slot, CollectedValues::kNoSlot) << record << " " << fields;
        EXPECT_EQ(collected.SlotOf(record, fields), slot) << record << " " << fields;
      }
    }
    EXPECT_EQ(collected.AnyFilled(), !model.rows.empty());
    for (const std::string& record : records) {
      std::vector<std::string> held;
      for (const CollectedValues::Slot slot : collected.FilledOf(record)) {
        EXPECT_EQ(collected.ShapeOf(slot), &shape);
        held.emplace_back(collected.ValueOf(slot));
      }
      EXPECT_EQ(held, model.ValuesOf(record)) << "record " << record;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollectedValuesSteps,
    testing::Values(
        Case{"FilledAgainKeepsItsPlace",
             {FillOf("A", "1", "a1"), FillOf("B", "1", "b1"), FillOf("A", "2", "a2"),
              FillOf("A", "1", "a1 again"), {Step::Table}}},
        Case{"SlotsMadeWhileOthersAreFilled",
             {FillOf("A", "1", "a1"), FillOf("A", "2", "a2"), FillOf("B", "1", "b1"),
              FillOf("A", "3", "a3"), FillOf("C", "1", "c1"), FillOf("B", "2", "b2"),
              {Step::Table}}},
        Case{"ResetEmptiesEveryRecord",
             {FillOf("A", "1", "a1"), FillOf("B", "1", "b1"), {Step::Reset}, FillOf("B", "2", "b2"),
              FillOf("B", "1", "b1 anew"), {Step::Reset}, {Step::Reset}, FillOf("A", "1", "x"),
              {Step::Table}}},
        Case{"ManyResetsOfOneSlot",
             {FillOf("A", "1", "1"), {Step::Reset}, FillOf("A", "1", "2"), {Step::Reset},
              FillOf("A", "1", "3"), FillOf("A", "1", "4"), {Step::Reset}, FillOf("A", "1", "5")}},
        Case{"ValuesOutgrowTheirStorage",
             {FillOf("A", "1", Long('a', 3000)), FillOf("A", "2", "short"),
              FillOf("B", "1", Long('b', 3000)), FillOf("A", "1", Long('c', 5000)),
              FillOf("A", "2", ""), FillOf("B", "1", Long('d', 9000)), {Step::Table}}},
        Case{"TableThenSlotsAgain",
             {FillOf("A", "1", "a1"), {Step::Table}, {Step::Reset}, FillOf("A", "2", "a2"),
              FillOf("A", "1", "a1 anew"), {Step::Table}}},
        Case{"StartedFromNamesMadeElsewhere",
             {{Step::Start, "", "", "", {{"A", "1"}, {"B", "1"}, {"A", "2"}}},
              FillOf("B", "1", "b1"), FillOf("A", "2", "a2"), FillOf("C", "1", "c1"),
              FillOf("A", "3", "a3"), FillOf("A", "1", "a1"), {Step::Reset},
              FillOf("A", "3", "a3 anew"), FillOf("B", "1", "b1 anew"), {Step::Table}}},
        Case{"StartedAgainAfterTheSlotsAreForgotten",
             {FillOf("A", "1", "a1"), FillOf("B", "1", "b1"), {Step::Table}, {Step::Forget},
              {Step::Reset}, {Step::Start, "", "", "", {{"B", "2"}, {"C", "1"}}},
              FillOf("A", "1", "a"), FillOf("C", "1", "c"), FillOf("B", "2", "b2"),
              {Step::Table}, {Step::Forget}, {Step::Reset},
              {Step::Start, "", "", "", {{"B", "2"}}}, FillOf("B", "2", "again")}},
        Case{"AnEmptyValueBeforeAnyStorage",
             {FillOf("A", "1", ""), FillOf("B", "1", ""), FillOf("A", "2", "a2"), {Step::Table}}},
        Case{"ManyRecords", ManyRecords()},
        Case{"ValuesOfEveryShortLength", ValuesOfEveryShortLength()},
        Case{"SlotsForgottenAndMadeAgain",
             {FillOf("A", "1", "a1"), FillOf("B", "1", "b1"), {Step::Table}, {Step::Forget},
              {Step::Reset}, FillOf("B", "1", "b"), FillOf("A", "1", "a"), FillOf("B", "2", "b2"),
              {Step::Table}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace norq
