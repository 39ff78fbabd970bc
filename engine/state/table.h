// The tables of a run: definition, crosswalk and code rows, and the values
// collected for target records.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norq {

// A row of a definition, crosswalk or code table: one text per cell.
using TableRow = std::vector<std::string>;
// Rows are numbered from 1 in file order; row 0 is an empty row of the same
// width, so that reading row 0 is always safe.
using Table = std::vector<TableRow>;

inline Table EmptyTable(size_t columns) { return Table(1, TableRow(columns)); }

}  // namespace norq
