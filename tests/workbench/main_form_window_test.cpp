// The main window drawn offscreen in the sample home: the start shows the
// scenario tree, each side button lists its kind, and screenshots of every
// tree and of the welcome form are kept with the build.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/welcome_form.h"

namespace {

using shell_test::ScriptedPrompt;

// Lists the widget object names of the client area's subwindows in creation order, so a test can
// check both which editors opened and in what order; every subwindow is assumed to hold a widget.
QStringList SubWindowNames(const shell::TMainForm& form) {
  QStringList names;
  for (const QMdiSubWindow* window : form.ClientArea()->subWindowList(QMdiArea::CreationOrder)) {
    names << window->widget()->objectName();
  }
  return names;
}

// Only direct children are read, so a node nested one level further down is not found; tests that
// need deeper nodes use findItems instead.
QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

class MainFormWindow : public ::testing::Test {
 protected:
  // Each test starts from a fresh form created on the sample home, shown and then activated; the
  // start-view checks below depend on the state these three calls leave, in this order.
  void SetUp() override {
    form.FormCreate({SAMPLE_HOME, {}, "qomby"});
    form.show();
    form.FormActivate();
  }

  // The form is built from prompt, and members are constructed in declaration order, so prompt
  // must stay declared above form.
  ScriptedPrompt prompt;
  shell::TMainForm form{prompt, nullptr, shell::SystemClock()};
};

TEST_F(MainFormWindow, StartsWithTheScenarioTreeAndItsScenarioOpen) {
  // No prompt may appear while the form starts.
  EXPECT_TRUE(prompt.shown.empty());
  // The maximised editor's caption follows the main caption.
  EXPECT_TRUE(form.windowTitle().startsWith("Tessaly Systems Kalmora  V8.2.3LX - [Scenario Control - "))
      << form.windowTitle().toStdString();
  const QTreeWidgetItem* root = form.TreeView1()->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), "Scenarios");
  // Partner nodes carry the full path under the sample home, while scenario nodes such as
  // ORDERS850.bat show the bare file name.
  const QString partner = QString(SAMPLE_HOME) + "/partners/BUYERCO.ini";
  ASSERT_TRUE(ChildTexts(root).contains(partner)) << ChildTexts(root).join(",").toStdString();
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "ORDERS850.bat");
  // TScForm must have been created before TBpForm.
  EXPECT_EQ(SubWindowNames(form), (QStringList{"TScForm", "TBpForm"}));
  EXPECT_TRUE(form.Action("ToolButton14")->isVisible());
  // Only the shown kind's side button has the active colour; M is checked as one of the others.
  EXPECT_TRUE(form.SideButton('S')->styleSheet().contains(shell::kActiveButtonColour));
  EXPECT_TRUE(form.SideButton('M')->styleSheet().contains(shell::kIdleButtonColour));

  EXPECT_EQ(form.Action("HelpContents1")->text(), "Kalmora Help");
  EXPECT_FALSE(form.Action("FileSaveAs1")->isEnabled());
  EXPECT_TRUE(form.Action("Options1")->isEnabled());
  EXPECT_FALSE(form.Action("ManageUsers1")->isEnabled());
  EXPECT_EQ(form.Action("FileSave1")->shortcut(), QKeySequence("Ctrl+S"));
  // SaveScreenshot reports success, so a failed write fails the test instead of passing unnoticed.
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TMainForm-scenario-tree"));
}

// An empty someNodes checks no node, and an empty editors list skips the subwindow check.
struct SideButtonCase {
  char code;
  const char* screenshot;
  QStringList someNodes;  // files of the sample home that the tree lists
  QStringList editors;    // opened for the first node
};

TEST_F(MainFormWindow, EachSideButtonListsItsKind) {
  const QString partner = QString(SAMPLE_HOME) + "/partners/BUYERCO.ini";
  const SideButtonCase cases[] = {
      {'F', "TMainForm-partner-tree", {partner}, {"TBpForm"}},
      {'M', "TMainForm-message-tree", {"FLAT_PO.for", "X12_850.for"}, {"TStdcodes", "TRepository"}},
      {'C', "TMainForm-crosswalk-tree", {"X12_850_FLAT.fil"}, {"TRepository", "TFilters"}},
      {'V', "TMainForm-validation-tree", {}, {}},
      {'T', "TMainForm-translation-tree", {}, {}},
      {'B', "TMainForm-rules-tree", {}, {}},
      {'S', "TMainForm-scenario-tree", {partner}, {"TScForm", "TBpForm"}},
  };
  // All cases click buttons on the same form one after another, so each starts from the previous
  // case's view; S comes last and must bring back the start editors.
  for (const SideButtonCase& c : cases) {
    // The expected root caption comes from the kind table, so the test does not repeat the
    // captions.
    const shell::ObjectKind& kind = shell::KindOf(c.code);
    form.SideButton(c.code)->click();
    const QTreeWidgetItem* root = form.TreeView1()->topLevelItem(0);
    ASSERT_NE(root, nullptr) << c.screenshot;
    EXPECT_EQ(root->text(0).toStdString(), kind.rootCaption) << c.screenshot;
    for (const QString& node : c.someNodes) {
      EXPECT_TRUE(ChildTexts(root).contains(node)) << c.screenshot << " " << node.toStdString();
    }
    // V, T and B give no editor list, so what they leave open is not checked.
    if (!c.editors.isEmpty()) {
      EXPECT_EQ(SubWindowNames(form), c.editors) << c.screenshot;
    }
    EXPECT_TRUE(form.SideButton(c.code)->styleSheet().contains(shell::kActiveButtonColour))
        << c.screenshot;
    EXPECT_TRUE(testing_support::SaveScreenshot(form, c.screenshot)) << c.screenshot;
  }
}

TEST_F(MainFormWindow, TheWelcomeFormSetsTheStartView) {
  // The welcome form works on the main form's state, which is how BitBtn1Click's choice reaches
  // StartView.
  shell::TWelcomeForm welcome(form.state(), &form);
  EXPECT_EQ(welcome.windowTitle(), "Welcome Form");
  EXPECT_EQ(welcome.CheckBox1()->text(), "Do not show this  Dialog Box again");
  // Item 2 is checked only for the screenshot; Item 0 is checked afterwards and is the choice the
  // click records, giving StartView 0.
  welcome.Item(2)->setChecked(true);
  welcome.adjustSize();
  EXPECT_TRUE(testing_support::SaveScreenshot(welcome, "TWelcomeForm"));
  welcome.Item(0)->setChecked(true);
  welcome.BitBtn1Click();
  EXPECT_EQ(form.state().StartView, 0);
}

TEST_F(MainFormWindow, ARightClickSelectsANodeWithoutReopeningTheOpenScenario) {
  // The first subwindow is kept so that identity, not just names, shows the open editor was not
  // recreated.
  QMdiSubWindow* editor = form.ClientArea()->subWindowList().front();
  ASSERT_EQ(form.TreeView1()->currentItem()->text(0), "ORDERS850.bat");
  const QList<QTreeWidgetItem*> found =
      form.TreeView1()->findItems("LINESDB.bat", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  // Items under collapsed parents have an empty visual rect, so the tree is expanded before the
  // click point is taken.
  form.TreeView1()->expandAll();
  const QPoint at = form.TreeView1()->visualItemRect(found.front()).center();
  // The signal is emitted directly at the item's centre instead of sending a mouse event.
  emit form.TreeView1()->customContextMenuRequested(at);
  // The context menu is found by object name among the form's children; it only has to exist, and
  // is hidden before the checks.
  auto* popup = form.findChild<QMenu*>("PopupMenu1");
  ASSERT_NE(popup, nullptr);
  popup->hide();
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "LINESDB.bat");
  EXPECT_EQ(form.ClientArea()->subWindowList().front(), editor);
  EXPECT_EQ(SubWindowNames(form), (QStringList{"TScForm", "TBpForm"}));
  // The scenario path still names ORDERS850.bat, so selecting LINESDB.bat did not load it.
  EXPECT_EQ(form.state().ScenarioFilePath,
            QString(SAMPLE_HOME).toStdString() + "/scenarios/ORDERS850.bat");
  EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace
