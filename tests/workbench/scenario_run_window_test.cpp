// The scenario editor's runs drawn offscreen: kalmora in a runnable copy of
// the sample home with the real translator and runner in a class registry
// of the test's own; the sample scenario opened from the tree and run, its
// target view, manual input, the find, replace and ODBC dialogs, each kept
// as a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/automation/client.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/views/framework_form.h"
#include "workbench/shell/views/frozen_columns.h"
#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/odbc_dialog.h"

namespace {

namespace fs = std::filesystem;

// Returns the first MDI child whose widget is a TScForm, or nullptr when none is open.
shell::TScForm* ScenarioEditor(shell::TMainForm& main) {
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* form = qobject_cast<shell::TScForm*>(window->widget())) return form;
  }
  return nullptr;
}

// Searches the whole tree, not only top-level items, for an exact text match and takes the first
// one found.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
  const QList<QTreeWidgetItem*> found =
      tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

class ScenarioRunWindow : public ::testing::Test {
 protected:
  // Runs once for the whole suite: the script builds the sample home copy and must exit with 0.
  // The class registry variable and both libraries are set before any test creates a window.
  static void SetUpTestSuite() {
    home_ = new shell_test::Home;
    const std::string copy = *home_ / "home";
    ASSERT_EQ(std::system(("bash " SAMPLE_HOME_SCRIPT " '" + copy + "' >/dev/null").c_str()), 0);
    // The sample scenario alone, without the scenario it chains to: the
    // runner reports a chain's last job, and that one's target is a
    // database, which keeps no target mapping to show.
    const std::string scenario = copy + "/scenarios/ORDERS850.bat";
    std::ifstream in(scenario, std::ios::binary);
    std::string line(std::istreambuf_iterator<char>(in), {});
    // "\"scenarios/LINESDB.bat\"" is 23 characters with its quotes, so the whole quoted field
    // becomes "\"\"". If the text is absent, find gives npos and replace throws std::out_of_range.
    line.replace(line.find("\"scenarios/LINESDB.bat\""), 23, "\"\"");
    std::ofstream(scenario, std::ios::binary) << line;
    // The last argument 1 overwrites any KALMORA_CLASSES already set, so runs use this suite's
    // classes folder.
    setenv("KALMORA_CLASSES", (*home_ / "classes").c_str(), 1);
    automation::RegisterLibrary(NORQ_LIBRARY);
    automation::RegisterLibrary(EXECUTE_NORQ_LIBRARY);
  }
  static void TearDownTestSuite() {
    // home_ lives until the last test is done, so every test works in the same copied home.
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    // main is a member, so each test gets a new main form on the shared copy. Outputs of earlier
    // tests' runs, such as processed files, may already be there.
    main.FormCreate({*home_ / "home", {}, "qomby"});
    main.resize(1180, 900);
    main.show();
    main.FormActivate();
  }

  // Lets the window's event loop run until the run is back.
  void WaitForTheRun() {
    // Each pass lets events run for up to 50 ms and then sleeps 5 ms. The final processEvents
    // delivers what was posted as Busy turned false.
    while (main.runs().Busy()) {
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(5);
    }
    QApplication::processEvents();
  }

  static shell_test::Home* home_;
  shell_test::ScriptedPrompt prompt;
  // Declared after prompt, so prompt is built first and outlives main, which is constructed with
  // it.
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
};

shell_test::Home* ScenarioRunWindow::home_ = nullptr;

TEST_F(ScenarioRunWindow, RunScenarioShowsTheTargetViewOfTheSampleScenario) {
  QTreeWidgetItem* node = Node(main.TreeView1(), "ORDERS850.bat");
  ASSERT_NE(node, nullptr);
  main.TreeView1()->setCurrentItem(node);
  // Clicking the selected node opens the scenario editor that the checks below look for.
  main.TreeView1Click();
  shell::TScForm* editor = ScenarioEditor(main);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(main.Action("FixedColumns1")->isEnabled());

  // ToolButton14 starts the run and stays disabled while the run is busy.
  main.Action("ToolButton14")->trigger();
  EXPECT_FALSE(main.Action("ToolButton14")->isEnabled());  // until the run is back
  WaitForTheRun();
  EXPECT_TRUE(main.Action("ToolButton14")->isEnabled());
  EXPECT_EQ(prompt.shown, std::vector<std::string>{});
  EXPECT_EQ(main.runs().ActivePage, "Target File View");
  EXPECT_GT(main.runs().LastCoreci, 0);

  auto* grid = editor->findChild<QTableWidget*>("TargetGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columnCount(), 800);
  EXPECT_GT(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 3)->text(), "001");
  EXPECT_TRUE(grid->item(1, 0)->text().startsWith("#")) << grid->item(1, 0)->text().toStdString();
  EXPECT_FALSE(grid->item(1, 1)->text().isEmpty());
  // Every value and title shows whole.
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      if (item == nullptr || item->text().isEmpty()) continue;
      // The width must be strictly greater than the text's advance in the grid's font, so no value
      // or title is clipped.
      EXPECT_GT(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(item->text()))
          << r << "," << c << " " << item->text().toStdString();
    }
  }
  auto* log = editor->findChild<QPlainTextEdit*>("MemoErrorT");
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->toPlainText().contains("ERRORS = ")) << log->toPlainText().toStdString();
  EXPECT_TRUE(fs::exists(*home_ / "home/processed/order850_flat1.txt.1"));
  EXPECT_TRUE(testing_support::SaveScreenshot(main, "TMainForm-run-scenario-target-view"));

  // Fixed Columns on the view in front.
  main.Action("FixedColumns1")->trigger();
  EXPECT_TRUE(main.Action("FixedColumns1")->isChecked());
  // With Fixed Columns on, the first three columns are read-only and FrozenColumns reports 3,
  // while column 3 stays editable. Scrolling to column 60 puts the frozen columns in the
  // screenshot.
  EXPECT_FALSE(grid->item(1, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grid->item(1, 3)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(shell::FrozenColumns(grid), 3);
  grid->scrollToItem(grid->item(1, 60));
  EXPECT_TRUE(testing_support::SaveScreenshot(*editor, "TScForm-Target_File_View-fixed-columns"));

  // Find: the search goes down from the first row below the titles.
  const QString wanted = grid->item(1, 1)->text();
  grid->setFocus();
  main.runs().ViewEnter(2);
  main.Action("FindButton")->trigger();
  shell::FindDialog* find = main.FrameWorkForm()->FindDialog1();
  ASSERT_TRUE(find->isVisible());
  find->SetFindText(wanted);
  EXPECT_TRUE(testing_support::SaveScreenshot(*find, "FindDialog1"));
  find->findChild<QPushButton*>("FindNext")->click();
  // A match closes the dialog and moves the current cell to it: row 1, column 1.
  EXPECT_FALSE(find->isVisible());
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_EQ(grid->currentColumn(), 1);

  main.Action("ReplaceButton")->trigger();
  shell::ReplaceDialog* replace = main.FrameWorkForm()->ReplaceDialog1();
  ASSERT_TRUE(replace->isVisible());
  // The found text is replaced with itself plus "X", so the change shows in the cell.
  replace->SetTexts(wanted, wanted + "X");
  EXPECT_TRUE(testing_support::SaveScreenshot(*replace, "ReplaceDialog1"));
  replace->findChild<QPushButton*>("Replace")->click();
  EXPECT_EQ(grid->item(1, 1)->text(), wanted + "X");
}

TEST_F(ScenarioRunWindow, ProcessSourceDataOnManualInputBuildsTheInputGrid) {
  // The editor is expected to be open right after SetUp, without a tree click. CheckBox26 is set
  // on its model before ToolButton16 is triggered.
  shell::TScForm* editor = ScenarioEditor(main);
  ASSERT_NE(editor, nullptr);
  editor->model().SetChecked("CheckBox26", true);
  main.Action("ToolButton16")->trigger();
  EXPECT_EQ(prompt.shown, std::vector<std::string>{});
  EXPECT_EQ(main.state().DataView, "S");
  EXPECT_EQ(main.runs().ActivePage, "Source File View");
  auto* grid = editor->findChild<QTableWidget*>("SourceView");
  ASSERT_NE(grid, nullptr);
  // Row 1 is the first row below the titles and is numbered "#1".
  EXPECT_EQ(grid->item(1, 0)->text(), "#1");
  EXPECT_TRUE(grid->item(1, 3)->text().contains("{")) << grid->item(1, 3)->text().toStdString();
  EXPECT_TRUE(testing_support::SaveScreenshot(main, "TMainForm-manual-input-source-view"));
}

TEST_F(ScenarioRunWindow, TheConnectionWizardOffersSourcesDriversAndFreeText) {
  // The constructor's string is returned unchanged by ConnectionString before any edit.
  shell::OdbcDialog dialog("Driver={SQLite3};Database=/tmp/none.db;", &main);
  dialog.show();
  EXPECT_EQ(dialog.ConnectionString(), "Driver={SQLite3};Database=/tmp/none.db;");
  dialog.findChild<QLineEdit*>("ConnectionText")->setText("DSN=no-such-source;");
  // A data source name that does not exist must make TestConnection return false.
  EXPECT_FALSE(dialog.TestConnection());
  EXPECT_TRUE(testing_support::SaveScreenshot(dialog, "OdbcDialog"));
}

}  // namespace

namespace {

TEST_F(ScenarioRunWindow, ThePartnersTransactionLogShowsTheRunAndItsErrorLog) {
  QTreeWidgetItem* node = Node(main.TreeView1(), "ORDERS850.bat");
  ASSERT_NE(node, nullptr);
  main.TreeView1()->setCurrentItem(node);
  main.TreeView1Click();
  // Repeats the run itself rather than relying on an earlier test's run, so the test does not
  // depend on test order.
  main.Action("ToolButton14")->trigger();
  WaitForTheRun();
  shell::TBpForm* partner = nullptr;
  // Unlike ScenarioEditor, this loop keeps the last TBpForm found, not the first.
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* form = qobject_cast<shell::TBpForm*>(window->widget())) partner = form;
  }
  ASSERT_NE(partner, nullptr);
  partner->ShowPage("Transaction Log");
  EXPECT_EQ(prompt.shown, std::vector<std::string>{});

  auto* log = partner->findChild<QTableWidget*>("StringGrid2");
  ASSERT_NE(log, nullptr);
  ASSERT_GE(log->rowCount(), 2);
  // Row 1 of the log holds this run: the scenario name in column 1 and, in column 6, a text
  // starting with "error".
  EXPECT_EQ(log->item(1, 1)->text(), "ORDERS850.bat");
  EXPECT_TRUE(log->item(1, 6)->text().startsWith("error")) << log->item(1, 6)->text().toStdString();
  auto* memo = partner->findChild<QPlainTextEdit*>("Memo1");
  ASSERT_NE(memo, nullptr);
  EXPECT_FALSE(memo->toPlainText().isEmpty());
  EXPECT_TRUE(testing_support::SaveScreenshot(*partner, "TBpForm-Transaction_Log-after-run"));
}

}  // namespace
