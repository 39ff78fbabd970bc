// Fixed columns of a grid that stay in view while the grid scrolls
// sideways: a second view of the same cells laid over the grid's left edge,
// showing only those columns and following the grid's rows.
#pragma once

#include <QTableWidget>

namespace shell {

// Freezes the first count columns of the table; 0 removes the frozen view.
void SetFrozenColumns(QTableWidget* table, int count);
// The number of columns the table keeps frozen.
int FrozenColumns(const QTableWidget* table);

}  // namespace shell
