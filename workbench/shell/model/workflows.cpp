/*
 * Reads, edits and runs workflow command files kept in the scenario directory. ListWorkflows turns
 * each matching ".bat" file into a node with one scenario text per non-blank line. WorkflowSetup
 * keeps that list in workflows_ and addresses it by WorkflowNodeRef indices, which stay valid only
 * until the next Rebuild. Every edit rewrites the whole file with CR LF endings, then calls
 * FormActivate, which clears SelectedWorkflow and RenameFrom and lists the files again. Running a
 * workflow passes WorkflowCommands to a WorkflowStarter; the detached starter forks twice and
 * calls RunWorkflowCommands, which spawns the program once per line and logs each outcome.
 */
#include "workbench/shell/model/workflows.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/base/file_move.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"
#include "platform/base/text.h"
#include "platform/text/line_reader.h"
#include "runner/settings/scenario_file.h"
#include "workbench/shell/model/object_tree.h"

extern char** environ;

namespace shell {

namespace {

namespace fs = std::filesystem;
using runner::DirectoryKind;
using runner::ScenarioArgument;

// The tree and the scenario combo both call this, so they list files in the same ListsBefore
// order.
std::vector<std::string> SortedBatchFiles(const std::string& dir) {
  std::vector<std::string> names = ListFiles(dir, "*.bat", ".bat");
  std::sort(names.begin(), names.end(), ListsBefore);
  return names;
}

// The file's lines, LF or CR LF ended, those holding nothing but blanks
// left out.
std::vector<std::string> NonEmptyLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::string& line : text::SplitLines(bytes)) {
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(std::move(line));
  }
  return lines;
}

// A line with no scenario argument is shown, and compared on deletion, as its whole text.
std::string ScenarioOf(const std::string& line) {
  return runner::ScenarioArgumentText(line, ScenarioArgument::ScenarioFile).value_or(line);
}

// Either slash marks a folder part. "a.bat" is bare, while "sub\a.bat" and "sub/a.bat" are not.
bool HoldsSeparator(std::string_view text) { return text.find_first_of("\\/") != text.npos; }

// Read and write for owner and group, no access for others.
constexpr unsigned kWorkflowMode = 0660;

}  // namespace

std::vector<WorkflowNode> ListWorkflows(const std::string& dir) {
  std::vector<WorkflowNode> workflows;
  for (const std::string& name : SortedBatchFiles(dir)) {
    const std::string path = base::JoinPath(dir, name);
    // The test runs on the joined path, not on the bare file name.
    if (path.find("Workflow") == std::string::npos) continue;
    WorkflowNode node{path, {}};
    try {
      // Blank lines produce no scenario entry, so scenario indices count only non-blank lines.
      for (const std::string& line : NonEmptyLines(base::ReadWholeFile(path))) {
        node.scenarios.push_back(ScenarioOf(line));
      }
    } catch (const std::exception&) {
      // A file that cannot be read is listed without its lines.
    }
    workflows.push_back(std::move(node));
  }
  return workflows;
}

std::vector<std::vector<std::string>> WorkflowCommands(const std::string& workflowPath,
                                                       const std::string& scenarioDir) {
  std::vector<std::vector<std::string>> commands;
  // A read failure is not caught here; it reaches the caller, which reports it.
  for (const std::string& line : NonEmptyLines(base::ReadWholeFile(workflowPath))) {
    std::optional<std::string> scenario =
        runner::ScenarioArgumentText(line, ScenarioArgument::ScenarioFile);
    // Lines without a scenario argument, or with an empty one, produce no command. The position
    // that RunWorkflowCommands logs therefore counts commands rather than file lines.
    if (!scenario || scenario->empty()) continue;
    // A new scenario's skeleton names itself without a folder: it lies in
    // the scenario directory, where the command file's own working
    // directory found it.
    if (!HoldsSeparator(*scenario)) *scenario = base::JoinPath(scenarioDir, *scenario);
    const runner::ScenarioLine parsed = runner::ParseScenarioLine(line);
    // Each command is exactly two arguments: the scenario path, then the parsed line's partner
    // argument, which may be empty.
    commands.push_back({*scenario, parsed[ScenarioArgument::BusinessPartner]});
  }
  return commands;
}

std::vector<int> RunWorkflowCommands(const std::string& program, const std::string& workingDir,
                                     const std::string& workflowPath,
                                     const std::vector<std::vector<std::string>>& commands) {
  std::vector<int> statuses;
  // Opened once per call, so every command's outcome is logged under this identity, tagged with
  // the process id.
  openlog("kalmora", LOG_PID, LOG_USER);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    std::vector<char*> argv;
    // argv[0] is the program path itself. The pointers stay valid because program and commands
    // outlive the spawn call.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : commands[i])
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // This non-portable extension makes the child change to workingDir before it executes the
    // program.
    posix_spawn_file_actions_addchdir_np(&actions, workingDir.c_str());
    // The child reads end of file on stdin instead of sharing the caller's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // Stays -1 when the spawn fails; a child ended by a signal also yields -1 below.
    int status = -1;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) {
      int raw = 0;
      // Retries a wait that a signal cut short, so each command finishes before the next one
      // starts.
      while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
      }
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // An empty command falls back to the workflow path as its label in the log line.
    const std::string& scenario = commands[i].empty() ? workflowPath : commands[i].front();
    if (status == 0) {
      syslog(LOG_NOTICE, "Workflow %s line %zu (%s): exit status 0", workflowPath.c_str(), i + 1,
             scenario.c_str());
    } else if (failed != 0) {
      syslog(LOG_ERR, "Workflow %s line %zu (%s): cannot start %s", workflowPath.c_str(), i + 1,
             scenario.c_str(), program.c_str());
    } else {
      syslog(LOG_ERR, "Workflow %s line %zu (%s): exit status %d", workflowPath.c_str(), i + 1,
             scenario.c_str(), status);
    }
    // One status per command, in command order, regardless of how earlier commands ended.
    statuses.push_back(status);
  }
  return statuses;
}

bool DetachedWorkflowStarter::Start(const std::string& workflowPath,
                                    const std::vector<std::vector<std::string>>& commands) {
  // Two forks: the runner of the lines belongs to no one once its parent
  // has ended, so the window neither waits for it nor leaves a zombie.
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The new session detaches the runner from the window's controlling terminal.
    setsid();
    const pid_t runner = fork();
    if (runner == 0) {
      RunWorkflowCommands(program_, homeDir_, workflowPath, commands);
      // _exit skips this process copy's atexit handlers and stdio flushing inherited from the
      // parent.
      _exit(0);
    }
    // The intermediate's exit status reports whether the runner could be forked: 1 on failure, 0
    // otherwise. Exiting at once hands the runner to a new parent, so the window never waits for
    // it.
    _exit(runner < 0 ? 1 : 0);
  }
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  // True only when the intermediate exited normally with 0, meaning the runner's fork succeeded.
  // The commands' own outcomes are not known here.
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

std::string OwnProgram() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  // The /proc/self/exe link exists on Linux. If it cannot be read, a fixed bare name is returned
  // instead.
  return error ? std::string("kalmora") : self.string();
}

WorkflowSetup::WorkflowSetup(MainFormState& state, Prompt& prompt, WorkflowStarter& starter,
                             Clock clock)
    : state_(state), prompt_(prompt), starter_(starter), clock_(std::move(clock)) {}

std::string WorkflowSetup::ScenarioDir() const {
  // Resolved on every call from the home directory and the Scenario directory setting, so a
  // changed setting takes effect at the next listing.
  return DirectoryAtHome(state_.HomeDir, state_.Directory(DirectoryKind::Scenario));
}

// Examples: {-1, x} gives the root text. {1, -1} gives workflow 1's text, which is its path or,
// during a rename, the edited name. {1, 2} gives its third scenario. An out-of-range scenario
// index falls back to the workflow's text.
std::string WorkflowSetup::NodeText(WorkflowNodeRef node) const {
  if (node.workflow < 0 || node.workflow >= static_cast<int>(workflows_.size())) {
    return std::string(kWorkflowsRoot);
  }
  const WorkflowNode& workflow = workflows_[static_cast<std::size_t>(node.workflow)];
  if (node.scenario < 0 || node.scenario >= static_cast<int>(workflow.scenarios.size())) {
    return workflow.text;
  }
  return workflow.scenarios[static_cast<std::size_t>(node.scenario)];
}

void WorkflowSetup::FormActivate() {
  SelectedWorkflow.clear();
  RenameFrom.clear();
  Rebuild();
}

void WorkflowSetup::Rebuild() {
  Editing = false;
  workflows_ = ListWorkflows(ScenarioDir());
  // An empty directory leaves the root selected ({-1, -1}). Otherwise the first workflow itself is
  // selected, with no scenario.
  selected = workflows_.empty() ? WorkflowNodeRef{} : WorkflowNodeRef{0, -1};
}

std::vector<std::string> WorkflowSetup::ComboBox1Enter() const {
  return SortedBatchFiles(ScenarioDir());
}

bool WorkflowSetup::Rewrite(const std::string& path, const std::string& content) {
  try {
    // Any exception becomes a message through the prompt and a false result, so callers refresh
    // only on success.
    base::WriteFileAtomic(path, content, kWorkflowMode, base::Rewrite::KeepModeAndGroup);
    return true;
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
}

void WorkflowSetup::ComboBox1Change(const std::string& scenarioName) {
  if (SelectedWorkflow.empty() || scenarioName.empty()) return;
  std::string content;
  std::vector<std::string> added;
  try {
    // Both files are read before anything is written, so a failed read leaves the workflow
    // unchanged.
    added = NonEmptyLines(base::ReadWholeFile(base::JoinPath(ScenarioDir(), scenarioName)));
    content = base::ReadWholeFile(SelectedWorkflow);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  // A last line without a newline first gets CR LF, so the appended lines do not join onto it. An
  // empty file gets no leading line break.
  if (!content.empty() && content.back() != '\n') content += "\r\n";
  for (const std::string& line : added) content += line + "\r\n";
  if (Rewrite(SelectedWorkflow, content)) FormActivate();
}

void WorkflowSetup::TreeView1Click(WorkflowNodeRef node) {
  // Clicks on the root or on a scenario only move the selection; they never touch SelectedWorkflow
  // or a pending rename.
  if (node.workflow < 0 || node.workflow >= static_cast<int>(workflows_.size()) ||
      node.scenario >= 0) {
    selected = node;
    return;
  }
  selected = node;
  if (!RenameFrom.empty()) {
    // By now NodeEdited has stored the edited name in this node's text, and CompleteRename reads
    // it from there.
    CompleteRename(node);
    return;
  }
  SelectedWorkflow = NodeText(node);
}

std::vector<std::string_view> WorkflowSetup::PopupMenu1Popup() const {
  // Example: the root shows one item, a workflow two, and a scenario line one.
  if (selected.workflow < 0) return {"New Workflow"};
  if (selected.scenario < 0) return {"Delete Workflow", "Rename Workflow"};
  return {"Delete Scenario"};
}

void WorkflowSetup::NewWorkflow1Click() {
  // If the formatted time reads 14:05:09, the colons are dropped and the file becomes
  // New_Workflow140509.bat. An identical stamp on a later click collides and is refused below.
  std::string stamp = base::FormatDateTime(base::Regional().longTimeFormat, LocalNow(clock_));
  std::erase(stamp, ':');
  const std::string path = base::JoinPath(ScenarioDir(), "New_Workflow" + stamp + ".bat");
  if (fs::exists(path)) {
    prompt_.Fail("File " + path + " already exists");
    return;
  }
  // The new file holds a single CR LF, which NonEmptyLines turns into no scenarios.
  if (!Rewrite(path, "\r\n")) return;
  FormActivate();
}

void WorkflowSetup::DeleteWorkflow1Click() {
  if (selected.workflow < 0 || selected.scenario >= 0) return;
  const std::string path = NodeText(selected);
  if (!prompt_.Confirm("Are you sure you want to delete " + path + " file - Continue?")) return;
  std::error_code error;
  // For a missing file, remove returns false without an error; that counts as deleted and the list
  // is still refreshed.
  if (!fs::remove(path, error) && error) {
    prompt_.Fail("Cannot delete file " + path + ": " + error.message());
    return;
  }
  FormActivate();
}

void WorkflowSetup::DeleteScenario1Click() {
  if (selected.workflow < 0 || selected.scenario < 0) return;
  // The file path comes from the parent workflow node, and the scenario text from the selected
  // line.
  const std::string path = NodeText({selected.workflow, -1});
  const std::string scenario = NodeText(selected);
  std::string kept;
  try {
    for (const std::string& line : NonEmptyLines(base::ReadWholeFile(path))) {
      // Every line whose scenario equals the selected one is dropped, duplicates included. Blank
      // lines are dropped too, and the remaining lines are rewritten with CR LF.
      if (ScenarioOf(line) != scenario) kept += line + "\r\n";
    }
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  if (Rewrite(path, kept)) FormActivate();
}

void WorkflowSetup::RenameWorkflow1Click() {
  if (selected.workflow < 0 || selected.scenario >= 0) return;
  // The old path is kept in RenameFrom while the node's text is edited, because NodeEdited
  // overwrites that text.
  RenameFrom = NodeText(selected);
  Editing = true;
}

void WorkflowSetup::NodeEdited(WorkflowNodeRef node, std::string text) {
  if (node.workflow < 0 || node.workflow >= static_cast<int>(workflows_.size()) ||
      node.scenario >= 0) {
    return;
  }
  // Only the in-memory text changes here; the file itself is renamed when the next workflow click
  // reaches CompleteRename.
  workflows_[static_cast<std::size_t>(node.workflow)].text = std::move(text);
}

void WorkflowSetup::CompleteRename(WorkflowNodeRef node) {
  std::string target = NodeText(node);
  // Example: "Nightly" gets ".bat" appended and, having no slash, is joined to the scenario
  // directory, then normalized. A name holding a slash keeps its own folder.
  if (!base::EndsWith(target, ".bat")) target += ".bat";
  if (!HoldsSeparator(target)) target = base::JoinPath(ScenarioDir(), target);
  target = base::NormalizePath(target);
  const std::string from = RenameFrom;
  // If the name is unchanged, nothing is copied, and RenameFrom and Editing stay as they are.
  if (target == from) return;
  try {
    // The copy comes first and the source is removed below, so the old file is deleted only after
    // the new one exists. False means the target name is already taken.
    if (!base::CopyToNewFile(from, target)) {
      prompt_.Fail("File " + target + " already exists");
      RenameFrom.clear();
      Editing = false;
      return;
    }
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  std::error_code error;
  // The error is ignored: the copy already holds the workflow under its new name.
  fs::remove(from, error);
  FormActivate();
  // The node clicked is the workflow the next scenario goes to.
  SelectedWorkflow = NodeText(selected);
}

void WorkflowSetup::BitBtn1Click() {
  // Only a workflow node can be run; the root and scenario lines do nothing here.
  if (selected.workflow < 0 || selected.scenario >= 0) return;
  const std::string path = NodeText(selected);
  std::vector<std::vector<std::string>> commands;
  try {
    commands = WorkflowCommands(path, ScenarioDir());
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return;
  }
  // Start returns before the commands run, so only a failure to fork is reported here. The
  // commands' outcomes go to the system log.
  if (!starter_.Start(path, commands)) prompt_.Fail("Cannot start workflow " + path);
}

}  // namespace shell
