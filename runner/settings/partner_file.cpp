#include "runner/settings/partner_file.h"

#include <stdexcept>

#include "platform/base/paths.h"
#include "platform/text/tagged_line.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kTableTag = "CODE+";

// The one line form of a flag that a reader tests: the one that differs
// from the flag's default.
std::string TestedFlagLine(const KeySpec& spec) {
  return std::string(spec.tag) + (spec.defaultValue == "Y" ? "N" : "Y");
}

SettingsRecord ParseLines(const std::vector<std::string>& lines, unsigned readBy,
                          std::string projectCode, bool loginCounts) {
  SettingsRecord record;
  DirectoryTableReader table(record.directories);
  const bool configuration = readBy == kReadByConfiguration;
  for (const std::string& line : lines) {
    if (tagged::HasTag(line, kTableTag)) {
      table.TakeCell(line.substr(kTableTag.size()), projectCode);
      continue;
    }
    if (configuration && tagged::HasTag(line, kProjectCodeTag)) {
      projectCode = line.substr(kProjectCodeTag.size());
      record.projectCode = projectCode;
      continue;
    }
    if (configuration && tagged::HasTag(line, kWorkDirTag)) {
      record.workDir = line.substr(kWorkDirTag.size());
      continue;
    }
    for (const KeySpec& spec : kKeys) {
      if ((spec.readBy & readBy) == 0) continue;
      if (spec.kind == KeyKind::Value && tagged::HasTag(line, spec.tag)) {
        record.SetValue(spec.key, line.substr(spec.tag.size()));
      } else if (spec.kind == KeyKind::Flag && line == TestedFlagLine(spec)) {
        if (spec.key == Key::RequireLogin && !loginCounts) continue;
        record.SetFlag(spec.key, spec.defaultValue != "Y");
      }
    }
  }
  return record;
}

void AddKeys(const SettingsRecord& record, tagged::TaggedWriter& writer) {
  for (const KeySpec& spec : kKeys) {
    if (spec.kind == KeyKind::Table) continue;
    writer.Add(spec.tag, record.Value(spec.key));
  }
}

std::string Compose(const SettingsRecord& record, bool configuration) {
  tagged::TaggedWriter writer;
  try {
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
    text = Compose(record, configuration);
  } catch (const SettingsError& e) {
    throw SettingsError("Cannot write file " + path + ": " + e.what(), path);
  }
  WriteSettingsFile(path, text);
}

}  // namespace

std::string HomeConfigurationPath(std::string_view homeDir, std::string_view prodIni) {
  return base::JoinPath(homeDir, prodIni);
}

SettingsRecord ParseConfigurationLines(const std::vector<std::string>& lines,
                                       bool isHomeConfiguration) {
  return ParseLines(lines, kReadByConfiguration, "", isHomeConfiguration);
}

SettingsRecord ReadConfigurationFile(const std::string& path,
                                     std::string_view homeConfigurationPath) {
  const bool home = base::NormalizePath(path) == base::NormalizePath(homeConfigurationPath);
  return ParseConfigurationLines(ReadSettingsLines(path), home);
}

SettingsRecord ParsePartnerLines(const std::vector<std::string>& lines,
                                 std::string_view projectCode) {
  return ParseLines(lines, kReadByPartner, std::string(projectCode), false);
}

SettingsRecord ReadPartnerFile(const std::string& path, std::string_view projectCode) {
  return ParsePartnerLines(ReadSettingsLines(path), projectCode);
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
