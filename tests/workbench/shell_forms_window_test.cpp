// The scenario editor and the partner form drawn offscreen in the sample
// home: opening the sample scenario and its partner fills both, an edit in
// a window reaches the model the writers save, and every page of both forms
// is kept as a screenshot.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::ScriptedPrompt;

template <class Form>
Form* OpenForm(shell::TMainForm& main) {
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* form = qobject_cast<Form*>(window->widget())) return form;
  }
  return nullptr;
}

QString EditText(QWidget* form, const char* name) {
  const auto* edit = form->findChild<QLineEdit*>(name);
  return edit ? edit->text() : QString("<no %1>").arg(name);
}

// Every page of the form, one screenshot each: "TScForm-Data_Sources-HTTP".
void ShootEveryPage(shell::LayoutForm& form) {
  const QStringList pages = form.PagePaths();
  ASSERT_FALSE(pages.isEmpty());
  for (const QString& page : pages) {
    ASSERT_TRUE(form.ShowPage(page)) << page.toStdString();
    QString name = form.objectName() + "-" + page.simplified();
    name.replace('>', '-').replace('/', '-').replace(' ', '_');
    EXPECT_TRUE(testing_support::SaveScreenshot(form, name.toStdString())) << name.toStdString();
  }
}

class ShellFormsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    main.FormCreate({SAMPLE_HOME, {}, "qomby"});
    // Room for the forms' pages in the screenshots.
    main.resize(1180, 900);
    main.show();
    main.FormActivate();
  }

  ScriptedPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
};

TEST_F(ShellFormsWindow, TheSampleScenarioFillsTheScenarioEditorAndItsPartnerForm) {
  auto* scenario = OpenForm<shell::TScForm>(main);
  auto* partner = OpenForm<shell::TBpForm>(main);
  ASSERT_NE(scenario, nullptr);
  ASSERT_NE(partner, nullptr);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(EditText(scenario, "BatchDesc"), "ORDERS850");
  EXPECT_EQ(EditText(scenario, "FileEdit"), "sources/*.x12");
  EXPECT_EQ(EditText(scenario, "FileEdit1"), "sources/*.x12");
  EXPECT_EQ(scenario->windowTitle(), "Scenario Control - ORDERS850.bat");
  EXPECT_EQ(partner->windowTitle(), "Business Partner Control - partners/BUYERCO.ini");
  EXPECT_EQ(EditText(partner, "Edit33"), "100");
  EXPECT_EQ(scenario->findChild<QLineEdit*>("PassTxt")->echoMode(), QLineEdit::Password);

  // What the user types is what the writers read.
  auto* name = scenario->findChild<QLineEdit*>("BatchDesc");
  name->setText("");
  name->insert("Orders");
  EXPECT_EQ(main.state().ScForm->Text("BatchDesc"), "Orders");
  ShootEveryPage(*scenario);
}

TEST_F(ShellFormsWindow, ThePartnerTreeOpensThePartnerForm) {
  main.MapperButtonClick();
  auto* partner = OpenForm<shell::TBpForm>(main);
  ASSERT_NE(partner, nullptr);
  EXPECT_EQ(OpenForm<shell::TScForm>(main), nullptr);
  EXPECT_EQ(EditText(partner, "Edit36"), "logs");
  EXPECT_EQ(partner->findChild<QLineEdit*>("Edit52")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(partner->findChild<QTabWidget*>("PageControl2")->tabText(0), "Directories");
  ShootEveryPage(*partner);
}

}  // namespace
