// The scenario editor's runs and the main window's commands around them:
// the three run commands (a field check, the runner created by its ProgID
// through the automation layer, its results shown in a data view), manual
// input, the data views' focus and save, and the grid commands of the
// toolbar and menus that act on the current grid.
//
// A run is three steps so that the window can make its call off its own
// thread: the check and the call's inputs (window thread), the call itself
// (CallRunner, any thread), the results shown (window thread). The executor
// joins them; the default one calls at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/data_views.h"
#include "workbench/shell/model/grid_operations.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kRunnerProgId = "execute_norq.RUNNORQ";

enum class RunKind { GetData, PostData, CrossWalk };

// The inputs of one runner call, in the order they are put.
struct RunCall {
  RunKind kind = RunKind::CrossWalk;
  std::string ProdName, BatchFile, ProdIni, HomeDir;
};

struct RunOutcome {
  bool ok = false;
  std::string error;  // when not ok
  std::string Rslt, Coreci, ErFileName, MapFileName;
};

// Creates the runner, puts the inputs, calls the method and reads the
// results; a failure of any step comes back as the outcome's error. Safe on
// any thread.
RunOutcome CallRunner(const RunCall& call);

// The page names of the scenario editor's main page control.
inline constexpr std::string_view kSetupPage = "Setup";
inline constexpr std::string_view kSourceViewPage = "Source File View";
inline constexpr std::string_view kTargetViewPage = "Target File View";

class ScenarioRuns {
 public:
  using Done = std::function<void(RunOutcome)>;
  using Executor = std::function<void(const RunCall&, Done)>;

  ScenarioRuns(MainFormState& state, Prompt& prompt, Clock clock = SystemClock());

  void SetExecutor(Executor executor) { executor_ = std::move(executor); }
  // While a run is out, every run command is refused.
  bool Busy() const { return busy_; }

  // The editor's run commands: Process Source Data, Process Target Data,
  // Run Scenario.
  void GetDataBUttomClick();
  void PostDataBUttomClick();
  void RunScenarioButtonClick();
  // The main window's run buttons: Run Scenario reads the scenario file
  // again and refuses manual input; the other two build the manual-input
  // grid instead of a run when their side's kind is "Manual Input".
  void ToolButton14Click();
  void ToolButton16Click();
  void ToolButton18Click();
  void newfileinput();

  // The view grids and the parameter grids of the open editor; null when
  // none is open.
  StringGrid* Grid(std::string_view name);
  StringGrid* ViewGrid() { return Grid(ViewSide == 2 ? "TargetGrid" : "SourceView"); }
  void reset1();
  // The last run's error log into the side's memo and its mapping into the
  // side's grid; false when the log could not be read.
  bool viewgrid();
  // Focus entering (side 1 or 2) and leaving a view grid.
  void ViewEnter(int side);
  void ViewExit();

  // The grid commands of the toolbar and menus; they act only while the
  // current grid has the focus (the TAB export and import excepted).
  void InsertButtonClick();
  void DeleteButtonClick();
  void CopyButtonClick();
  void PasteButtonClick();
  void FindButtonClick();
  void FindNextButtonClick();
  void ReplaceButtonClick();
  void impexp();
  void Export1Click();
  void Import1Click();
  void FixedColumns1Click();

  // Save of an edited data view when a view page is in front (true: the
  // save was this one's, done or declined).
  bool SaveDataView();

  // The parameter grids' Add and Delete ("StringGrid1" or "StringGrid2").
  void ParameterRowAdd(std::string_view grid);
  void ParameterRowDelete(std::string_view grid);

  // The unit's state.
  int ViewSide = 1;
  std::string LastRslt;
  int LastCoreci = 0;
  std::string LastErFileName, LastMapFileName;
  // The page of the editor in front, and the hourglass.
  std::string ActivePage{kSetupPage};
  bool Waiting = false;
  bool FixedColumnsChecked = false;
  FrameWork frameWork;
  // Called after a run or a command changed what the editor shows.
  std::function<void()> changed;

 private:
  // Checks the fields and hands the call to the executor.
  void Start(RunKind kind);
  void Finish(RunKind kind, const RunOutcome& outcome);
  void Changed() {
    if (changed) changed();
  }
  bool GridCommandsAct() const;
  void RefreshGrids();

  MainFormState& state_;
  Prompt& prompt_;
  Clock clock_;
  Executor executor_;
  bool busy_ = false;
  const FormModel* gridsOf_ = nullptr;
  std::map<std::string, std::unique_ptr<StringGrid>, std::less<>> grids_;
};

// The texts of the run commands.
inline constexpr std::string_view kSourceFieldsMissing =
    "Source file and source message must be specified";
inline constexpr std::string_view kTargetFieldsMissing =
    "Target file and Target Data Link must be specified";
inline constexpr std::string_view kScenarioFieldsMissing =
    "Source,Target and CrossWalk must be specified";
inline constexpr std::string_view kManualInputRefused =
    "For Manual Input use Process Source Data or Process Target Data Buttons";
inline constexpr std::string_view kInsertOnTitles = "To Insert set cursor on titles line";
inline constexpr std::string_view kDeleteOnTitles = "To Delete set cursor on titles line";
inline constexpr std::string_view kRunBusy = "A run is already in progress; wait until it ends";
inline constexpr std::string_view kWorking = "Working...";
inline constexpr std::string_view kTranslationEnded = "Translation Ended";

}  // namespace shell
