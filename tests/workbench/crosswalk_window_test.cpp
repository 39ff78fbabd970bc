// The CrossWalks window drawn offscreen over a small crosswalk: each of its
// four pages, and tree nodes dropped on the grid by the window's own drag
// payload.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <string>

#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/filters_form.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::Home;
using shell_test::ScriptedPrompt;

// Builds one CRLF-terminated line per cell, each prefixed by the tag: Lines("X+", {"a", ""}) gives
// "X+a\r\nX+\r\n". An empty cell still yields its own line, so each value keeps its place in the
// list.
std::string Lines(const std::string& tag, const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += tag + cell + "\r\n";
  return text;
}

// A flat source HDR (H1, H2) and a target with BEG (353, 92) under no loop.
const std::string kSource =
    "FORMAT6+FIXED80\r\n" +
    Lines("RECDIC+", {"", "HDR", "", "M", "Header", "1", "2", "", "", "", "S"}) +
    Lines("RECDATA+", {"HDR", "1", "H1", "10", "", "M", "Order", "", "", "", "D"}) +
    Lines("RECDATA+", {"HDR", "2", "H2", "8", "", "M", "Date", "", "", "", "D"});
const std::string kTarget =
    "FORMAT6+X12\r\n" +
    Lines("RECDIC+", {"", "BEG", "*", "M", "Beginning", "1", "2", "", "", "", "S"}) +
    Lines("RECDATA+", {"BEG", "1", "353", "2", "*", "M", "Purpose", "", "", "", "D"}) +
    Lines("RECDATA+", {"BEG", "2", "92", "2", "*", "M", "Type", "", "", "", "D"});
// The FILTER lines name the crosswalk and the two message files that SetUp writes under messages/.
// The first MAP row links HDR H1 to BEG with "353,92" and the cell "VAL(00),KEEP1", which the Zoom
// page splits into two formula rows. The second row leaves H2 unmapped, so the drop test has empty
// target cells to fill.
const std::string kCrosswalk =
    "FILTER+ORDERS\r\nFILTER1+ORDERS\r\nFILTER2+FLAT.for\r\nFILTER3+X12.for\r\n" +
    Lines("MAP+", {"HDR", "H1", "BEG", "353,92", "VAL(00),KEEP1", "Y", "", ""}) +
    Lines("MAP+", {"HDR", "H2", "", "", "", "", "", ""});

// Every test gets its own temporary home with both message files and the crosswalk. The window is
// already sized and shown when the file opens, so its grids have laid-out cells whose rectangles
// DropNode can aim at.
class CrosswalkWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message files must exist before OpenFile, because both trees are expected to be filled
    // once the crosswalk that names them has opened.
    home.Write("messages/FLAT.for", kSource);
    home.Write("messages/X12.for", kTarget);
    home.Write("crosswalks/ORDERS_4010.fil", kCrosswalk);
    form.resize(1100, 640);
    form.show();
    form.OpenFile(home / "crosswalks/ORDERS_4010.fil");
  }

  // Sends a drag payload of a tree onto a grid cell; true when taken.
  bool DropNode(QTableWidget* table, char side, const char* text, int row, int col) {
    // The payload is one side byte ('S' or 'T' in these tests) followed by the node text, under
    // the window's own MIME type.
    QMimeData data;
    data.setData(editors::kCrosswalkNodeMime, QByteArray(1, side) + text);
    // The helper's row is 1-based and its column 0-based: DropNode(grid, 'T', "BEG", 2, 2) aims at
    // model index (1, 2), the second crosswalk row.
    const QRect cell = table->visualRect(table->model()->index(row - 1, col));
    // A drop reaches only the widget that took the drag as it entered.
    QDragEnterEvent enter(cell.center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views take drag events on their viewport, not on the table widget itself.
    QCoreApplication::sendEvent(table->viewport(), &enter);
    // A column that refuses the drag as it enters gets no drop at all, so the helper reports false
    // without sending one.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(cell.center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &drop);
    return drop.isAccepted();
  }

  Home home;
  ScriptedPrompt prompt;
  shell::FrameWork frameWork;
  // Members are built in declaration order, and form takes references to prompt and frameWork and
  // a pointer to rules, so these must be declared before it.
  editors::TBruleform rules{prompt, "Kalmora "};
  editors::TFilters form{prompt, frameWork, {home / "messages", "*.for", "Kalmora"}, &rules};
};

TEST_F(CrosswalkWindow, ShowsEachPage) {
  // gtest streams the message only when the expectation fails, so front() is read only when shown
  // has an entry.
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  EXPECT_EQ(form.windowTitle(), "CrossWalks");
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit2")->text(), "ORDERS");
  // 4010 appears only in the file name ORDERS_4010.fil, never in the file's content, so this
  // checks that the name itself fills Edit7.
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit7")->text(), "4010");
  EXPECT_EQ(form.StringGrid1()->horizontalHeaderItem(3)->text(), "DEST DATA ELEMENT");
  // One grid row for each of the two MAP lines.
  EXPECT_EQ(form.StringGrid1()->rowCount(), 2);
  EXPECT_GT(form.TreeView1()->topLevelItemCount(), 0);
  EXPECT_GT(form.TreeView2()->topLevelItemCount(), 0);
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TFilters-crosswalk"));

  // The Zoom page shows the current row, so the H1-to-BEG mapping in row 0 is selected first.
  form.StringGrid1()->setCurrentCell(0, 0);
  form.ShowPage(editors::CrosswalkPage::Zoom);
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit5")->text(), "BEG");
  ASSERT_EQ(form.Formulagrid()->rowCount(), 2);
  EXPECT_EQ(form.Formulagrid()->item(1, 1)->text(), "KEEP1");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TFilters-zoom"));

  form.ShowPage(editors::CrosswalkPage::CrossReference);
  EXPECT_EQ(form.CrossRef()->horizontalHeaderItem(1)->text(), "001");
  EXPECT_EQ(form.CrossRef()->item(0, 0)->text(), "BEG");
  EXPECT_EQ(form.CrossRef()->item(1, 2)->text(), "KEEP1");
  // Source segment and element appear in one cell, joined by a space.
  EXPECT_EQ(form.CrossRef()->item(2, 1)->text(), "HDR H1");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TFilters-crossreference"));

  form.ShowPage(editors::CrosswalkPage::Parameters);
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit1")->text(), "ORDERS");
  EXPECT_EQ(form.findChild<QComboBox*>("ComboBox1")->currentText(), "4.0");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TFilters-parameters"));
  // Moving through all the pages raised no message box.
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(CrosswalkWindow, DroppedNodesFillOnlyTheirColumns) {
  // Row 2 is the unmapped H2 row, and a target node is taken in column 2.
  EXPECT_TRUE(DropNode(form.StringGrid1(), 'T', "BEG", 2, 2));
  // A source node is refused in the target column at drag-enter, so the drop is never sent.
  EXPECT_FALSE(DropNode(form.StringGrid1(), 'S', "H1", 2, 2));
  EXPECT_TRUE(DropNode(form.StringGrid1(), 'S', "H2", 2, 1));
  // The drops reach the editor's rows as well as the grid: HDR stays, H2 fills the element column
  // and BEG the target segment, while every other cell stays empty.
  EXPECT_EQ(form.editor().Rows()[1],
            (std::vector<std::string>{"HDR", "H2", "BEG", "", "", "", "", ""}));
  EXPECT_EQ(form.StringGrid1()->item(1, 2)->text(), "BEG");
}

// Returns the first MDI sub-window whose widget is a TFilters, or nullptr; qobject_cast yields
// null for every other widget type.
editors::TFilters* OpenCrosswalk(const shell::TMainForm& main) {
  for (QMdiSubWindow* window : main.ClientArea()->subWindowList()) {
    if (auto* found = qobject_cast<editors::TFilters*>(window->widget())) return found;
  }
  return nullptr;
}

// The sample crosswalk names its messages in lower case; the files are not.
TEST(CrosswalkInMainWindow, TheSampleOpensWithBothTreesAndTheToolbarReachesIt) {
  ScriptedPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  // SAMPLE_HOME holds the bundled sample, opened as user "qomby".
  main.FormCreate({SAMPLE_HOME, {}, "qomby"});
  main.show();
  main.FormActivate();
  // 'C' is the same letter used elsewhere for the crosswalk kind. The click is expected to open a
  // crosswalk window in the client area.
  main.SideButton('C')->click();
  editors::TFilters* crosswalk = OpenCrosswalk(main);
  ASSERT_NE(crosswalk, nullptr);
  EXPECT_TRUE(prompt.shown.empty()) << prompt.shown.front();
  // The edits show the file names in the message-file case, although the crosswalk writes them in
  // lower case.
  EXPECT_EQ(crosswalk->editor().Edit2, "X12_850");
  EXPECT_EQ(crosswalk->editor().Edit7, "FLAT");
  EXPECT_GT(crosswalk->StringGrid1()->rowCount(), 1);
  EXPECT_GT(crosswalk->TreeView1()->topLevelItemCount(), 0);
  EXPECT_GT(crosswalk->TreeView2()->topLevelItemCount(), 0);

  // RunEditorCommand dispatches by editor class and command name and returns true when it was
  // handled. Switching to formulae and back with "tv1" proves the toolbar reaches this window.
  EXPECT_TRUE(main.RunEditorCommand("TFilters", "ShowFormulae1Click"));
  EXPECT_EQ(crosswalk->TreeView1()->topLevelItem(0)->text(0), "Formulae");
  EXPECT_TRUE(main.RunEditorCommand("TFilters", "tv1"));
  EXPECT_EQ(crosswalk->TreeView1()->topLevelItem(0)->text(0), "Segments");
  EXPECT_TRUE(prompt.shown.empty());
}

}  // namespace
