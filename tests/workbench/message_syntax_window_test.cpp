// The syntax check and the message's tab-delimited file from the main
// window: the toolbar's Check Syntax corrects the open message and says so
// in the status bar, and the tab-delimited menu items take the whole message
// out and back in.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <QStatusBar>
#include <filesystem>
#include <string>

#include "platform/base/file_update.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/repository_form.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;

// Returns the first MDI child whose widget is a TRepository, or nullptr when the side button
// opened none; each test asserts on this.
editors::TRepository* OpenMessage(const shell::TMainForm& main) {
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* found = qobject_cast<editors::TRepository*>(window->widget())) return found;
  }
  return nullptr;
}

// The sample home is copied so that checks and exports write only into the temporary Home. prompt
// is declared before main because main is built with a reference to it.
class SyntaxInMainWindow : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(SAMPLE_HOME, home.path(), std::filesystem::copy_options::recursive);
    main.FormCreate({home.path(), {}, "qomby"});
    main.resize(1200, 760);
    main.show();
    main.FormActivate();
    main.SideButton('M')->click();
    message = OpenMessage(main);
  }

  Home home;
  AnsweringPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  editors::TRepository* message = nullptr;
};

TEST_F(SyntaxInMainWindow, CheckSyntaxCorrectsTheOpenMessage) {
  ASSERT_NE(message, nullptr);
  editors::MessageModel& model = message->editor().model;
  // Row 1 is the first data row. The position and condition are set in the model directly, so Draw
  // is needed for the grid widgets to show them before the check runs.
  model.StringGrid2.cells[1][norq::kSegmentPosition] = "9";
  model.StringGrid2.cells[1][norq::kSegmentMoc] = "x";
  message->Draw();

  main.Action("SyntaxButton")->trigger();
  EXPECT_EQ(model.Segment(1, norq::kSegmentPosition), "0001");
  EXPECT_EQ(model.Segment(1, norq::kSegmentMoc), "O");
  EXPECT_EQ(message->StringGrid2()->item(0, 0)->text(), "0001");
  EXPECT_EQ(main.statusBar()->currentMessage(), "ERRORS = 0");
  EXPECT_TRUE(testing_support::SaveScreenshot(main, "TMainForm-message-checked"));
}

TEST_F(SyntaxInMainWindow, TheTabDelimitedItemsTakeTheMessageOutAndBackIn) {
  ASSERT_NE(message, nullptr);
  // A copy is kept because the import below appends to the same grid. Two file names are queued:
  // the first is taken by the export's save dialog, the second by the import's open dialog.
  const shell::Control segments = message->editor().model.StringGrid2;
  prompt.files = {home / "message.txt", home / "message.txt"};

  main.Action("Export1")->trigger();
  const std::string first = "S\t" + segments.cells[1][0] + "\t" + segments.cells[1][1] + "\t";
  EXPECT_EQ(base::ReadWholeFile(home / "message.txt").substr(0, first.size()), first);
  main.Action("Import1")->trigger();
  // The import appends rather than replaces. With n data rows, counted as cells.size() minus the
  // header, the message ends with 2n segment rows, and the grid widget shows the same number.
  EXPECT_EQ(message->editor().model.SegmentRows(),
            2 * (static_cast<int>(segments.cells.size()) - 1));
  EXPECT_EQ(message->StringGrid2()->rowCount(), message->editor().model.SegmentRows());
}

}  // namespace
