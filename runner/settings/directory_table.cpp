/*
 * Maps each directory kind to its type name, older name, settings names, first-run pattern and
 * first-run folder. A DirectoryTable holds one optional row per kind, plus the rows whose type
 * name it does not know. Rows arrive as three cells at a time through DirectoryTableReader, which
 * collects cells until it has a full row. Cells writes the known kinds in kDirectoryKinds order
 * and the unknown rows after them, so unknown rows survive a read and write.
 */
#include "runner/settings/directory_table.h"

#include "platform/base/paths.h"

namespace runner {

// Source and Translation have no older name. Translation shares its first-run folder with
// Validation.
const std::array<DirectoryKindEntry, kDirectoryKindCount> kDirectoryKinds = {{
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
  for (const DirectoryKindEntry& entry : kDirectoryKinds) {
    // "Format Files" and "Message Files" both give Message. The empty check keeps an empty type
    // name from matching Source or Translation.
    if (typeName == entry.typeName || (!entry.olderName.empty() && typeName == entry.olderName)) {
      return entry.kind;
    }
  }
  return std::nullopt;
}

std::string DialogFilter(std::string_view typeName, std::string_view projectCode,
                         std::string_view pattern) {
  // ("Scenario Files", "AB", "*.bat") gives "Scenario Files (AB*.bat)|AB*.bat|All Files
  // (*.*)|*.*", with the project code put in front of the pattern.
  std::string codedPattern = std::string(projectCode) + std::string(pattern);
  return std::string(typeName) + " (" + codedPattern + ")|" + codedPattern + "|All Files (*.*)|*.*";
}

DirectoryTable DirectoryTable::FirstRun(std::string_view homeDir, std::string_view projectCode) {
  DirectoryTable table;
  for (const DirectoryKindEntry& entry : kDirectoryKinds) {
    // Every kind gets a row whose directory is its first-run folder under homeDir.
    table.SetRow(entry.kind, std::string(entry.firstRunPattern),
                 base::JoinPath(homeDir, entry.firstRunFolder), projectCode);
  }
  return table;
}

void DirectoryTable::SetRow(DirectoryKind kind, std::string pattern, std::string directory,
                            std::string_view projectCode) {
  // The filter is rebuilt from the pattern and project code on every set, so a row's filter always
  // matches its pattern.
  std::string filter = DialogFilter(EntryOf(kind).typeName, projectCode, pattern);
  rows_[static_cast<std::size_t>(kind)] =
      DirectoryRow{std::move(pattern), std::move(directory), std::move(filter)};
}

void DirectoryTable::TakeRow(const DirectoryCells& cells, std::string_view projectCode) {
  const auto& [typeName, pattern, directory] = cells;
  const std::optional<DirectoryKind> kind = KindOfTypeName(typeName);
  if (!kind) {
    // Unknown rows are kept as they came, in arrival order. A known kind that repeats replaces its
    // earlier row.
    unknownRows_.push_back(cells);
    return;
  }
  SetRow(*kind, pattern, directory, projectCode);
}

void DirectoryTable::ApplyTo(Directories& directories) const {
  for (const DirectoryKindEntry& entry : kDirectoryKinds) {
    if (const std::optional<DirectoryRow>& row = Row(entry.kind)) {
      // Kinds without a row leave their entry in directories unchanged.
      directories[entry.kind] = row->directory;
    }
  }
}

std::vector<std::string> DirectoryTable::Cells() const {
  std::vector<std::string> cells;
  for (const DirectoryKindEntry& entry : kDirectoryKinds) {
    if (const std::optional<DirectoryRow>& row = Row(entry.kind)) {
      // Always writes the current type name, so a row read under its older name is written back
      // under the new one.
      cells.insert(cells.end(), {std::string(entry.typeName), row->pattern, row->directory});
    }
  }
  for (const DirectoryCells& row : unknownRows_) cells.insert(cells.end(), row.begin(), row.end());
  return cells;
}

void DirectoryTableReader::TakeCell(std::string cell, std::string_view projectCode) {
  // After the third cell, the row goes to the table and the count resets. Cells of an unfinished
  // last row stay pending and never reach the table.
  pending_[pendingCount_++] = std::move(cell);
  if (pendingCount_ < pending_.size()) return;
  table_.TakeRow(pending_, projectCode);
  pendingCount_ = 0;
}

}  // namespace runner
