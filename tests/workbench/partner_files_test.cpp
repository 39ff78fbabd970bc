// Opening a business partner into the partner form and saving it back: the
// file comes out key for key, the partner's directory table points the main
// window's directories and filters at its folders, the rename by "Business
// Partner Name" takes the scenario lines with it, and a file that cannot be
// read or written is reported and left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runner/settings/directory_table.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using runner::DirectoryKind;
using runner::Key;
using runner::ScenarioArgument;
using shell_test::FoldersHome;
using shell_test::Home;
using shell_test::ScenarioLineOf;
using shell_test::Workbench;

// The scenario arguments in order, with the partner path second. ScenarioLineOf turns them into
// the line of a scenario file.
std::vector<std::string> Naming(const std::string& scenario, const std::string& partner) {
  return {scenario, partner, "IN.for", "", "in.txt", "", "AUTO", "@", "@", "", ""};
}

// A home whose scenario folder holds the partner file and one scenario
// naming it; the partner tree is shown.
void PartnerHome(const Home& home, const std::string& partnerFile, const std::string& text) {
  FoldersHome(home);
  home.Write("scen/" + partnerFile, text);
  // The scenario names its partner by absolute path, so renames and opens are tested against a
  // full path.
  home.Write("scen/A.bat", ScenarioLineOf(Naming("A.bat", home / ("scen/" + partnerFile))));
}

void OpenPartner(Workbench& bench, const Home& home, const std::string& partnerFile) {
  bench.Start(home);
  // Open succeeds only if the tree shown by the mapper button holds a node named partnerFile.
  bench.state.MapperButtonClick();
  ASSERT_TRUE(bench.Open(partnerFile));
}

// A record rendered by PartnerText is opened in the partner form and saved back unedited. The
// result must differ from the original only in the welcome and login flags being turned off.
TEST(PartnerFiles, APartnerFileComesBackKeyForKeyWithWelcomeAndLoginOff) {
  runner::SettingsRecord record;
  record.directories.SetRow(DirectoryKind::Message, "*.for", "pmsg");
  record.directories.SetRow(DirectoryKind::Scenario, "*.bat", "scen");
  record.SetValue(Key::PartnerName, "Acme");
  record.SetValue(Key::ServerConnection, "DSN=runs;PWD=x");
  record.SetValue(Key::AckSide, "Target");
  record.SetValue(Key::NotifyAuthentication, "Simple Login");
  record.SetValue(Key::JobCounter, "41");
  record.SetFlag(Key::ShowWelcome, true);
  record.SetFlag(Key::RequireLogin, true);
  record.SetFlag(Key::SaveMapping, false);
  record.SetFlag(Key::Wrap80, true);
  const std::string text = runner::PartnerText(record);
  // The welcome flag must be in the rendered text as Y, or the replace below would fail to find
  // it.
  ASSERT_NE(text.find("WEFM+Y\r\n"), std::string::npos);

  Home home;
  PartnerHome(home, "Acme.ini", text);
  Workbench bench;
  OpenPartner(bench, home, "Acme.ini");
  EXPECT_EQ(bench.state.BpForm->Text("ComboBox3"), "Target");
  EXPECT_EQ(bench.state.BpForm->ItemIndex("ComboBox2"), 1);
  // Loading shows the welcome box unchecked even though the file says Y.
  EXPECT_FALSE(bench.state.BpForm->Checked("welcomecheck"));
  bench.state.ToolButton2Click();

  std::string expected = text;
  // Six characters "WEFM+Y" become "WEFM+N"; every other byte of the text must come back
  // unchanged.
  expected.replace(expected.find("WEFM+Y"), 6, "WEFM+N");
  // Eight characters "USRSEC+Y" become "USRSEC+N", the login flag that is also expected to be
  // saved off.
  expected.replace(expected.find("USRSEC+Y"), 8, "USRSEC+N");
  EXPECT_EQ(home.Read("scen/Acme.ini"), expected);
  // A successful save names the full path in the status line and raises no prompt.
  EXPECT_EQ(bench.state.StatusText, "Saved as " + (home / "scen/Acme.ini"));
  EXPECT_TRUE(bench.prompt.shown.empty());
}

TEST(PartnerFiles, OpeningAPartnerPointsTheDirectoriesAtItsTable) {
  Home home;
  PartnerHome(home, "P2.ini",
              "CODE+Message Files\r\nCODE+*.msg\r\nCODE+pmsg\r\n"
              "CODE+Source Files\r\nCODE+*.edi\r\nCODE+/data/in\r\n");
  // PROJ+EDI gives the project prefix that the filters put before each mask.
  home.Write("kalmora.ini", "PROJ+EDI\r\n" + shell_test::kFoldersConfiguration);
  Workbench bench;
  OpenPartner(bench, home, "P2.ini");
  EXPECT_EQ(bench.state.Directory(DirectoryKind::Message), "pmsg");
  // With prefix EDI and mask *.msg the filter reads "Message Files (EDI*.msg)|EDI*.msg", followed
  // by the all-files entry.
  EXPECT_EQ(bench.state.Filter(DirectoryKind::Message),
            "Message Files (EDI*.msg)|EDI*.msg|All Files (*.*)|*.*");
  EXPECT_EQ(bench.state.Directory(DirectoryKind::Source), "/data/in");
  // A kind the partner's table lacks keeps the configuration's.
  EXPECT_EQ(bench.state.Directory(DirectoryKind::CrossWalk), "xw");
  const shell::Control& grid = (*bench.state.BpForm)["StringGrid1"];
  // Nine rows: the header and one per directory kind, including kinds the partner's table does not
  // set.
  ASSERT_EQ(grid.cells.size(), 9u);
  EXPECT_EQ(grid.cells[0], (std::vector<std::string>{"FILE TYPE", "FILE EXTENTION", "DIRECTORY"}));
  EXPECT_EQ(grid.cells[1], (std::vector<std::string>{"Message Files", "*.msg", "pmsg"}));
  // CrossWalk Files is absent from the partner's table, so its row has only the caption.
  EXPECT_EQ(grid.cells[2], (std::vector<std::string>{"CrossWalk Files", "", ""}));
}

struct RenameCase {
  const char* name;
  std::string partnerName;
  std::string fileAfter;  // in the scenario folder
  bool renamed;
};

// Saving with a changed BizDesc must rename the partner file and rewrite every scenario naming it,
// by absolute or relative path. The same name or an empty one keeps the file where it is.
TEST(PartnerFiles, SavingUnderANewPartnerNameRenamesTheFileAndTheScenarioLines) {
  const RenameCase cases[] = {
      {"a new name", "Zenith", "Zenith.ini", true},
      {"the same name", "Acme", "Acme.ini", false},
      {"an empty name", "", "Acme.ini", false},
  };
  for (const RenameCase& c : cases) {
    Home home;
    PartnerHome(home, "Acme.ini", "DESC+Acme\r\n");
    // The same partner by a relative path, and a scenario of another one.
    home.Write("scen/B.bat", ScenarioLineOf(Naming("B.bat", "scen/Acme.ini")));
    // C.bat names another partner and must come out byte for byte as written.
    const std::string other = ScenarioLineOf(Naming("C.bat", home / "scen/Q.ini"));
    home.Write("scen/C.bat", other);
    home.Write("scen/Q.ini", "DESC+Q\r\n");
    Workbench bench;
    OpenPartner(bench, home, "Acme.ini");
    bench.state.BpForm->SetText("BizDesc", c.partnerName);
    bench.state.ToolButton2Click();

    const std::string after = home / ("scen/" + c.fileAfter);
    EXPECT_TRUE(std::filesystem::exists(after)) << c.name;
    EXPECT_EQ(std::filesystem::exists(home / "scen/Acme.ini"), !c.renamed) << c.name;
    EXPECT_NE(home.Read("scen/" + c.fileAfter).find("\r\nDESC+" + c.partnerName + "\r\n"),
              std::string::npos)
        << c.name;
    // A.bat named the partner absolutely; after a rename it must hold the new absolute path.
    const std::string expectedPartner = c.renamed ? after : home / "scen/Acme.ini";
    EXPECT_EQ(runner::ReadScenarioFile(home / "scen/A.bat")[ScenarioArgument::BusinessPartner],
              expectedPartner)
        << c.name;
    // B.bat keeps its relative spelling unless the file was renamed, in which case it receives the
    // absolute new path.
    EXPECT_EQ(runner::ReadScenarioFile(home / "scen/B.bat")[ScenarioArgument::BusinessPartner],
              c.renamed ? after : "scen/Acme.ini")
        << c.name;
    EXPECT_EQ(home.Read("scen/C.bat"), other) << c.name;
    // The tree selection follows the file to its new name.
    EXPECT_EQ(bench.Selected(), c.fileAfter) << c.name;
    EXPECT_TRUE(bench.prompt.shown.empty()) << c.name;
  }
}

struct PartnerFaultCase {
  const char* name;
  std::string partnerText;  // scen/P3.ini; nothing written when empty
  std::function<void(Workbench&)> edit;
  std::string message;  // a part of the message shown, "~" for the home directory
};

// Each case must end with a prompt containing the expected text and the partner file as it was. No
// "Saved" may appear in the status line.
TEST(PartnerFiles, AFileThatCannotBeReadOrWrittenIsReportedAndLeftAsItWas) {
  const PartnerFaultCase cases[] = {
      {"a missing partner file", "", [](Workbench&) {}, "File not found: ~/scen/P3.ini"},
      {"a value that would break a line", "DESC+P3\r\n",
       [](Workbench& b) {
         // A line break inside a value would split its key line, so the save must refuse it. The
         // expected message names the key, PROC+.
         b.state.BpForm->SetText("Edit3", "a\nb");
         b.state.ToolButton2Click();
       },
       "PROC+"},
  };
  for (const PartnerFaultCase& c : cases) {
    Home home;
    FoldersHome(home);
    home.Write("scen/A.bat", ScenarioLineOf(Naming("A.bat", home / "scen/P3.ini")));
    if (!c.partnerText.empty()) home.Write("scen/P3.ini", c.partnerText);
    Workbench bench;
    OpenPartner(bench, home, "P3.ini");
    c.edit(bench);
    std::string message = c.message;
    // Only the first '~' is replaced by the home path, which is enough for these messages.
    if (const std::size_t at = message.find('~'); at != std::string::npos) {
      message.replace(at, 1, home.path());
    }
    ASSERT_FALSE(bench.prompt.shown.empty()) << c.name;
    EXPECT_NE(bench.prompt.shown.back().find(message), std::string::npos)
        << c.name << ": " << bench.prompt.shown.back();
    // The file is compared with the text written before the edit, so a failed save must not have
    // touched it.
    EXPECT_EQ(home.Read("scen/P3.ini"), c.partnerText) << c.name;
    EXPECT_EQ(bench.state.StatusText.find("Saved"), std::string::npos) << c.name;
    // The form keeps its reset state.
    if (c.partnerText.empty()) {
      EXPECT_EQ(bench.state.BpForm->Text("BizDesc"), "") << c.name;
      EXPECT_TRUE(bench.state.BpForm->Checked("SaveMapBox")) << c.name;
    }
  }
}

// A file with both notification flags set loads both boxes checked, since exclusion applies only
// to clicks. Each load warns with a message beginning "Both".
TEST(PartnerFiles, BothNotificationBoxesLoadAndTheFormWarns) {
  Home home;
  PartnerHome(home, "P.ini", "NOTIAL+Y\r\nNOTIER+Y\r\nJOBCNT+7\r\n");
  Workbench bench;
  OpenPartner(bench, home, "P.ini");
  EXPECT_TRUE(bench.state.BpForm->Checked("CheckBox19"));
  EXPECT_TRUE(bench.state.BpForm->Checked("CheckBox20"));
  EXPECT_EQ(bench.state.BpForm->Text("Edit35"), "7");
  // Each load warns, here the scenario's, the tree's first partner and this one.
  ASSERT_FALSE(bench.prompt.shown.empty());
  for (const std::string& shown : bench.prompt.shown) {
    // Position 0 means each prompt must start with "Both".
    EXPECT_EQ(shown.find("Both"), 0u) << shown;
  }
}

}  // namespace
