/*
 * Tests how type-name, filter and directory cells become a directory table and how that table is
 * written back. Cells go in three at a time through a DirectoryTableReader into a DirectoryTable.
 * The table then yields its rows in a standard order through Cells(), or copies each kind's
 * directory into a Directories map through ApplyTo. The tests cover the exact name matching, the
 * first-run layout, the dialog filters, round trips, and input that is short or of no known kind.
 */
#include "runner/settings/directory_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace runner {
namespace {

using Cells = std::vector<std::string>;

// A table read from "CODE+" cells, all with one project code.
DirectoryTable Read(const Cells& cells, std::string_view projectCode = "") {
  // The reader fills table as cells arrive, one call per cell; a row only counts once its third
  // cell is taken, so a short trailing group adds nothing to table.
  DirectoryTable table;
  DirectoryTableReader reader(table);
  for (const std::string& cell : cells) reader.TakeCell(cell, projectCode);
  return table;
}

TEST(DirectoryTableTest, TypeNamesNameTheirKindExactlyInCurrentAndOlderForm) {
  struct Case {
    const char* typeName;
    std::optional<DirectoryKind> kind;
  };
  // Matching is exact: case, a trailing space and the spelling "Crosswalk" for "CrossWalk" each
  // give no kind, while every older name gives the same kind as its current one.
  const Case cases[] = {
      {"Message Files", DirectoryKind::Message},
      {"Format Files", DirectoryKind::Message},
      {"CrossWalk Files", DirectoryKind::CrossWalk},
      {"Filter Files", DirectoryKind::CrossWalk},
      {"Scenario Files", DirectoryKind::Scenario},
      {"Batch Files", DirectoryKind::Scenario},
      {"Validation Codes Files", DirectoryKind::Validation},
      {"Standard Codes Files", DirectoryKind::Validation},
      {"Source Files", DirectoryKind::Source},
      {"Target Files", DirectoryKind::Target},
      {"Destination Files", DirectoryKind::Target},
      {"Translation Tables", DirectoryKind::Translation},
      {"Data Link Files", DirectoryKind::DataLink},
      {"DB Link Files", DirectoryKind::DataLink},
      {"message files", std::nullopt},
      {"Message Files ", std::nullopt},
      {"Crosswalk Files", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfTypeName(c.typeName), c.kind) << c.typeName;
}

TEST(DirectoryTableTest, TheFirstRunTableNamesEveryKindInTheHomeDirectory) {
  // Eight rows, one per kind, in the standard order; Validation and Translation share the
  // subdirectory Edistd under the home.
  const Cells expected = {
      "Message Files",          "*.for", "/home/edi/Edimap",
      "CrossWalk Files",        "*.fil", "/home/edi/Edifil",
      "Scenario Files",         "*.bat", "/home/edi/Edibat",
      "Validation Codes Files", "*.csv", "/home/edi/Edistd",
      "Source Files",           "*.inp", "/home/edi/Ediinp",
      "Target Files",           "*.out", "/home/edi/Ediout",
      "Translation Tables",     "*.tra", "/home/edi/Edistd",
      "Data Link Files",        "*.sql", "/home/edi/Edisql",
  };
  // Cells() flattens the eight rows into 24 cells in the order shown.
  EXPECT_EQ(DirectoryTable::FirstRun("/home/edi").Cells(), expected);
  // A home directory written with "\" comes out joined with "/".
  EXPECT_EQ(DirectoryTable::FirstRun("C:\\EDI").Row(DirectoryKind::Message)->directory,
            "C:/EDI/Edimap");
}

TEST(DirectoryTableTest, FiltersCarryTheProjectCodeOfTheMomentTheRowCompletes) {
  // The project code goes ahead of the pattern in both the label and the match part, and an
  // all-files entry is appended; with an empty code the pattern stays as given.
  EXPECT_EQ(DialogFilter("Message Files", "", "*.for"),
            "Message Files (*.for)|*.for|All Files (*.*)|*.*");
  EXPECT_EQ(DialogFilter("Message Files", "EDI", "*.for"),
            "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*");

  DirectoryTable table;
  DirectoryTableReader reader(table);
  reader.TakeCell("Message Files", "");
  reader.TakeCell("*.for", "");
  // Only the code passed with the third cell counts, so "EDI" reaches the filter although the
  // first two cells came with "".
  reader.TakeCell("/maps", "EDI");  // the code changed before the third cell
  // This cell starts a row that never completes, so the finished Message row keeps its filter.
  reader.TakeCell("Format Files", "EDI");
  EXPECT_EQ(table.Row(DirectoryKind::Message)->filter,
            "Message Files (EDI*.for)|EDI*.for|All Files (*.*)|*.*");
  // A row read under an older name shows the current one, as it will once
  // the file is written again.
  EXPECT_EQ(Read({"Format Files", "*.for", "/maps"}).Row(DirectoryKind::Message)->filter,
            "Message Files (*.for)|*.for|All Files (*.*)|*.*");
}

TEST(DirectoryTableTest, RowsAreReadByKind) {
  struct Case {
    const char* name;
    Cells cells;
    Cells written;  // what a writer writes back
  };
  const Case cases[] = {
      {"older name written as the current one",
       {"Format Files", "*.for", "/maps"},
       {"Message Files", "*.for", "/maps"}},
      {"rows out of order come back in the standard order",
       {"Target Files", "*.out", "/out", "Message Files", "*.for", "/maps"},
       {"Message Files", "*.for", "/maps", "Target Files", "*.out", "/out"}},
      {"a later row of one kind wins",
       {"Source Files", "*.inp", "/in1", "Source Files", "*.txt", "/in2"},
       {"Source Files", "*.txt", "/in2"}},
      {"a row of no kind is kept as read, after the kinds",
       {"Pictures", "*.png", "/pics", "Source Files", "*.inp", "/in"},
       {"Source Files", "*.inp", "/in", "Pictures", "*.png", "/pics"}},
      {"one trailing cell is dropped",
       {"Source Files", "*.inp", "/in", "Target Files"},
       {"Source Files", "*.inp", "/in"}},
      {"two trailing cells are dropped",
       {"Source Files", "*.inp", "/in", "Target Files", "*.out"},
       {"Source Files", "*.inp", "/in"}},
      {"an empty directory cell is kept empty",
       {"Target Files", "*.out", ""},
       {"Target Files", "*.out", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A table read from this case's cells writes back c.written, whatever the order, repeats or
    // short tail of the input.
    const DirectoryTable table = Read(c.cells);
    EXPECT_EQ(table.Cells(), c.written);
    // What is written reads back as the same directories.
    Directories before, after;
    table.ApplyTo(before);
    // Reading Cells() back and applying both tables to empty maps must give equal maps, so writing
    // neither loses nor changes a kind's directory.
    Read(table.Cells()).ApplyTo(after);
    EXPECT_EQ(after, before);
  }
}

TEST(DirectoryTableTest, TwentyThreeCellsSetSevenKindsAndTheEighthKeepsItsDirectory) {
  // 24 cells minus the last leaves the DataLink row two cells short, so seven kinds are read and
  // 21 cells are written back.
  Cells cells = DirectoryTable::FirstRun("/new").Cells();
  cells.pop_back();
  ASSERT_EQ(cells.size(), 23u);
  Directories directories;
  directories[DirectoryKind::DataLink] = "/old/links";
  directories[DirectoryKind::Message] = "/old/maps";
  const DirectoryTable table = Read(cells);
  // ApplyTo overwrites only the kinds the table holds: Message goes from /old/maps to /new/Edimap,
  // while DataLink keeps /old/links.
  table.ApplyTo(directories);
  EXPECT_EQ(directories[DirectoryKind::Message], "/new/Edimap");
  EXPECT_EQ(directories[DirectoryKind::Translation], "/new/Edistd");
  EXPECT_EQ(directories[DirectoryKind::DataLink], "/old/links");
  EXPECT_FALSE(table.Row(DirectoryKind::DataLink).has_value());
  EXPECT_EQ(table.Cells().size(), 21u);
}

TEST(DirectoryTableTest, ARowOfNoKindSetsNothing) {
  Directories directories;
  directories[DirectoryKind::Source] = "/in";
  // "Sources" names no kind, so this row sets nothing and the map still holds only Source = /in.
  Read({"Sources", "*.inp", "/elsewhere"}).ApplyTo(directories);
  EXPECT_EQ(directories, [] {
    Directories expected;
    expected[DirectoryKind::Source] = "/in";
    return expected;
  }());
}

}  // namespace
}  // namespace runner
