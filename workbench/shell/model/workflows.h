// Workflows: command files in the scenario directory made of scenarios'
// own lines, run one line after another through kalmora's batch mode. The
// "Workflow Setup" window (Tworkflow) draws this model: the tree of
// workflows with their scenarios, adding and removing scenarios, creating,
// renaming and deleting workflows, and starting one.
//
// A line is never given to a shell: its argument 1 (the scenario file) and
// argument 2 (the partner file) are cut out by the shared scenario-line
// reader and passed to kalmora as its own argument list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/shell/model/clock.h"
#include "workbench/shell/model/main_form_state.h"
#include "workbench/shell/model/prompt.h"

namespace shell {

inline constexpr std::string_view kWorkflowsRoot = "Workflows";

// One workflow file of the tree: its path and, per non-empty line, the
// line's argument 1.
struct WorkflowNode {
  std::string text;  // the file's path; the edited name during a rename
  std::vector<std::string> scenarios;
};

// A node of the tree: the root (workflow -1), a workflow (scenario -1) or
// one of its scenario lines.
struct WorkflowNodeRef {
  int workflow = -1;
  int scenario = -1;
  bool operator==(const WorkflowNodeRef&) const = default;
};

// The workflow files of dir: non-empty ".bat" files whose path holds
// "Workflow", sorted by name without regard to case.
std::vector<WorkflowNode> ListWorkflows(const std::string& dir);

// What running a workflow starts for each of its lines: kalmora's
// arguments, the scenario file and the partner file. An argument 1 without
// a folder lies in scenarioDir. Lines that are empty or no scenario line
// start nothing.
std::vector<std::vector<std::string>> WorkflowCommands(const std::string& workflowPath,
                                                       const std::string& scenarioDir);

// Runs program once per command, in workingDir, each waited for before the
// next starts, whatever the previous one's outcome; every outcome goes to
// the system log. Gives the exit statuses (-1: it could not start or was
// killed).
std::vector<int> RunWorkflowCommands(const std::string& program, const std::string& workingDir,
                                     const std::string& workflowPath,
                                     const std::vector<std::vector<std::string>>& commands);

// Starts a workflow: the commands run in their own process, in order, and
// the caller does not wait. False when no process could be started.
class WorkflowStarter {
 public:
  virtual ~WorkflowStarter() = default;
  virtual bool Start(const std::string& workflowPath,
                     const std::vector<std::vector<std::string>>& commands) = 0;
};

// The starter of the workbench: a detached process that runs program (the
// workbench's own binary) for each command in homeDir.
class DetachedWorkflowStarter : public WorkflowStarter {
 public:
  DetachedWorkflowStarter(std::string program, std::string homeDir)
      : program_(std::move(program)), homeDir_(std::move(homeDir)) {}
  bool Start(const std::string& workflowPath,
             const std::vector<std::vector<std::string>>& commands) override;

 private:
  std::string program_;
  std::string homeDir_;
};

// The running program's own file.
std::string OwnProgram();

class WorkflowSetup {
 public:
  WorkflowSetup(MainFormState& state, Prompt& prompt, WorkflowStarter& starter,
                Clock clock = SystemClock());

  std::string ScenarioDir() const;
  const std::vector<WorkflowNode>& Workflows() const { return workflows_; }
  // The text a node shows.
  std::string NodeText(WorkflowNodeRef node) const;

  // Forgets the selection and a pending rename, lists the workflows anew
  // and selects the first one.
  void FormActivate();
  // The scenario files a workflow can take: every non-empty ".bat" of the
  // scenario directory, sorted.
  std::vector<std::string> ComboBox1Enter() const;
  // Appends the chosen file's non-empty lines to the workflow clicked last;
  // nothing when none was clicked since the list was built.
  void ComboBox1Change(const std::string& scenarioName);
  // A click: on a workflow it completes a pending rename, otherwise
  // remembers the workflow for adding.
  void TreeView1Click(WorkflowNodeRef node);
  // The popup's items that the selected node shows.
  std::vector<std::string_view> PopupMenu1Popup() const;
  void NewWorkflow1Click();
  void DeleteWorkflow1Click();
  void DeleteScenario1Click();
  // Starts a rename of the selected workflow; the window lets the user edit
  // the node's text and calls NodeEdited with it.
  void RenameWorkflow1Click();
  void NodeEdited(WorkflowNodeRef node, std::string text);
  // Runs the selected workflow; the window does not wait for it.
  void BitBtn1Click();

  WorkflowNodeRef selected;
  std::string SelectedWorkflow, RenameFrom;
  // The tree takes edits while a rename is pending.
  bool Editing = false;

 private:
  void Rebuild();
  void CompleteRename(WorkflowNodeRef node);
  // The workflow's new content written in place of the old; false, after
  // saying why, when it could not be.
  bool Rewrite(const std::string& path, const std::string& content);

  MainFormState& state_;
  Prompt& prompt_;
  WorkflowStarter& starter_;
  Clock clock_;
  std::vector<WorkflowNode> workflows_;
};

}  // namespace shell
