// A scenario's data links on the scenario editor's "Data Sources" and "Data
// Targets" pages: which kind a link opens with, what its lines fill, a link
// that cannot be read, and the files written back from the pages.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/workbench/shell_fakes.h"
#include "tests/workbench/workbench_homes.h"

namespace {

using shell::FormModel;
using shell_test::FoldersHome;
using shell_test::Home;
using shell_test::ScenarioLineOf;
using shell_test::Workbench;

// A scenario whose links are links/S.lik and links/T.lik.
void LinkedHome(const Home& home, const std::string& source, const std::string& target) {
  // FoldersHome first sets up the configured folders. In the scenario line, the eighth and ninth
  // fields name the source and target links that are written next.
  FoldersHome(home);
  home.Write("scen/L.bat", ScenarioLineOf({"L.bat", "P.ini", "IN.for", "", "in.txt", "", "out.out",
                                           "S.lik", "T.lik", "", ""}));
  home.Write("links/S.lik", source);
  home.Write("links/T.lik", target);
}

// sourceKind and targetKind are the expected ItemIndex of RadioGroup1 and RadioGroup2. checked
// lists boxes expected to be ticked, and texts maps a component to its expected text. timeOut is
// the connection time-out the state should hold, with nullopt meaning none is set.
struct LoadCase {
  const char* name;
  std::string source, target;
  int sourceKind, targetKind;
  std::vector<std::string> checked;
  std::map<std::string, std::string> texts;
  std::optional<int> timeOut;
};

TEST(DataLinkPages, ALinkOpensWithTheKindOfItsLastSwitch) {
  const std::string none = "SDBLNK+N\r\n";
  // In the first case POP3GO comes before FTPDGO, so the later switch decides kind 3, yet both
  // boxes are ticked. The database case sets kind 1 and carries CTIMEOUT 900 into both Edit3 and
  // the state. On the target side, HTPMET+2 shows as "Post". Edit14, HostTxt and PassTxt hold
  // texts that no line in these links sets.
  const LoadCase cases[] = {
      {"POP3 and then FTP: FTP Download, both switches on",
       "SDBLNK+N\r\nPOP3GO+Y\r\nFTPDGO+Y\r\nPOP3HO+mail\r\n",
       none,
       3,
       0,
       {"CheckBox4", "CheckBox5"},
       {{"Edit9", "mail"}, {"Edit14", "110"}},
       std::nullopt},
      {"manual input on both sides",
       "SDBLNK+N\r\nMANURC+Y\r\n",
       "SDBLNK+N\r\nMANUSD+Y\r\n",
       5,
       5,
       {"CheckBox26", "CheckBox11"},
       {},
       std::nullopt},
      {"no switch keeps Data File",
       none,
       none,
       0,
       0,
       {"CheckBox15", "CheckBox16"},
       {{"HostTxt", "ftp."}, {"PassTxt", "quillbend"}},
       std::nullopt},
      {"a database link with a long time-out",
       "SDBLNK+Y\r\nDATABASE+DSN=in\r\nCTIMEOUT+900\r\nSTORPROC+@id,int,\r\nSELECT 1\r\n",
       none,
       1,
       0,
       {"CheckBox2"},
       {{"ConnectionString", "DSN=in"}, {"Edit3", "900"}},
       900},
      {"mail with its authentication",
       none,
       "SDBLNK+N\r\nSMTPGO+Y\r\nSMTPAU+Simple Login\r\nHTPMET+2\r\n",
       0,
       2,
       {"CheckBox1"},
       {{"ComboBox1", "Simple Login"}, {"sendmethod", "Post"}},
       std::nullopt},
  };
  // Each case starts a fresh home and workbench, so nothing loaded by one case can leak into the
  // next; c.name labels every failure.
  for (const LoadCase& c : cases) {
    Home home;
    LinkedHome(home, c.source, c.target);
    Workbench bench;
    bench.Start(home);
    const FormModel& form = *bench.state.ScForm;
    EXPECT_EQ(form.ItemIndex("RadioGroup1"), c.sourceKind) << c.name;
    EXPECT_EQ(form.ItemIndex("RadioGroup2"), c.targetKind) << c.name;
    for (const std::string& box : c.checked) EXPECT_TRUE(form.Checked(box)) << c.name << box;
    for (const auto& [component, text] : c.texts) {
      EXPECT_EQ(form.Text(component), text) << c.name << ": " << component;
    }
    // The comparison is between optionals, so a case with nullopt fails if any time-out was
    // stored.
    EXPECT_EQ(bench.state.ScConnectionTimeOut, c.timeOut) << c.name;
    EXPECT_TRUE(bench.prompt.shown.empty()) << c.name;
  }
}

TEST(DataLinkPages, ParameterRowsAndSqlFillTheDatabasePage) {
  Home home;
  // The lines after STORPROC are kept as the SQL text, not as further parameters.
  LinkedHome(home, "SDBLNK+Y\r\nSTORPROC+@id,int,\r\nSELECT 1\r\nFROM t\r\n", "SDBLNK+N\r\n");
  Workbench bench;
  bench.Start(home);
  const FormModel& form = *bench.state.ScForm;
  const auto& cells = form["StringGrid1"].cells;
  // Three rows: the title row, one row for the single "@id,int," parameter, and one trailing empty
  // row of 11 cells.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0][0], "Paramater");
  EXPECT_EQ(cells[1][0], "@id");
  EXPECT_EQ(cells[1][1], "int");
  EXPECT_EQ(cells[2], std::vector<std::string>(11));
  EXPECT_EQ(form["Memo9"].lines, (std::vector<std::string>{"SELECT 1", "FROM t"}));
}

TEST(DataLinkPages, ALinkThatCannotBeReadIsReportedAndThePageKeepsItsState) {
  struct Case {
    const char* name;
    std::optional<std::string> source;  // nothing: no file
    std::string message;
  };
  const Case cases[] = {
      {"a method that is no number", "SDBLNK+N\r\nPOP3GO+Y\r\nHTPMET+x\r\n",
       "'x' is not a valid integer value"},
      {"a missing link", std::nullopt, "File not found: "},
  };
  for (const Case& c : cases) {
    Home home;
    // For the missing-link case an empty file is written first and then removed, so LinkedHome
    // runs unchanged for both cases.
    LinkedHome(home, c.source.value_or(""), "SDBLNK+N\r\n");
    if (!c.source) std::filesystem::remove(home / "links/S.lik");
    Workbench bench;
    bench.Start(home);
    ASSERT_EQ(bench.prompt.shown.size(), 1u) << c.name;
    // find returning 0 checks that the message begins with the expected text, since the
    // missing-link message goes on past "File not found: ".
    EXPECT_EQ(bench.prompt.shown[0].find(c.message), 0u) << c.name << ": " << bench.prompt.shown[0];
    // The bad line comes after POP3GO+Y, yet the page is neither switched nor ticked, so nothing
    // from a partly read link stays on it.
    EXPECT_EQ(bench.state.ScForm->ItemIndex("RadioGroup1"), 0) << c.name;
    EXPECT_FALSE(bench.state.ScForm->Checked("CheckBox4")) << c.name;
  }
}

TEST(DataLinkPages, TheTargetListsAreNumberedFromZeroAndChoicesSavedAsIndexes) {
  Home home;
  LinkedHome(home, "SDBLNK+N\r\nPOP3GO+Y\r\n",
             "SDBLNK+N\r\nSMTPGO+Y\r\nATT5+/a.txt\r\nATT9+/b.txt\r\nTXT3+total+tax\r\n");
  Workbench bench;
  bench.Start(home);
  // Choosing item 1 of sendmethod is saved below as HTPMET+1.
  bench.state.ScForm->SetItemIndex("sendmethod", 1);
  bench.state.ToolButton2Click();
  const std::string target = home.Read("links/T.lik");
  // ATT5 and ATT9 are saved as ATT0 and ATT1, and TXT3 as TXT0. The entries are renumbered from
  // zero in list order.
  EXPECT_NE(target.find("MANUSD+N\r\nATT0+/a.txt\r\nATT1+/b.txt\r\nTXT0+total+tax\r\nFTPHST+"),
            std::string::npos)
      << target;
  EXPECT_NE(target.find("HTPPRO+0\r\nHTPMET+1\r\n"), std::string::npos) << target;
  // The source link named no method, so it is written back with index -1.
  EXPECT_NE(home.Read("links/S.lik").find("HTPMET+-1\r\n"), std::string::npos);
  EXPECT_TRUE(bench.prompt.shown.empty());
}

TEST(DataLinkPages, ADatabaseLinkSavedTwiceDoesNotGrow) {
  Home home;
  LinkedHome(home, "SDBLNK+Y\r\nDATABASE+DSN=in\r\nSELECT 1\r\n", "SDBLNK+N\r\n");
  std::string once;
  // The second start reads the file written by the first save, so the defaults written once
  // (CACHESIZ, MAXRECOR, CTIMEOUT, SAVERS) must come back without adding lines or repeating the
  // SQL.
  for (int save = 0; save < 2; ++save) {
    Workbench bench;
    bench.Start(home);
    bench.state.ToolButton2Click();
    EXPECT_TRUE(bench.prompt.shown.empty());
    if (save == 0) once = home.Read("links/S.lik");
  }
  EXPECT_EQ(home.Read("links/S.lik"), once);
  EXPECT_EQ(once,
            "SDBLNK+Y\r\nDATABASE+DSN=in\r\nCACHESIZ+100\r\nMAXRECOR+0\r\nCTIMEOUT+600\r\n"
            "SAVERS+N\r\nSELECT 1\r\n");
}

TEST(DataLinkPages, ParamInitLeavesTitlesAndOneEmptyRow) {
  Home home;
  LinkedHome(home, "SDBLNK+Y\r\nSTORPROC+@id,int,\r\n", "SDBLNK+Y\r\nSTORPROC+@x,\r\n");
  Workbench bench;
  bench.Start(home);
  // Both parameter grids are reset after loading, which drops the rows read from the STORPROC
  // lines.
  bench.state.paraminit_source();
  bench.state.paraminit_dest();
  for (const char* grid : {"StringGrid1", "StringGrid2"}) {
    const auto& cells = (*bench.state.ScForm)[grid].cells;
    ASSERT_EQ(cells.size(), 2u) << grid;
    EXPECT_EQ(cells[0],
              (std::vector<std::string>{"Paramater", "Name", "Type", "Value", "Scale", "Precision",
                                        "Size", "Direction", "Nullable", "Signed", "Long"}));
    EXPECT_EQ(cells[1], std::vector<std::string>(11)) << grid;
  }
}

}  // namespace
