// The options window, the login, profile and user manager windows drawn
// offscreen: every page kept as a screenshot, "Create Directories" under a
// scratch root, and a start that requires a login showing the login window
// whose manager login enables "Options" and "Manage Users".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <string>

#include "platform/base/regional.h"
#include "tests/support/screenshots.h"
#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"
#include "workbench/shell/model/users_file.h"
#include "workbench/shell/views/environment_form.h"
#include "workbench/shell/views/main_form.h"
#include "workbench/shell/views/pass_form.h"
#include "workbench/shell/views/user_forms.h"

namespace {

namespace fs = std::filesystem;
using shell_test::Home;

TEST(OptionWindows, EveryPageOfTheOptionsWindowAndCreateDirectories) {
  Home home;
  // The sample kalmora.ini is copied into the scratch home, so the writes below change only the
  // copy.
  fs::copy_file(fs::path(SAMPLE_HOME) / "kalmora.ini", home / "kalmora.ini");
  home.Write("ErrorLogMan.txt", home / "logs" + ",10,\r\n");
  shell_test::Workbench bench;
  bench.Start(home);
  shell::TEnvForm form(bench.state, bench.host, home / "user");
  form.show();
  auto* pages = form.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(pages, nullptr);
  // Edit10 shows the user directory passed to the constructor with "Kalmora" appended: home/user
  // becomes home/user/Kalmora.
  EXPECT_EQ(form.findChild<QLineEdit*>("Edit10")->text().toStdString(), home / "user/Kalmora");
  for (int i = 0; i < pages->count(); ++i) {
    pages->setCurrentIndex(i);
    QString name = "TEnvForm-" + pages->tabText(i);
    // Spaces in the tab caption become underscores in the screenshot name, so a tab "A B" is saved
    // as TEnvForm-A_B.
    name.replace(' ', '_');
    EXPECT_TRUE(testing_support::SaveScreenshot(form, name.toStdString()));
  }

  const std::string root = home / "scratch/Kalmora";
  // The scratch root is set on the options and Pull runs before the button click, so the click
  // works under home/scratch/Kalmora.
  form.options().SetRoot(root);
  form.Pull();
  // The scripted Yes answers the question the click raises; without it, the prompt would have no
  // answer to give.
  bench.prompt.answers = {shell::Answer::Yes};
  form.findChild<QPushButton*>("BitBtn1")->click();
  // After the click, every entry of kHomeSubdirectories must exist under the root, kalmora.ini
  // must gain an ELOG+ line for root/Edilog, and the host must be terminated.
  for (const shell::HomeSubdirectory& sub : shell::kHomeSubdirectories) {
    EXPECT_TRUE(fs::is_directory(root + "/" + std::string(sub.name))) << sub.name;
  }
  EXPECT_NE(home.Read("kalmora.ini").find("ELOG+" + root + "/Edilog\r\n"), std::string::npos);
  EXPECT_TRUE(bench.host.terminated);
}

TEST(UserWindows, TheLoginProfileAndManagerWindows) {
  Home home;
  shell::UsersFile users(home / "users.ini");
  users.WriteUser("qomby", "boss", {});
  shell::UserParameters parameters;
  // Parameter 0 of ann is stored as "north" so the profile window can be checked to show it.
  parameters[0] = "north";
  users.WriteUser("ann", "pw", parameters);

  shell::TPassForm login;
  login.EdName()->setText("qomby");
  login.passEdit1()->setText("boss");
  login.show();
  EXPECT_TRUE(testing_support::SaveScreenshot(login, "TPassForm-login"));

  shell::TUserForm profile;
  profile.Show({"ann", "pw", parameters});
  profile.show();
  EXPECT_EQ(profile.Profile().parameters[0], "north");
  EXPECT_TRUE(testing_support::SaveScreenshot(profile, "TUserForm-profile"));

  shell_test::ScriptedPrompt prompt;
  const store::SettingsStore store;
  shell::TMgruser manager(home / "users.ini", store, prompt);
  manager.show();
  auto* list = manager.findChild<QListWidget*>("ListBox1");
  // The manager lists both users in the order they were written, so ann comes second.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "ann");
  EXPECT_TRUE(testing_support::SaveScreenshot(manager, "TMgruser-users"));
}

// Answers the next modal window: the login window with these credentials.
void LogInWhenAsked(const QString& name, const QString& password) {
  // A zero-delay single shot runs only once the event loop turns, which happens inside the modal
  // login that FormCreate opens. It therefore has to be queued before FormCreate. If the modal
  // widget is not a TPassForm, it does nothing.
  QTimer::singleShot(0, [name, password] {
    auto* form = dynamic_cast<shell::TPassForm*>(QApplication::activeModalWidget());
    if (form == nullptr) return;
    form->EdName()->setText(name);
    form->passEdit1()->setText(password);
    EXPECT_TRUE(testing_support::SaveScreenshot(*form, "TPassForm-start"));
    form->findChild<QPushButton*>("BtnOk")->click();
  });
}

TEST(UserWindows, ARequiredLoginAtTheStartGivesTheManagerItsMenus) {
  struct Case {
    const char* name;
    const char* password;
    bool manager;
  };
  // With USRSEC+Y the start asks for a login. Only qomby's login enables Options and Manage Users,
  // User Profile is enabled for both users, and a correct login shows no message box.
  for (const Case c : {Case{"qomby", "boss", true}, Case{"ann", "pw", false}}) {
    Home home;
    home.Write("kalmora.ini", "USRSEC+Y\r\n");
    shell::UsersFile users(home / "users.ini");
    users.WriteUser("qomby", "boss", {});
    users.WriteUser("ann", "pw", {});
    shell_test::ScriptedPrompt prompt;
    shell::PassFormLogin login;
    login.SetUsersFile(home / "users.ini", &prompt);
    shell::TMainForm main(prompt, &login, shell::SystemClock());
    LogInWhenAsked(c.name, c.password);
    main.FormCreate({home.path(), {}, "qomby"});
    EXPECT_TRUE(prompt.shown.empty()) << c.name;
    EXPECT_EQ(main.state().UserName, c.name);
    EXPECT_EQ(main.findChild<QAction*>("Options1")->isEnabled(), c.manager) << c.name;
    EXPECT_EQ(main.findChild<QAction*>("ManageUsers1")->isEnabled(), c.manager) << c.name;
    EXPECT_TRUE(main.findChild<QAction*>("UserProfile1")->isEnabled()) << c.name;
  }
}

}  // namespace
