// The workbench's users: scrambling, the login check, passwords kept as
// salted hashes (an old scrambled one accepted once), the rights a login
// gives, the own profile update, and the manager's adding and deleting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings/settings_store.h"
#include "tests/workbench/shell_fakes.h"
#include "workbench/shell/model/users_file.h"

namespace {

using shell::UsersFile;
using shell_test::Home;

// A prompt whose input boxes answer from a script too (nothing once used up).
class AnsweringPrompt : public shell_test::ScriptedPrompt {
 public:
  // Answers are used front first, and a nullopt entry acts as a cancelled box.
  std::deque<std::optional<std::string>> inputs;
  std::optional<std::string> Input(const std::string& caption, const std::string& label,
                                   const std::string& value) override {
    // The base call records the box in shown, so every input box adds one entry there.
    ScriptedPrompt::Input(caption, label, value);
    if (inputs.empty()) return std::nullopt;
    std::optional<std::string> next = inputs.front();
    inputs.pop_front();
    return next;
  }
  // Password boxes are counted apart: what they ask must not be shown.
  int secretInputs = 0;
  std::optional<std::string> SecretInput(const std::string& caption,
                                         const std::string& label) override {
    // A secret box is counted and then answered through Input, so it takes from the same queue and
    // is recorded in shown too.
    ++secretInputs;
    return Input(caption, label, "");
  }
};

// A users.ini as an older installation wrote it: the password scrambled,
// not hashed.
std::string OldStyleUser(const std::string& name, const std::string& password) {
  // The section name, the keys "pass" and "field1" and their values are all scrambled. The stored
  // field1 value "north" is read back later as parameter 0.
  return "[" + shell::encript(name) + "]\r\n" + shell::encript("pass") + "=" +
         shell::encript(password) + "\r\n" + shell::encript("field1") + "=" +
         shell::encript("north") + "\r\n";
}

TEST(Scrambling, EveryAllowedCharacterComesBackAtItsLength) {
  std::string all;
  // The loop collects every printable ASCII character from 32 to 126 that validkey accepts.
  for (int c = 32; c <= 126; ++c) {
    if (shell::validkey(static_cast<char>(c))) all += static_cast<char>(c);
  }
  for (const std::string& text : {all, std::string("qomby"), std::string("ninechars")}) {
    const std::string scrambled = shell::encript(text);
    // Scrambling must keep the length, be undone by decript and give the same result each time. It
    // must never produce '=', CR or LF, any of which would break the key=value lines of users.ini.
    EXPECT_EQ(scrambled.size(), text.size()) << text;
    EXPECT_EQ(shell::decript(scrambled), text) << text;
    EXPECT_EQ(shell::encript(text), scrambled) << text;
    EXPECT_EQ(scrambled.find_first_of("=\r\n"), std::string::npos) << text;
  }
  EXPECT_NE(shell::encript("qomby"), "qomby");
}

TEST(Scrambling, TheKeyFilterDropsWhatAPasswordMayNotHold) {
  struct Case {
    char key;
    bool kept;
  };
  for (const Case c :
       {Case{'a', true}, Case{' ', true}, Case{'~', true}, Case{'\b', true}, Case{'/', false},
        Case{'=', false}, Case{'\t', false}, Case{static_cast<char>(0xE9), false}}) {
    // filterkey keeps letters, space, '~' and backspace. It drops '/', '=', tab and a byte above
    // 127 such as 0xE9.
    EXPECT_EQ(shell::filterkey(c.key).has_value(), c.kept) << static_cast<int>(c.key);
  }
}

TEST(Login, EachRefusalHasItsMessage) {
  Home home;
  UsersFile(home / "users.ini").WriteUser("ann", "right", {});
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    std::string message;
  };
  // The checks run in order: empty name or password first, then forbidden characters, then an
  // unknown user, then a wrong password, which is case-sensitive ("Right" fails against "right").
  // An empty message means the login is accepted, and the two empty-field messages end in a space.
  const std::vector<Case> cases = {
      {"empty name", "", "right", "You must fill out the User Name and Password fields "},
      {"empty password", "ann", "", "You must fill out the User Name and Password fields "},
      {"equals sign", "ann", "a=b", "= is not a valid char in password"},
      {"slash", "ann", "a/b", "/ is not a valid char in password"},
      {"wrong user", "bob", "right", "Wrong Username"},
      {"wrong password", "ann", "Right", "Wrong Password"},
      {"accepted", "ann", "right", ""},
  };
  for (const Case& c : cases) {
    // Each case opens a fresh UsersFile, so it reads the file as written rather than state kept
    // from an earlier case.
    UsersFile users(home / "users.ini");
    EXPECT_EQ(shell::CheckLogin(users, c.user, c.password), c.message) << c.name;
  }
}

TEST(Login, AMissingUsersFileHasNoUsers) {
  Home home;
  UsersFile users(home / "users.ini");
  // A users file that does not exist reads as one with no users, so any name is refused as
  // unknown.
  EXPECT_EQ(shell::CheckLogin(users, "qomby", "x"), "Wrong Username");
  EXPECT_TRUE(users.Names().empty());
}

TEST(Login, AnOldScrambledPasswordIsAcceptedOnceAndThenStoredHashed) {
  Home home;
  home.Write("users.ini", OldStyleUser("ann", "secret"));
  {
    UsersFile users(home / "users.ini");
    EXPECT_EQ(shell::CheckLogin(users, "ann", "secret"), "");
  }
  const std::string rewritten = home.Read("users.ini");
  // After the accepted old-style login, the scrambled password is gone from the file. The same
  // password still logs in, another is refused, and field1 survives as parameter 0.
  EXPECT_EQ(rewritten.find(shell::encript("secret")), std::string::npos);
  UsersFile again(home / "users.ini");
  EXPECT_EQ(shell::CheckLogin(again, "ann", "secret"), "");
  EXPECT_EQ(shell::CheckLogin(again, "ann", "other"), "Wrong Password");
  EXPECT_EQ(again.Parameters("ann")[0], "north");
}

TEST(Login, TwoUsersWithOnePasswordStoreDifferentHashes) {
  Home home;
  UsersFile users(home / "users.ini");
  users.WriteUser("a", "same", {});
  users.WriteUser("b", "same", {});
  const std::string text = home.Read("users.ini");
  EXPECT_EQ(text.find(shell::encript("same")), std::string::npos);
  // Two hashes of the same password differ because of the salt, so the two users' stored lines
  // differ too.
  EXPECT_NE(shell::HashPassword("same"), shell::HashPassword("same"));
}

TEST(Login, ANewUsersFileIsKeptFromOthers) {
  Home home;
  UsersFile(home / "users.ini").WriteUser("ann", "pw", {});
  struct stat info {};
  ASSERT_EQ(::stat((home / "users.ini").c_str(), &info), 0);
  // The low three mode bits are the read, write and execute rights of other users; all of them
  // must be clear.
  EXPECT_EQ(info.st_mode & 07, 0u);
}

TEST(Login, TheRightsFollowTheAccount) {
  struct Case {
    std::optional<shell::Credentials> login;
    bool options, profile, manage;
    bool terminated;
  };
  // qomby gets every right and ann only the profile. A cancelled login terminates the host, leaves
  // Options enabled and disables the profile and user management. The login is asked exactly once
  // in each case.
  const std::vector<Case> cases = {
      {shell::Credentials{"qomby", "pw"}, true, true, true, false},
      {shell::Credentials{"ann", "pw"}, false, true, false, false},
      {std::nullopt, true, false, false, true},
  };
  for (const Case& c : cases) {
    Home home;
    home.Write("kalmora.ini", "USRSEC+Y\r\n");
    shell_test::ScriptedLogin login(c.login);
    shell_test::Workbench bench(&login);
    bench.Start(home);
    const std::string who = c.login ? c.login->name : "(none)";
    EXPECT_EQ(login.asked, 1) << who;
    EXPECT_EQ(bench.state.OptionsEnabled, c.options) << who;
    EXPECT_EQ(bench.state.UserProfileEnabled, c.profile) << who;
    EXPECT_EQ(bench.state.ManageUsersEnabled, c.manage) << who;
    EXPECT_EQ(bench.host.terminated, c.terminated) << who;
  }
}

// Records the profile handed to Edit and returns the scripted answer, where nullopt stands for a
// cancelled window.
class ScriptedProfile : public shell::ProfileWindow {
 public:
  std::optional<shell::UserProfile> answer;
  std::optional<shell::UserProfile> shown;
  std::optional<shell::UserProfile> Edit(const shell::UserProfile& profile) override {
    shown = profile;
    return answer;
  }
};

TEST(Profile, AnUpdateTakesTheNewPasswordForTheRestOfTheRun) {
  Home home;
  shell::UserParameters parameters;
  // Parameter 23 is set so the test can check that the profile window receives existing
  // parameters.
  parameters[23] = "last";
  UsersFile(home / "users.ini").WriteUser("ann", "old", parameters);
  ScriptedProfile window;
  window.answer = shell::UserProfile{"ann", "new", parameters};
  window.answer->parameters[0] = "first";
  shell_test::ScriptedPrompt prompt;
  std::string password = "old";

  // password is passed by reference, and an accepted update replaces it with the new one.
  shell::UpdateUser(home / "users.ini", "ann", password, window, prompt);
  ASSERT_TRUE(window.shown);
  EXPECT_EQ(window.shown->parameters[23], "last");
  EXPECT_EQ(password, "new");
  EXPECT_EQ(prompt.shown, std::vector<std::string>{"User Profile Updated"});

  // The second update succeeds only because password already holds "new", which matches the
  // rewritten file.
  shell::UpdateUser(home / "users.ini", "ann", password, window, prompt);
  EXPECT_EQ(prompt.shown.back(), "User Profile Updated");
  UsersFile users(home / "users.ini");
  EXPECT_EQ(shell::CheckLogin(users, "ann", "new"), "");
  EXPECT_EQ(users.Parameters("ann")[0], "first");
}

TEST(Profile, RefusalsWriteNothing) {
  struct Case {
    const char* name;
    std::string user, password;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty password", "ann", "", "User Name and Password cannot be null "},
      {"unknown user", "bob", "pw", "User not found"},
      {"wrong password", "ann", "nope", "Wrong password"},
  };
  for (const Case& c : cases) {
    Home home;
    UsersFile(home / "users.ini").WriteUser("ann", "pw", {});
    const std::string before = home.Read("users.ini");
    ScriptedProfile window;
    shell_test::ScriptedPrompt prompt;
    std::string password = c.password;
    // Each refusal shows exactly one message, never opens the profile window and leaves users.ini
    // byte for byte as it was.
    shell::UpdateUser(home / "users.ini", c.user, password, window, prompt);
    EXPECT_EQ(prompt.shown, std::vector<std::string>{c.message}) << c.name;
    EXPECT_FALSE(window.shown) << c.name;
    EXPECT_EQ(home.Read("users.ini"), before) << c.name;
  }
}

TEST(UserManager, ListsInFileOrderAndAddsWithTheNewUserPassword) {
  Home home;
  UsersFile(home / "users.ini").WriteUser("zed", "pw", {});
  UsersFile(home / "users.ini").WriteUser("amy", "pw", {});
  AnsweringPrompt prompt;
  const store::SettingsStore store;
  shell::UserManager manager(home / "users.ini", store, prompt);
  // Names follows file order, not alphabetical order, so zed comes before amy.
  EXPECT_EQ(manager.Names(), (std::vector<std::string>{"zed", "amy"}));

  prompt.inputs = {std::string("new one"), std::string("")};
  // The first click receives "new one" and adds it. The second receives an empty name and adds
  // nothing. A new user's password is "mavo".
  manager.BitBtn2Click();
  manager.BitBtn2Click();
  EXPECT_EQ(manager.Names(), (std::vector<std::string>{"zed", "amy", "new one"}));
  UsersFile users(home / "users.ini");
  EXPECT_EQ(shell::CheckLogin(users, "new one", "mavo"), "");
}

TEST(UserManager, AddingAnExistingUserAsksFirst) {
  struct Case {
    const char* name;
    std::string user;
    shell::Answer answer;
    bool reset;
    std::size_t questions;
  };
  const std::vector<Case> cases = {
      {"yes resets", "ann", shell::Answer::Yes, true, 1},
      {"no keeps", "ann", shell::Answer::No, false, 1},
      {"manager never reset", "qomby", shell::Answer::Yes, false, 1},
  };
  for (const Case& c : cases) {
    Home home;
    shell::UserParameters parameters;
    parameters[0] = "kept";
    UsersFile(home / "users.ini").WriteUser(c.user, "pw", parameters);
    AnsweringPrompt prompt;
    prompt.inputs = {c.user};
    prompt.answers = {c.answer};
    const store::SettingsStore store;
    shell::UserManager manager(home / "users.ini", store, prompt);
    // For an existing name, one question is asked. Yes resets the password to "mavo" and clears
    // parameter 0, No keeps both, and qomby is never reset even on Yes.
    manager.BitBtn2Click();
    UsersFile users(home / "users.ini");
    EXPECT_EQ(shell::CheckLogin(users, c.user, "mavo").empty(), c.reset) << c.name;
    EXPECT_EQ(users.Parameters(c.user)[0].empty(), c.reset) << c.name;
    // The input box's label and one box about the existing user.
    EXPECT_EQ(prompt.shown.size(), 1 + c.questions) << c.name;
  }
}

TEST(UserManager, DeletingTheManagerOrNothingDoesNothing) {
  Home home;
  UsersFile(home / "users.ini").WriteUser("qomby", "pw", {});
  UsersFile(home / "users.ini").WriteUser("ann", "pw", {});
  AnsweringPrompt prompt;
  const store::SettingsStore store;
  shell::UserManager manager(home / "users.ini", store, prompt);

  // Index 0 is the manager account and nullopt means nothing is selected. Neither deletes anything
  // or shows a box.
  manager.BitBtn1Click(0);
  manager.BitBtn1Click(std::nullopt);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(manager.Names().size(), 2u);

  prompt.answers = {shell::Answer::Yes};
  // Deleting ann asks for confirmation first and then reports the deletion, leaving qomby as the
  // only user.
  manager.BitBtn1Click(1);
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"Confirm Delete User ann", "User Deleted"}));
  EXPECT_EQ(manager.Names(), std::vector<std::string>{"qomby"});
}

TEST(UserManager, RequiringALoginWithoutAManagerAsksForItsPassword) {
  struct Case {
    const char* name;
    std::deque<std::optional<std::string>> inputs;
    bool written;
  };
  const std::vector<Case> cases = {
      {"twice alike", {std::string("boss"), std::string("boss")}, true},
      {"two different", {std::string("boss"), std::string("bass")}, false},
      {"cancelled", {std::nullopt}, false},
  };
  for (const Case& c : cases) {
    Home home;
    AnsweringPrompt prompt;
    prompt.inputs = c.inputs;
    const store::SettingsStore store;
    // The manager's password is asked twice through secret boxes and written only if both answers
    // match. Cancelling the first box ends it after that one box, which is why the count of secret
    // boxes equals the number of scripted inputs.
    EXPECT_EQ(shell::EnsureManagerAccount(home / "users.ini", store, prompt), c.written) << c.name;
    UsersFile users(home / "users.ini");
    EXPECT_EQ(shell::CheckLogin(users, "qomby", "boss").empty(), c.written) << c.name;
    EXPECT_EQ(prompt.secretInputs, static_cast<int>(c.inputs.size())) << c.name;
  }
}

}  // namespace
