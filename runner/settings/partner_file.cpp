/*
 * Reads and writes the configuration file and the partner files with one parser and one composer;
 * the two kinds differ only by the reader mask and a configuration switch. ParseLines walks the
 * lines once and sends "CODE+" cells to a DirectoryTableReader over the record's table. The
 * configuration reader also tracks "PROJ+" and "WORK+", and every other line is matched against
 * the key entries whose mask includes that reader. Compose writes the project code, the table's
 * cells, the work directory and the keys, in that order. The public readers first refuse a file
 * with no line of their keys, then parse.
 */
#include "runner/settings/partner_file.h"

#include <algorithm>
#include <stdexcept>

#include "platform/base/paths.h"
#include "platform/text/tagged_line.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kTableTag = "CODE+";
// The "PROCBX+" values: the side whose file goes to the processed-files
// directory.
constexpr std::string_view kProcessedSource = "Source";
constexpr std::string_view kProcessedTarget = "Target";
constexpr std::string_view kProcessedBoth = "Both";

// The comparison is exact and case-sensitive: with a processed directory set, "Both" moves either
// side and "source" moves none. Without the directory nothing moves, whatever "PROCBX+" says.
bool MovesToProcessed(const SettingsRecord& partner, std::string_view side) {
  if (partner.Value(Key::ProcessedDir).empty()) return false;
  const std::string& applyTo = partner.Value(Key::ProcessedApplyTo);
  return applyTo == side || applyTo == kProcessedBoth;
}

// The one line form of a flag that a reader tests: the one that differs
// from the flag's default.
std::string TestedFlagLine(const KeyEntry& entry) {
  // Tags carry their plus sign, so a tag "SAVMAP+" whose default is "Y" gives "SAVMAP+N"; any
  // default other than "Y" gives the "Y" line.
  return std::string(entry.tag) + (entry.defaultValue == "Y" ? "N" : "Y");
}

SettingsRecord ParseLines(const std::vector<std::string>& lines, unsigned readBy,
                          std::string projectCode, bool loginCounts) {
  SettingsRecord record;
  DirectoryTableReader table(record.directories);
  const bool configuration = readBy == kReadByConfiguration;
  for (const std::string& line : lines) {
    if (tagged::HasTag(line, kTableTag)) {
      // The cell takes the project code as it stands at this line, so a "PROJ+" line changes only
      // the filters of rows completed after it.
      table.TakeCell(line.substr(kTableTag.size()), projectCode);
      continue;
    }
    // Only the configuration reader knows "PROJ+"; a partner reader keeps the caller's code for
    // every row.
    if (configuration && tagged::HasTag(line, kProjectCodeTag)) {
      projectCode = line.substr(kProjectCodeTag.size());
      record.projectCode = projectCode;
      continue;
    }
    if (configuration && tagged::HasTag(line, kWorkDirTag)) {
      record.workDir = line.substr(kWorkDirTag.size());
      continue;
    }
    for (const KeyEntry& entry : kKeys) {
      // A key is read only by the readers its mask names. Each line is tried against every entry,
      // so a value key's later line overwrites an earlier one and the last one wins.
      if ((entry.readBy & readBy) == 0) continue;
      if (entry.kind == KeyKind::Value && tagged::HasTag(line, entry.tag)) {
        record.SetValue(entry.key, line.substr(entry.tag.size()));
      } else if (entry.kind == KeyKind::Flag && line == TestedFlagLine(entry)) {
        // Require Login is skipped here, not through the mask, because it counts only when the
        // home configuration file itself is read.
        if (entry.key == Key::RequireLogin && !loginCounts) continue;
        // This always sets the non-default value. A line in the default's own form never equals
        // TestedFlagLine, so it cannot undo an earlier line.
        record.SetFlag(entry.key, entry.defaultValue != "Y");
      }
    }
  }
  return record;
}

void AddKeys(const SettingsRecord& record, tagged::TaggedWriter& writer) {
  for (const KeyEntry& entry : kKeys) {
    // Every value and flag entry is written in kKeys order, whatever its reader mask; the table is
    // written separately by Compose.
    if (entry.kind == KeyKind::Table) continue;
    writer.Add(entry.tag, record.Value(entry.key));
  }
}

std::string Compose(const SettingsRecord& record, bool configuration) {
  tagged::TaggedWriter writer;
  try {
    // "PROJ+" goes first so that, on reading back, every table row is built with the project code.
    // Unset optional lines are left out.
    if (configuration && record.projectCode) writer.Add(kProjectCodeTag, *record.projectCode);
    writer.AddRow(kTableTag, record.directories.Cells());
    if (configuration && record.workDir) writer.Add(kWorkDirTag, *record.workDir);
    AddKeys(record, writer);
  } catch (const std::invalid_argument& e) {
    throw SettingsError(e.what(), "");
  }
  return writer.Text();
}

void Write(const std::string& path, const SettingsRecord& record, bool configuration) {
  std::string text;
  try {
    // The text is composed before the file is touched, so a refused value leaves the file on disk
    // as it was.
    text = Compose(record, configuration);
  } catch (const SettingsError& e) {
    throw SettingsError("Cannot write file " + path + ": " + e.what(), path);
  }
  WriteSettingsFile(path, text);
}

bool IsKeyLine(const std::string& line, unsigned readBy) {
  // Only the tag is tested here. A flag line in either form, even the default form that parsing
  // ignores, marks the file as a settings file.
  if (tagged::HasTag(line, kTableTag)) return true;
  if (readBy == kReadByConfiguration &&
      (tagged::HasTag(line, kProjectCodeTag) || tagged::HasTag(line, kWorkDirTag))) {
    return true;
  }
  for (const KeyEntry& entry : kKeys) {
    if ((entry.readBy & readBy) != 0 && tagged::HasTag(line, entry.tag)) return true;
  }
  return false;
}

}  // namespace

void RefuseWithoutSettings(const std::vector<std::string>& lines, bool configuration,
                           const std::string& path) {
  const unsigned readBy = configuration ? kReadByConfiguration : kReadByPartner;
  const auto isKey = [readBy](const std::string& line) { return IsKeyLine(line, readBy); };
  // An empty list is an empty file and reads as the defaults; one key line anywhere is enough.
  if (lines.empty() || std::any_of(lines.begin(), lines.end(), isKey)) return;
  throw SettingsError("File " + path + " holds none of the settings of a " +
                          (configuration ? "configuration" : "partner") + " file",
                      path);
}

std::string HomeConfigurationPath(std::string_view homeDir, std::string_view prodIni) {
  return base::JoinPath(homeDir, prodIni);
}

SettingsRecord ParseConfigurationLines(const std::vector<std::string>& lines,
                                       bool isHomeConfiguration) {
  // The project code starts empty and changes only at "PROJ+" lines.
  return ParseLines(lines, kReadByConfiguration, "", isHomeConfiguration);
}

SettingsRecord ReadConfigurationFile(const std::string& path,
                                     std::string_view homeConfigurationPath) {
  // Both paths are normalized first, so the same file named with the other separator still counts
  // as the home configuration.
  const bool home = base::NormalizePath(path) == base::NormalizePath(homeConfigurationPath);
  const std::vector<std::string> lines = ReadSettingsLines(path);
  RefuseWithoutSettings(lines, true, path);
  return ParseConfigurationLines(lines, home);
}

SettingsRecord ParsePartnerLines(const std::vector<std::string>& lines,
                                 std::string_view projectCode) {
  // With the partner mask, "PROJ+" is not read, so the caller's code serves every row, and Require
  // Login never counts.
  return ParseLines(lines, kReadByPartner, std::string(projectCode), false);
}

SettingsRecord ReadPartnerFile(const std::string& path, std::string_view projectCode) {
  const std::vector<std::string> lines = ReadSettingsLines(path);
  RefuseWithoutSettings(lines, false, path);
  return ParsePartnerLines(lines, projectCode);
}

bool MovesSourceToProcessed(const SettingsRecord& partner) {
  return MovesToProcessed(partner, kProcessedSource);
}

bool MovesTargetToProcessed(const SettingsRecord& partner) {
  return MovesToProcessed(partner, kProcessedTarget);
}

std::string ConfigurationText(const SettingsRecord& record) { return Compose(record, true); }

std::string PartnerText(const SettingsRecord& record) { return Compose(record, false); }

void WriteConfigurationFile(const std::string& path, const SettingsRecord& record) {
  Write(path, record, true);
}

void WritePartnerFile(const std::string& path, const SettingsRecord& record) {
  Write(path, record, false);
}

}  // namespace runner
