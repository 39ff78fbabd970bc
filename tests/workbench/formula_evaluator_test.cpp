// The formula evaluator: one formula session for all its evaluations, the
// result, the KEEP list and the errors a formula raises or counts.
#include "workbench/editors/model/formula_evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/workbench/shell_fakes.h"

namespace {

using shell_test::Home;
using shell_test::ScriptedPrompt;
using Lines = std::vector<std::string>;

class FormulaEvaluatorTest : public testing::Test {
 protected:
  FormulaEvaluatorTest() {
    home.Write("ctry.tra", "CODE+DE\r\nCODE+GER\r\n");
    settings.TrnTabDir = home.path();
    settings.ePartner = "ACME";
  }
  std::string Evaluate(const std::string& formula) {
    evaluator.Edit7.text = formula;
    evaluator.BitBtn1Click(prompt);
    return evaluator.Edit8.text;
  }

  Home home;
  norq::RunSettings settings;
  ScriptedPrompt prompt;
  editors::FormulaEvaluator evaluator{settings, home / "eval.err"};
};

TEST_F(FormulaEvaluatorTest, OffersTheTemplates) {
  EXPECT_EQ(evaluator.ComboBox1.text, "--- Select Function ---");
  ASSERT_EQ(evaluator.ComboBox1.items.size(), 28u);
  EXPECT_EQ(evaluator.ComboBox1.items.front(), "KEEPnnn=Function or Value");
  EXPECT_EQ(evaluator.ComboBox1.items.back(), "TODAY(format)");
}

TEST_F(FormulaEvaluatorTest, KeepValuesLastFromOneEvaluationToTheNext) {
  EXPECT_EQ(Evaluate("KEEP3=abc"), "");
  EXPECT_EQ(evaluator.Memo1.lines, Lines{"KEEP3=abc"});
  EXPECT_EQ(Evaluate("KEEP1=xyz"), "");
  EXPECT_EQ(Evaluate("IF@KEEP1=xyz:seen@ELSEnot"), "seen");
  EXPECT_EQ(evaluator.Memo1.lines, (Lines{"KEEP1=xyz", "KEEP3=abc"}));
  // A keyword formula gives its value through the second step.
  EXPECT_EQ(Evaluate("QSTR(IF@SELF=NULL:x)"), "'x'");
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(FormulaEvaluatorTest, AnEmptyFormulaChangesNothing) {
  Evaluate("KEEP2=b");
  evaluator.Edit8.text = "old";
  EXPECT_EQ(Evaluate(""), "");
  EXPECT_EQ(evaluator.Memo1.lines, Lines{"KEEP2=b"});
  evaluator.ClearResult();
  EXPECT_TRUE(evaluator.Memo1.lines.empty());
  EXPECT_EQ(Evaluate("IF@KEEP2=b:still"), "still");
}

TEST_F(FormulaEvaluatorTest, ShowsWhatTheFormulaRaisesOrCounts) {
  EXPECT_EQ(Evaluate("KEEP500=x"), "");
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("KEEP500"), std::string::npos);

  // A code missing from the table is counted in the error file and shown
  // after the evaluation; only what this evaluation counted.
  Evaluate("@ctry.tra");
  ASSERT_EQ(prompt.shown.size(), 2u);
  EXPECT_FALSE(prompt.shown[1].empty());
  Evaluate("KEEP1=a");
  EXPECT_EQ(prompt.shown.size(), 2u);
}

}  // namespace
