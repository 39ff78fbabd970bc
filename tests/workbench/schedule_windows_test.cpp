// The scheduling tools drawn offscreen in a runnable copy of the sample
// home whose stop and start scripts only record that they ran: a task
// scheduled through "Update Scheduler" and seen in "View Scheduler", and a
// file of a sample run put back through "Re-queue Files". Each window is
// kept as a screenshot.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/automation/client.h"
#include "platform/base/regional.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/views/main_form.h"

namespace {

namespace fs = std::filesystem;
using shell::Answer;

class ScheduleWindows : public ::testing::Test {
 protected:
  // Runs once for the whole suite: one temporary directory holds the home for every test,
  // KALMORA_CLASSES is pointed at its classes folder (overwriting any value already set), and both
  // automation libraries are registered before any test needs them.
  static void SetUpTestSuite() {
    home_ = new shell_test::Home;
    setenv("KALMORA_CLASSES", (*home_ / "classes").c_str(), 1);
    automation::RegisterLibrary(NORQ_LIBRARY);
    automation::RegisterLibrary(EXECUTE_NORQ_LIBRARY);
  }
  static void TearDownTestSuite() {
    // Deleting the Home removes its whole directory tree, including everything the tests wrote or
    // moved in it.
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    // Regional settings go back to their defaults so the date and time text written to
    // scheduler.txt doesn't depend on what an earlier test set.
    base::Regional() = base::RegionalSettings{};
    // The sample home script must exit with 0; the home path is wrapped in single quotes so a path
    // with spaces reaches the script as one argument.
    ASSERT_EQ(std::system(("bash " SAMPLE_HOME_SCRIPT " '" + Home() + "' >/dev/null").c_str()), 0);
    // Both service scripts only append a word to calls.txt, so the test can check that the
    // scheduler stopped and then started the service, once each, in that order.
    home_->Write("home/stopservice.bat", "echo stop >> calls.txt\n");
    home_->Write("home/startservice.bat", "echo start >> calls.txt\n");
    main.FormCreate({Home(), {}, "qomby"});
    // The scheduler file is placed inside the home, which is the path the editor's caption names
    // when the file is missing.
    main.state().settingsStore.Set(store::kSchedulerFile, Home() + "/scheduler.txt");
    main.resize(1000, 700);
    main.show();
    main.FormActivate();
  }

  // The "home" folder inside the temporary directory; the sample home script, the main form and
  // every path the tests check are built on it.
  static std::string Home() { return *home_ / "home"; }
  // Runs inside the modal window the action opens, then closes it.
  void InWindow(const char* action, const std::function<void(QDialog&)>& inside) {
    // The callback is queued before trigger() because trigger() blocks in the modal window's own
    // event loop, and that loop is what runs the callback.
    bool reached = false;
    QTimer::singleShot(0, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // An ASSERT here leaves only the lambda; reached stays false, so the EXPECT after trigger()
      // also reports the action.
      ASSERT_NE(window, nullptr) << action;
      reached = true;
      inside(*window);
      // Closing the window ends its modal loop, which lets trigger() return.
      window->close();
    });
    main.Action(action)->trigger();
    EXPECT_TRUE(reached) << action;
  }

  static shell_test::Home* home_;
  shell_test::ScriptedPrompt prompt;
  // Declared after prompt because members start in declaration order and main takes prompt. The
  // fixed clock gives 13 December 2026 at 09:30:00, which shows up as "13/12/2026\t09:30:00" in
  // the written scheduler file.
  shell::TMainForm main{prompt, nullptr, shell_test::ClockAt(9, 30, 0)};
};

shell_test::Home* ScheduleWindows::home_ = nullptr;

TEST_F(ScheduleWindows, UpdateSchedulerSchedulesTheSampleScenarioAndViewSchedulerShowsIt) {
  const QString scenario = QString::fromStdString(Home() + "/scenarios/ORDERS850.bat");
  // One Yes for each of the two confirmations checked after the window closes.
  prompt.answers = {Answer::Yes, Answer::Yes};
  InWindow("Scheduler1", [&](QDialog& editor) {
    EXPECT_EQ(editor.objectName(), "TSchedulerForm");
    // No scheduler file yet: the caption says where it is expected.
    EXPECT_EQ(editor.windowTitle().toStdString(),
              "EDI Scheduler - The scheduler file is expected at " + Home() +
                  "/scheduler.txt and does not exist yet: the scheduler service writes it at its "
                  "first tick, unless it is not installed");
    auto* group = editor.findChild<QGroupBox*>("GroupBox1");
    auto* grid = editor.findChild<QTableWidget*>("StringGrid1");
    // The task group stays disabled until BitBtn3 starts a new task.
    EXPECT_FALSE(group->isEnabled());
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "Next Run time");
    EXPECT_TRUE(testing_support::SaveScreenshot(editor, "TSchedulerForm-empty"));

    editor.findChild<QPushButton*>("BitBtn3")->click();
    EXPECT_TRUE(group->isEnabled());
    editor.findChild<QLineEdit*>("Edit1")->setText(scenario);
    // SpinEdit2 = 1 and SpinEdit3 = 30 appear as the second and third fields of the interval text
    // "0:1:30:0" in column 5.
    editor.findChild<QSpinBox*>("SpinEdit2")->setValue(1);
    editor.findChild<QSpinBox*>("SpinEdit3")->setValue(30);
    editor.findChild<QPushButton*>("BitBtn2")->click();
    EXPECT_EQ(grid->item(0, 0)->text(), scenario);
    EXPECT_EQ(grid->item(0, 5)->text(), "0:1:30:0");
    EXPECT_TRUE(testing_support::SaveScreenshot(editor, "TSchedulerForm-editing"));

    // A second task, planned for once.
    grid->setCurrentCell(1, 0);
    editor.findChild<QPushButton*>("BitBtn3")->click();
    editor.findChild<QLineEdit*>("Edit1")->setText(
        QString::fromStdString(Home() + "/scenarios/LINESDB.bat"));
    for (const char* spin : {"SpinEdit2", "SpinEdit3"})
      editor.findChild<QSpinBox*>(spin)->setValue(0);
    editor.findChild<QPushButton*>("BitBtn2")->click();
    // Focus and an event pass let the grid settle before counting: two tasks plus one empty row
    // gives 3, just as the empty grid had 1.
    grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(testing_support::SaveScreenshot(editor, "TSchedulerForm-rows"));
  });
  EXPECT_EQ(prompt.shown,
            (std::vector<std::string>{"This operation will Stop the Scheduler Service - Continue?",
                                      "Scheduler tasks will be updated - Continue?"}));
  // The stop and start scripts each ran exactly once, in that order.
  EXPECT_EQ(home_->Read("home/calls.txt"), "stop\nstart\n");
  const std::string file = home_->Read("home/scheduler.txt");
  // Only the first line, up to its CRLF, is compared; the date and time come from the fixed clock.
  EXPECT_EQ(file.substr(0, file.find("\r\n")), scenario.toStdString() +
                                                   "\t13/12/2026\t09:30:00\t\t\t0:1:30:0\tY\t" +
                                                   Home() + "|Kalmora|kalmora.ini\t");

  // The viewer reads the file just written, so it must show the same three rows.
  InWindow("ViewScheduler1", [&](QDialog& viewer) {
    EXPECT_EQ(viewer.windowTitle(), "View Scheduler");
    auto* grid = viewer.findChild<QTableWidget*>("StringGrid1");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 0)->text(), scenario);
    EXPECT_EQ(grid->horizontalHeaderItem(6)->text(), "Active (Y/N)");
    viewer.resize(1000, 260);
    EXPECT_TRUE(testing_support::SaveScreenshot(viewer, "TViewScheduler-workbench"));
  });
}

TEST_F(ScheduleWindows, ReQueueFilesPutsAProcessedFileOfASampleRunBack) {
  // The sample scenario alone: the scenario it chains to takes the
  // processed files on into its own archive.
  const std::string scenario = home_->Read("home/scenarios/ORDERS850.bat");
  home_->Write("home/scenarios/ORDERS850.bat",
               scenario.substr(0, scenario.find("\"scenarios/LINESDB.bat\"")) + "\"\"\r\n");
  // CrossWalk runs the shortened scenario, and the scenario moves sources/order850.x12 to
  // processed/order850.x12.1, as the two asserts below require.
  automation::Object runner = automation::Object::Create("execute_norq.RUNNORQ");
  runner.Set("ProdName", "Kalmora");
  runner.Set("BatchFile", Home() + "/scenarios/ORDERS850.bat");
  runner.Set("ProdIni", "kalmora.ini");
  runner.Set("HomeDir", Home());
  runner.Invoke("CrossWalk");
  ASSERT_FALSE(fs::exists(Home() + "/sources/order850.x12"));
  ASSERT_TRUE(fs::exists(Home() + "/processed/order850.x12.1"));

  InWindow("RestoreProcessedSourceFiles1", [&](QDialog& window) {
    EXPECT_EQ(window.objectName(), "TRestore_prcessed");
    EXPECT_EQ(window.windowTitle(), "Re-queue Processed Source Files");
    auto* combo = window.findChild<QComboBox*>("ComboBox1");
    // A FocusIn is sent first, as a real click would give the combo focus, before the scenario is
    // looked up.
    QFocusEvent enter(QEvent::FocusIn);
    QApplication::sendEvent(combo, &enter);
    const int index = combo->findText("ORDERS850.bat");
    ASSERT_GE(index, 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex doesn't emit activated, which Qt emits only on user interaction, so the
    // signal is emitted by hand.
    emit combo->activated(index);

    auto* processed = window.findChild<QListWidget*>("FileListBox1");
    auto* sources = window.findChild<QListWidget*>("FileListBox2");
    const QList<QListWidgetItem*> found = processed->findItems("order850.x12.1", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    processed->setCurrentItem(found.front());
    // The mode is picked by its caption.
    for (QRadioButton* mode : window.findChildren<QRadioButton*>()) {
      if (mode->text() == "Move and Remove File Extension") mode->setChecked(true);
    }
    window.findChild<QPushButton*>("BitBtn1")->click();
    // The restored file shows in the source list without its ".1" extension, while other processed
    // files remain listed.
    EXPECT_EQ(sources->findItems("order850.x12", Qt::MatchExactly).size(), 1);
    EXPECT_GT(processed->count(), 0);
    EXPECT_EQ(window.findChild<QLabel*>("StatusBar2")->text().toStdString(),
              Home() + "/sources/*.x12");
    EXPECT_TRUE(testing_support::SaveScreenshot(window, "TRestore_prcessed-both-lists"));
  });
  EXPECT_TRUE(fs::exists(Home() + "/sources/order850.x12"));
  EXPECT_FALSE(fs::exists(Home() + "/processed/order850.x12.1"));
  EXPECT_EQ(prompt.shown, std::vector<std::string>{});
}

// A mouse click at this point of the widget: press and release.
void ClickAt(QWidget* widget, QPoint at) {
  const QPointF local(at);
  const QPointF global(widget->mapToGlobal(at));
  // The press holds the left button; the release reports no buttons held, as after a real click.
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

TEST_F(ScheduleWindows, ReQueueFilesTakesAScenarioChosenWithTheMouse) {
  InWindow("RestoreProcessedSourceFiles1", [&](QDialog& window) {
    auto* combo = window.findChild<QComboBox*>("ComboBox1");
    // A click gives the combo box the focus, which comes back to it when
    // its list closes; the list opens on the click and the scenario is
    // clicked in it.
    QApplication::setActiveWindow(&window);
    combo->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), combo);
    ClickAt(combo, combo->rect().center());
    QApplication::processEvents();
    ASSERT_TRUE(combo->view()->isVisible());
    const int index = combo->findText("ORDERS850.bat");
    ASSERT_GE(index, 0);
    QAbstractItemView* list = combo->view();
    const QPoint item = list->visualRect(list->model()->index(index, 0)).center();
    // Moving over the item highlights it, so the later release selects that entry.
    QMouseEvent move(QEvent::MouseMove, QPointF(item), QPointF(list->viewport()->mapToGlobal(item)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    // A release within a double click's time of the opening is the opening
    // click's own.
    QElapsedTimer waited;
    waited.start();
    // Events keep being processed in slices of at most 20 ms until one double-click interval plus
    // 100 ms has passed.
    while (waited.elapsed() < QApplication::doubleClickInterval() + 100) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // This second click is outside the double-click time, so it picks the item and closes the
    // list.
    ClickAt(list->viewport(), item);
    QApplication::processEvents();
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentText().toStdString(), "ORDERS850.bat");
    EXPECT_EQ(window.findChild<QLabel*>("StatusBar2")->text().toStdString(),
              Home() + "/sources/*.x12");
  });
  // Choosing a scenario with the mouse must not raise any message box.
  EXPECT_EQ(prompt.shown, std::vector<std::string>{});
}

}  // namespace
