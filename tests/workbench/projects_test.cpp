// The project organizer and its export and import headless in a small
// home at 04:15:00 on 13/12/2026: the project file, the template, the cross
// reference from the open scenario editor, and the copies.
#include "workbench/shell/model/projects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/regional.h"
#include "tests/workbench/answering_prompt.h"
#include "tests/workbench/workbench_homes.h"
#include "workbench/shell/model/form_layouts.h"

namespace {

using shell::Answer;
using shell_test::Home;
using shell_test::Workbench;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// Copies every grid row after row 0, the header, cell by cell through Cell(column, row), so result
// row i is grid row i + 1. A grid holding only its header gives no rows, which is why the
// empty-load cases expect one blank row rather than none.
Rows Body(const shell::StringGrid& grid) {
  Rows rows;
  for (int r = 1; r < grid.RowCount(); ++r) {
    rows.emplace_back();
    for (int c = 0; c < grid.ColCount(); ++c) rows.back().push_back(grid.Cell(c, r));
  }
  return rows;
}

// Sets the row count to one more than the data so row 0 stays the header, then writes data row r
// into grid row r + 1; two rows give a row count of 3. Cells past the end of a given row are left
// as the grid had them.
void SetBody(shell::StringGrid& grid, const Rows& rows) {
  grid.SetRowCount(static_cast<int>(rows.size()) + 1);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 1, rows[r][c]);
    }
  }
}

// Ends every line, the last included, with CR LF, the form the saved project file is compared
// against; an empty list gives an empty string.
std::string Tagged(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Each test gets a fresh home with the folders below and a started workbench. Members are built in
// declaration order, so home, bench and prompt exist before transfer takes bench.state and prompt,
// and transfer exists before organizer takes it; reordering them would hand uninitialized objects
// to the constructors.
class Projects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Assigns default-constructed regional settings so no test sees settings an earlier one left.
    base::Regional() = base::RegionalSettings{};
    shell_test::FoldersHome(home);
    for (const char* folder : {"msg", "xw", "temp", "backup", "import", "files"}) {
      home.MakeFolder(folder);
    }
    // TempDir and BackupDir are assigned after Start, so these relative values are the ones the
    // tests see, and the export grid shows "temp" exactly as written here.
    bench.Start(home);
    bench.state.TempDir = "temp";
    bench.state.BackupDir = "backup";
  }
  // Row 0 is the header, so Select(1) picks the first project and Select(2) the second.
  void Select(int row) { organizer.projects.Row = row; }

  Home home;
  Workbench bench;
  shell_test::AnsweringPrompt prompt;
  // The fixed clock time 4:15:00 is what appears as 041500 in the backup file name the import test
  // expects.
  shell::ProjectTransfer transfer{bench.state, prompt, shell_test::ClockAt(4, 15, 0)};
  shell::ProjectOrganizer organizer{bench.state, prompt, transfer};
};

// One project is two lines, PRCODE+ with its code and PRCODE1+ with its description; each file row
// is six CODE+ lines in column order, blank cells written as a bare CODE+, so two file rows give
// twelve. The load after FormCreate must give back the same rows.
TEST_F(Projects, OneProjectWithTwoFilesSavesAsTwoPlusTwelveLinesAndLoadsBack) {
  const Rows projects = {{"P1", "Orders in"}};
  const Rows files = {{"P1", "Scenario File", "A.bat", "scen", "d", "r"},
                      {"P1", "Source Map", "", "", "", "x"}};
  SetBody(organizer.projects, projects);
  SetBody(organizer.files, files);
  ASSERT_TRUE(organizer.SaveTo(home / "p.prj"));
  EXPECT_EQ(home.Read("p.prj"),
            Tagged({"PRCODE+P1", "PRCODE1+Orders in", "CODE+P1", "CODE+Scenario File", "CODE+A.bat",
                    "CODE+scen", "CODE+d", "CODE+r", "CODE+P1", "CODE+Source Map", "CODE+", "CODE+",
                    "CODE+", "CODE+x"}));
  EXPECT_EQ(organizer.StatusText, "Saved");
  organizer.FormCreate();
  ASSERT_TRUE(organizer.loadtrans(home / "p.prj"));
  EXPECT_EQ(Body(organizer.projects), projects);
  EXPECT_EQ(Body(organizer.files), files);
}

// The prompt records the folder each save dialog starts in: the first click, with no project file
// loaded, starts in HomeDir; after loading files/prj/p.prj the next starts in that file's folder,
// trailing slash included.
TEST_F(Projects, SaveStartsInTheHomeUntilAProjectFileIsOpen) {
  organizer.SaveButtonClick();
  home.MakeFolder("files/prj");
  home.Write("files/prj/p.prj", "PRCODE+P1\r\nPRCODE1+Orders in\r\n");
  ASSERT_TRUE(organizer.loadtrans(home / "files/prj/p.prj"));
  organizer.SaveButtonClick();
  EXPECT_EQ(prompt.startFolders,
            (std::vector<std::string>{bench.state.HomeDir, home / "files/prj/"}));
}

// label names the instantiated test, bytes are written verbatim as p.prj, and projects and files
// are the grid bodies expected after loading.
struct LoadCase {
  const char* label;
  std::string bytes;
  Rows projects, files;
};

class ProjectLoad : public Projects, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ProjectLoad, Grids) {
  home.Write("p.prj", GetParam().bytes);
  ASSERT_TRUE(organizer.loadtrans(home / "p.prj"));
  EXPECT_EQ(Body(organizer.projects), GetParam().projects);
  EXPECT_EQ(Body(organizer.files), GetParam().files);
}

// Loading that finds no complete row leaves one blank data row, two cells in the project grid and
// six in the file grid, not an empty grid.
const Rows kNoProject = {{"", ""}};
const Rows kNoFile = {{"", "", "", "", "", ""}};

// In the second case leading blanks, LF-only endings and a blank line are accepted; the second
// file group has only CODE+B and CODE+u before a line with another tag, fewer than the six lines a
// row needs, so only the first file row loads.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectLoad,
    ::testing::Values(
        LoadCase{
            "DescriptionWithoutCodeGivesAnEmptyCode", "PRCODE1+Lone\r\n", {{"", "Lone"}}, kNoFile},
        LoadCase{"IncompleteLastFileRowDropped",
                 "  PRCODE+A\nPRCODE1+a\n\nCODE+A\nCODE+t\nCODE+n\nCODE+d\nCODE+e\nCODE+f\n"
                 "CODE+B\nCODE+u\nOTHER+x\n",
                 {{"A", "a"}},
                 {{"A", "t", "n", "d", "e", "f"}}},
        LoadCase{"EmptyFileGivesEmptyGrids", "", kNoProject, kNoFile}),
    [](const auto& info) { return std::string(info.param.label); });

// The queued input P1 answers the template's request for a code; since P1 is taken the template
// adds nothing, and the file grid keeps the single blank row it started with.
TEST_F(Projects, TemplateWithATakenCodeIsRefused) {
  SetBody(organizer.projects, {{"P1", "one"}});
  prompt.inputs = {"P1"};
  organizer.SpeedButton1Click();
  EXPECT_EQ(prompt.shown.back(), "Project Already Exists");
  EXPECT_EQ(Body(organizer.projects), (Rows{{"P1", "one"}}));
  EXPECT_EQ(Body(organizer.files), kNoFile);
}

// The 17 rows with both P2 rows at the ends leave the template's rows between them, inserted ahead
// of the cursor row; the loop checks they carry code N and the file types of kProjectFileTypes in
// order with blank cells, while the P2 rows keep their contents.
TEST_F(Projects, TemplateTouchesNoOtherProjectsRows) {
  SetBody(organizer.projects, {{"P1", "one"}, {"P2", "two"}});
  const Rows p2 = {{"P2", "Scenario File", "B.bat", "scen", "", ""},
                   {"P2", "Source Map", "X.for", "msg", "", ""}};
  SetBody(organizer.files, p2);
  Select(2);
  organizer.files.Row = 2;  // the cursor on the other project's rows
  prompt.inputs = {"N"};
  organizer.SpeedButton1Click();
  const Rows projects = Body(organizer.projects);
  EXPECT_EQ(projects, (Rows{{"N", ""}, {"P1", "one"}, {"P2", "two"}}));
  const Rows files = Body(organizer.files);
  ASSERT_EQ(files.size(), 17u);
  EXPECT_EQ(files.front(), p2[0]);
  EXPECT_EQ(files.back(), p2[1]);
  for (std::size_t i = 0; i < shell::kProjectFileTypes.size(); ++i) {
    EXPECT_EQ(files[i + 1], (std::vector<std::string>{"N", std::string(shell::kProjectFileTypes[i]),
                                                      "", "", "", ""}));
  }
}

// The first click, with no scenario editor open, only shows a message. With ScForm set, only rows
// of the selected project P2 change: the data link row takes DBedit's "@", the scenario row takes
// BatchEdit's path split into name ORDERS.bat and folder /h/scen without the slash, and a row
// whose type matches neither stays blank.
TEST_F(Projects, CrossReferenceFillsTheSelectedProjectsRowsByFileType) {
  SetBody(organizer.projects, {{"P1", ""}, {"P2", ""}});
  SetBody(organizer.files, {{"P1", "Scenario File", "keep", "", "", ""},
                            {"P2", "Source Data Link File", "", "", "", ""},
                            {"P2", "Scenario File", "", "", "", ""},
                            {"P2", "Remarks only", "", "", "", ""}});
  Select(2);
  organizer.SpeedButton2Click();
  EXPECT_EQ(prompt.shown.back(), "Select a Scenario from the Scenario List");

  bench.state.ScForm = std::make_unique<shell::FormModel>(shell::kScFormLayout);
  bench.state.ScForm->SetText("BatchEdit", "/h/scen/ORDERS.bat");
  bench.state.ScForm->SetText("DBedit", "@");
  organizer.SpeedButton2Click();
  EXPECT_EQ(Body(organizer.files), (Rows{{"P1", "Scenario File", "keep", "", "", ""},
                                         {"P2", "Source Data Link File", "@", "", "", ""},
                                         {"P2", "Scenario File", "ORDERS.bat", "/h/scen", "", ""},
                                         {"P2", "Remarks only", "", "", "", ""}}));
}

// Only the selected project's rows are listed: P2's row and the "@" data link row are left out,
// while gone.txt is listed though it does not exist. Each goes from its folder to TempDir as
// written. The not-copied message names A.bat, already present in temp, and gone.txt, with full
// paths joined by newlines.
TEST_F(Projects, ExportListsTheProjectsFilesAndCopiesWithoutOverwriting) {
  home.Write("files/A.bat", "new");
  home.Write("files/B.for", "b");
  home.Write("temp/old.txt", "stale");
  home.Write("temp/A.bat", "");
  // A runner's rewrite in progress in the temporary folder is not the
  // export's to delete.
  home.Write("temp/.~kalmora42_1", "w");
  SetBody(organizer.projects, {{"P1", ""}});
  SetBody(organizer.files, {{"P1", "Scenario File", "A.bat", "files", "", ""},
                            {"P1", "Source Data Link File", "@", "", "", ""},
                            {"P2", "Source Map", "C.for", "files", "", ""},
                            {"P1", "Source Map", "B.for", "files", "", ""},
                            {"P1", "Source File", "gone.txt", "files", "", ""}});
  organizer.Export1Click();
  EXPECT_EQ(Body(transfer.grid), (Rows{{"A.bat", "files", "temp"},
                                       {"B.for", "files", "temp"},
                                       {"gone.txt", "files", "temp"}}));
  EXPECT_EQ(transfer.Action, "Export");
  // The queued Yes answers the question the transfer asks when BitBtn1Click runs.
  prompt.answers = {Answer::Yes};
  transfer.BitBtn1Click();
  // old.txt, a non-empty file in temp, is removed before the copies.
  EXPECT_FALSE(fs::exists(home / "temp/old.txt"));
  EXPECT_EQ(home.Read("temp/.~kalmora42_1"), "w");
  // An empty file stays, and a copy never overwrites: A.bat is skipped.
  EXPECT_EQ(home.Read("temp/A.bat"), "");
  EXPECT_EQ(home.Read("temp/B.for"), "b");
  EXPECT_EQ(transfer.StatusText, "Export Completed");
  EXPECT_EQ(prompt.shown.back(), "Export Completed - files not copied:\n" + (home / "files/A.bat") +
                                     "\n" + (home / "files/gone.txt"));
}

// message holds only the start of the expected text; any longer text that begins with it is
// accepted.
struct RefusalCase {
  const char* label;
  const char* tempDir;
  const char* message;  // the start of it
};

class ExportRefusal : public Projects, public ::testing::WithParamInterface<RefusalCase> {};

// Each TempDir value is refused before anything is removed: "." is the home itself, "" is unset
// and "msg/" is the message folder, so both planted files survive and no status is set.
TEST_P(ExportRefusal, DeletesNothing) {
  home.Write("msg/keep.for", "k");
  home.Write("keep.txt", "k");
  bench.state.TempDir = GetParam().tempDir;
  transfer.Action = "Export";
  prompt.answers = {Answer::Yes};
  transfer.BitBtn1Click();
  // rfind with position 0 can only match at the start, so it returns 0 exactly when the shown text
  // begins with the expected message; the full text is printed on failure.
  EXPECT_EQ(prompt.shown.back().rfind(GetParam().message, 0), 0u) << prompt.shown.back();
  EXPECT_TRUE(fs::exists(home / "msg/keep.for"));
  EXPECT_TRUE(fs::exists(home / "keep.txt"));
  EXPECT_TRUE(transfer.StatusText.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusal,
    ::testing::Values(RefusalCase{"HomeDir", ".", "Export will not delete files in directory ."},
                      RefusalCase{"Unset", "", "Temporary Files Directory cannot be null"},
                      RefusalCase{"MessageDir", "msg/",
                                  "Export will not delete files in directory msg/"}),
    [](const auto& info) { return std::string(info.param.label); });

// Destinations come from the file names: ORDERS.bat goes to scen and X.FOR to msg, shown with full
// paths because the import folder came from the prompt, while empty.fil and the .~ file are not
// listed. The replaced scen/ORDERS.bat is kept in BackupDir under the clock's stamp, an underscore
// and the file name.
TEST_F(Projects, ImportKeepsABackupOfTheFileItReplaces) {
  home.Write("import/ORDERS.bat", "new");
  home.Write("import/X.FOR", "x");
  home.Write("import/empty.fil", "");
  home.Write("import/.~kalmora-job_P.ini", "journal");
  home.Write("scen/ORDERS.bat", "old");
  SetBody(organizer.projects, {{"P1", ""}});
  prompt.folders = {home / "import"};
  organizer.Import1Click();
  EXPECT_EQ(Body(transfer.grid), (Rows{{"ORDERS.bat", home / "import", home / "scen"},
                                       {"X.FOR", home / "import", home / "msg"}}));
  EXPECT_EQ(transfer.Action, "Import");
  transfer.BitBtn1Click();
  EXPECT_EQ(transfer.StatusText, "Import Completed");
  EXPECT_EQ(home.Read("scen/ORDERS.bat"), "new");
  EXPECT_EQ(home.Read("msg/X.FOR"), "x");
  EXPECT_EQ(home.Read("backup/13122026_041500_ORDERS.bat"), "old");
}

// With no folder given, TempDir is used and shown as written, and T.tra gets no destination.
// BitBtn1Click checks every row first, so the empty destination is refused, its empty name leaving
// two blanks in the message, before A.bat is copied: scen keeps the old bytes, backup stays empty
// and no status is set.
TEST_F(Projects, ImportChecksEveryRowBeforeTheFirstCopy) {
  home.Write("temp/A.bat", "new");
  home.Write("temp/T.tra", "t");
  home.Write("scen/A.bat", "old");
  SetBody(organizer.projects, {{"P1", ""}});
  organizer.Import1Click();  // no folder chosen: the temporary directory
  EXPECT_EQ(prompt.shown.back(), "Temporary Files Directory will be used as Import Directory");
  EXPECT_EQ(Body(transfer.grid), (Rows{{"A.bat", "temp", home / "scen"}, {"T.tra", "temp", ""}}));
  transfer.BitBtn1Click();
  EXPECT_EQ(prompt.shown.back(), "Directory  does not exist");
  EXPECT_EQ(home.Read("scen/A.bat"), "old");
  EXPECT_TRUE(fs::is_empty(home / "backup"));
  EXPECT_TRUE(transfer.StatusText.empty());
}

// arrange runs after the shared setup and before the grids are snapshotted; command is the refused
// action; message must equal the last text shown. Captureless lambdas convert to these function
// pointers.
struct RefusedCommand {
  const char* label;
  void (*arrange)(shell::MainFormState&, shell::ProjectOrganizer&, shell::ProjectTransfer&,
                  shell_test::AnsweringPrompt&);
  void (*command)(shell::ProjectOrganizer&, shell::ProjectTransfer&);
  const char* message;
};

class CommandRefusal : public Projects, public ::testing::WithParamInterface<RefusedCommand> {};

// Each refusal says why in a box and leaves the grids and the files as they
// were.
TEST_P(CommandRefusal, SaysWhyAndChangesNothing) {
  home.Write("temp/A.bat", "new");
  home.Write("scen/A.bat", "old");
  // Project row 1 has no code, and the without-code cases use the current project row as the grid
  // leaves it; the temp-dir case moves to row 2, P1, so the code check passes and the temp-dir
  // check is the one that refuses.
  SetBody(organizer.projects, {{"", "no code"}, {"P1", ""}});
  SetBody(organizer.files, {{"P1", "Scenario File", "A.bat", "temp", "", ""}});
  GetParam().arrange(bench.state, organizer, transfer, prompt);
  // Taken after arrange, so changes arrange makes itself are not counted against the command.
  const Rows projects = Body(organizer.projects), files = Body(organizer.files);
  GetParam().command(organizer, transfer);
  ASSERT_FALSE(prompt.shown.empty());
  EXPECT_EQ(prompt.shown.back(), GetParam().message);
  EXPECT_EQ(Body(organizer.projects), projects);
  EXPECT_EQ(Body(organizer.files), files);
  EXPECT_EQ(home.Read("scen/A.bat"), "old");
  EXPECT_EQ(home.Read("temp/A.bat"), "new");
  // None of the refused commands leaves the transfer window shown.
  EXPECT_FALSE(transfer.Visible);
}

using State = shell::MainFormState;
using Organizer = shell::ProjectOrganizer;
using Transfer = shell::ProjectTransfer;
using Prompt = shell_test::AnsweringPrompt;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusal,
    ::testing::Values(
        RefusedCommand{"InsertFileRowWithoutCode",
                       [](State&, Organizer& o, Transfer&, Prompt&) { o.Focus(o.files); },
                       [](Organizer& o, Transfer&) { o.InsertButtonClick(); },
                       "Project Code cannot be null"},
        RefusedCommand{"CrossReferenceWithoutCode", [](State&, Organizer&, Transfer&, Prompt&) {},
                       [](Organizer& o, Transfer&) { o.SpeedButton2Click(); },
                       "Project Code cannot be null"},
        RefusedCommand{"ExportWithoutCode", [](State&, Organizer&, Transfer&, Prompt&) {},
                       [](Organizer& o, Transfer&) { o.Export1Click(); },
                       "Project Code cannot be null"},
        RefusedCommand{"ImportWithoutTempDir",
                       [](State& s, Organizer& o, Transfer&, Prompt&) {
                         s.TempDir.clear();
                         o.projects.Row = 2;
                       },
                       [](Organizer& o, Transfer&) { o.Import1Click(); },
                       "Temporary Files Directory cannot be null"},
        RefusedCommand{"ImportWithoutBackupDir",
                       [](State& s, Organizer& o, Transfer& t, Prompt&) {
                         // The import grid gets a row so BitBtn1Click has something to act on; the
                         // expected refusal then comes from the cleared BackupDir.
                         SetBody(t.grid, {{"A.bat", "temp", "scen"}});
                         t.Action = "Import";
                         s.BackupDir.clear();
                       },
                       [](Organizer&, Transfer& t) { t.BitBtn1Click(); },
                       "Backup Directory cannot be null"},
        RefusedCommand{"ImportOfAMissingFile",
                       [](State&, Organizer&, Transfer& t, Prompt&) {
                         // temp/A.bat exists but temp/B.bat does not; the refusal for the second
                         // row comes before A.bat is copied, as the unchanged scen/A.bat shows.
                         SetBody(t.grid, {{"A.bat", "temp", "scen"}, {"B.bat", "temp", "scen"}});
                         t.Action = "Import";
                       },
                       [](Organizer&, Transfer& t) { t.BitBtn1Click(); },
                       "File temp/B.bat does not exist"},
        RefusedCommand{"SaveWithoutName",
                       [](State&, Organizer&, Transfer&, Prompt& p) { p.files = {""}; },
                       [](Organizer& o, Transfer&) { o.SaveButtonClick(); },
                       "Save file name must be specified"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
