// Scenario files: one line that names everything a scenario uses, written
// in the form of a command line, the program path and eleven quoted
// arguments:
//
//   /home/edi/kalmora "A.bat" "/home/edi/P.ini" "IN.for" ... "Orders" ""
//
// The line is only data here: nothing ever runs it. A file of several such
// lines is a workflow; the reader takes the last line.
//
// The reader cuts the line at fixed marks, and every scenario file in use
// is read by them, so a writer must respect them: after the program part
// and argument 1, each of the arguments 2 to 8 and 10 ends at the next quote
// followed by a blank, argument 9 ends at the next quote, and argument 11 is
// the rest of the line without its first and last character. So a value
// holding a double quote would shift every later argument: the writer
// refuses it. A line of ten arguments whose tenth is not empty gives that
// tenth value, less its first character, as argument 11 and an empty
// argument 10.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/settings/directory_table.h"

namespace runner {

// The arguments by number.
enum class ScenarioArgument : std::size_t {
  ScenarioFile = 1,  // the file itself as written; readers use the path they opened
  BusinessPartner,   // partner file
  SourceMessage,     // "XMLMAPPER" in it: the XML mapper's message, taken as written
  TargetMessage,
  SourceFile,    // wildcards allowed; "ADOINS|..." or "ADOMAP|...": database rows
  CrossWalk,     // empty: none
  TargetFile,    // "AUTO": the runner names it; "ADOTRG|...": database rows
  SourceLink,    // data-link file; "@": none
  TargetLink,    // data-link file; "@": none
  ScenarioName,  // description
  NextScenario,  // run after this one in a whole-scenario run; empty: none
};
inline constexpr std::size_t kScenarioArgumentCount = 11;

// The scenario editor's caption of each argument, for messages.
std::string_view CaptionOf(ScenarioArgument argument);

struct ScenarioLine {
  std::array<std::string, kScenarioArgumentCount> arguments;

  const std::string& operator[](ScenarioArgument a) const {
    return arguments[static_cast<std::size_t>(a) - 1];
  }
  std::string& operator[](ScenarioArgument a) { return arguments[static_cast<std::size_t>(a) - 1]; }
  bool operator==(const ScenarioLine&) const = default;
};

// One line, cut as said above.
ScenarioLine ParseScenarioLine(std::string_view line);
// The file's last line (blank lines and leading blanks skipped); every
// argument empty for a file without lines. SettingsError "File not found:
// <path>" for a missing file, and "The scenario line of <path> holds more
// than 11 arguments" for a line that does.
ScenarioLine ReadScenarioFile(const std::string& path);

// Arguments 1 to 8 where the reader cuts them, argument 1 included (which
// ParseScenarioLine does not keep): the text, or the line with that text
// replaced and everything else as it stands. Nothing, or the line
// unchanged, when the line holds no such argument. A rename rewrites the
// names its files hold this way.
std::optional<std::string> ScenarioArgumentText(std::string_view line, ScenarioArgument argument);
std::string ReplaceScenarioArgument(std::string_view line, ScenarioArgument argument,
                                    std::string_view value);

// Completes relative names: a value that holds no separator ("\" or "/") and
// is no marker becomes its directory joined with it (an empty directory
// meaning the home directory):
//   2 partner file         the home directory
//   3 source message       message directory; also when empty; not with "XMLMAPPER" in it
//   4 target message       message directory, when not empty
//   5 source file          source directory; also when empty; not with a "|" in it
//   6 crosswalk            crosswalk directory, when not empty
//   7 target file          target directory, when not empty, not "AUTO", no "|" in it
//   8, 9 data links        data-link directory; also when empty; not "@"
// Arguments 1, 10 and 11 stay as they are; markers are compared exactly, so
// "auto" is an ordinary name.
ScenarioLine CompleteScenarioNames(const ScenarioLine& line, const Directories& directories,
                                   std::string_view homeDir);

// The line's text with CR LF: homeDir joined with "kalmora", then the
// eleven arguments. A value holding a double quote or a line break raises
// SettingsError naming the argument.
std::string ScenarioLineText(std::string_view homeDir, const ScenarioLine& line);
// The skeleton of a new scenario: its own file name (without directory), the
// partner file's path, five empty arguments, "@", "@" and two empty ones.
std::string NewScenarioText(std::string_view homeDir, std::string_view scenarioFileName,
                            std::string_view partnerPath);
// The skeleton made with a new business partner: the same, ending with the
// empty tenth argument.
std::string NewPartnerScenarioText(std::string_view homeDir, std::string_view scenarioFileName,
                                   std::string_view partnerPath);

// Replace the file atomically (settings_io.h) with one line or skeleton.
void WriteScenarioFile(const std::string& path, std::string_view homeDir, const ScenarioLine& line);
void WriteScenarioText(const std::string& path, const std::string& text);

}  // namespace runner
