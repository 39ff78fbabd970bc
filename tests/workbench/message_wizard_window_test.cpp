// The message wizards' windows drawn offscreen over a small standards
// repository and a text sample, and a message created from each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <string>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/message_wizard_forms.h"
#include "workbench/editors/views/repository_form.h"
#include "workbench/shell/model/object_operations.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;

class WizardWindows : public testing::Test {
 protected:
  WizardWindows() {
    // Two standard lines, D96A and X12, each with its own directory file, and only D96A's ORDERS
    // has message and segment lines, so just that message can be built with content.
    home.Write("STANDARDS.csv",
               "D96A,EDIFACT D96A,EDIFACT,D,96A,UN\r\n"
               "X12,X12 4010,X12,004,010,X\r\n");
    home.Write("D96A_DIRECTORY.csv", "ORDERS,Purchase order,\r\nINVOIC,Invoice,\r\n");
    home.Write("X12_DIRECTORY.csv", "850,Purchase order,\r\n");
    home.Write("D96A_MESSAGES.csv", "ORDERS,UNH,,,1,0\r\nORDERS,BGM,,,1,0\r\n");
    home.Write("D96A_SEGMENTS.csv", "UNH,0062,Message reference,0,D\r\nBGM,1004,Number,1,D\r\n");
    // The dialogs answer through this prompt, so a test can read what was shown from prompt.shown.
    hooks.prompt = &prompt;
    hooks.docDir = [this] { return home.path(); };
    hooks.sourceDir = [this] { return home.path(); };
    // The hook does what the shell's New Message does: it writes the message skeleton as
    // New_Message1.for, opens it in the editor and hands back that editor, or nullptr when loading
    // fails.
    hooks.newMessage = [this]() -> editors::MessageEditor* {
      home.Write("New_Message1.for", shell::SkeletonOf('M').text);
      editor.FileName = home / "New_Message1.for";
      return editor.loadmessage() ? &editor : nullptr;
    };
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::MessageEditor editor{prompt, frameWork};
  editors::WizardHooks hooks;
};

// The launcher has all four ways to make a message enabled.
TEST_F(WizardWindows, LauncherOffersTheBuiltWays) {
  editors::TWizMsg form(hooks);
  EXPECT_EQ(form.windowTitle(), "Create Messages Wizard");
  EXPECT_TRUE(form.Button("TextButton")->isEnabled());
  EXPECT_TRUE(form.Button("EDIButton")->isEnabled());
  EXPECT_TRUE(form.Button("XMLButton")->isEnabled());
  EXPECT_TRUE(form.Button("SQLButton")->isEnabled());
  // The form is shown before its screenshot so that it has a laid-out window to draw.
  form.show();
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TWizMsg-launcher"));
}

TEST_F(WizardWindows, StandardsFormListsAndCreatesTheChosenMessage) {
  editors::TForm3 form(hooks);
  form.show();
  // Two standard lines give three rows in the standards grid.
  ASSERT_EQ(form.StringGrid1()->rowCount(), 3);
  // Before any click the message grid already lists D96A's directory, ORDERS at row 0 and INVOIC
  // at row 1, so the first standard is chosen when the form opens.
  EXPECT_EQ(form.StringGrid2()->item(1, 0)->text(), "INVOIC");
  // Row 1 is X12; the click reloads the message grid from X12_DIRECTORY.csv, so its first row
  // becomes 850.
  form.StringGrid1()->setCurrentCell(1, 0);
  form.StringGrid1Click();
  EXPECT_EQ(form.StringGrid2()->item(0, 0)->text(), "850");
  // Back to D96A, so ORDERS is again at row 0 of the message grid for the create step below.
  form.StringGrid1()->setCurrentCell(0, 0);
  form.StringGrid1Click();
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TForm3-standards"));

  form.StringGrid2()->setCurrentCell(0, 0);
  // OK builds the chosen message through the newMessage hook and saves it under the message code
  // and the version letter, ORDERS_D.for, rather than in the skeleton.
  ASSERT_TRUE(form.BitBtn1Click());
  editors::MessageModel saved;
  saved.Load(home / "ORDERS_D.for");
  // Row 2 of the segments holds BGM, the second ORDERS line of D96A_MESSAGES.csv.
  EXPECT_EQ(saved.Segment(2, 1), "BGM");
  // The untouched skeleton the hook wrote is deleted once the message is saved elsewhere.
  EXPECT_FALSE(base::FileExists(home / "New_Message1.for"));
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(WizardWindows, TextWizardCutsASampleAndCreatesItsMessage) {
  home.Write("sample.txt", "ID;NAME\r\n7;Bolt\r\n");
  editors::TWizText form(hooks);
  form.show();
  form.OpenSample(home / "sample.txt");
  // The headless TextWizard cases set FRD, FTY and FDL to 1, 1 and 3 for a names line, delimited
  // fields and a semicolon; here they come through Choose.
  form.Choose(1, 1, 3);
  // One title column plus the two fields ID and NAME; row 0 holds the data line, row 2 the names
  // from the first line.
  ASSERT_EQ(form.StringGrid1()->columnCount(), 3);
  EXPECT_EQ(form.StringGrid1()->item(0, 2)->text(), "Bolt");
  EXPECT_EQ(form.StringGrid1()->item(2, 2)->text(), "NAME");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TWizText-delimited"));

  // A sample with named fields is saved into the skeleton file as a titled form, with the
  // semicolon as each element's separator.
  ASSERT_TRUE(form.BitBtn1Click());
  editors::MessageModel saved;
  saved.Load(home / "New_Message1.for");
  EXPECT_EQ(saved.standard, "TITLED_FORM");
  EXPECT_EQ(saved.Element(2, 2), "NAME");
  EXPECT_EQ(saved.Element(2, 4), ";");
}

TEST_F(WizardWindows, TextWizardCutsFixedRecordsByTheTypedLengths) {
  home.Write("fixed.txt", "00042ABC\r\n");
  editors::TWizText form(hooks);
  form.show();
  form.OpenSample(home / "fixed.txt");
  // No names line and fixed lengths, with no delimiter chosen; the other-delimiter box is then
  // disabled.
  form.Choose(0, 0, -1);
  EXPECT_FALSE(form.findChild<QLineEdit*>("Edit2")->isEnabled());
  // A length of 5 typed for the first field and then a new column cuts 00042 off the line and
  // leaves ABC, with its length 3, in the new column.
  form.StringGrid1()->item(1, 1)->setText("5");
  form.AddColumn();
  ASSERT_EQ(form.StringGrid1()->columnCount(), 3);
  EXPECT_EQ(form.StringGrid1()->item(0, 1)->text(), "00042");
  EXPECT_EQ(form.StringGrid1()->item(0, 2)->text(), "ABC");
  EXPECT_EQ(form.StringGrid1()->item(1, 2)->text(), "3");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TWizText-fixed"));
}

TEST_F(WizardWindows, TextWizardWithoutFieldsCreatesNothing) {
  editors::TWizText form(hooks);
  form.show();
  // With no sample opened there are no fields, so OK refuses before the newMessage hook could
  // write a skeleton.
  EXPECT_FALSE(form.BitBtn1Click());
  EXPECT_EQ(prompt.shown.back(), editors::kNoFieldsDefined);
  EXPECT_FALSE(base::FileExists(home / "New_Message1.for"));
}

TEST(WizardInMainWindow, TheToolbarWizardCreatesAStandardsMessageFromTheNewSkeleton) {
  Home home;
  // The sample home gives the main window its configuration; the standards files then go straight
  // into the home, which serves as the documentation folder.
  std::filesystem::copy(SAMPLE_HOME, home.path(), std::filesystem::copy_options::recursive);
  // No documentation folder is configured: the home directory is it.
  home.Write("STANDARDS.csv", "D96A,EDIFACT D96A,EDIFACT,D,96A,UN\r\n");
  home.Write("D96A_DIRECTORY.csv", "DESADV,Despatch advice,\r\n");
  home.Write("D96A_MESSAGES.csv", "DESADV,UNH,,,1,0\r\n");
  home.Write("D96A_SEGMENTS.csv", "UNH,0062,Message reference,0,D\r\n");
  AnsweringPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  main.FormCreate({home.path(), {}, "qomby"});
  main.show();
  main.FormActivate();

  QString launcher;
  // trigger below does not return while the launcher runs modally, so this timer fires inside its
  // event loop and drives it from there.
  QTimer::singleShot(0, [&] {
    auto* wizard = qobject_cast<editors::TWizMsg*>(QApplication::activeModalWidget());
    // With no launcher on top nothing is driven, launcher stays empty and the title check fails.
    if (wizard == nullptr) return;
    launcher = wizard->windowTitle();
    // Queued before the EDI click, this timer runs inside the standards form's own modal loop once
    // that form is open.
    QTimer::singleShot(0, [] {
      if (auto* form = qobject_cast<editors::TForm3*>(QApplication::activeModalWidget())) {
        // OK takes the form's first standard and first message, D96A and DESADV; if it refuses,
        // reject still closes the form so the click returns.
        if (!form->BitBtn1Click()) form->reject();
      }
    });
    wizard->Button("EDIButton")->click();
    // Closing the launcher if the EDI choice left it open ends its loop and lets trigger return.
    if (wizard->isVisible()) wizard->reject();
  });
  main.Action("WizButton1")->trigger();
  EXPECT_EQ(launcher, "Create Messages Wizard");
  editors::MessageModel saved;
  // The sample home's configuration puts messages in the messages folder; on failure the shown
  // prompts are printed to tell why nothing was saved.
  ASSERT_NO_THROW(saved.Load(home / "messages/DESADV_D.for"))
      << testing::PrintToString(prompt.shown);
  EXPECT_EQ(saved.Segment(1, 1), "UNH");
  // The editor shows the message the wizard made, without another click.
  auto* repository = main.findChild<editors::TRepository*>();
  ASSERT_NE(repository, nullptr);
  // UNH in the repository's segment grid proves the main window opened the new message by itself.
  EXPECT_FALSE(repository->StringGrid2()->findItems("UNH", Qt::MatchExactly).isEmpty());
  EXPECT_GT(repository->TreeView1()->topLevelItemCount(), 0);
}

}  // namespace
