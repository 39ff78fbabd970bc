// The directory table that opens every configuration and partner file: for
// each of the eight kinds of file the system handles, the file pattern and
// the directory where such files live. The workbench takes its trees'
// directories and its file dialogs' filters from it; the runner takes the
// directories in which it completes relative names and places files.
//
// In the file each cell is a "CODE+" line, three lines a row (FILE TYPE,
// FILE EXTENTION, DIRECTORY). The table is kept by kind, not by position:
// a row counts for the kind its FILE TYPE names (current or older name), a
// later row of a kind replaces an earlier one, and a writer writes each kind
// the table holds under its current name, in the standard order. Rows whose
// FILE TYPE names no kind set nothing and are written back as they were
// read; kinds the table does not hold are not written. So a file written
// from a table reads back as the same directories.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

enum class DirectoryKind : std::size_t {
  Message,      // message definitions
  CrossWalk,    // crosswalks
  Scenario,     // scenario, partner and workflow files
  Validation,   // validation code lists
  Source,       // source data files
  Target,       // target data files
  Translation,  // translation tables
  DataLink,     // data-link and DB link files
};
inline constexpr std::size_t kDirectoryKindCount = 8;

struct DirectoryKindEntry {
  DirectoryKind kind;
  std::string_view typeName;         // current FILE TYPE: "Message Files"
  std::string_view olderName;        // also accepted: "Format Files"; empty when none
  std::string_view directoryName;    // the run's and the workbench's name: "MessageDir"
  std::string_view filterName;       // the workbench's dialog filter: "MessageFilter"
  std::string_view firstRunPattern;  // "*.for"
  std::string_view firstRunFolder;   // "Edimap", in the home directory
};

// The eight kinds in the standard order.
extern const std::array<DirectoryKindEntry, kDirectoryKindCount> kDirectoryKinds;

inline const DirectoryKindEntry& EntryOf(DirectoryKind kind) {
  return kDirectoryKinds[static_cast<std::size_t>(kind)];
}
// The kind a FILE TYPE cell names (current or older name, exact and
// case-sensitive); nothing for any other text.
std::optional<DirectoryKind> KindOfTypeName(std::string_view typeName);

// The file dialog filter of a row: with project code "EDI", "Message Files"
// and "*.for" give "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*".
std::string DialogFilter(std::string_view typeName, std::string_view projectCode,
                         std::string_view pattern);

struct DirectoryRow {
  std::string pattern;    // FILE EXTENTION: a file pattern such as "*.for"
  std::string directory;  // DIRECTORY, without a trailing separator
  // The dialog filter, built with the kind's current type name and the
  // project code that held when the row was read (or set).
  std::string filter;

  bool operator==(const DirectoryRow&) const = default;
};

// One directory per kind: the eight run directories.
struct Directories {
  std::array<std::string, kDirectoryKindCount> byKind;

  const std::string& operator[](DirectoryKind kind) const {
    return byKind[static_cast<std::size_t>(kind)];
  }
  std::string& operator[](DirectoryKind kind) { return byKind[static_cast<std::size_t>(kind)]; }
  bool operator==(const Directories&) const = default;
};

using DirectoryCells = std::array<std::string, 3>;  // FILE TYPE, FILE EXTENTION, DIRECTORY

class DirectoryTable {
 public:
  // The rows a first run writes: every kind with its pattern and its folder
  // in the home directory (homeDir + "/Edimap" and so on).
  static DirectoryTable FirstRun(std::string_view homeDir, std::string_view projectCode = "");

  // The kind's row; nothing when the table does not hold the kind.
  const std::optional<DirectoryRow>& Row(DirectoryKind kind) const {
    return rows_[static_cast<std::size_t>(kind)];
  }
  // Sets the kind's row, its filter built with projectCode, or removes it.
  void SetRow(DirectoryKind kind, std::string pattern, std::string directory,
              std::string_view projectCode = "");
  void RemoveRow(DirectoryKind kind) { rows_[static_cast<std::size_t>(kind)].reset(); }

  // A complete row as a reader meets it: it replaces the row of the kind its
  // FILE TYPE names (an older name reads as the current one, in the filter
  // too, so a table reads the same before and after a rewrite); a row of no
  // kind is kept as it is.
  void TakeRow(const DirectoryCells& cells, std::string_view projectCode);

  // The rows of no kind, in file order.
  const std::vector<DirectoryCells>& unknownRows() const { return unknownRows_; }

  // Sets the directory of each kind the table holds; the others keep theirs.
  void ApplyTo(Directories& directories) const;

  // The cells a writer writes, three a row: the kinds held, in the standard
  // order and under their current names, then the rows of no kind as read.
  std::vector<std::string> Cells() const;

  bool operator==(const DirectoryTable&) const = default;

 private:
  std::array<std::optional<DirectoryRow>, kDirectoryKindCount> rows_;
  std::vector<DirectoryCells> unknownRows_;
};

// Collects "CODE+" cells as they come, whatever lines stand between them:
// every third cell completes a row, which takes effect at once with the
// project code of that moment. A trailing incomplete row is dropped.
class DirectoryTableReader {
 public:
  explicit DirectoryTableReader(DirectoryTable& table) : table_(table) {}
  void TakeCell(std::string cell, std::string_view projectCode);

 private:
  DirectoryTable& table_;
  DirectoryCells pending_;
  std::size_t pendingCount_ = 0;
};

}  // namespace runner
