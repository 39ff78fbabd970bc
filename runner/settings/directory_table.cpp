#include "runner/settings/directory_table.h"

#include "platform/base/paths.h"

namespace runner {

const std::array<DirectoryKindSpec, kDirectoryKindCount> kDirectoryKinds = {{
    {DirectoryKind::Message, "Message Files", "Format Files", "MessageDir", "MessageFilter",
     "*.for", "Edimap"},
    {DirectoryKind::CrossWalk, "CrossWalk Files", "Filter Files", "CrossWalkDir", "CrossWalkFilter",
     "*.fil", "Edifil"},
    {DirectoryKind::Scenario, "Scenario Files", "Batch Files", "ScenarioDir", "ScenarioFilter",
     "*.bat", "Edibat"},
    {DirectoryKind::Validation, "Validation Codes Files", "Standard Codes Files", "ValidationDir",
     "ValidationFilter", "*.csv", "Edistd"},
    {DirectoryKind::Source, "Source Files", "", "SourceDir", "SourceFilter", "*.inp", "Ediinp"},
    {DirectoryKind::Target, "Target Files", "Destination Files", "TargetDir", "TargetFilter",
     "*.out", "Ediout"},
    {DirectoryKind::Translation, "Translation Tables", "", "TranslationDir", "TranslationFilter",
     "*.tra", "Edistd"},
    {DirectoryKind::DataLink, "Data Link Files", "DB Link Files", "DataLinkDir", "DataLinkFilter",
     "*.sql", "Edisql"},
}};

std::optional<DirectoryKind> KindOfTypeName(std::string_view typeName) {
  for (const DirectoryKindSpec& spec : kDirectoryKinds) {
    if (typeName == spec.typeName || (!spec.olderName.empty() && typeName == spec.olderName)) {
      return spec.kind;
    }
  }
  return std::nullopt;
}

std::string DialogFilter(std::string_view typeName, std::string_view projectCode,
                         std::string_view pattern) {
  std::string codedPattern = std::string(projectCode) + std::string(pattern);
  return std::string(typeName) + " (" + codedPattern + ")|" + codedPattern + "|All Files (*.*)|*.*";
}

DirectoryTable DirectoryTable::FirstRun(std::string_view homeDir, std::string_view projectCode) {
  DirectoryTable table;
  for (const DirectoryKindSpec& spec : kDirectoryKinds) {
    table.SetRow(spec.kind, std::string(spec.firstRunPattern),
                 base::JoinPath(homeDir, spec.firstRunFolder), projectCode);
  }
  return table;
}

void DirectoryTable::SetRow(DirectoryKind kind, std::string pattern, std::string directory,
                            std::string_view projectCode) {
  std::string filter = DialogFilter(SpecOf(kind).typeName, projectCode, pattern);
  rows_[static_cast<std::size_t>(kind)] =
      DirectoryRow{std::move(pattern), std::move(directory), std::move(filter)};
}

void DirectoryTable::TakeRow(const DirectoryCells& cells, std::string_view projectCode) {
  const auto& [typeName, pattern, directory] = cells;
  const std::optional<DirectoryKind> kind = KindOfTypeName(typeName);
  if (!kind) {
    unknownRows_.push_back(cells);
    return;
  }
  SetRow(*kind, pattern, directory, projectCode);
}

void DirectoryTable::ApplyTo(Directories& directories) const {
  for (const DirectoryKindSpec& spec : kDirectoryKinds) {
    if (const std::optional<DirectoryRow>& row = Row(spec.kind)) {
      directories[spec.kind] = row->directory;
    }
  }
}

std::vector<std::string> DirectoryTable::Cells() const {
  std::vector<std::string> cells;
  for (const DirectoryKindSpec& spec : kDirectoryKinds) {
    if (const std::optional<DirectoryRow>& row = Row(spec.kind)) {
      cells.insert(cells.end(), {std::string(spec.typeName), row->pattern, row->directory});
    }
  }
  for (const DirectoryCells& row : unknownRows_) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

void DirectoryTableReader::TakeCell(std::string cell, std::string_view projectCode) {
  pending_[pendingCount_++] = std::move(cell);
  if (pendingCount_ < pending_.size()) return;
  table_.TakeRow(pending_, projectCode);
  pendingCount_ = 0;
}

}  // namespace runner
