/*
 * Renames an object's file on disk and rewrites the scenario lines that name it. RenameObject
 * resolves both paths against the home directory and refuses a rename to the same path or to a
 * taken one. It copies the file, then deletes the old one, and for a partner or scenario passes
 * each scenario file matched by the mask through RewrittenFile. RewrittenFile splits text into
 * lines, keeping their endings and leading blanks, and hands each rest to Rewritten, which picks
 * the argument by object kind and, for scenarios, also follows the next-scenario argument.
 * RenamedInText applies the same rewriting to text already in memory.
 */
#include "workbench/shell/model/object_rename.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_io.h"
#include "workbench/shell/model/object_tree.h"

namespace shell {

namespace fs = std::filesystem;
using runner::ScenarioArgument;

namespace {

// Relative paths are placed in homeDir by DirectoryAtHome, then lexically normalized, so "a/./b"
// and "a/b" compare equal in SamePath and RenameObject.
std::string Resolved(std::string_view path, std::string_view homeDir) {
  return fs::path(DirectoryAtHome(homeDir, path)).lexically_normal().string();
}

// Either separator counts, so a scenario named with a folder in either form is compared as a path
// rather than as a bare name.
bool HoldsSeparator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

// The line's new text, or nothing when it does not name the object.
std::optional<std::string> Rewritten(std::string_view line, const RenameRequest& request) {
  // A partner is looked for in the business partner argument; a scenario, or any other kind, in
  // the scenario file argument.
  const ScenarioArgument argument = request.object == RenamedObject::Partner
                                        ? ScenarioArgument::BusinessPartner
                                        : ScenarioArgument::ScenarioFile;
  const std::optional<std::string> named = runner::ScenarioArgumentText(line, argument);
  if (!named) return std::nullopt;
  std::optional<std::string> out;
  // Example: renaming /home/s/a.bat to /home/s/b.bat turns a line naming "a.bat" into "b.bat"; the
  // bare name is compared by file name part alone, exactly, without homeDir.
  if (request.object == RenamedObject::Scenario && !HoldsSeparator(*named)) {
    // A bare scenario name stays bare.
    if (*named == base::FileNamePart(request.oldPath)) {
      out = runner::ReplaceScenarioArgument(line, argument, base::FileNamePart(request.newPath));
    }
  } else if (SamePath(*named, request.oldPath, request.homeDir)) {
    // Otherwise both paths are resolved and compared, and the argument is replaced by the whole
    // new path as base::NormalizePath gives it.
    out = runner::ReplaceScenarioArgument(line, argument, base::NormalizePath(request.newPath));
  }
  // Partners stop here; only a scenario rename touches the next-scenario argument.
  if (request.object != RenamedObject::Scenario) return out;
  // A chain names the scenario it runs next as the runner finds it (a
  // relative name lies in the home directory); the renamed file stays in its
  // folder, so only the file name part changes and the chain holds.
  const std::string current = out ? *out : std::string(line);
  const std::optional<std::string> next =
      runner::ScenarioArgumentText(current, ScenarioArgument::NextScenario);
  // An absent or empty next name, or one naming another file, keeps whatever the first step gave,
  // possibly nothing.
  if (!next || next->empty() || !SamePath(*next, request.oldPath, request.homeDir)) return out;
  // Example: next "chains\a.bat" renamed to a path ending "b.bat" keeps the folder "chains\" with
  // its separator and becomes "chains\b.bat".
  const std::size_t cut = next->find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? std::string() : next->substr(0, cut + 1);
  return runner::ReplaceScenarioArgument(current, ScenarioArgument::NextScenario,
                                         folder + base::FileNamePart(request.newPath));
}

// The file's text with every line that names the object rewritten; nothing
// when no line does.
std::optional<std::string> RewrittenFile(const std::string& text, const RenameRequest& request) {
  std::string out;
  bool changed = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(start, stop - start);
    std::string ending;
    // Endings are peeled off back to front, so CR LF is put back exactly; a last line without a
    // newline gets an empty ending.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
      ending.insert(ending.begin(), line.back());
      line.pop_back();
    }
    // Leading bytes at or below 32 (spaces, tabs, control bytes) are set aside so Rewritten sees
    // the line from its first visible character, and the indent is put back.
    std::size_t lead = 0;
    while (lead < line.size() && static_cast<unsigned char>(line[lead]) <= 32) ++lead;
    if (const std::optional<std::string> line2 =
            Rewritten(std::string_view(line).substr(lead), request)) {
      line = line.substr(0, lead) + *line2;
      changed = true;
    }
    out += line + ending;
    start = stop;
  }
  // Nothing when unchanged lets RenameObject skip writing files that do not name the object.
  return changed ? std::optional<std::string>(out) : std::nullopt;
}

}  // namespace

std::string RenamedInText(const std::string& text, const RenameRequest& request) {
  return RewrittenFile(text, request).value_or(text);
}

// Resolution does not fold case, so names differing only in case count as different paths.
bool SamePath(std::string_view a, std::string_view b, std::string_view homeDir) {
  return Resolved(a, homeDir) == Resolved(b, homeDir);
}

RenameOutcome RenameObject(const RenameRequest& request) {
  RenameOutcome outcome;
  const std::string oldPath = Resolved(request.oldPath, request.homeDir);
  const std::string newPath = Resolved(request.newPath, request.homeDir);
  // Compared after resolving, so a relative and a full form of the same file are refused as the
  // same name.
  if (oldPath == newPath) {
    outcome.reason = "The new name of " + oldPath + " is its old name";
    return outcome;
  }
  std::error_code error;
  // copy_file with copy_options::none also fails on an existing target, so a failed existence
  // check cannot lead to overwriting.
  if (fs::exists(newPath, error)) {
    outcome.reason = "Cannot rename " + oldPath + ": " + newPath + " already exists";
    return outcome;
  }
  // Copy and then delete: the new file exists before the old one goes.
  if (!fs::copy_file(oldPath, newPath, fs::copy_options::none, error)) {
    outcome.reason = "Cannot copy " + oldPath + " to " + newPath + ": " + error.message();
    return outcome;
  }
  // When the old file cannot be deleted, the copy is removed again so only the original remains.
  if (!fs::remove(oldPath, error)) {
    fs::remove(newPath);
    outcome.reason = "Cannot delete " + oldPath + ": " + error.message();
    return outcome;
  }
  outcome.renamed = true;
  // Other kinds end here without touching any scenario file.
  if (request.object == RenamedObject::Other) return outcome;

  const std::string dir = DirectoryAtHome(request.homeDir, request.scenarioDir);
  // Each scenario file is read and rewritten on its own; a failure is appended to reason, one per
  // line, and the loop goes on, so renamed stays true even when reason is not empty.
  for (const std::string& name : ListFiles(dir, request.scenarioMask)) {
    const std::string path = base::JoinPath(dir, name);
    try {
      if (const std::optional<std::string> text =
              RewrittenFile(base::ReadWholeFile(path), request)) {
        // Only files with a changed line are written and listed in rewritten.
        runner::WriteSettingsFile(path, *text);
        outcome.rewritten.push_back(path);
      }
    } catch (const std::exception& e) {
      outcome.reason += (outcome.reason.empty() ? "" : "\n") + std::string(e.what());
    }
  }
  return outcome;
}

}  // namespace shell
