/*
 * Moves or copies files between a scenario's source folder and the processed or error source
 * folder named in the scenario's partner file. Choosing a scenario reads the scenario file,
 * completes its names against the configured directories, and derives the source folder, file mask
 * and processed folder; initmasks then lists both sides. The buttons pass one selected file or a
 * whole list through Handle, relisting after each file. Problems are joined into the status bar of
 * the side where the files stayed.
 */
#include "workbench/shell/model/requeue_files.h"

#include <algorithm>
#include <exception>

#include "platform/base/file_move.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "runner/settings/partner_file.h"
#include "runner/settings/scenario_file.h"
#include "workbench/shell/model/object_tree.h"

namespace shell {

namespace {

// Case-insensitive order, ties in byte order, as every list of the
// workbench sorts.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), ListsBefore);
  return names;
}

// A completed path's folder, resolved against the home directory.
std::string FolderAtHome(std::string_view homeDir, std::string_view path) {
  std::string folder = base::DirectoryPart(path);
  if (!folder.empty()) folder.pop_back();
  return DirectoryAtHome(homeDir, folder);
}

void KeepInList(int& index, const std::vector<std::string>& list) {
  // The index is only lowered, to the last item, and an empty list gives -1. A negative index
  // stays negative.
  index = std::min(index, static_cast<int>(list.size()) - 1);
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) joined += (joined.empty() ? "" : "; ") + text;
  return joined;
}

}  // namespace

std::string BaseNameOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // No dot means nothing to remove, and Handle then leaves the file where it is.
  if (dot == std::string_view::npos) return "";
  // The cut is at the first occurrence of the last extension's text, so "a.tar.gz" gives "a.tar".
  // A name starting with its only dot, such as ".profile", gives an empty result.
  return std::string(name.substr(0, name.find(name.substr(dot))));
}

RequeueFiles::RequeueFiles(const MainFormState& state, Prompt& prompt)
    : state_(state), prompt_(prompt) {}

void RequeueFiles::FormActivate() {
  // Only the lists, selections, mode and scenario text are reset. Kind and the three folders keep
  // their values.
  ProcessedFiles.clear();
  SourceFiles.clear();
  ProcessedIndex = SourceIndex = -1;
  Mode = Transfer::Move;
  ScenarioText = std::string(kSelectScenario);
}

void RequeueFiles::ComboBox1Enter() {
  Scenarios = Sorted(ListFiles(state_.TreeDirectory('S'), "*.bat", ".bat"));
}

bool RequeueFiles::RadioGroup2Click(ProcessedKind kind) {
  Kind = kind;
  // The lists are reread only when a real scenario has been chosen.
  if (ScenarioText.empty() || ScenarioText == kSelectScenario) return false;
  return ComboBox1Change(ScenarioText);
}

bool RequeueFiles::ComboBox1Change(const std::string& scenario) {
  ScenarioText = scenario;
  std::string sourceFolder, sourceMask, processedFolder;
  // Folders are computed into locals so that a failure leaves the previous folders and lists
  // untouched, although ScenarioText has already changed.
  try {
    runner::Directories directories;
    for (const runner::DirectoryKindEntry& entry : runner::kDirectoryKinds) {
      directories[entry.kind] = state_.Directory(entry.kind);
    }
    const runner::ScenarioLine line = runner::CompleteScenarioNames(
        runner::ReadScenarioFile(base::JoinPath(state_.TreeDirectory('S'), scenario)), directories,
        state_.HomeDir);

    // A database source ("ADOINS|...") has no files to list.
    const std::string& source = line[runner::ScenarioArgument::SourceFile];
    // A database source leaves the folder and mask empty, so the source list stays empty and
    // HandleAll does nothing in either direction.
    if (source.find('|') == std::string::npos) {
      sourceFolder = FolderAtHome(state_.HomeDir, source);
      sourceMask = base::FileNamePart(source);
    }

    const std::string& named = line[runner::ScenarioArgument::BusinessPartner];
    const std::string partner =
        FolderAtHome(state_.HomeDir, named) + "/" + base::FileNamePart(named);
    const runner::SettingsRecord record = runner::ReadPartnerFile(partner);
    const std::string& directory = record.Value(
        Kind == ProcessedKind::Processed ? runner::Key::ProcessedDir : runner::Key::ErrorSourceDir);
    if (!directory.empty()) processedFolder = DirectoryAtHome(state_.HomeDir, directory);
  } catch (const std::exception& e) {
    prompt_.Fail(e.what());
    return false;
  }
  sourceFolder_ = sourceFolder;
  sourceMask_ = sourceMask;
  processedFolder_ = processedFolder;
  ProcessedIndex = SourceIndex = -1;
  StatusBar1 = processedFolder_.empty() ? "" : processedFolder_ + "/*.*";
  StatusBar2 = sourceFolder_.empty() ? "" : sourceFolder_ + "/" + sourceMask_;
  initmasks();
  return true;
}

void RequeueFiles::initmasks() {
  ProcessedFiles = processedFolder_.empty() ? std::vector<std::string>{}
                                            : Sorted(ListFiles(processedFolder_, "*.*"));
  SourceFiles = sourceFolder_.empty() ? std::vector<std::string>{}
                                      : Sorted(ListFiles(sourceFolder_, sourceMask_));
  KeepInList(ProcessedIndex, ProcessedFiles);
  KeepInList(SourceIndex, SourceFiles);
}

std::string RequeueFiles::Handle(const std::string& name, const std::string& from,
                                 const std::string& to) {
  const bool removeExtension =
      Mode == Transfer::MoveRemovingExtension || Mode == Transfer::CopyRemovingExtension;
  const std::string newName = removeExtension ? BaseNameOf(name) : name;
  // A result of "" means success; any other text says why the file stayed.
  if (newName.empty()) return name + " stays: it has no extension to remove";
  const std::string source = from + "/" + name;
  const std::string destination = to + "/" + newName;
  try {
    if (Mode == Transfer::Copy || Mode == Transfer::CopyRemovingExtension) {
      // A copy never replaces an existing destination. A move checks for one first, since
      // MoveToNewFile throws rather than returning false.
      if (!base::CopyToNewFile(source, destination)) {
        return name + " not copied: " + destination + " already exists";
      }
      return "";
    }
    if (base::FileExists(destination))
      return name + " not moved: " + destination + " already exists";
    base::MoveToNewFile(source, destination);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

void RequeueFiles::HandleAll(std::vector<std::string> names, bool toSource) {
  // names is a copy, so BitBtn2Click and BitBtn4Click can pass the very list that initmasks
  // replaces after each file.
  const std::string& from = toSource ? processedFolder_ : sourceFolder_;
  const std::string& to = toSource ? sourceFolder_ : processedFolder_;
  if (from.empty() || to.empty()) return;
  StatusBar1 = processedFolder_ + "/*.*";
  StatusBar2 = sourceFolder_ + "/" + sourceMask_;
  std::vector<std::string> stayed;
  for (const std::string& name : names) {
    const std::string problem = Handle(name, from, to);
    if (!problem.empty()) stayed.push_back(problem);
    // The lists are reread after each file, so indices stay valid as files leave.
    initmasks();
  }
  // Said where the files stayed.
  if (!stayed.empty()) (toSource ? StatusBar1 : StatusBar2) = Joined(stayed);
}

void RequeueFiles::BitBtn1Click() {
  if (ProcessedIndex < 0 || ProcessedIndex >= static_cast<int>(ProcessedFiles.size())) return;
  HandleAll({ProcessedFiles[static_cast<std::size_t>(ProcessedIndex)]}, true);
}

void RequeueFiles::BitBtn2Click() {
  // Moving every processed file only needs some selection to exist; the selected index is not
  // used.
  if (ProcessedIndex < 0) return;
  HandleAll(ProcessedFiles, true);
}

void RequeueFiles::BitBtn3Click() {
  if (SourceIndex < 0 || SourceIndex >= static_cast<int>(SourceFiles.size())) return;
  HandleAll({SourceFiles[static_cast<std::size_t>(SourceIndex)]}, false);
}

void RequeueFiles::BitBtn4Click() {
  if (SourceIndex < 0) return;
  HandleAll(SourceFiles, false);
}

}  // namespace shell
