// A scratch directory per test and plain file access that bypasses the code
// under test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "runner/settings/data_link_file.h"
#include "runner/settings/scenario_file.h"
#include "runner/settings/settings_keys.h"

namespace runner {

// Readable failures: the settings as the writers would put them.
inline void PrintTo(const DirectoryTable& table, std::ostream* os) {
  // PrintTo overloads in namespace runner are found by GoogleTest when an assertion on these types
  // fails, so the failure shows the settings line by line instead of raw bytes. Each cell prints
  // with a CODE+ prefix, then one filter line per kind in kDirectoryKinds order; a kind with no
  // row prints nothing.
  for (const std::string& cell : table.Cells()) *os << "\n  CODE+" << cell;
  for (const DirectoryKindEntry& entry : kDirectoryKinds) {
    if (const auto& row = table.Row(entry.kind)) *os << "\n  filter " << row->filter;
  }
}

inline void PrintTo(const SettingsRecord& record, std::ostream* os) {
  // The optional fields print only when set, so an unset one is absent rather than shown empty.
  if (record.projectCode) *os << "\n  PROJ+" << *record.projectCode;
  PrintTo(record.directories, os);
  if (record.workDir) *os << "\n  WORK+" << *record.workDir;
  for (const KeyEntry& entry : kKeys) {
    // Keys of kind Table are left out; every other key prints its tag and its value, even an empty
    // one.
    if (entry.kind != KeyKind::Table) *os << "\n  " << entry.tag << record.Value(entry.key);
  }
}

inline void PrintTo(const ScenarioLine& line, std::ostream* os) {
  // Arguments are numbered from 1 and quoted, so an empty or space-padded argument stays visible.
  for (std::size_t i = 0; i < line.arguments.size(); ++i) {
    *os << "\n  " << i + 1 << ": \"" << line.arguments[i] << "\"";
  }
}

inline void PrintTo(const DatabaseLink& database, std::ostream* os) {
  *os << "\n  DATABASE+" << database.connectionString << "\n  CACHESIZ+" << database.cacheSize
      << "\n  MAXRECOR+" << database.maxRecords << "\n  CTIMEOUT+" << database.timeOut
      << "\n  SAVERS+" << (database.saveResults ? "Y" : "N");
  for (const ParameterRow& row : database.parameterRows) {
    *os << "\n  STORPROC+";
    // Each cell is followed by a comma, so a row of cells a and b prints as "a,b,".
    for (const std::string& cell : row) *os << cell << ",";
  }
  for (const std::string& line : database.sqlLines) *os << "\n  " << line;
}

inline void PrintTo(const DataLink& link, std::ostream* os) {
  *os << (link.side() == LinkSide::Source ? "source" : "target")
      << (link.databaseLink ? " database link" : " transport link");
  // The database part prints whether or not databaseLink is set.
  PrintTo(link.database, os);
  for (const LinkKeyEntry& entry : kLinkKeys) *os << "\n  " << entry.tag << link.Value(entry.key);
  for (const std::string& text : link.attachments) *os << "\n  ATT+" << text;
  for (const std::string& text : link.bodyLines) *os << "\n  TXT+" << text;
}

}  // namespace runner

namespace runner::testing {

class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "runner_settings_XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern's own buffer, so after success pattern names the
    // created directory; a failure stops the test here.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // Removes the whole tree, so nothing a test wrote reaches the next test.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

inline void PutFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps bytes such as CRLF exactly as given, and trunc replaces any earlier content.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace runner::testing
