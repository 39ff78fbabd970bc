// The SQL wizard's window drawn offscreen over a SQLite file: as the file
// manager the main window and "Use Metadata" open, and as the message
// wizard the launcher opens, each with a result shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/odbc/connection.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/editors/views/sql_wizard_form.h"
#include "workbench/shell/model/object_operations.h"
#include "workbench/shell/views/environment_form.h"
#include "workbench/shell/views/main_form.h"

namespace {

using shell_test::AnsweringPrompt;
using shell_test::Home;

// Builds the same kind of SQLite connection string, with "SQLite3" used when the build's driver
// macro is empty.
std::string SqliteConnection(const std::string& file) {
  const std::string driver = SQLITE_ODBC_DRIVER;
  return "Driver=" + (driver.empty() ? std::string("SQLite3") : driver) + ";Database=" + file;
}

// Each window test starts from parts.db with three rows in parts. The hooks give the form the
// prompt, the home as data-link folder, a message factory and a connection editor.
class SqlWizardWindow : public testing::Test {
 protected:
  SqlWizardWindow() {
    connection = SqliteConnection(home / "parts.db");
    odbc::Connection db(connection);
    db.ExecuteCommand("CREATE TABLE parts (ID INTEGER, NAME TEXT)");
    db.ExecuteCommand("INSERT INTO parts VALUES (1, 'bolt'), (2, 'nut'), (3, 'washer')");
    hooks.prompt = &prompt;
    hooks.dataLinkDir = [this] { return home.path(); };
    // The factory writes and loads a fresh skeleton per call, and returns nullptr when loading
    // fails.
    hooks.newMessage = [this]() -> editors::MessageEditor* {
      home.Write("New_Message1.for", shell::SkeletonOf('M').text);
      editor.FileName = home / "New_Message1.for";
      return editor.loadmessage() ? &editor : nullptr;
    };
    // The connection editor records the text it was given and always answers with the real
    // connection.
    hooks.editConnection = [this](QWidget*, const std::string& text) -> std::optional<std::string> {
      edited.push_back(text);
      return connection;
    };
  }

  Home home;
  AnsweringPrompt prompt;
  shell::FrameWork frameWork;
  editors::MessageEditor editor{prompt, frameWork};
  editors::WizardHooks hooks;
  std::string connection;
  std::vector<std::string> edited;
};

// File-manager mode shows the file buttons and hides the message panels. The connection button
// hands the empty field to the editor and takes back its answer.
TEST_F(SqlWizardWindow, AsFileManagerItEditsAndRunsADbLinkFile) {
  editors::TWizDB form(hooks);
  form.ShowFileButtons(true);
  form.ShowMessagePanels(false);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Manage SQL's and Stored Procedures");
  EXPECT_EQ(form.StringGrid1()->horizontalHeaderItem(0)->text(), "Paramater");
  EXPECT_EQ(form.StringGrid1()->columnCount(), 11);
  EXPECT_TRUE(form.Action("ToolButton7")->isVisible());
  EXPECT_FALSE(form.findChild<QPushButton*>("BitBtn4")->isVisible());

  form.findChild<QToolButton*>("SpeedButton9")->click();
  EXPECT_EQ(edited, std::vector<std::string>{""});
  EXPECT_EQ(form.ConnectionString()->text().toStdString(), connection);
  // The second SELECT is an unended tail, so only the three-row result is shown and the status
  // says the rest was skipped.
  form.Memo1()->setPlainText("SELECT ID, NAME FROM parts ORDER BY ID\n;\nSELECT 'left over'");
  form.Action("BitBtn1")->trigger();
  EXPECT_TRUE(prompt.shown.empty()) << testing::PrintToString(prompt.shown);
  ASSERT_EQ(form.DBGrid1()->rowCount(), 3);
  EXPECT_EQ(form.DBGrid1()->horizontalHeaderItem(1)->text(), "NAME");
  EXPECT_EQ(form.DBGrid1()->item(2, 1)->text(), "washer");
  EXPECT_EQ(form.StatusBar1()->currentMessage(),
            "Done - lines after the last ';' were not executed");
  // With rows 0 to 2, "last" moves the grid's current row to 2.
  form.Navigate("last");
  EXPECT_EQ(form.DBGrid1()->currentRow(), 2);

  form.Action("ToolButton7")->trigger();
  form.Action("ToolButton2")->trigger();
  EXPECT_EQ(form.StatusBar1()->currentMessage(), "Changes Saved");
  EXPECT_TRUE(testing_support::SaveScreenshot(form, "TWizDB-file-manager"));
}

// The SQL button opens the form modally and blocks until it closes, so the checks run in a
// zero-delay timer that fires inside that modal loop. They find the form as the active modal
// widget.
TEST_F(SqlWizardWindow, AsMessageWizardItMakesAMessageFromTheResult) {
  editors::TWizMsg launcher(hooks);
  ASSERT_TRUE(launcher.Button("SQLButton")->isEnabled());
  QString opened;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<editors::TWizDB*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    opened = form->windowTitle();
    EXPECT_FALSE(form->Action("ToolButton1")->isVisible());
    EXPECT_TRUE(form->findChild<QPushButton*>("BitBtn5")->isVisible());
    form->ConnectionString()->setText(QString::fromStdString(connection));
    form->Action("BitBtn2")->trigger();
    // An ASSERT failing here only returns from the lambda, and the final checks on the saved
    // message then fail as well.
    ASSERT_EQ(form->ListBox2()->count(), 1);
    form->ListBox2()->setCurrentRow(0);
    form->ListBox2Click();
    EXPECT_EQ(form->ListBox3()->count(), 2);
    form->Memo1()->setPlainText("SELECT NAME, ID FROM parts WHERE ID > 1");
    form->Action("BitBtn1")->trigger();
    EXPECT_EQ(form->DBGrid1()->rowCount(), 2);
    EXPECT_TRUE(testing_support::SaveScreenshot(*form, "TWizDB-message-wizard"));
    // BitBtn5 builds the message from the result and is expected to accept the launcher. reject()
    // runs only if the form is still open, so the modal loop always ends.
    form->findChild<QPushButton*>("BitBtn5")->click();
    if (form->isVisible()) form->reject();
  });
  launcher.show();
  launcher.Button("SQLButton")->click();
  EXPECT_EQ(opened, "Manage SQL's and Stored Procedures");
  EXPECT_EQ(launcher.result(), QDialog::Accepted) << testing::PrintToString(prompt.shown);
  editors::MessageModel saved;
  saved.Load(home / "New_Message1.for");
  // Elements follow the SELECT's column order, NAME then ID, not the table's order.
  EXPECT_EQ(saved.Segment(1, 1), "SQL");
  EXPECT_EQ(saved.Element(1, 2), "NAME");
  EXPECT_EQ(saved.Element(2, 2), "ID");
  EXPECT_EQ(saved.Element(2, 3), "0");
  EXPECT_EQ(saved.Element(2, 4), "+");
}

// A failing run shows one box without the password, and hiding and showing the form keeps the
// memo. A character outside Latin-1 in the memo, or in a typed password, is refused with a box;
// the box names Latin-1 or hides the password, and the text stays as typed.
TEST_F(SqlWizardWindow, AnErrorBoxOrACharacterOutsideLatin1KeepsTheText) {
  editors::TWizDB form(hooks);
  form.show();
  form.ConnectionString()->setText(QString::fromStdString(connection + ";PWD=Sekr1tWord"));
  form.Memo1()->setPlainText("SELECT * FROM Sekr1tWord");
  EXPECT_FALSE(form.BitBtn1Click());
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].find("Sekr1tWord"), std::string::npos) << prompt.shown[0];
  form.hide();
  form.show();
  EXPECT_EQ(form.Memo1()->toPlainText(), "SELECT * FROM Sekr1tWord");

  form.Memo1()->setPlainText(QString::fromUtf8("SELECT '\u20AC'"));
  EXPECT_FALSE(form.BitBtn1Click());
  EXPECT_NE(prompt.shown.back().find("Latin-1"), std::string::npos) << prompt.shown.back();
  EXPECT_EQ(form.Memo1()->toPlainText(), QString::fromUtf8("SELECT '\u20AC'"));

  const QString typed = QString::fromStdString(connection) + QString::fromUtf8(";PWD=Sekr1t\u20AC");
  form.ConnectionString()->setText(typed);
  EXPECT_FALSE(form.BitBtn1Click());
  EXPECT_EQ(prompt.shown.back().find("Sekr1t"), std::string::npos) << prompt.shown.back();
  EXPECT_EQ(form.ConnectionString()->text(), typed);
}

// Each case builds a fresh form, lists tables and runs a query, then types new text. The action
// under test must not reload the memo, connection or parameter cell from older state.
TEST_F(SqlWizardWindow, ClickingATableOrTheNavigatorOrShowingAgainKeepsWhatWasTyped) {
  const struct {
    const char* what;
    std::function<void(editors::TWizDB&)> click;
  } kCases[] = {
      {"a table clicked", [](editors::TWizDB& form) { form.ListBox2Click(); }},
      {"the next row", [](editors::TWizDB& form) { form.Navigate("next"); }},
      {"the first row", [](editors::TWizDB& form) { form.Navigate("first"); }},
      {"the window shown again",
       [](editors::TWizDB& form) {
         form.hide();
         form.show();
       }},
  };
  for (const auto& each : kCases) {
    editors::TWizDB form(hooks);
    form.show();
    form.ConnectionString()->setText(QString::fromStdString(connection));
    form.Memo1()->setPlainText("SELECT ID FROM parts");
    form.Action("BitBtn2")->trigger();
    form.Action("BitBtn1")->trigger();
    form.ListBox2()->setCurrentRow(0);
    form.Memo1()->setPlainText("SELECT NAME\nFROM parts");
    form.ConnectionString()->setText("DSN=typed");
    // Row 0 of the widget is the first data row; the titles are the separate header.
    form.StringGrid1()->setItem(0, 0, new QTableWidgetItem("amount"));
    each.click(form);
    EXPECT_EQ(form.Memo1()->toPlainText(), "SELECT NAME\nFROM parts") << each.what;
    EXPECT_EQ(form.ConnectionString()->text(), "DSN=typed") << each.what;
    ASSERT_NE(form.StringGrid1()->item(0, 0), nullptr) << each.what;
    EXPECT_EQ(form.StringGrid1()->item(0, 0)->text(), "amount") << each.what;
  }
}

// Whether the hourglass was up as each box came.
class CursorPrompt : public AnsweringPrompt {
 public:
  shell::Answer Message(shell::MessageKind kind, const std::string& text,
                        shell::Buttons buttons) override {
    // An override cursor set while a box is up means the busy cursor was not taken down first.
    busy.push_back(QApplication::overrideCursor() != nullptr);
    return AnsweringPrompt::Message(kind, text, buttons);
  }
  std::vector<bool> busy;
};

// Both a database error and an empty result must take the busy cursor down before their single
// box, and leave none behind afterwards.
TEST_F(SqlWizardWindow, AnErrorBoxComesUpWithTheNormalCursor) {
  const struct {
    const char* what;
    const char* sql;
  } kCases[] = {
      {"a failing statement", "SELECT * FROM nowhere"},
      {"no record", "SELECT ID FROM parts WHERE ID < 0"},
  };
  for (const auto& each : kCases) {
    CursorPrompt boxes;
    hooks.prompt = &boxes;
    editors::TWizDB form(hooks);
    form.show();
    form.ConnectionString()->setText(QString::fromStdString(connection));
    form.Memo1()->setPlainText(each.sql);
    EXPECT_FALSE(form.BitBtn1Click()) << each.what;
    EXPECT_EQ(boxes.busy, std::vector<bool>{false}) << each.what;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << each.what;
  }
}

TEST(SqlWizardInMainWindow, UseMetadataOpensTheWizardWithTheSelectedText) {
  Home home;
  // The whole sample home is copied, so the main window starts with a complete configuration.
  std::filesystem::copy(SAMPLE_HOME, home.path(), std::filesystem::copy_options::recursive);
  AnsweringPrompt prompt;
  shell::TMainForm main{prompt, nullptr, shell::SystemClock()};
  main.FormCreate({home.path(), {}, "qomby"});
  main.show();
  main.FormActivate();

  shell::TEnvForm options(main.state(), main, home / "user", &main);
  options.show();
  auto* metadata = options.findChild<QPlainTextEdit*>("Memo1");
  ASSERT_NE(metadata, nullptr);
  metadata->setPlainText("-- note\nSELECT ID\nFROM parts\n-- end");
  QTextCursor cursor = metadata->textCursor();
  // "-- note\n" is 8 characters, so position 8 starts at SELECT. Adding "SELECT ID\n" (10) and
  // "FROM parts" (10) ends at 28, so the selection is exactly the two SQL lines.
  cursor.setPosition(8);
  cursor.setPosition(28, QTextCursor::KeepAnchor);
  metadata->setTextCursor(cursor);

  QString memo;
  bool fileButtons = false, panels = true;
  // Button4 opens the wizard modally, so its state is read from a timer inside the modal loop, and
  // reject() closes it.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<editors::TWizDB*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    memo = form->Memo1()->toPlainText();
    fileButtons = form->Action("ToolButton2")->isVisible();
    panels = form->findChild<QPushButton*>("BitBtn4")->isVisible();
    form->reject();
  });
  options.findChild<QPushButton*>("Button4")->click();
  EXPECT_EQ(memo, "SELECT ID\nFROM parts");
  EXPECT_TRUE(fileButtons);
  EXPECT_FALSE(panels);
  // The selected text reaches the form without being left in the shared state afterwards.
  EXPECT_TRUE(main.state().SqlWizardText.empty());
}

}  // namespace
