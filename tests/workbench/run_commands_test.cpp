// The scenario editor's run commands against a recording runner served
// from a class registry of the test's own, and the data views they fill:
// the mapping file's rows, the manual-input skeleton of a message
// definition, the view grids' commands.
#include "workbench/shell/model/run_commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/definitions/message_definition.h"
#include "platform/automation/client.h"
#include "shell_fakes.h"
#include "workbench/shell/model/data_views.h"
#include "workbench/shell/model/form_layouts.h"

namespace {

using shell::FormModel;
using shell::ScenarioRuns;

// A scenario editor with every run field filled, over a recording runner.
class RunCommandsTest : public ::testing::Test {
 protected:
  // Points the class registry at the home, registers the recording runner, and tells it where to
  // log calls and read results; clearing the fail variable keeps a failure set by one test from
  // reaching the next.
  void SetUp() override {
    setenv("KALMORA_CLASSES", (home_ / "classes").c_str(), 1);
    automation::RegisterLibrary(RECORDING_RUNNER_LIBRARY);
    setenv("RECORDING_RUNNER_FILE", (home_ / "calls.txt").c_str(), 1);
    setenv("RECORDING_RUNNER_RESULTS", (home_ / "results.txt").c_str(), 1);
    unsetenv("RECORDING_RUNNER_FAIL");
    home_.Write("log.txt", "START: x\r\nERRORS = 0\r\n");
    // One position row and its value row; the view shows "()" as an empty cell and puts 00 and NE
    // under 353 and 324, in columns 3 and 5.
    home_.Write("map.txt", "#1\tBEG\t*\t353\t*\t324\t~\r\n\t()\t00\tNE\r\n");
    // The first run's result string and coreci value, which are read into LastRslt and LastCoreci.
    Results("0/1/0////", "1");
    state_.ProductName = "Kalmora";
    state_.ProdIni = "kalmora.ini";
    state_.HomeDir = home_.path();
    state_.ScForm = std::make_unique<FormModel>(shell::kScFormLayout);
    FormModel& form = *state_.ScForm;
    form.SetText("BatchEdit", "/s/A.bat");
    form.SetText("FileEdit", "in.x12");
    form.SetText("FormatEdit", "IN.for");
    form.SetText("destformatedit", "OUT.for");
    form.SetText("FIlterEdit", "MAP.fil");
    form.SetText("DestFileEdit", "out.txt");
    form.SetText("DestDbEdit", "/l/T.lik");
  }
  // The runner hands back four lines: the result string, the coreci value, then the log and
  // mapping file paths used to fill the views.
  void Results(const std::string& rslt, const std::string& coreci) {
    home_.Write("results.txt",
                rslt + "\n" + coreci + "\n" + home_ / "log.txt" + "\n" + home_ / "map.txt" + "\n");
  }
  // Everything the recording runner has logged so far; empty when no run was made.
  std::string Calls() const { return home_.Read("calls.txt"); }

  shell_test::Home home_;
  shell_test::ScriptedPrompt prompt_;
  shell_test::RecordingHost host_;
  // state_ is declared before runs_ because runs_ is built from it.
  shell::MainFormState state_{host_, prompt_, nullptr, shell::SystemClock()};
  ScenarioRuns runs_{state_, prompt_};
};

// A single run command case, where a non-empty message is the one refusal the prompt must show.
struct RunCase {
  std::string name;
  std::string emptied;  // a field left empty, or set to "@" for the link
  bool debug;
  void (ScenarioRuns::*command)();
  std::string message;  // the refusal; none when the run goes
  std::string calls;    // what the runner got
};

class RunCommands : public RunCommandsTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCommands, CheckTheFieldsAndPutTheRunnersInputs) {
  const RunCase& c = GetParam();
  if (!c.emptied.empty()) {
    // DestDbEdit is set to "@" rather than emptied, so that the link counts as missing.
    state_.ScForm->SetText(c.emptied, c.emptied == "DestDbEdit" ? "@" : "");
  }
  state_.ScForm->SetChecked("debugbox", c.debug);
  (runs_.*c.command)();
  if (c.message.empty()) {
    EXPECT_EQ(prompt_.shown, std::vector<std::string>{});
    EXPECT_EQ(state_.StatusText, "Translation Ended");
  } else {
    EXPECT_EQ(prompt_.shown, std::vector<std::string>{c.message});
  }
  const std::string home = home_.path();
  std::string expected = c.calls;
  // Puts the real home path in place of each "$HOME" placeholder; 5 is the length of the
  // placeholder.
  for (std::size_t at; (at = expected.find("$HOME")) != std::string::npos;) {
    expected.replace(at, 5, home);
  }
  EXPECT_EQ(Calls(), expected);
}

constexpr const char* kInputs = "BatchFile=/s/A.bat\nProdIni=kalmora.ini\nHomeDir=$HOME\n";

// A refused command calls no runner, and debug adds the "@Y" marker to ProdName only for the whole
// run, never for GetData or PostData.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunCommands,
    ::testing::Values(
        RunCase{"SourceWithoutSourceFile", "FileEdit", false, &ScenarioRuns::GetDataBUttomClick,
                "Source file and source message must be specified", ""},
        RunCase{"TargetWithTheLinkAt", "DestDbEdit", false, &ScenarioRuns::PostDataBUttomClick,
                "Target file and Target Data Link must be specified", ""},
        RunCase{"WholeWithoutCrossWalk", "FIlterEdit", false, &ScenarioRuns::RunScenarioButtonClick,
                "Source,Target and CrossWalk must be specified", ""},
        RunCase{"WholeWithDebugAddsTheMarker", "", true, &ScenarioRuns::RunScenarioButtonClick, "",
                std::string("ProdName=Kalmora@Y\n") + kInputs + "CrossWalk\n"},
        RunCase{"WholeWithoutDebug", "", false, &ScenarioRuns::RunScenarioButtonClick, "",
                std::string("ProdName=Kalmora\n") + kInputs + "CrossWalk\n"},
        RunCase{"SourceWithDebugHasNoMarker", "", true, &ScenarioRuns::GetDataBUttomClick, "",
                std::string("ProdName=Kalmora\n") + kInputs + "GetData\n"},
        RunCase{"TargetRun", "", true, &ScenarioRuns::PostDataBUttomClick, "",
                std::string("ProdName=Kalmora\n") + kInputs + "PostData\n"}),
    [](const auto& info) { return info.param.name; });

// The target grid's title row numbers two columns per position: column 3 reads 001 and column 799
// reads 399. It is followed by the two rows of map.txt.
TEST_F(RunCommandsTest, AWholeRunShowsTheMappingAndTheLogInTheTargetView) {
  runs_.RunScenarioButtonClick();
  EXPECT_EQ(runs_.ActivePage, "Target File View");
  EXPECT_EQ(runs_.LastCoreci, 1);
  const auto& cells = (*state_.ScForm)["TargetGrid"].cells;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0][3], "001");
  EXPECT_EQ(cells[0][799], "399");
  EXPECT_EQ((std::vector<std::string>(cells[1].begin(), cells[1].begin() + 7)),
            (std::vector<std::string>{"#1", "BEG", "*", "353", "*", "324", "~"}));
  EXPECT_EQ((std::vector<std::string>(cells[2].begin(), cells[2].begin() + 6)),
            (std::vector<std::string>{"", "", "", "00", "", "NE"}));
  EXPECT_EQ((*state_.ScForm)["MemoErrorT"].lines,
            (std::vector<std::string>{"START: x", "ERRORS = 0"}));
}

// With coreci 0 the source view is reset to three rows with no mapping values, while the log still
// fills MemoError.
TEST_F(RunCommandsTest, NothingTranslatedShowsTheLogWithoutMappingRows) {
  Results("-1/-1/-1/-1", "0");
  runs_.GetDataBUttomClick();
  EXPECT_EQ((*state_.ScForm)["SourceView"].cells.size(), 3u);
  EXPECT_EQ((*state_.ScForm)["SourceView"].cells[1][1], "");
  EXPECT_EQ((*state_.ScForm)["MemoError"].lines.size(), 2u);
}

// With SaveMapping unchecked the grid is only reset, and the log memo keeps its earlier line.
TEST_F(RunCommandsTest, WithoutSaveMappingTheViewKeepsOnlyItsTitles) {
  state_.ScForm->SetChecked("SaveMapping", false);
  (*state_.ScForm)["MemoErrorT"].lines = {"earlier"};
  runs_.RunScenarioButtonClick();
  EXPECT_EQ((*state_.ScForm)["TargetGrid"].cells.size(), 3u);
  EXPECT_EQ((*state_.ScForm)["TargetGrid"].cells[1][1], "");
  EXPECT_EQ((*state_.ScForm)["MemoErrorT"].lines, std::vector<std::string>{"earlier"});
}

// The second run fails in the runner, so the first run's result and grid stay, the status is
// cleared, and both the waiting and busy flags are off.
TEST_F(RunCommandsTest, AFailedRunKeepsTheEarlierResults) {
  runs_.RunScenarioButtonClick();
  setenv("RECORDING_RUNNER_FAIL", "CrossWalk", 1);
  Results("3/9/0////", "9");
  runs_.RunScenarioButtonClick();
  EXPECT_EQ(runs_.LastRslt, "0/1/0////");
  EXPECT_EQ(state_.StatusText, "");
  EXPECT_FALSE(runs_.Waiting);
  EXPECT_FALSE(runs_.Busy());
  ASSERT_EQ(prompt_.shown.size(), 1u);
  EXPECT_NE(prompt_.shown[0].find("the run failed"), std::string::npos);
  EXPECT_EQ((*state_.ScForm)["TargetGrid"].cells[1][1], "BEG");
}

// The executor holds the completion callback, so the run stays out until pending is called. Any
// command issued meanwhile gets kRunBusy, and calling pending with the real runner's result ends
// the run.
TEST_F(RunCommandsTest, ARunWhileOneIsOutIsRefused) {
  ScenarioRuns::Done pending;
  runs_.SetExecutor([&](const shell::RunCall&, ScenarioRuns::Done done) { pending = done; });
  runs_.RunScenarioButtonClick();
  EXPECT_TRUE(runs_.Busy());
  EXPECT_EQ(state_.StatusText, "Working...");
  runs_.GetDataBUttomClick();
  EXPECT_EQ(prompt_.shown, std::vector<std::string>{std::string(shell::kRunBusy)});
  pending(shell::CallRunner({shell::RunKind::CrossWalk, "K", "/s/A.bat", "k.ini", "/h"}));
  EXPECT_FALSE(runs_.Busy());
  EXPECT_EQ(state_.StatusText, "Translation Ended");
}

// ViewEnter(2) gives the target grid focus, and row 2 is a value row. On title row 1 the insert
// adds a numbered record: the new one becomes #1 and the old record moves to rows 3 and 4 as #2,
// still BEG.
TEST_F(RunCommandsTest, InsertOnAValueRowIsRefusedAndOnATitleRowAddsARecord) {
  runs_.RunScenarioButtonClick();
  runs_.ViewEnter(2);
  shell::StringGrid& grid = *runs_.Grid("TargetGrid");
  grid.Row = 2;
  runs_.InsertButtonClick();
  EXPECT_EQ(prompt_.shown, std::vector<std::string>{"To Insert set cursor on titles line"});
  EXPECT_EQ(grid.RowCount(), 3);
  grid.Row = 1;
  runs_.InsertButtonClick();
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.Cell(0, 1), "#1");
  EXPECT_EQ(grid.Cell(0, 3), "#2");
  EXPECT_EQ(grid.Cell(1, 3), "BEG");
  // Once the focus is dropped, Delete has no grid to act on, and DataView reads "X".
  runs_.ViewExit();
  runs_.DeleteButtonClick();  // no focus: nothing happens
  EXPECT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(state_.DataView, "X");
}

// Each click toggles both the menu check and the grid's frozen column count, between 3 and 0.
TEST_F(RunCommandsTest, FixedColumnsFixThreeColumnsOfTheViewInFront) {
  runs_.RunScenarioButtonClick();
  runs_.FixedColumns1Click();
  EXPECT_TRUE(runs_.FixedColumnsChecked);
  EXPECT_EQ((*state_.ScForm)["TargetGrid"].fixedColumns, 3);
  runs_.FixedColumns1Click();
  EXPECT_EQ((*state_.ScForm)["TargetGrid"].fixedColumns, 0);
}

// A.bat names IN.for in the home, with the format position quoted as the file reads it. With
// manual input on, the whole run is refused without calling the runner, while ToolButton16 builds
// the source skeleton from IN.for, again without calling the runner.
TEST_F(RunCommandsTest, ManualInputIsRefusedByRunScenarioAndBuildsTheSourceGrid) {
  home_.Write("A.bat",
              "kalmora \"A.bat\" \"P.ini\" \"" + home_ / "IN.for" +
                  "\" \"OUT.for\" \"in.x12\" \"MAP.fil\" \"out.txt\" \"@\" \"@\" \"\" \"\"\r\n");
  home_.Write("IN.for",
              "FORMAT+X12\r\n");  // a definition without segments: an empty skeleton
  state_.ScForm->SetText("BatchEdit", home_ / "A.bat");
  state_.ScForm->SetChecked("CheckBox26", true);
  runs_.ToolButton14Click();
  EXPECT_EQ(prompt_.shown, std::vector<std::string>{std::string(shell::kManualInputRefused)});
  EXPECT_EQ(Calls(), "");

  state_.ScForm->SetChecked("CheckBox26", true);
  runs_.ToolButton16Click();
  EXPECT_EQ(state_.DataView, "S");
  EXPECT_EQ(runs_.ActivePage, "Source File View");
  EXPECT_EQ((*state_.ScForm)["SourceView"].cells[0][1], "Segment");
  EXPECT_EQ(Calls(), "");
}

// Data views on their own.

TEST(DataViews, TheMappingFileFillsPositionAndValueRows) {
  // The blank line between records is skipped, so #2 takes rows 3 and 4, and "()" shows as empty.
  shell_test::Home home;
  home.Write("map.txt", "#1\tST\t*\t143\t*\r\n\t(LOOP1)\t850\r\n\r\n#2\tBEG\t*\r\n  \t()\r\n");
  shell::Control control;
  shell::StringGrid grid(control);
  shell::reset1(grid);
  shell::loadgrid(grid, home / "map.txt", 1);
  ASSERT_EQ(grid.RowCount(), 5);
  EXPECT_EQ(grid.Cell(1, 2), "(LOOP1)");
  EXPECT_EQ(grid.Cell(3, 2), "850");
  EXPECT_EQ(grid.Cell(3, 1), "143");
  EXPECT_EQ(grid.Cell(1, 3), "BEG");
  EXPECT_EQ(grid.Cell(1, 4), "");
  // A missing file leaves the grid at two rows with no values.
  shell::loadgrid(grid, home / "missing.txt", 4);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cell(1, 1), "");
}

// The loop segment makes no record of its own; QTY shows its loop in its value row. The "C"
// element is left out, and the "DC" one shows as name{id{length{moc{pattern{ with the element
// separator in the next column.
TEST(DataViews, ManualInputShowsADefinitionCellOverEachValue) {
  norq::MessageDefinition definition;
  auto segment = [](std::string id, std::string sep, std::string parent, std::string kind) {
    norq::TableRow row(norq::kSourceSegmentColumns);
    row[norq::kSegmentId] = std::move(id);
    row[norq::kSegmentSeparator] = std::move(sep);
    row[norq::kSegmentParent] = std::move(parent);
    row[norq::kSegmentKind] = std::move(kind);
    return row;
  };
  auto element = [](std::string segment, std::string name, std::string id, std::string length,
                    std::string moc, std::string pattern, std::string composite) {
    norq::TableRow row(norq::kDefinitionCells);
    row[norq::kElementSegment] = std::move(segment);
    row[norq::kElementName] = std::move(name);
    row[norq::kElementId] = std::move(id);
    row[norq::kElementLength] = std::move(length);
    row[norq::kElementMoc] = std::move(moc);
    row[norq::kElementPattern] = std::move(pattern);
    row[norq::kElementSeparator] = "+";
    row[norq::kElementComposite] = std::move(composite);
    return row;
  };
  definition.segments = {norq::TableRow(norq::kSourceSegmentColumns), segment("LOOP1", "", "", "L"),
                         segment("QTY", "'", "LOOP1", ""), segment("FTX", "'", "", "")};
  definition.elements = {norq::TableRow(norq::kDefinitionCells),
                         element("QTY", "Header", "C186", "", "M", "", "C"),
                         element("QTY", "Quantity", "380", "15", "M", "R", "DC"),
                         element("FTX", "Text", "4440", "70", "O", "AN", "")};
  shell::Control control;
  shell::StringGrid grid(control);
  shell::newfileinput(grid, definition);
  EXPECT_EQ(grid.Cell(0, 1), "#1");
  EXPECT_EQ(grid.Cell(1, 1), "QTY");
  EXPECT_EQ(grid.Cell(2, 1), "'");
  EXPECT_EQ(grid.Cell(1, 2), "(LOOP1)");
  EXPECT_EQ(grid.Cell(3, 1), "Quantity{380{15{M{R{");
  EXPECT_EQ(grid.Cell(4, 1), "+");
  EXPECT_EQ(grid.Cell(5, 1), "");
  EXPECT_EQ(grid.Cell(0, 3), "#3");
  EXPECT_EQ(grid.Cell(3, 3), "Text{4440{70{O{AN{");
}

}  // namespace

namespace {

// 14:05:09 today, local time.
shell::Clock AtFivePastTwo() {
  // Today's date at 14:05:09 local time, which gives the "140509_" prefix in saved names.
  return [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
  };
}

// Logs the dialog title in shown and returns chosen, which stays empty unless a test sets it.
class SavePrompt : public shell_test::ScriptedPrompt {
 public:
  std::optional<std::string> chosen;
  std::optional<std::string> SaveFileName(const std::string& title, const std::string&,
                                          const std::string&) override {
    shown.push_back(title);
    return chosen;
  }
};

// Save with a view page in front writes the edited view beside the side's
// file, under a name of the time, or one the user gives when that name
// cannot be composed.
class DataViewSave : public ::testing::Test {
 protected:
  // The view's Qty element has length 5 and pattern N, so a value of 42 is saved as 00042,
  // followed by the segment separator.
  void SetUp() override {
    state_.objectType = {'S', "2", "orders.bat"};
    state_.HomeDir = home_.path();
    state_.ScForm = std::make_unique<FormModel>(shell::kScFormLayout);
    runs_.ActivePage = "Source File View";
    shell::StringGrid& grid = *runs_.Grid("SourceView");
    grid.control().cells = {{"#", "Segment", "", "001", ""},
                            {"#1", "QTY", "+", "Qty{380{5{M{N{", "'"},
                            {"", "", "", "42", ""}};
  }

  shell_test::Home home_;
  SavePrompt prompt_;
  shell_test::RecordingHost host_;
  shell::MainFormState state_{host_, prompt_, nullptr, shell::SystemClock()};
  ScenarioRuns runs_{state_, prompt_, AtFivePastTwo()};
};

// The default name is the time prefix plus the source file's own name, placed in that file's
// folder, and it is only written after the Yes answer.
TEST_F(DataViewSave, WritesBesideTheSourceFileUnderTheTimeAfterAsking) {
  home_.MakeFolder("in");
  state_.ScForm->SetText("FileEdit", home_ / "in/orders.inp");
  prompt_.answers = {shell::Answer::Yes};
  EXPECT_TRUE(runs_.SaveDataView());
  const std::string path = home_ / "in/140509_orders.inp";
  EXPECT_EQ(prompt_.shown,
            std::vector<std::string>{"Changes to Source File will be saved to " + path});
  EXPECT_EQ(home_.Read("in/140509_orders.inp"), "QTY+00042'\r\n");
  EXPECT_EQ(state_.StatusText, "File Saved");
}

// Both a mask in the field and an existing default name lead to the save dialog; the existing file
// keeps its bytes.
TEST_F(DataViewSave, AMaskOrATakenNameIsAskedFor) {
  home_.MakeFolder("in");
  home_.Write("in/140509_orders.inp", "taken");
  const std::vector<std::string> fields = {home_ / "in/*.inp", home_ / "in/orders.inp"};
  for (const std::string& field : fields) {
    state_.ScForm->SetText("FileEdit", field);
    prompt_.shown.clear();
    prompt_.chosen = home_ / "in/mine.inp";
    prompt_.answers = {shell::Answer::Yes};
    EXPECT_TRUE(runs_.SaveDataView());
    EXPECT_EQ(prompt_.shown.front(), "Save Data File") << field;
    EXPECT_EQ(home_.Read("in/mine.inp"), "QTY+00042'\r\n") << field;
  }
  EXPECT_EQ(home_.Read("in/140509_orders.inp"), "taken");
}

// When the Setup page is in front, SaveDataView returns false and asks nothing, which leaves the
// save to other code.
TEST_F(DataViewSave, OnTheSetupPageTheSaveIsNotThisOnes) {
  runs_.ActivePage = "Setup";
  EXPECT_FALSE(runs_.SaveDataView());
  EXPECT_TRUE(prompt_.shown.empty());
}

}  // namespace
