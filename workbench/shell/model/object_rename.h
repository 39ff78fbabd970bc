// Renaming an object's file in the scenario folder, with what the other
// files say about it: a business partner's file is named in argument 2 of
// every scenario line of its partner's scenarios, a scenario file in
// argument 1 of its own lines and of the workflow lines that run it. One
// operation for every caller (saving a partner or a scenario under a new
// name, the tree's rename), so the files come out the same whichever way
// the user renamed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class RenamedObject { Partner, Scenario, Other };

struct RenameRequest {
  RenamedObject object = RenamedObject::Other;
  std::string oldPath, newPath;  // full paths
  std::string homeDir;           // where relative names in scenario lines lie
  std::string scenarioDir;       // the folder whose scenario files name the object
  std::string scenarioMask;      // which of its files are scenario files ("*.bat")
};

struct RenameOutcome {
  bool renamed = false;
  // Why nothing was renamed, or what could not be rewritten afterwards.
  std::string reason;
  // The scenario files whose lines now name the new path.
  std::vector<std::string> rewritten;
};

// Copies the file to its new path (never over an existing file), deletes
// the old one, then rewrites the names in the scenario files. Refused, with
// nothing changed on disk, when the new path is the old one or is taken, or
// the copy fails. A scenario file that cannot be rewritten is named in
// reason and the others are still rewritten.
RenameOutcome RenameObject(const RenameRequest& request);

// The text of a file with each line that names the object, as RenameObject
// rewrites the scenario files, naming its new path; the text as it was when
// no line does.
std::string RenamedInText(const std::string& text, const RenameRequest& request);

// The same path, written with either separator, relative ones in homeDir.
bool SamePath(std::string_view a, std::string_view b, std::string_view homeDir);

}  // namespace shell
