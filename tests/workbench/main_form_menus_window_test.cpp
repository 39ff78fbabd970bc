// The menus, the toolbar and the tree's popup drawn offscreen in a copy of
// the sample home: a user's path through New Scenario, Rename and Delete,
// a Tools item's window, the help, and a screenshot of every open menu and
// of the popup on every tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "platform/base/file_update.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/repository_form.h"
#include "workbench/shell/views/help_window.h"
#include "workbench/shell/views/main_form.h"

namespace {

namespace fs = std::filesystem;
using shell_test::Home;
using shell_test::ScriptedPrompt;

// Keeps the paths it is asked to open instead of opening them, and reports success, so help tests
// can check which file was chosen.
class RecordingDesktop : public shell::DesktopOpener {
 public:
  bool OpenWithDesktop(const std::string& path) override {
    opened.push_back(path);
    return true;
  }
  std::vector<std::string> opened;
};

// Walks every item, including nested children, and collects column 0. The iterator wants a
// non-const tree, hence the const_cast.
QStringList TreeTexts(const QTreeWidget* tree) {
  QStringList texts;
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
    texts << (*it)->text(0);
  return texts;
}

// Returns the first item whose column-0 text matches, or nullptr.
QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const QString& text) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->text(0) == text) return *it;
  }
  return nullptr;
}

// Object names of the visible, non-separator actions, in menu order; compared with
// PopupCase::items.
QStringList VisibleItems(const QMenu* menu) {
  QStringList names;
  for (const QAction* action : menu->actions()) {
    if (action->isVisible() && !action->isSeparator()) names << action->objectName();
  }
  return names;
}

class MainFormMenus : public ::testing::Test {
 protected:
  // The sample home is copied recursively so that renames, deletes and saves change only the copy.
  // The form is shown before FormActivate, and the desktop opener is installed before any test
  // triggers help.
  void SetUp() override {
    fs::copy(SAMPLE_HOME, home.path(), fs::copy_options::recursive);
    form.FormCreate({home.path(), {}, "qomby"});
    form.show();
    form.FormActivate();
    form.SetDesktopOpener(desktop);
  }
  // Clicks the node as a user would.
  void Click(const QString& text) {
    // Fails the current test without selecting anything when no node has that text.
    QTreeWidgetItem* item = ItemNamed(form.TreeView1(), text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    form.TreeView1()->setCurrentItem(item);
    form.TreeView1Click();
  }
  void Popup(const char* item) {
    // Runs the popup's own preparation, which sets which actions are visible for the current node,
    // before the item is checked and triggered.
    form.PopupMenu1Popup();
    QAction* action = form.Action(item);
    ASSERT_TRUE(action != nullptr && action->isVisible()) << item;
    action->trigger();
    // Lets queued work from the action, such as redrawing the tree or opening an editor window,
    // run before the test checks it.
    QApplication::processEvents();
  }

  Home home;
  ScriptedPrompt prompt;
  RecordingDesktop desktop;
  // The clock fixed at 09:30:00 is what makes the new scenario's name end in 093000.
  shell::TMainForm form{prompt, nullptr, shell_test::ClockAt(9, 30, 0)};
};

TEST_F(MainFormMenus, NewScenarioRenameAndDeleteFromThePopupShowInTheTree) {
  const QString partner = QString::fromStdString(home / "partners/BUYERCO.ini");
  Click(partner);
  Popup("NewScenario1");
  const std::string created = home / "scenarios/New_Scenario093000.bat";
  EXPECT_TRUE(fs::exists(created));
  ASSERT_NE(form.TreeView1()->currentItem(), nullptr);
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "New_Scenario093000.bat");
  // The new scenario is opened at once in its editor window.
  EXPECT_EQ(form.ClientArea()->activeSubWindow()->widget()->objectName(), "TScForm");
  EXPECT_TRUE(form.Action("ToolButton14")->isVisible());

  Popup("Rename1");
  // Rename opens an inline line edit inside the tree; Return commits the new name.
  auto* editor = form.TreeView1()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Weekly");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(editor, &enter);
  // The edit ends, then the tree is drawn again.
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  EXPECT_TRUE(fs::exists(home / "scenarios/Weekly.bat"));
  EXPECT_FALSE(fs::exists(created));
  EXPECT_TRUE(TreeTexts(form.TreeView1()).contains("Weekly.bat"));
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "Weekly.bat");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TMainForm-after-rename"));

  // Answers the delete confirmation.
  prompt.answers = {shell::Answer::Yes};
  Popup("Delete1");
  EXPECT_FALSE(fs::exists(home / "scenarios/Weekly.bat"));
  EXPECT_FALSE(TreeTexts(form.TreeView1()).contains("Weekly.bat"));
  EXPECT_TRUE(TreeTexts(form.TreeView1()).contains("ORDERS850.bat"));
}

// A right click and Rename on the message open in its editor renames its
// file and leaves the editor open, its unsaved edit kept, on the new name:
// nothing is read again from the file and nothing is written over it.
TEST_F(MainFormMenus, RenamingTheOpenMessageKeepsItsUnsavedEdit) {
  // Switches the tree to messages so that clicking the file opens it in the repository editor.
  form.MessageButtonClick();
  Click("FLAT_PO.for");
  QMdiSubWindow* window = form.ClientArea()->activeSubWindow();
  ASSERT_NE(window, nullptr);
  auto* editor = qobject_cast<editors::TRepository*>(window->widget());
  ASSERT_NE(editor, nullptr);
  // An edit that is never saved; the file's bytes are read before the rename for comparison.
  editor->editor().grid2.SetCell(1, 1, "EDITED");
  const std::string bytes = base::ReadWholeFile(home / "messages/FLAT_PO.for");

  // The right click selects the node; the editor stays as it is.
  QTreeWidgetItem* item = ItemNamed(form.TreeView1(), "FLAT_PO.for");
  ASSERT_NE(item, nullptr);
  // Emits the right-click signal at the node's centre, then hides the popup it opens so Rename1
  // can be run through Popup.
  emit form.TreeView1()->customContextMenuRequested(
      form.TreeView1()->visualItemRect(item).center());
  form.PopupMenu1()->hide();
  QApplication::processEvents();
  Popup("Rename1");
  QLineEdit* name = nullptr;
  // Keeps the last visible line edit among the tree's children as the rename editor.
  for (QLineEdit* edit : form.TreeView1()->findChildren<QLineEdit*>()) {
    if (edit->isVisible()) name = edit;
  }
  ASSERT_NE(name, nullptr);
  name->setText("FLAT_PO2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(name, &enter);
  QApplication::processEvents();
  QApplication::processEvents();

  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  EXPECT_FALSE(fs::exists(home / "messages/FLAT_PO.for"));
  // Same bytes under the new name: the rename moved the file without writing the unsaved edit into
  // it.
  EXPECT_EQ(base::ReadWholeFile(home / "messages/FLAT_PO2.for"), bytes);
  ASSERT_EQ(form.ClientArea()->activeSubWindow(), window);
  EXPECT_EQ(editor->editor().grid2.Cell(1, 1), "EDITED");
  EXPECT_EQ(editor->editor().FileName, home / "messages/FLAT_PO2.for");
  EXPECT_TRUE(editor->windowTitle().endsWith(" - FLAT_PO2.for"))
      << editor->windowTitle().toStdString();
  EXPECT_EQ(form.TreeView1()->currentItem()->text(0), "FLAT_PO2.for");
}

// The same for the partner open in the partner form: the form stays with
// its unsaved edit, named after the renamed file, and a save writes the
// edit there.
TEST_F(MainFormMenus, RenamingTheOpenPartnerKeepsItsUnsavedEdit) {
  // Switches the tree to partners, so clicking the .ini opens the partner form.
  form.MapperButtonClick();
  const QString partner = QString::fromStdString(home / "partners/BUYERCO.ini");
  Click(partner);
  QMdiSubWindow* window = form.ClientArea()->activeSubWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->widget()->objectName(), "TBpForm");
  auto* nullDefault = window->widget()->findChild<QLineEdit*>("Edit21");
  ASSERT_NE(nullDefault, nullptr);
  nullDefault->setText("NONE");
  // setText does not emit textEdited, so the signal is emitted by hand to make the form see a user
  // edit.
  emit nullDefault->textEdited("NONE");

  Popup("Rename1");
  QLineEdit* name = nullptr;
  for (QLineEdit* edit : form.TreeView1()->findChildren<QLineEdit*>()) {
    if (edit->isVisible()) name = edit;
  }
  ASSERT_NE(name, nullptr);
  name->setText("BUYER2");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(name, &enter);
  QApplication::processEvents();
  QApplication::processEvents();

  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  EXPECT_FALSE(fs::exists(home / "partners/BUYERCO.ini"));
  ASSERT_EQ(form.ClientArea()->activeSubWindow(), window);
  EXPECT_EQ(nullDefault->text(), "NONE");
  // The partner's description field follows the new file name.
  EXPECT_EQ(window->widget()->findChild<QLineEdit*>("BizDesc")->text(), "BUYER2");
  EXPECT_TRUE(window->widget()->windowTitle().endsWith(" - BUYER2.ini"))
      << window->widget()->windowTitle().toStdString();

  // Saving after the rename writes the kept edit into BUYER2.ini, and BUYERCO.ini is not created
  // again.
  form.ToolButton2Click();
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  EXPECT_FALSE(fs::exists(home / "partners/BUYERCO.ini"));
  const std::string saved = base::ReadWholeFile(home / "partners/BUYER2.ini");
  EXPECT_NE(saved.find("NULLDF+NONE"), std::string::npos) << saved;
}

TEST_F(MainFormMenus, AToolsItemOpensItsWindow) {
  QString shown;
  // The Options window is modal and blocks trigger(). The zero-delay timer fires inside its event
  // loop, records and screenshots the dialog, and closes it so trigger() returns.
  QTimer::singleShot(0, [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown = modal->objectName();
      testing_support::SaveScreenshot(*modal, "TMainForm-tools-Options");
      modal->close();
    }
  });
  form.Action("Options1")->trigger();
  EXPECT_EQ(shown, "TEnvForm");
}

TEST_F(MainFormMenus, TheToolbarOpensTheOneFormulaEvaluator) {
  QStringList shown;
  auto closeModal = [&shown] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      shown << modal->objectName();
      modal->close();
    }
  };
  QTimer::singleShot(0, closeModal);
  // Each trigger needs its own queued close, because each opening blocks until the dialog is
  // closed.
  form.Action("EvalButton")->trigger();
  QTimer::singleShot(0, closeModal);
  form.Action("EvalButton")->trigger();
  EXPECT_EQ(shown, (QStringList{"TEvalForm", "TEvalForm"}));
  // Two openings, one dialog object: the evaluator is reused rather than created again.
  EXPECT_EQ(form.findChildren<QDialog*>("TEvalForm").size(), 1);
}

TEST_F(MainFormMenus, HelpOpensTheUserGuideWhenTheHomeHasNoHelpFile) {
  // The copied home has no help file, so the guide's path is passed to the desktop opener.
  form.Action("HelpContents1")->trigger();
  ASSERT_EQ(desktop.opened.size(), 1u);
  EXPECT_TRUE(QString::fromStdString(desktop.opened[0]).endsWith("/kalmora-guide.html"));
  EXPECT_TRUE(prompt.shown.empty());
}

TEST(HelpWindow, TheGuideIsShownInAWindowOfTheProgram) {
  shell_test::Home home;
  home.Write("guide.html",
             "<html><head><title>Kalmora user guide</title></head><body><h1>Scenarios</h1>"
             "</body></html>");
  QWidget main;
  // The window is a dialog that is a child of main, titled from the page's title element.
  ASSERT_TRUE(shell::ShowHelpWindow(&main, home / "guide.html"));
  auto* window = main.findChild<QDialog*>("HelpWindow");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Kalmora user guide");
  auto* browser = window->findChild<QTextBrowser*>("HelpBrowser");
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().contains("Scenarios"));
  // Asked again, the same window shows the page.
  ASSERT_TRUE(shell::ShowHelpWindow(&main, home / "guide.html"));
  EXPECT_EQ(main.findChildren<QDialog*>("HelpWindow").size(), 1);
  // A file that does not exist gives false.
  EXPECT_FALSE(shell::ShowHelpWindow(&main, home / "missing.html"));
}

TEST_F(MainFormMenus, EveryMenuIsKeptAsAScreenshot) {
  for (QAction* column : form.menuBar()->actions()) {
    QMenu* menu = column->menu();
    ASSERT_NE(menu, nullptr);
    // The '&' mnemonic markers are removed so that the title can be used in the screenshot name.
    const QString title = menu->title().remove('&');
    menu->popup(form.mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    EXPECT_TRUE(testing_support::SaveScreenshot(*menu, "TMainForm-menu-" + title.toStdString()))
        << title.toStdString();
    menu->hide();
  }
  // With no editor open, Save As is disabled and the mapper's File item is hidden.
  EXPECT_FALSE(form.Action("FileSaveAs1")->isEnabled());
  EXPECT_FALSE(form.Action("FileMapperButton")->isVisible());
}

struct PopupCase {
  // The side button letter that selects which tree is shown.
  char code;
  const char* screenshot;
  QStringList items;
};

TEST_F(MainFormMenus, ThePopupOnEachTreeShowsItsItems) {
  const PopupCase cases[] = {
      {'S', "TMainForm-popup-scenario-tree", {"NewScenario1", "Copy1", "Rename1"}},
      {'F', "TMainForm-popup-partner-tree", {"Copy1", "Rename1"}},
      {'M', "TMainForm-popup-message-tree", {"Copy1", "Delete1", "Rename1"}},
      {'C', "TMainForm-popup-crosswalk-tree", {"Copy1", "Delete1", "Rename1"}},
      {'V', "TMainForm-popup-validation-tree", {"NewValidationTable1"}},
      {'T', "TMainForm-popup-translation-tree", {"NewTranslationTable1"}},
      {'B', "TMainForm-popup-rules-tree", {"NewRoutines1"}},
  };
  for (const PopupCase& c : cases) {
    form.SideButton(c.code)->click();
    // The first node under the root, or the root of an empty tree.
    QTreeWidgetItem* root = form.TreeView1()->topLevelItem(0);
    // An empty tree has no child, so the root itself is clicked.
    QTreeWidgetItem* node = root->childCount() > 0 ? root->child(0) : root;
    form.TreeView1()->setCurrentItem(node);
    form.TreeView1Click();
    const QRect rect = form.TreeView1()->visualItemRect(node);
    // visualItemRect is in viewport coordinates, so the point is mapped from the viewport, not
    // from the tree widget.
    form.PopupMenu1()->popup(form.TreeView1()->viewport()->mapToGlobal(rect.center()));
    QApplication::processEvents();
    EXPECT_EQ(VisibleItems(form.PopupMenu1()), c.items) << c.screenshot;
    EXPECT_TRUE(testing_support::SaveScreenshot(*form.PopupMenu1(), c.screenshot)) << c.screenshot;
    form.PopupMenu1()->hide();
  }
}

}  // namespace
