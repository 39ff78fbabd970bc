// The scenario editor's handlers on its form model: "Use SSL", the kinds'
// pages, the message lists and the pickers.
#include "workbench/shell/model/scenario_editor.h"

#include <gtest/gtest.h>

#include "shell_fakes.h"
#include "workbench/shell/model/form_layouts.h"

namespace {

using shell::FormModel;
using shell::Side;

// One row of the UseSsl table: name becomes the generated test's suffix, url is the input, checked
// is the "Use SSL" state, and expected is the text SslUrl must return.
struct SslCase {
  std::string name;
  std::string url;
  bool checked;
  std::string expected;
};

class UseSsl : public ::testing::TestWithParam<SslCase> {};

// Each row calls SslUrl directly, without a form, so only the string rule is under test here.
TEST_P(UseSsl, RewritesOnlyTheScheme) {
  const SslCase& c = GetParam();
  EXPECT_EQ(shell::SslUrl(c.url, c.checked), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Editor, UseSsl,
    ::testing::Values(
        SslCase{"NoSchemeChecked", "h.com", true, "https://h.com"},
        SslCase{"SecureUnchecked", "https://h.com", false, "http://h.com"},
        SslCase{"PlainChecked", "HTTP://h/x", true, "https://h/x"},
        SslCase{"HttpsInThePathChecked", "http://h/https/x", true, "https://h/https/x"},
        SslCase{"HttpsInThePathUnchecked", "http://h/https/x", false, "http://h/https/x"},
        SslCase{"OtherSchemeChecked", "ftp://h", true, "ftp://h"}),
    [](const auto& info) { return info.param.name; });

TEST(ScenarioEditor, CheckingAndUncheckingUseSslOnTheFormGoesThereAndBack) {
  FormModel form(shell::kScFormLayout);
  form.SetText("cbURL", "h.com");
  form.SetChecked("cbSSL", true);
  shell::SslClick(form, "cbSSL");
  EXPECT_EQ(form.Text("cbURL"), "https://h.com");
  form.SetChecked("cbSSL", false);
  shell::SslClick(form, "cbSSL");
  EXPECT_EQ(form.Text("cbURL"), "http://h.com");
}

// A ShownKind of -1 means no page is shown. Kind 4 is shown first so that the switch to 0 must
// also hide it. The Target side stays at -1 because only Side::Source was clicked.
TEST(ScenarioEditor, ChoosingHttpThenDataFileLeavesOnlyTheDataFilePage) {
  FormModel form(shell::kScFormLayout);
  EXPECT_EQ(shell::ShownKind(form, Side::Source), -1);
  form.SetItemIndex("RadioGroup1", 4);
  shell::RadioGroupClick(form, Side::Source);
  form.SetItemIndex("RadioGroup1", 0);
  shell::RadioGroupClick(form, Side::Source);
  EXPECT_EQ(shell::ShownKind(form, Side::Source), 0);
  EXPECT_TRUE(form.Checked("CheckBox15"));
  EXPECT_FALSE(form.Checked("CheckBox8"));
  EXPECT_EQ(shell::ShownKind(form, Side::Target), -1);
}

// "empty.for" holds no bytes and is left out of both lists.
TEST(ScenarioEditor, EnteringEitherMessageListRefillsBothWithNonEmptyFiles) {
  shell_test::Home home;
  home.Write("b.for", "x");
  home.Write("a.for", "x");
  home.Write("Orders.for", "x");
  home.Write("orders.for", "x");
  home.Write("empty.for", "");
  // The runner's journal, counter marks and rewrites in progress are no
  // messages, whatever folder they share.
  home.Write(".~kalmora-job_P.ini", "x");
  home.Write(".~kalmora-marks_P.ini", "x");
  home.Write(".~kalmora42_1", "x");
  FormModel form(shell::kScFormLayout);
  form.SetText("FormatEdit", "typed");
  // Only FormatEdit is entered, yet destformatedit is refilled as well, and the text typed into
  // FormatEdit survives the refill.
  shell::FormatEditEnter(form, home.path());
  // Letters without regard to case; names differing only in case in byte
  // order.
  const std::vector<std::string> names = {"a.for", "b.for", "Orders.for", "orders.for"};
  // 'O' is 0x4F and 'o' is 0x6F, so "Orders.for" comes before "orders.for" once the case-blind
  // comparison ties.
  EXPECT_EQ(form["FormatEdit"].items, names);
  EXPECT_EQ(form["destformatedit"].items, names);
  EXPECT_EQ(form.Text("FormatEdit"), "typed");
}

TEST(ScenarioEditor, TheCrossWalkListSortsWithoutRegardToCase) {
  shell_test::Home home;
  home.Write("X12_850.fil", "x");
  home.Write("a.fil", "x");
  home.Write("Orders.fil", "x");
  FormModel form(shell::kScFormLayout);
  // The same refill, for .fil files: "a", "Orders" and "X12_850" are ordered as if all were lower
  // case.
  shell::FIlterEditEnter(form, home.path());
  EXPECT_EQ(form["FIlterEdit"].items,
            (std::vector<std::string>{"a.fil", "Orders.fil", "X12_850.fil"}));
}

// Answers every file and folder question with fixed paths, whatever title, folder or filter is
// passed, so the picker handlers run without dialogs.
class PickerPrompt : public shell_test::ScriptedPrompt {
 public:
  std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                          const std::string&) override {
    return "/t/send.txt";
  }
  std::optional<std::string> FolderName(const std::string&, const std::string&) override {
    return "/in/mail";
  }
};

TEST(ScenarioEditor, PickersFillTheirEditsAndAttachments) {
  FormModel form(shell::kScFormLayout);
  PickerPrompt prompt;
  ASSERT_TRUE(shell::PickFile(form, prompt, "Edit21", "/t", "Target (*.txt)|*.txt"));
  EXPECT_EQ(form.Text("Edit21"), "/t/send.txt");
  EXPECT_TRUE(form.Checked("CheckBox13"));
  ASSERT_TRUE(shell::PickReceivedFolder(form, prompt, "/in"));
  EXPECT_EQ(form.Text("Edit22"), "/in/mail/*.*");
  // AddAttachment gets the same OpenFileName answer, so the list holds "/t/send.txt".
  ASSERT_TRUE(shell::AddAttachment(form, prompt, "/t"));
  shell::RemoveAttachment(form);  // nothing selected: nothing removed
  EXPECT_EQ(form["ListBox1"].items, std::vector<std::string>{"/t/send.txt"});
  // Selecting row 0 is what lets the second RemoveAttachment empty the list.
  form["ListBox1"].itemIndex = 0;
  shell::RemoveAttachment(form);
  EXPECT_TRUE(form["ListBox1"].items.empty());
}

}  // namespace
