// Column widths of the editors' grids: no column narrower than its title or
// the text of its cells, and the room the pane has beyond that shared among
// the columns after the first, so a grid fills its pane from the start and
// no title reads "OOP/SEGMEN".
#pragma once

#include <QTableWidget>

namespace editors {

// Sizes the columns of table now.
void FitGridColumns(QTableWidget* table);

// Widens only the columns narrower than their title or cells; a grid whose
// widths its window shares out itself keeps the rest.
void WidenToContents(QTableWidget* table);

// Sizes them now and again whenever the grid's pane changes size.
void KeepGridColumnsFitted(QTableWidget* table);

}  // namespace editors
