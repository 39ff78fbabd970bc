// Re-queueing processed files headless, in a small home: scenario S.bat
// takes "*.inp" from the source folder "src"; its partner P.ini keeps
// processed files in "done" and those with errors in "bad".
#include "workbench/shell/model/requeue_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/workbench/workbench_homes.h"

namespace {

namespace fs = std::filesystem;
using shell::ProcessedKind;
using shell::Transfer;
using shell_test::Home;
using shell_test::Workbench;

// Builds one scenario line with the partner file in the second field and the source mask in the
// fifth; the other fields stay the same for every test.
std::string ScenarioTaking(const std::string& partner, const std::string& source) {
  return shell_test::ScenarioLineOf(
      {"S.bat", partner, "IN.for", "OUT.for", source, "", "AUTO", "@", "@", "", ""});
}

// S.bat takes *.inp from src; P.ini's PROC line names done and its ERSDIR line names bad, as the
// listings of those folders show. FormActivate runs here and again in each case below, since
// opening the form empties the lists.
class RequeueFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    shell_test::FoldersHome(home, "PROC+done\r\nERSDIR+bad\r\n");
    home.Write("scen/S.bat", ScenarioTaking("P.ini", "*.inp"));
    home.MakeFolder("src");
    home.MakeFolder("done");
    home.MakeFolder("bad");
    bench.Start(home);
    requeue.FormActivate();
  }
  // The names in a folder of the home, sorted, joined by blanks.
  std::string Listing(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home / folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
  }

  Home home;
  Workbench bench;
  shell::RequeueFiles requeue{bench.state, bench.prompt};
};

// button is one of ">", ">>", "<" and "<<", mapped to BitBtn1 to BitBtn4; ">" sends done files to
// src, "<" the reverse. "{home}" in status stands for the home path.
struct TransferCase {
  const char* name;
  std::vector<std::string> processed, sources;  // files made beforehand
  Transfer mode;
  const char* button;
  std::string done, src;  // the folders afterwards
  std::string status;     // in the status bar of the side the files stayed on
};

// Each case rebuilds done and src from scratch, reopens the form and picks S.bat; single arrows
// act on the selected file, double arrows on every listed one.
TEST_F(RequeueFiles, FilesGoAcrossAsTheChosenTransferSays) {
  const TransferCase cases[] = {
      {"a copy without extension lands beside the sources",
       {"order1.inp"},
       {},
       Transfer::CopyRemovingExtension,
       ">",
       "order1.inp",
       "order1",
       ""},
      {"a move never replaces a file",
       {"a.inp"},
       {"a.inp"},
       Transfer::Move,
       ">",
       "a.inp",
       "a.inp",
       "a.inp not moved: {home}/src/a.inp already exists"},
      {"all listed files move",
       {"a.inp", "b.inp", "c.inp"},
       {},
       Transfer::Move,
       ">>",
       "",
       "a.inp b.inp c.inp",
       ""},
      {"the base name ends at the extension's first occurrence",
       {"a.inp.inp"},
       {},
       Transfer::MoveRemovingExtension,
       ">",
       "",
       "a",
       ""},
      {"a name without extension stays",
       {"noext"},
       {},
       Transfer::CopyRemovingExtension,
       ">",
       "noext",
       "",
       "noext stays: it has no extension to remove"},
      {"a copy never replaces a file",
       {"x.inp"},
       {"x"},
       Transfer::CopyRemovingExtension,
       ">>",
       "x.inp",
       "x",
       "x.inp not copied: {home}/src/x already exists"},
      {"a source file moves out of the way", {}, {"s.inp"}, Transfer::Move, "<", "s.inp", "", ""},
      {"every listed source file moves",
       {"old.inp"},
       {"s.inp", "t.inp"},
       Transfer::Move,
       "<<",
       "old.inp s.inp t.inp",
       "",
       ""},
  };
  for (const TransferCase& c : cases) {
    for (const char* folder : {"done", "src"}) {
      fs::remove_all(home / folder);
      home.MakeFolder(folder);
    }
    for (const std::string& name : c.processed) home.Write("done/" + name, "processed " + name);
    for (const std::string& name : c.sources) home.Write("src/" + name, "source " + name);
    requeue.FormActivate();
    ASSERT_TRUE(requeue.ComboBox1Change("S.bat")) << c.name;
    requeue.Mode = c.mode;
    // Index 0 selects the first listed file; -1 marks no selection when a list is empty.
    requeue.ProcessedIndex = requeue.ProcessedFiles.empty() ? -1 : 0;
    requeue.SourceIndex = requeue.SourceFiles.empty() ? -1 : 0;
    const std::string button = c.button;
    if (button == ">") requeue.BitBtn1Click();
    if (button == ">>") requeue.BitBtn2Click();
    if (button == "<") requeue.BitBtn3Click();
    if (button == "<<") requeue.BitBtn4Click();

    EXPECT_EQ(Listing("done"), c.done) << c.name;
    EXPECT_EQ(Listing("src"), c.src) << c.name;
    // The lists are read again after each file.
    std::string listed;
    // The processed list must match the folder listing, which is sorted by name, so the list is in
    // that order too.
    for (const std::string& name : requeue.ProcessedFiles)
      listed += (listed.empty() ? "" : " ") + name;
    EXPECT_EQ(listed, c.done) << c.name;
    // A file in the way keeps its bytes.
    for (const std::string& name : c.sources) {
      if (fs::exists(home / ("src/" + name))) {
        EXPECT_EQ(home.Read("src/" + name), "source " + name);
      }
    }
    std::string status = c.status;
    // 6 is the length of "{home}".
    if (const std::size_t at = status.find("{home}"); at != std::string::npos)
      status.replace(at, 6, home.path());
    const bool toSource = button[0] == '>';
    EXPECT_EQ(toSource ? requeue.StatusBar1 : requeue.StatusBar2,
              status.empty() ? (toSource ? home / "done/*.*" : home / "src/*.inp") : status)
        << c.name;
  }
  // No case raises a message box; every refusal goes to a status bar.
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{});
}

// The source list takes *.inp without regard to case and leaves out c.txt and the empty empty.inp;
// the processed list takes every file in done. Switching to ProcessedWithError lists bad instead.
TEST_F(RequeueFiles, TheListsFollowTheScenarioAndTheDirectoryKind) {
  home.Write("done/p1.inp.1", "p");
  home.Write("done/P0.x", "p");
  home.Write("bad/e1.inp.2", "e");
  home.Write("src/b.inp", "s");
  home.Write("src/A.INP", "s");
  home.Write("src/c.txt", "s");
  home.Write("src/empty.inp", "");
  ASSERT_TRUE(requeue.ComboBox1Change("S.bat"));
  // The relative source mask lies in the source directory.
  EXPECT_EQ(requeue.SourceFiles, (std::vector<std::string>{"A.INP", "b.inp"}));
  EXPECT_EQ(requeue.StatusBar2, home / "src/*.inp");
  EXPECT_EQ(requeue.ProcessedFiles, (std::vector<std::string>{"P0.x", "p1.inp.1"}));
  EXPECT_EQ(requeue.StatusBar1, home / "done/*.*");

  ASSERT_TRUE(requeue.RadioGroup2Click(ProcessedKind::ProcessedWithError));
  EXPECT_EQ(requeue.ProcessedFiles, std::vector<std::string>{"e1.inp.2"});
  EXPECT_EQ(requeue.StatusBar1, home / "bad/*.*");

  // The later line of a key wins; a partner without the key lists nothing.
  home.Write("P.ini", "PROC+bad\r\nPROC+done\r\n");
  ASSERT_TRUE(requeue.RadioGroup2Click(ProcessedKind::Processed));
  EXPECT_EQ(requeue.ProcessedFiles.size(), 2u);
  ASSERT_TRUE(requeue.RadioGroup2Click(ProcessedKind::ProcessedWithError));
  EXPECT_EQ(requeue.ProcessedFiles, std::vector<std::string>{});
  EXPECT_EQ(requeue.StatusBar1, "");
  requeue.SourceIndex = 0;
  // With no processed folder to send to, both source files stay and no box appears.
  requeue.BitBtn4Click();  // nowhere to go
  EXPECT_EQ(requeue.SourceFiles.size(), 2u);
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{});
}

// The partner path is taken relative to the home, while an absolute PROC value and an absolute
// mask are used unchanged; the mask *.EDI still matches z.edi.
TEST_F(RequeueFiles, AnAbsoluteSourceMaskAndAPartnerInAFolderAreTakenAsWritten) {
  home.Write("elsewhere/in/z.edi", "z");
  home.Write("partners/Q.ini", "PROC+" + home / "elsewhere/out" + "\r\n");
  home.Write("elsewhere/out/z.edi.4", "z");
  home.Write("scen/T.bat", ScenarioTaking("partners/Q.ini", home / "elsewhere/in/*.EDI"));
  ASSERT_TRUE(requeue.ComboBox1Change("T.bat"));
  EXPECT_EQ(requeue.SourceFiles, std::vector<std::string>{"z.edi"});
  EXPECT_EQ(requeue.ProcessedFiles, std::vector<std::string>{"z.edi.4"});
}

// Only non-empty .bat files, extension in either case, are listed, sorted without regard to case,
// so S.bat falls between b.bat and Z.BAT.
TEST_F(RequeueFiles, TheScenarioListHoldsTheNonEmptyScenarioFilesSorted) {
  home.Write("scen/b.bat", "x");
  home.Write("scen/Z.BAT", "x");
  home.Write("scen/a.bat", "x");
  home.Write("scen/empty.bat", "");
  home.Write("scen/notes.txt", "x");
  requeue.ComboBox1Enter();
  EXPECT_EQ(requeue.Scenarios, (std::vector<std::string>{"a.bat", "b.bat", "S.bat", "Z.BAT"}));
}

// Reopening also forgets the chosen scenario, so RadioGroup2Click returns false and shows nothing.
TEST_F(RequeueFiles, EachOpeningEmptiesTheListsAndChoosesMove) {
  home.Write("done/p.inp", "p");
  ASSERT_TRUE(requeue.ComboBox1Change("S.bat"));
  requeue.Mode = Transfer::Copy;
  requeue.FormActivate();
  EXPECT_EQ(requeue.ProcessedFiles, std::vector<std::string>{});
  EXPECT_EQ(requeue.SourceFiles, std::vector<std::string>{});
  EXPECT_EQ(requeue.Mode, Transfer::Move);
  EXPECT_EQ(requeue.ScenarioText, "Select Scenario -");
  // No scenario chosen since: a directory kind lists nothing.
  EXPECT_FALSE(requeue.RadioGroup2Click(ProcessedKind::Processed));
  EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{});
}

// A failed choice returns false, shows exactly one message with the full missing path, and keeps
// the lists and status of the S.bat chosen before; the partner is looked for in the home.
TEST_F(RequeueFiles, AMissingScenarioOrPartnerFileIsNamedAndTheListsStay) {
  home.Write("done/p.inp", "p");
  ASSERT_TRUE(requeue.ComboBox1Change("S.bat"));
  home.Write("scen/NoPartner.bat", ScenarioTaking("Gone.ini", "*.inp"));
  const std::pair<std::string, std::string> cases[] = {
      {"Missing.bat", "File not found: " + home / "scen/Missing.bat"},
      {"NoPartner.bat", "File not found: " + home / "Gone.ini"},
  };
  for (const auto& [scenario, message] : cases) {
    bench.prompt.shown.clear();
    EXPECT_FALSE(requeue.ComboBox1Change(scenario));
    EXPECT_EQ(bench.prompt.shown, std::vector<std::string>{message});
    EXPECT_EQ(requeue.ProcessedFiles, std::vector<std::string>{"p.inp"});
    EXPECT_EQ(requeue.StatusBar1, home / "done/*.*");
  }
}

// The extension is what follows the last dot, and the base ends where ".ext" first occurs:
// a.inp.inp cuts at the first ".inp" to give a, order850.x12.1 cuts at ".1" to give order850.x12,
// and .profile cuts at 0 to give "". A name without a dot gives "".
TEST(RequeueBaseName, EndsBeforeTheFirstOccurrenceOfTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"order1.inp", "order1"},
      {"a.inp.inp", "a"},
      {"order850.x12.1", "order850.x12"},
      {"noext", ""},
      {".profile", ""},
      {"a.b.c", "a.b"},
  };
  for (const auto& [name, base] : cases) EXPECT_EQ(shell::BaseNameOf(name), base) << name;
}

}  // namespace
