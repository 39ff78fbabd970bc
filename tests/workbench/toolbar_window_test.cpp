// The main window's look over the sample home, offscreen: every toolbar
// button an icon with its caption as tooltip, an editor's buttons gone with
// the editor, the two Tile commands, message grids that show their titles
// whole and fill their pane, scenario and partner grids that grow with the
// window, and the pictures of the main window with each editor open.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/editor_registry.h"
#include "workbench/shell/views/layout_form.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/tool_icons.h"

namespace {

using shell_test::ScriptedPrompt;
using testing_support::SaveScreenshot;
using testing_support::SettleWindows;

// Returns the first MDI subwindow whose inner widget has the given objectName, or nullptr if none
// does; the tests read nullptr as "that editor is closed".
QMdiSubWindow* WindowOf(const shell::TMainForm& form, const QString& className) {
  for (QMdiSubWindow* window : form.ClientArea()->subWindowList()) {
    if (window->widget() != nullptr && window->widget()->objectName() == className) return window;
  }
  return nullptr;
}

class Toolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    // FormCreate, show and FormActivate run in this order. SettleWindows follows, as it does after
    // every later change, before any geometry or visibility is read.
    form.FormCreate({SAMPLE_HOME, {}, "qomby"});
    form.show();
    form.FormActivate();
    SettleWindows();
  }

  // Looked up by object name, so it yields nullptr if the toolbar is renamed; the first test
  // asserts on that.
  QToolBar* Bar() const { return form.findChild<QToolBar*>("ToolBar1"); }

  // The toolbar's shown buttons that draw no icon or hide their caption.
  QStringList ButtonsWithoutIcons() const {
    QStringList bare;
    for (QAction* action : Bar()->actions()) {
      // Hidden actions are skipped because they belong to editors that are not open, and
      // separators draw no button.
      if (!action->isVisible() || action->isSeparator()) continue;
      auto* button = qobject_cast<QToolButton*>(Bar()->widgetForAction(action));
      // A shown button counts as bare if it is not a QToolButton, is not icon-only, has an icon
      // that yields a null 16x16 pixmap, or has no tooltip.
      if (button == nullptr || button->toolButtonStyle() != Qt::ToolButtonIconOnly ||
          button->icon().pixmap(16, 16).isNull() || action->toolTip().isEmpty()) {
        bare << action->objectName();
      }
    }
    return bare;
  }

  // prompt is declared before form, and members are built in declaration order, so prompt already
  // exists when form's constructor receives it.
  ScriptedPrompt prompt;
  shell::TMainForm form{prompt, nullptr, shell::SystemClock()};
};

TEST_F(Toolbar, EveryButtonIsAnIconWithItsCaptionAsTooltip) {
  ASSERT_NE(Bar(), nullptr);
  std::map<QString, QString> tips;
  // Unlike ButtonsWithoutIcons, this loop also checks hidden actions, so even buttons of closed
  // editors must carry an icon.
  for (QAction* action : Bar()->actions()) {
    if (action->isSeparator()) continue;
    const QString name = action->objectName();
    EXPECT_FALSE(action->icon().isNull()) << name.toStdString();
    EXPECT_FALSE(action->icon().pixmap(16, 16).isNull()) << name.toStdString();
    tips[name] = action->toolTip();
  }
  // tips is keyed by objectName. A name the loop never saw is inserted empty by operator[], so its
  // comparison fails instead of crashing.
  EXPECT_EQ(tips["FileNew1"], "New");
  EXPECT_EQ(tips["EditCut1"], "Cut");
  EXPECT_EQ(tips["ToolButton14"], "Run Scenario");
  EXPECT_EQ(tips["ToolButton16"], "Process Source Data");
  EXPECT_EQ(tips["SQLButton"], "SQL Type Formulae");
  // The clipboard buttons show the theme's own cut, copy and paste.
  EXPECT_EQ(form.Action("EditCut1")->icon().name(), "edit-cut");
  EXPECT_EQ(form.Action("EditCopy1")->icon().name(), "edit-copy");
  EXPECT_EQ(form.Action("EditPaste1")->icon().name(), "edit-paste");
}

TEST_F(Toolbar, WhateverThemeTheDesktopSetsTheToolbarDrawsWithBreeze) {
  // The icon theme name is process-wide, so the name found here is restored at the end to keep
  // later tests from seeing the changed theme.
  const QString before = QIcon::themeName();
  for (const char* desktop : {"Adwaita", "no-such-theme"}) {
    QIcon::setThemeName(desktop);
    // ChooseIconTheme must replace both a real theme and a name that matches no theme with
    // kToolIconTheme, and that theme must provide edit-cut.
    shell::ChooseIconTheme();
    EXPECT_EQ(QIcon::themeName(), shell::kToolIconTheme) << desktop;
    EXPECT_TRUE(QIcon::hasThemeIcon("edit-cut")) << desktop;
  }
  QIcon::setThemeName(before);
}

struct EditorCase {
  char side;
  const char* screenshot;
  const char* someButton;  // a button this editor brings
};

TEST_F(Toolbar, WithEachEditorOpenEveryShownButtonIsAnIcon) {
  const EditorCase cases[] = {
      {'S', "TMainForm-toolbar-scenario", "ToolButton16"},
      {'F', "TMainForm-toolbar-partner", "FileSave1"},
      {'M', "TMainForm-toolbar-message", "SyntaxButton"},
      {'C', "TMainForm-toolbar-crosswalk", "XwizButton"},
  };
  // The editors are opened one after another in the same window without closing any, so each
  // screenshot may also show the editors opened before it.
  for (const EditorCase& c : cases) {
    form.SideButton(c.side)->click();
    SettleWindows();
    EXPECT_TRUE(form.Action(c.someButton)->isVisible()) << c.screenshot;
    // ButtonsWithoutIcons is called a second time only to list the offending names in the failure
    // message.
    EXPECT_TRUE(ButtonsWithoutIcons().isEmpty())
        << c.screenshot << ": " << ButtonsWithoutIcons().join(",").toStdString();
    EXPECT_TRUE(SaveScreenshot(form, c.screenshot)) << c.screenshot;
  }
}

struct ClosingCase {
  char side;
  const char* closed;
  QStringList gone;  // buttons hidden once it closed
};

// Each editor's own buttons must be visible while it is open. Closing it through FileClose1 on its
// active subwindow must hide them and disable Export1. InsertButton belongs to both the message
// and crosswalk editors, so it shows again when the crosswalk editor opens.
TEST_F(Toolbar, AnEditorsButtonsGoWhenItCloses) {
  const ClosingCase cases[] = {
      {'S', "TScForm", {"ToolButton14", "ToolButton16", "ToolButton18"}},
      {'M', "TRepository", {"SyntaxButton", "InsertButton", "FindButton", "WizButton1"}},
      {'C', "TFilters", {"XwizButton", "EvalButton", "InsertButton", "ToolButton19"}},
  };
  for (const ClosingCase& c : cases) {
    form.SideButton(c.side)->click();
    for (const QString& name : c.gone) {
      EXPECT_TRUE(form.Action(name)->isVisible()) << c.closed << " " << name.toStdString();
    }
    QMdiSubWindow* window = WindowOf(form, c.closed);
    ASSERT_NE(window, nullptr) << c.closed;
    form.ClientArea()->setActiveSubWindow(window);
    form.Action("FileClose1")->trigger();
    EXPECT_EQ(WindowOf(form, c.closed), nullptr) << c.closed;
    for (const QString& name : c.gone) {
      EXPECT_FALSE(form.Action(name)->isVisible()) << c.closed << " " << name.toStdString();
    }
    EXPECT_FALSE(form.Action("Export1")->isEnabled()) << c.closed;
  }
}

TEST_F(Toolbar, ClosingACompanionKeepsTheEditorsButtons) {
  form.SideButton('S')->click();
  // The scenario side button also opens a TBpForm window. Closing only that companion must leave
  // the scenario editor's ToolButton14 shown.
  QMdiSubWindow* partner = WindowOf(form, "TBpForm");
  ASSERT_NE(partner, nullptr);
  partner->close();
  SettleWindows();
  EXPECT_EQ(WindowOf(form, "TBpForm"), nullptr);
  EXPECT_TRUE(form.Action("ToolButton14")->isVisible());
}

TEST_F(Toolbar, TileHorizontallyStacksTheWindowsAndTileVerticallySetsThemSideBySide) {
  form.SideButton('S')->click();
  SettleWindows();
  QMdiSubWindow* first = WindowOf(form, "TScForm");
  QMdiSubWindow* second = WindowOf(form, "TBpForm");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The viewport rectangle is the area the tiling commands have to fill, so the widths and heights
  // below are compared with it.
  const QRect area = form.ClientArea()->viewport()->rect();

  form.Action("WindowTileHorizontal1")->trigger();
  SettleWindows();
  const QRect top = first->geometry(), bottom = second->geometry();
  EXPECT_FALSE(first->isMaximized());
  // Tiled horizontally, both windows share x and the full width and the first ends above the
  // second. Tiled vertically, they share y and the full height and the first ends left of the
  // second.
  EXPECT_EQ(top.x(), bottom.x());
  EXPECT_EQ(top.width(), area.width());
  EXPECT_EQ(bottom.width(), area.width());
  EXPECT_LE(top.bottom(), bottom.top());
  EXPECT_TRUE(SaveScreenshot(form, "TMainForm-tile-horizontally"));

  form.Action("WindowTileVertical1")->trigger();
  SettleWindows();
  const QRect left = first->geometry(), right = second->geometry();
  EXPECT_EQ(left.y(), right.y());
  EXPECT_EQ(left.height(), area.height());
  EXPECT_EQ(right.height(), area.height());
  EXPECT_LE(left.right(), right.left());
  // The vertical layout must differ from the horizontal one, which proves the second command
  // actually moved the windows.
  EXPECT_NE(left, top);
  EXPECT_TRUE(SaveScreenshot(form, "TMainForm-tile-vertically"));
}

TEST_F(Toolbar, EveryEditorAnObjectOpensIsBuilt) {
  // The 7 object codes, each at levels "1" and "2", are walked. Every editor class
  // EditorClassesFor names must be registered with the form's editor registry.
  for (char code : std::string("SFMCVTB")) {
    for (const char* level : {"1", "2"}) {
      for (std::string_view className : shell::EditorClassesFor(code, level)) {
        EXPECT_TRUE(form.editors().IsRegistered(className)) << className;
      }
    }
  }
}

TEST_F(Toolbar, MessageGridsShowTheirTitlesWholeAndFillTheirPane) {
  form.SideButton('M')->click();
  SettleWindows();
  for (const char* name : {"StringGrid2", "StringGrid3"}) {
    auto* grid = form.findChild<QTableWidget*>(name);
    ASSERT_NE(grid, nullptr) << name;
    int total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QString title = grid->horizontalHeaderItem(c)->text();
      // Each column must be at least as wide as its header's size hint and strictly wider than its
      // title text, so no title is cut off.
      EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c))
          << name << " " << title.toStdString();
      EXPECT_GT(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(title))
          << name << " " << title.toStdString();
      total += grid->columnWidth(c);
    }
    // The column widths together must reach the viewport width, so the columns leave no empty
    // strip at the right.
    EXPECT_GE(total, grid->viewport()->width()) << name;
  }
  // The main window's caption bar and the pictures show the grids as the
  // user first sees them.
  EXPECT_TRUE(SaveScreenshot(form, "TMainForm-message-grids"));
}

TEST_F(Toolbar, ThePartnersDirectoryGridShowsItsTitlesAndFoldersWhole) {
  form.SideButton('F')->click();
  SettleWindows();
  QMdiSubWindow* partner = WindowOf(form, "TBpForm");
  ASSERT_NE(partner, nullptr);
  auto* grid = partner->widget()->findChild<QTableWidget*>("StringGrid1");
  ASSERT_NE(grid, nullptr);
  // Narrow, as when tiled beside the scenario editor.
  partner->showNormal();
  partner->resize(420, 560);
  SettleWindows();
  ASSERT_GT(grid->rowCount(), 1);
  for (int c = 0; c < grid->columnCount(); ++c) {
    for (int r = 0; r < grid->rowCount(); ++r) {
      // A cell with no item is measured as empty text, so every column still needs a positive
      // width.
      const QString text = grid->item(r, c) != nullptr ? grid->item(r, c)->text() : QString();
      EXPECT_GT(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text))
          << c << " " << text.toStdString();
    }
  }
  EXPECT_TRUE(SaveScreenshot(form, "TMainForm-partner-directories"));
}

// The height of the named widget on the named page, at the window's first
// size and after it grew by 300 pixels.
std::pair<int, int> HeightsAsItGrows(shell::LayoutForm& form, const QString& page,
                                     const char* name) {
  // Every page whose path ends with the given name is shown in turn, so if several match, the last
  // one stays current.
  form.show();
  for (const QString& path : form.PagePaths()) {
    if (path.endsWith(page)) form.ShowPage(path);
  }
  SettleWindows();
  QWidget* widget = form.findChild<QWidget*>(name);
  // A missing widget yields {0, 0}, which the caller's check that the first height is above zero
  // rejects.
  if (widget == nullptr) return {0, 0};
  const int before = widget->height();
  form.resize(form.width(), form.height() + 300);
  SettleWindows();
  return {before, widget->height()};
}

TEST_F(Toolbar, DataGridsErrorLogAndDirectoryGridGrowWithTheWindow) {
  const struct {
    bool scenario;
    const char* page;
    const char* name;
  } cases[] = {
      {true, "Source File View", "SourceView"}, {true, "Source File View", "MemoError"},
      {true, "Target File View", "TargetGrid"}, {true, "Target File View", "MemoErrorT"},
      {false, "Directories", "StringGrid1"},
  };
  for (const auto& c : cases) {
    // Each case builds a fresh window through the LayoutForm base, and it is destroyed at the end
    // of the iteration.
    std::unique_ptr<shell::LayoutForm> window;
    if (c.scenario) {
      window = std::make_unique<shell::TScForm>(nullptr);
    } else {
      window = std::make_unique<shell::TBpForm>(nullptr);
    }
    const auto [before, after] = HeightsAsItGrows(*window, c.page, c.name);
    EXPECT_GT(before, 0) << c.name;
    // Of the 300 pixels the window gains, each widget must take at least 60.
    EXPECT_GE(after, before + 60) << c.name << " " << before << " -> " << after;
  }
}

TEST_F(Toolbar, MaximisedWithTheScenarioEditorOpen) {
  form.SideButton('S')->click();
  form.showMaximized();
  SettleWindows();
  EXPECT_TRUE(form.isMaximized());
  // The maximised main window must be wider than 1200 pixels, and at that width every shown
  // toolbar button must still draw its icon.
  EXPECT_GT(form.width(), 1200);
  EXPECT_TRUE(ButtonsWithoutIcons().isEmpty()) << ButtonsWithoutIcons().join(",").toStdString();
  EXPECT_TRUE(SaveScreenshot(form, "TMainForm-scenario-maximised"));
}

}  // namespace
