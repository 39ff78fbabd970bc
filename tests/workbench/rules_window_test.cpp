// The routines, validation code and translation table windows, the rule-list
// popup's routines and the formula evaluator, drawn offscreen over small
// files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/brule_form.h"
#include "workbench/editors/views/rules_forms.h"

namespace {

using shell_test::Home;
using shell_test::ScriptedPrompt;

// Each test gets fresh files under its own home: a routines file whose lines alternate formula and
// description, an empty routines file, a comma-separated codes table and a translation table.
class RulesWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    home.Write("routines/dates.rtn",
               "CODE+KEEP1=TODAY(YYYYMMDD)\r\nCODE+today kept\r\n"
               "CODE+UPPER(KEEP2)\r\nCODE+upper case\r\n");
    home.Write("routines/empty.rtn", "");
    home.Write("tables/codes.csv", "BEG.353.00,00,Original,\r\nBEG.353.05,05,Replace,\r\n");
    // The TRCODE1 line is the title shown in Edit2, and the CODE lines fill rows four cells at a
    // time, so Germany lands in column 3 of row 0.
    home.Write("tables/ctry.tra",
               "TRCODE1+Countries\r\nTRCODE2+V511\r\nCODE+DE\r\nCODE+GER\r\nCODE+ACME\r\n"
               "CODE+Germany\r\nCODE+FR\r\nCODE+FRA\r\nCODE+\r\nCODE+France\r\n");
  }
  // Runs action while the evaluator is shown modally, closing it at once.
  void WhileEvaluatorOpen(const std::function<void()>& action) {
    // The zero-delay timer can only fire once the event loop runs, which is inside the modal loop
    // that action starts, so done(0) ends that loop and action returns.
    QTimer::singleShot(0, &evaluator, [this] { evaluator.done(0); });
    action();
  }

  Home home;
  ScriptedPrompt prompt;
  // Declared after home and prompt because it uses both of them, and members are built in
  // declaration order.
  editors::TEvalForm evaluator{prompt, norq::RunSettings(), home / "eval.err"};
};

// The first evaluation stores KEEP3, which Memo1 then lists; the second reads it back, and the
// result is shown quoted.
TEST_F(RulesWindows, EvaluatorShowsResultAndKeepValues) {
  evaluator.resize(620, 420);
  evaluator.show();
  evaluator.Edit7()->setText("KEEP3=abc");
  evaluator.BitBtn1Click();
  evaluator.Edit7()->setText("QSTR(IF@KEEP3=abc:found)");
  evaluator.BitBtn1Click();
  EXPECT_EQ(evaluator.Edit8()->text(), "'found'");
  EXPECT_EQ(evaluator.Memo1()->toPlainText(), "KEEP3=abc");
  EXPECT_TRUE(testing_support::SaveScreenshot(evaluator, "TEvalForm-evaluated"));
}

TEST_F(RulesWindows, RoutinesEditorHandsEveryFormulaToTheEvaluator) {
  editors::TRuleForm form(prompt, &evaluator);
  form.resize(720, 360);
  form.show();
  form.OpenFile(home / "routines/dates.rtn");
  EXPECT_EQ(form.grid()->rowCount(), 2);
  EXPECT_EQ(form.grid()->toolTip(), "Double Click to  Evaluate");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TRuleForm-routines"));
  // The stale result shows that opening the evaluator clears Edit8 rather than keeping the
  // previous output.
  evaluator.evaluator().Edit8.text = "old";
  // The two formula rows of dates.rtn reach the evaluator joined by "|", without their description
  // lines.
  WhileEvaluatorOpen([&] { form.StringGrid2DblClick(); });
  EXPECT_EQ(evaluator.Edit7()->text(), "KEEP1=TODAY(YYYYMMDD)|UPPER(KEEP2)");
  EXPECT_EQ(evaluator.Edit8()->text(), "");
}

TEST_F(RulesWindows, PopupAppendsAChosenRoutinesFile) {
  editors::TBruleform popup(prompt, "");
  popup.SetRoutines([this] { return home / "routines"; }, &evaluator);
  popup.list().Open("Maintain Rules and Formulae", "BUSINESS RULES", "VAL(x)", nullptr);
  popup.resize(560, 420);
  popup.show();
  // Entering the combo lists the folder returned by the SetRoutines callback.
  popup.ComboBox1Enter();
  auto* combo = popup.findChild<QComboBox*>("ComboBox1");
  // dates.rtn is the only entry, since empty.rtn is not offered.
  ASSERT_EQ(combo->count(), 1);  // the empty file is not offered
  popup.ComboBox1Change(0);
  EXPECT_EQ(popup.StringGrid1()->rowCount(), 4);
  EXPECT_TRUE(testing_support::SaveScreenshot(popup, "TBruleform-routines"));
  WhileEvaluatorOpen([&] { popup.SpeedButton2Click(); });
  // The popup's existing VAL(x) comes first, and its joined text ends with a trailing "|".
  EXPECT_EQ(evaluator.Edit7()->text(), "VAL(x)|KEEP1=TODAY(YYYYMMDD)|UPPER(KEEP2)|");
}

TEST_F(RulesWindows, TableEditorsShowTheirFiles) {
  editors::TStdcodes codes(prompt);
  codes.resize(720, 300);
  codes.show();
  codes.OpenFile(home / "tables/codes.csv");
  // Row 1, column 2 holds the third field of the second CSV line.
  EXPECT_EQ(codes.grid()->item(1, 2)->text(), "Replace");
  EXPECT_TRUE(testing_support::SaveScreenshot(codes, "TStdcodes-codes"));

  editors::TTrform table(prompt);
  table.resize(720, 300);
  table.show();
  table.OpenFile(home / "tables/ctry.tra");
  EXPECT_EQ(table.Edit2()->text(), "Countries");
  EXPECT_EQ(table.grid()->item(0, 3)->text(), "Germany");
  EXPECT_TRUE(testing_support::SaveScreenshot(table, "TTrform-table"));
}

// At both widths, each title must fit within its column and the columns together must fill the
// viewport.
TEST_F(RulesWindows, TableGridsShowTheirTitlesWholeNarrowOrWide) {
  editors::TStdcodes codes(prompt);
  codes.OpenFile(home / "tables/codes.csv");
  for (const int width : {300, 900}) {
    codes.resize(width, 300);
    codes.show();
    // Lets the resize and layout settle before the column widths are read.
    testing_support::SettleWindows();
    const QTableWidget* grid = codes.grid();
    int total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
          << width << " " << grid->horizontalHeaderItem(c)->text().toStdString();
      total += grid->columnWidth(c);
    }
    EXPECT_GE(total, grid->viewport()->width()) << width;
  }
}

// A character outside Latin-1 brings up one prompt, and the cell goes back to its earlier text.
TEST_F(RulesWindows, ATypedCharacterOutsideLatin1IsRefused) {
  editors::TStdcodes codes(prompt);
  codes.OpenFile(home / "tables/codes.csv");
  codes.grid()->item(0, 2)->setText(QString::fromUtf8("\u20ac"));
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(codes.grid()->item(0, 2)->text(), "Original");
}

}  // namespace
