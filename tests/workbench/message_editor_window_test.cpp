// The Messages window and its rule-list popup drawn offscreen: a small
// message shown with its tree, the popup edited and saved into the one cell
// it was opened on, typed text outside Latin-1 refused, and the main
// window's toolbar reaching the open message.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QTimer>
#include <filesystem>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/repository_form.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::Home;
using shell_test::ScriptedPrompt;

// ORDERS with a loop SG2 holding NAD; NAD has a rule and a composite.
const char kOrders[] =
    "FORMAT+ORDERS\r\nFORMAT1+D96A\r\nFORMAT2+\r\nFORMAT3+UN\r\nFORMAT4+\r\nFORMAT5+\r\n"
    "FORMAT6+EDIFACT\r\n"
    "RECDIC+0001\r\nRECDIC+BGM\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+Beginning of message\r\n"
    "RECDIC+1\r\nRECDIC+1\r\nRECDIC+\r\nRECDIC+\r\nRECDIC+\r\nRECDIC+S\r\n"
    "RECDIC+0002\r\nRECDIC+SG2\r\nRECDIC++\r\nRECDIC+C\r\nRECDIC+Parties\r\nRECDIC+99\r\n"
    "RECDIC+0\r\nRECDIC+\r\nRECDIC+\r\nRECDIC+\r\nRECDIC+L\r\n"
    "RECDIC+0003\r\nRECDIC+NAD\r\nRECDIC++\r\nRECDIC+M\r\nRECDIC+Name and address\r\n"
    "RECDIC+1\r\nRECDIC+2\r\nRECDIC+KEEP1=NAD|IF KEEP1=\"\" ERROR\r\nRECDIC+SG2\r\nRECDIC+\r\n"
    "RECDIC+S\r\n"
    "RECDATA+BGM\r\nRECDATA+1\r\nRECDATA+1004\r\nRECDATA+35\r\nRECDATA+'\r\nRECDATA+M\r\n"
    "RECDATA+Document number\r\nRECDATA+AN..35\r\nRECDATA+KEEP2=VAL\r\nRECDATA+\r\nRECDATA+\r\n"
    "RECDATA+NAD\r\nRECDATA+1\r\nRECDATA+C082\r\nRECDATA+\r\nRECDATA++\r\nRECDATA+C\r\n"
    "RECDATA+Party identification\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+C\r\n"
    "RECDATA+NAD\r\nRECDATA+2\r\nRECDATA+3039\r\nRECDATA+35\r\nRECDATA+'\r\nRECDATA+M\r\n"
    "RECDATA+Party id\r\nRECDATA+AN..35\r\nRECDATA+\r\nRECDATA+\r\nRECDATA+DC\r\n";

// Collects the column-0 text of each top-level item in order, so a test can compare a tree's first
// level as one list.
QStringList TopLevel(const QTreeWidget* tree) {
  QStringList texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) texts << tree->topLevelItem(i)->text(0);
  return texts;
}

// Opens kOrders in a shown TRepository form. The members are built in declaration order, so prompt
// and frameWork exist before rules and form take them by reference, and rules exists before form
// stores its address. Reordering these members would hand out references to objects not yet
// constructed.
class MessageWindow : public ::testing::Test {
 protected:
  // The file is written before OpenFile reads it. The form is shown first so that screenshots
  // capture a laid-out window.
  void SetUp() override {
    home.Write("ORDERS_D96A.for", kOrders);
    form.resize(1100, 640);
    form.show();
    form.OpenFile(home / "ORDERS_D96A.for");
  }

  Home home;
  ScriptedPrompt prompt;
  shell::FrameWork frameWork;
  // Must stay above form, which keeps a pointer to this popup and opens it from
  // BusinessRules1Click.
  editors::TBruleform rules{prompt, "Kalmora "};
  editors::TRepository form{prompt, frameWork, {}, "Kalmora", &rules};
};

// Opening the file must raise no prompt. kOrders holds three RECDIC groups and three RECDATA
// groups of eleven fields each, so both grids show 3 rows.
TEST_F(MessageWindow, ShowsTheMessageWithItsTree) {
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(form.windowTitle(), "Messages");
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit1")->text(), "ORDERS");
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit2")->text(), "D96A");
  EXPECT_EQ(form.findChild<QComboBox*>("edit7")->currentText(), "EDIFACT");
  EXPECT_EQ(form.StringGrid2()->rowCount(), 3);
  EXPECT_EQ(form.StringGrid3()->rowCount(), 3);
  EXPECT_EQ(form.StringGrid2()->horizontalHeaderItem(1)->text(), "LOOP/SEGMENT");
  EXPECT_EQ(form.StringGrid3()->horizontalHeaderItem(8)->text(), "FORMULA/REPEAT COMPOSITE");
  // NAD is not at the top level because its RECDIC group names SG2 in the field after its rule, so
  // it sits under the loop.
  EXPECT_EQ(TopLevel(form.TreeView1()), (QStringList{"Segments", "BGM", "Loop: SG2"}));
  EXPECT_EQ(frameWork.CurrentGrid, &form.editor().grid2);
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TRepository-message"));

  // The tree's contents are replaced by four rule and formula headings, and the grids are left as
  // they are.
  form.ShowFormulae1Click();
  EXPECT_EQ(TopLevel(form.TreeView1()),
            (QStringList{"Business Rules", "Formulae (Sorted by KEEP)",
                         "Formulae (Sorted by SEGMENT/DATA ELEMENT)", "Used KEEP variables"}));
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TRepository-formulae"));
}

// Grid row 2 is model row 3, because the model keeps a header row at index 0. GridEnter(2) makes
// the segment grid current, so the popup opens on NAD's rule cell.
TEST_F(MessageWindow, TheRulePopupSavesIntoTheRuleOfItsRow) {
  form.editor().GridEnter(2);
  form.StringGrid2()->setCurrentCell(2, 4);  // NAD, the NAME column
  bool shot = false;
  // The timer is queued before BusinessRules1Click because the lambda can only run from the event
  // loop that the call spins while the popup is open. Queued after the call, it would run too
  // late, and shot would stay false.
  QTimer::singleShot(0, &rules, [&] {
    EXPECT_EQ(rules.windowTitle(), "Maintain Rules and Formulae");
    EXPECT_EQ(rules.StringGrid1()->horizontalHeaderItem(0)->text(), "BUSINESS RULES");
    // NAD's rule splits at '|' into two parts that fill rows 0 and 1, which leaves row 2 empty for
    // a new rule. Saving joins the three rows back with '|', giving the "...|SEND" checked below.
    EXPECT_EQ(rules.StringGrid1()->rowCount(), 3);
    rules.resize(520, 360);
    shot = testing_support::SaveScreenshot(rules, "TBruleform-rules");
    rules.StringGrid1()->item(2, 0)->setText("SEND");
    rules.SaveButtonClick();
  });
  form.BusinessRules1Click();
  EXPECT_TRUE(shot);
  // Only the rule cell of model row 3 changes: the name stays, and grid column 7 of row 2 shows
  // the joined rule.
  EXPECT_EQ(form.editor().model.Segment(3, norq::kSegmentRule),
            "KEEP1=NAD|IF KEEP1=\"\" ERROR|SEND");
  EXPECT_EQ(form.editor().model.Segment(3, norq::kSegmentName), "Name and address");
  EXPECT_EQ(form.StringGrid2()->item(2, 7)->text(), "KEEP1=NAD|IF KEEP1=\"\" ERROR|SEND");
}

// Grid row 0, column 6 is the name of BGM's first element, which is model element row 1. The first
// text holds a character outside Latin-1, so exactly one prompt is shown and the cell reverts to
// the model's text. The second text holds a Latin-1 character and is stored as typed.
TEST_F(MessageWindow, TextOutsideLatin1IsRefused) {
  form.StringGrid3()->item(0, 6)->setText(QString::fromUtf8("Dokument \xE2\x82\xAC"));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(form.StringGrid3()->item(0, 6)->text(), "Document number");
  EXPECT_EQ(form.editor().model.Element(1, norq::kElementName), "Document number");
  form.StringGrid3()->item(0, 6)->setText(QString::fromLatin1("Dokument \xE9"));
  EXPECT_EQ(form.editor().model.Element(1, norq::kElementName), "Dokument \xE9");
}

// Returns the first MDI child whose widget is a TRepository, or nullptr when no message window is
// open.
editors::TRepository* OpenMessage(const shell::TMainForm& main) {
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* found = qobject_cast<editors::TRepository*>(window->widget())) return found;
  }
  return nullptr;
}

// The sample home is copied into a temporary Home so that saving writes nowhere else. The opened
// message's code changes from FLAT to NEWPO. The save must then write NEWPO_PO.for, keeping the
// part after the code, and leave FLAT_PO.for in place.
TEST(MessageEditorInMainWindow, SavingUnderANewCodeListsAndOpensTheNewFile) {
  Home home;
  std::filesystem::copy(SAMPLE_HOME, home.path(), std::filesystem::copy_options::recursive);
  ScriptedPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  main.FormCreate({home.path(), {}, "qomby"});
  main.show();
  main.FormActivate();
  main.SideButton('M')->click();
  editors::TRepository* message = OpenMessage(main);
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->editor().model.code, "FLAT");
  message->editor().model.code = "NEWPO";
  main.Action("FileSave1")->trigger();
  // Lets any events posted while saving run before the file list and the reopened window are
  // checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(home.Read("messages/NEWPO_PO.for").substr(0, 14), "FORMAT+NEWPO\r\n");
  EXPECT_FALSE(home.Read("messages/FLAT_PO.for").empty());
  // After the save, the main tree's current item is the new file, and the message window is looked
  // up again because the one it holds now carries the new code.
  EXPECT_EQ(main.TreeView1()->currentItem()->text(0), "NEWPO_PO.for");
  message = OpenMessage(main);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->editor().model.code, "NEWPO");
}

// Nothing is saved here, so this test runs on SAMPLE_HOME directly. RunEditorCommand is addressed
// by class name and method name and returns true when an open editor of that class ran the
// command.
TEST(MessageEditorInMainWindow, TheToolbarReachesTheOpenMessage) {
  ScriptedPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  main.FormCreate({SAMPLE_HOME, {}, "qomby"});
  main.show();
  main.FormActivate();
  main.SideButton('M')->click();
  editors::TRepository* message = OpenMessage(main);
  ASSERT_NE(message, nullptr);
  EXPECT_GT(message->StringGrid2()->rowCount(), 0);
  EXPECT_TRUE(main.RunEditorCommand("TRepository", "ShowFormulae1Click"));
  EXPECT_EQ(TopLevel(message->TreeView1()).front(), "Business Rules");
  EXPECT_TRUE(main.RunEditorCommand("TRepository", "buildtree"));
  EXPECT_EQ(TopLevel(message->TreeView1()).front(), "Segments");
  EXPECT_TRUE(prompt.shown.empty());

  // The toolbar's Insert acts on the segment grid at its cursor, and the
  // window shows the new row.
  const int rows = message->StringGrid2()->rowCount();
  // Kept so the test can check that the old second row has moved down one place after the insert.
  const QString second = message->StringGrid2()->item(1, 1)->text();
  message->StringGrid2()->setCurrentCell(1, 1);
  // GridEnter(2) makes the segment grid current; without it, the toolbar's Insert would act on
  // whichever grid was current before. The blank row goes in at cursor row 1, so the old row 1
  // becomes grid row 2, which is model row 3.
  message->editor().GridEnter(2);
  main.InsertButtonClick();
  ASSERT_EQ(message->StringGrid2()->rowCount(), rows + 1);
  EXPECT_EQ(message->StringGrid2()->item(1, 1)->text(), "");
  EXPECT_EQ(message->StringGrid2()->item(2, 1)->text(), second);
  EXPECT_EQ(message->editor().model.Segment(3, norq::kSegmentId), second.toStdString());
}

}  // namespace
