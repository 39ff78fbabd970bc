#include "workbench/editors/views/grid_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QObject>
#include <algorithm>
#include <vector>

namespace editors {

namespace {

// Enough rows to see what a column holds; a longer grid is not measured to
// its end on every resize.
constexpr int kMeasuredRows = 1000;
// Room on either side of a cell's text, as the grid draws it.
constexpr int kCellPadding = 12;
constexpr int kNarrowest = 24;

class FitOnResize : public QObject {
 public:
  explicit FitOnResize(QTableWidget* table) : QObject(table), table_(table) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) FitGridColumns(table_);
    return QObject::eventFilter(watched, event);
  }

 private:
  QTableWidget* table_;
};

// The width each column needs to show its title and cells whole.
std::vector<int> Needed(const QTableWidget* table) {
  const int columns = table->columnCount();
  const QHeaderView* header = table->horizontalHeader();
  const QFontMetrics metrics = table->fontMetrics();
  const int rows = std::min(table->rowCount(), kMeasuredRows);
  std::vector<int> widths(static_cast<std::size_t>(columns), kNarrowest);
  for (int c = 0; c < columns; ++c) {
    int& width = widths[static_cast<std::size_t>(c)];
    if (!header->isHidden()) width = std::max(width, header->sectionSizeHint(c));
    for (int r = 0; r < rows; ++r) {
      if (const QTableWidgetItem* item = table->item(r, c);
          item != nullptr && !item->text().isEmpty()) {
        width = std::max(width, metrics.horizontalAdvance(item->text()) + kCellPadding);
      }
    }
  }
  return widths;
}

}  // namespace

void FitGridColumns(QTableWidget* table) {
  const int columns = table->columnCount();
  if (columns == 0) return;
  std::vector<int> widths = Needed(table);
  int used = 0;
  for (int width : widths) used += width;
  const int spare = table->viewport()->width() - used;
  if (spare > 0) {
    const int sharing = columns > 1 ? columns - 1 : 1;
    for (int c = columns > 1 ? 1 : 0; c < columns; ++c) {
      // The last sharing column takes what the division leaves.
      widths[static_cast<std::size_t>(c)] +=
          spare / sharing + (c == columns - 1 ? spare % sharing : 0);
    }
  }
  for (int c = 0; c < columns; ++c) table->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void WidenToContents(QTableWidget* table) {
  const std::vector<int> needed = Needed(table);
  for (int c = 0; c < table->columnCount(); ++c) {
    if (table->columnWidth(c) < needed[static_cast<std::size_t>(c)]) {
      table->setColumnWidth(c, needed[static_cast<std::size_t>(c)]);
    }
  }
}

void KeepGridColumnsFitted(QTableWidget* table) {
  table->viewport()->installEventFilter(new FitOnResize(table));
  FitGridColumns(table);
}

}  // namespace editors
