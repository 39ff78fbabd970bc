// Opening a scenario into the scenario editor and saving it back: how the
// scenario line's names are completed and spread to the kinds' pages, how
// the source and target fields are composed from the pages, the line and
// the links written, the rename by "Scenario Name", and saves refused
// without touching the file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "runner/settings/scenario_file.h"
#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using runner::ScenarioArgument;
using shell::FormModel;
using shell_test::FoldersHome;
using shell_test::Home;
using shell_test::ScenarioLineOf;
using shell_test::Workbench;
using Texts = std::map<std::string, std::string>;

// The eleven quoted arguments of a scenario line, in order. The byte-exact line expected further
// down shows how bare names are completed on save: "IN.for" under msg/, "orders.txt" under src/,
// "X.fil" under xw/ and "orders.out" under out/, while "@" and empty fields are kept. Index 9 is
// the Scenario Name, empty here, so a save keeps the file name.
const std::vector<std::string> kOrders = {
    "Orders.bat", "P.ini", "IN.for", "OUT.for", "orders.txt", "X.fil", "orders.out",
    "@",          "@",     "",       ""};

// An existing scenario in Taken.bat, so a rename to "Taken" finds its file already there.
const std::vector<std::string> kTaken = {"Taken.bat", "P.ini", "",  "", "", "",
                                         "",          "@",     "@", "", ""};

struct OpenCase {
  const char* name;
  std::string line;
  Texts fields;  // component: text, with "~" for the home directory
};

// Replaces only the first "~" with the home path; no expected text here holds more than one.
std::string AtHome(const Home& home, std::string text) {
  if (const std::size_t at = text.find('~'); at != std::string::npos) {
    text.replace(at, 1, home.path());
  }
  return text;
}

TEST(ScenarioFiles, OpeningCompletesTheNamesAndSpreadsTheFileFields) {
  const OpenCase cases[] = {
      {"bare names are completed; AUTO, @ and empty names are kept",
       ScenarioLineOf(
           {"A.bat", "P.ini", "IN.for", "", "orders.txt", "", "AUTO", "@", "@", "Orders", ""}),
       {{"BatchEdit", "~/scen/A.bat"},
        {"Scenarioedit", "~/P.ini"},
        {"FormatEdit", "msg/IN.for"},
        {"destformatedit", ""},
        {"FileEdit", "src/orders.txt"},
        {"FIlterEdit", ""},
        {"DestFileEdit", "AUTO"},
        {"DBedit", "@"},
        {"DestDbEdit", "@"},
        {"BatchDesc", "Orders"},
        {"FileEdit1", "src/orders.txt"},
        {"destfileedit1", "AUTO"}}},
      {"a new scenario shows the message and source folders",
       runner::NewScenarioText("/h", "A.bat", "P.ini"),
       {{"FormatEdit", "msg/"}, {"FileEdit", "src/"}, {"FileEdit1", "src/"}, {"DBedit", "@"}}},
      {"database file fields are cut into connection, transaction and file",
       ScenarioLineOf({"A.bat", "P.ini", "IN.for", "OUT.for", "ADOMAP|DSN=in|7||", "",
                       "ADOTRG|DSN=out|8|t.out|", "@", "@", "", ""}),
       {{"ADOtransmapconnection", "DSN=in"},
        {"SourceTransID", "7"},
        {"FileEdit1", ""},
        {"ADOtransmapconnection1", "DSN=out"},
        {"TargetTransID", "8"},
        {"destfileedit1", "t.out"}}},
      {"the skeleton of a new partner has no name and no next scenario",
       runner::NewPartnerScenarioText("/h", "A.bat", "P.ini"),
       {{"BatchDesc", ""}, {"BatchUserName", ""}}},
  };
  // Each case gets a fresh home and workbench, so no opened form or written file carries over to
  // the next case.
  for (const OpenCase& c : cases) {
    Home home;
    // The partner text written here is what makes BizDesc read "P" and leaves SaveMapping
    // unchecked in the checks below.
    FoldersHome(home, "DESC+P\r\nSAVMAP+N\r\n");
    home.Write("scen/A.bat", c.line);
    Workbench bench;
    bench.Start(home);
    ASSERT_TRUE(bench.state.ScForm) << c.name;
    const FormModel& form = *bench.state.ScForm;
    // AtHome is applied to each expected text, so "~/scen/A.bat" is compared against the real home
    // path.
    for (const auto& [component, text] : c.fields) {
      EXPECT_EQ(form.Text(component), AtHome(home, text)) << c.name << ": " << component;
    }
    // Whatever the line holds, opening selects the first kind on the source side and checks both
    // CheckBox15 and CheckBox16.
    EXPECT_EQ(form.ItemIndex("RadioGroup1"), 0) << c.name;
    EXPECT_TRUE(form.Checked("CheckBox15") && form.Checked("CheckBox16")) << c.name;
    // The partner is loaded with it and its "Save Mapping" is the scenario's.
    EXPECT_EQ(bench.state.IniPath, home / "P.ini") << c.name;
    EXPECT_EQ(bench.state.BpForm->Text("BizDesc"), "P") << c.name;
    EXPECT_FALSE(form.Checked("SaveMapping")) << c.name;
    // No case may show any message box while opening.
    EXPECT_TRUE(bench.prompt.shown.empty()) << c.name;
  }
}

struct ComposeCase {
  const char* name;
  // edit changes the opened form before the save. The four strings are the expected SourceFile,
  // TargetFile, SourceLink and TargetLink fields, with "@" meaning no link.
  std::function<void(FormModel&)> edit;
  std::string sourceFile, targetFile, sourceLink, targetLink;  // "~": the home directory
};

TEST(ScenarioFiles, SavingComposesTheFileAndLinkFieldsFromThePages) {
  const ComposeCase cases[] = {
      {"a source database link",
       [](FormModel& f) {
         f.SetItemIndex("RadioGroup1", 1);
         f.SetChecked("CheckBox15", false);
         f.SetChecked("CheckBox2", true);
       },
       "~/src/DBS_Orders.inp", "out/orders.out", "~/links/Source_Orders.lik", "@"},
      {"a connection without a file name reads the database",
       [](FormModel& f) {
         // An empty FileEdit1 with a connection gives the ADOMAP field with an empty file slot. In
         // the next case the file name is left in place, and the same connection gives ADOINS
         // carrying "src/orders.txt".
         f.SetText("FileEdit1", "");
         f.SetText("ADOtransmapconnection", "DSN=in");
         f.SetText("SourceTransID", "7");
       },
       "ADOMAP|DSN=in|7||", "out/orders.out", "@", "@"},
      {"a connection with a file name stores its mapping",
       [](FormModel& f) {
         f.SetText("ADOtransmapconnection", "DSN=in");
         f.SetText("SourceTransID", "7");
       },
       "ADOINS|DSN=in|7|src/orders.txt|", "out/orders.out", "@", "@"},
      {"a target connection",
       [](FormModel& f) {
         f.SetText("ADOtransmapconnection1", "DSN=out");
         f.SetText("TargetTransID", "8");
       },
       "src/orders.txt", "ADOTRG|DSN=out|8|out/orders.out|", "@", "@"},
      {"an FTP download keeps a link path it has",
       [](FormModel& f) {
         // The link path typed into DBedit is kept as typed rather than replaced by a generated
         // name.
         f.SetItemIndex("RadioGroup1", 3);
         f.SetChecked("CheckBox5", true);
         f.SetText("LocalTxt", "/in/f.txt");
         f.SetText("DBedit", "links/mine.lik");
       },
       "/in/f.txt", "out/orders.out", "links/mine.lik", "@"},
      {"manual input on the target side",
       [](FormModel& f) {
         // Manual input on kind 5 of the target side writes the manual file as the target and
         // creates "~/links/Target_Orders.lik".
         f.SetItemIndex("RadioGroup2", 5);
         f.SetChecked("CheckBox11", true);
         f.SetText("ManualEdit2", "/m/out.txt");
       },
       "src/orders.txt", "/m/out.txt", "@", "~/links/Target_Orders.lik"},
  };
  for (const ComposeCase& c : cases) {
    Home home;
    FoldersHome(home);
    // Every case starts from the kOrders line, so each expected field differs from it only through
    // the edit.
    home.Write("scen/Orders.bat", ScenarioLineOf(kOrders));
    Workbench bench;
    bench.Start(home);
    c.edit(*bench.state.ScForm);
    // ToolButton2Click is the save; a successful save reports the full path in the status text.
    bench.state.ToolButton2Click();
    EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "scen/Orders.bat")) << c.name;
    const runner::ScenarioLine saved = runner::ReadScenarioFile(home / "scen/Orders.bat");
    EXPECT_EQ(saved[ScenarioArgument::SourceFile], AtHome(home, c.sourceFile)) << c.name;
    EXPECT_EQ(saved[ScenarioArgument::TargetFile], AtHome(home, c.targetFile)) << c.name;
    EXPECT_EQ(saved[ScenarioArgument::SourceLink], AtHome(home, c.sourceLink)) << c.name;
    EXPECT_EQ(saved[ScenarioArgument::TargetLink], AtHome(home, c.targetLink)) << c.name;
    // Every link other than "@" must exist on disk after the save; relative ones, such as
    // "links/mine.lik", are looked up under the home.
    for (const std::string& link : {c.sourceLink, c.targetLink}) {
      const std::string path = AtHome(home, link);
      if (link != "@") {
        EXPECT_TRUE(std::filesystem::exists(path.front() == '/' ? path : home / path))
            << c.name << ": " << link;
      }
    }
    EXPECT_TRUE(bench.prompt.shown.empty()) << c.name;
  }
}

TEST(ScenarioFiles, TheLineIsWrittenByteForByteAndAnEmptyNameKeepsTheFile) {
  Home home;
  FoldersHome(home);
  home.Write("scen/Orders.bat", ScenarioLineOf(kOrders));
  Workbench bench;
  bench.Start(home);
  bench.state.ToolButton2Click();
  // The bare names of kOrders come back completed and each argument is quoted. The program path
  // before the first quote stays unquoted, and the line ends in "\r\n".
  EXPECT_EQ(home.Read("scen/Orders.bat"),
            home.path() + "/kalmora \"" + home.path() + "/scen/Orders.bat\" \"" + home.path() +
                "/P.ini\" \"msg/IN.for\" \"msg/OUT.for\" \"src/orders.txt\" \"xw/X.fil\" "
                "\"out/orders.out\" \"@\" \"@\" \"\" \"\"\r\n");
  EXPECT_EQ(bench.Selected(), "Orders.bat");
}

TEST(ScenarioFiles, ANewScenarioNameRenamesTheFileAndTheLinesThatRunIt) {
  Home home;
  FoldersHome(home);
  home.Write("scen/Orders.bat", ScenarioLineOf(kOrders));
  // W.bat runs Orders.bat and then Other.bat, one scenario line each.
  std::vector<std::string> other = kOrders;
  other[0] = "Other.bat";
  const std::string workflow = ScenarioLineOf(kOrders) + ScenarioLineOf(other);
  home.Write("scen/W.bat", workflow);
  Workbench bench;
  bench.Start(home);
  ASSERT_TRUE(bench.Open("Orders.bat"));
  // A Scenario Name of "Weekly" makes the save rename Orders.bat to Weekly.bat.
  bench.state.ScForm->SetText("BatchDesc", "Weekly");
  bench.state.ToolButton2Click();

  EXPECT_FALSE(std::filesystem::exists(home / "scen/Orders.bat"));
  const std::string weekly = home / "scen/Weekly.bat";
  ASSERT_TRUE(std::filesystem::exists(weekly));
  // The renamed file's own ScenarioFile argument holds its new full path.
  EXPECT_EQ(
      runner::ScenarioArgumentText(home.Read("scen/Weekly.bat"), ScenarioArgument::ScenarioFile),
      weekly);
  // The workflow's bare name stays bare; its other line is not touched.
  std::vector<std::string> renamed = kOrders;
  renamed[0] = "Weekly.bat";
  EXPECT_EQ(home.Read("scen/W.bat"), ScenarioLineOf(renamed) + ScenarioLineOf(other));
  EXPECT_EQ(bench.Selected(), "Weekly.bat");
  EXPECT_EQ(bench.state.ScenarioFilePath, weekly);
  EXPECT_TRUE(bench.prompt.shown.empty());
}

TEST(ScenarioFiles, AScenarioFileWithoutItsPartnerIsNamedWithWhatIsWrong) {
  Home home;
  FoldersHome(home);
  // A line with a single quoted argument, so the partner argument is missing and the message
  // counts 1 of 11.
  home.Write("scen/Broken.bat", "/h/kalmora \"Broken.bat\"\r\n");
  Workbench bench;
  bench.Start(home);
  // Messages shown while starting are cleared, so only the open's message is counted.
  bench.prompt.shown.clear();
  ASSERT_TRUE(bench.Open("Broken.bat"));
  ASSERT_EQ(bench.prompt.shown.size(), 1u);
  EXPECT_EQ(bench.prompt.shown[0], "Scenario file " + (home / "scen/Broken.bat") +
                                       " names no Business Partner file: its line holds 1 of "
                                       "the 11 quoted arguments of a scenario");
  // Opening the broken file leaves it exactly as written.
  EXPECT_EQ(home.Read("scen/Broken.bat"), "/h/kalmora \"Broken.bat\"\r\n");
}

struct RefusalCase {
  const char* name;
  std::string file;  // scen/Orders.bat
  std::function<void(Workbench&)> edit;
  std::string message;  // a part of the message shown
  // Set only for the taken name. There the scenario file may already have been rewritten, so only
  // Taken.bat and the message are checked.
  bool lineWritten;     // the refusal came after the line was saved
};

TEST(ScenarioFiles, ARefusedSaveSaysWhyAndWritesNothing) {
  const std::string line = ScenarioLineOf(kOrders);
  const RefusalCase cases[] = {
      {"a double quote in a field", line,
       [](Workbench& b) { b.state.ScForm->SetText("BatchDesc", "Big \"O\""); },
       "Scenario Name (argument 10) cannot hold a double quote", false},
      {"a workflow of two lines", line + line, [](Workbench&) {}, "is a workflow of 2 scenarios",
       false},
      {"no object selected", line, [](Workbench& b) { b.state.objectType.NodeName.clear(); },
       "Save file name must be specified", false},
      {"a comma in a parameter cell of the source link", line,
       [](Workbench& b) {
         FormModel& f = *b.state.ScForm;
         f.SetItemIndex("RadioGroup1", 1);
         f.SetChecked("CheckBox2", true);
         // The comma sits in a parameter cell of the source link, and the message names
         // Source_Orders.lik. The save stops before any link or line is written.
         f["StringGrid1"].cells[1][0] = "@a,b";
       },
       "Source_Orders.lik: Parameter row 1, cell 1 cannot hold a \",\"", false},
      {"the new name is taken", line,
       [](Workbench& b) { b.state.ScForm->SetText("BatchDesc", "Taken"); }, "already exists", true},
  };
  const std::string taken = ScenarioLineOf(kTaken);
  for (const RefusalCase& c : cases) {
    Home home;
    FoldersHome(home);
    home.Write("scen/Orders.bat", c.file);
    // Taken.bat is written in every case, so it can be checked as unchanged even when a rename to
    // it is refused.
    home.Write("scen/Taken.bat", taken);
    Workbench bench;
    bench.Start(home);
    ASSERT_TRUE(bench.Open("Orders.bat")) << c.name;
    // before is read after the open, so any rewrite made while opening is not counted against the
    // save.
    const std::string before = home.Read("scen/Orders.bat");
    c.edit(bench);
    bench.state.ToolButton2Click();
    ASSERT_FALSE(bench.prompt.shown.empty()) << c.name;
    EXPECT_NE(bench.prompt.shown.back().find(c.message), std::string::npos)
        << c.name << ": " << bench.prompt.shown.back();
    EXPECT_EQ(home.Read("scen/Taken.bat"), taken) << c.name;
    if (!c.lineWritten) {
      EXPECT_EQ(home.Read("scen/Orders.bat"), before) << c.name;
      // An empty links folder shows that no link was written before the refusal.
      EXPECT_TRUE(std::filesystem::is_empty(home / "links")) << c.name;
      EXPECT_EQ(bench.state.StatusText.find("Saved"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
