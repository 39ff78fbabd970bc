// The scenario editor's two data views: 800-column grids that show a run's
// mapping file (a row of element positions and a row of values per
// segment) or, for manual input, a message definition's skeleton (a row of
// definition cells over a row to type the values in).
#pragma once

#include <string>

#include "workbench/shell/model/grid_operations.h"

namespace norq {
struct MessageDefinition;
}

namespace shell {

inline constexpr int kViewColumns = 800;

// Empties the grid to the view layout: 800 columns, odd ones titled with
// their element number ("001" for column 3), row 0 "#" and "Segment", three
// rows.
void reset1(StringGrid& grid);

// Reads a run's mapping file into the grid below the title row; recordCount
// (the run's record count) sizes it first. A missing file leaves the grid
// empty.
void loadgrid(StringGrid& grid, const std::string& mapFileName, int recordCount);

// One pair of rows per segment of the definition (loops left out): the
// segment, its parent in "()" below it, its separator, then each element's
// definition cell (NAME{ID{LENGTH{M/O/C{PATTERN{STD CODES) and separator.
void newfileinput(StringGrid& grid, const norq::MessageDefinition& definition);

// The definition cell of an element row of a message definition.
std::string DefinitionCell(const std::vector<std::string>& elementRow);

}  // namespace shell
