// Re-queueing processed source files (TRestore_prcessed, "Re-queue
// Processed Source Files"), without a widget: a scenario's source files and
// its partner's processed (or processed-with-error) directory side by side,
// and files copied or moved between them, so the next run translates them
// again or a source file goes out of the way. The scenario and partner
// files are read with the runner's own readers and names completed as a
// run completes them; lists match as the runner's source masks match.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kRequeueCaption = "Re-queue Processed Source Files";
inline constexpr std::string_view kSelectScenario = "Select Scenario -";

// RadioGroup2: which of the partner's directories the processed list shows.
enum class ProcessedKind { Processed, ProcessedWithError };
// RadioGroup1, "Move or Copy".
enum class Transfer { Move, MoveRemovingExtension, Copy, CopyRemovingExtension };

// The name a file gets without its extension: the text before the first
// occurrence of the extension (from its last "."), so "a.inp.inp" gives
// "a"; a name without an extension gives "".
std::string BaseNameOf(std::string_view name);

class RequeueFiles {
 public:
  RequeueFiles(const MainFormState& state, Prompt& prompt);
  RequeueFiles(const RequeueFiles&) = delete;
  RequeueFiles& operator=(const RequeueFiles&) = delete;

  // ComboBox1: the scenario file names to choose from, and the text.
  std::vector<std::string> Scenarios;
  std::string ScenarioText = std::string(kSelectScenario);
  ProcessedKind Kind = ProcessedKind::Processed;
  Transfer Mode = Transfer::Move;
  // FileListBox1 (processed) and FileListBox2 (source) with their
  // selections (-1 none) and status bars.
  std::vector<std::string> ProcessedFiles, SourceFiles;
  int ProcessedIndex = -1, SourceIndex = -1;
  std::string StatusBar1, StatusBar2;

  // Each opening: both lists emptied, "Move" chosen, no scenario shown.
  void FormActivate();
  // The scenario list: the non-empty "*.bat" files of the scenario
  // directory, sorted.
  void ComboBox1Enter();
  // A scenario chosen by name: both lists set. False, after saying why,
  // when its scenario or partner file cannot be read; the lists stay.
  bool ComboBox1Change(const std::string& scenario);
  // The directory kind clicked: the lists of the chosen scenario again.
  bool RadioGroup2Click(ProcessedKind kind);

  void BitBtn1Click();  // ">": the selected processed file to the source side
  void BitBtn2Click();  // ">>": every processed file listed
  void BitBtn3Click();  // "<": the selected source file to the processed side
  void BitBtn4Click();  // "<<": every source file listed

  // The folder and pattern of each side; empty when the side has none.
  const std::string& SourceFolder() const { return sourceFolder_; }
  const std::string& ProcessedFolder() const { return processedFolder_; }

 private:
  // Both lists read again from their folders and patterns.
  void initmasks();
  // Copies or moves one file from one folder to the other; "" when done,
  // else why not.
  std::string Handle(const std::string& name, const std::string& from, const std::string& to);
  // Handles the names in turn, then says in the status bar which stayed.
  // The names are the list as it stood when the button was pressed.
  void HandleAll(std::vector<std::string> names, bool toSource);

  const MainFormState& state_;
  Prompt& prompt_;
  std::string chosen_;  // the scenario whose lists are shown
  std::string sourceFolder_, sourceMask_, processedFolder_;
};

}  // namespace shell
