/*
 * Lays a second QTableView over a QTableWidget's left edge. It shares the table's model and
 * selection model and shows only the first count columns. It keeps in step through vertical scroll
 * bars linked both ways, the header's column resizes and the table's resize events, and the last
 * two call Place to recompute its geometry. SetFrozenColumns deletes the view it finds by object
 * name among the table's direct children before making a new one, and FrozenColumns reads the
 * count back the same way.
 */
#include "workbench/shell/views/frozen_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace shell {

namespace {

// Both the lookup and the removal find the view by this name.
constexpr const char* kFrozenName = "FrozenColumns";

// The frozen view over its table's left edge, kept in place and in step.
class FrozenView : public QTableView {
 public:
  // Column widths and row heights are copied once here; later, only column resizes are followed,
  // and only for frozen columns.
  FrozenView(QTableWidget* table, int count) : QTableView(table), table_(table), count_(count) {
    setObjectName(kFrozenName);
    setModel(table->model());
    // Sharing the selection model makes a selection in either view show in both.
    setSelectionModel(table->selectionModel());
    setFocusPolicy(Qt::NoFocus);
    horizontalHeader()->setVisible(table->horizontalHeader()->isVisible());
    verticalHeader()->setVisible(table->verticalHeader()->isVisible());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(table->verticalScrollMode());
    setStyleSheet("QTableView { border: none; }");
    // Columns from count on are hidden, so with count 2 only columns 0 and 1 show.
    for (int c = 0; c < model()->columnCount(); ++c) {
      setColumnHidden(c, c >= count_);
      if (c < count_) setColumnWidth(c, table->columnWidth(c));
    }
    for (int r = 0; r < model()->rowCount(); ++r) setRowHeight(r, table->rowHeight(r));
    // The two connections link the vertical bars both ways; setValue with an unchanged value emits
    // nothing, so the pair settles instead of looping.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, table->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
            &QScrollBar::setValue);
    connect(table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
              if (column < count_) {
                setColumnWidth(column, size);
                Place();
              }
            });
    // The table's viewport goes beneath this view, so the frozen columns draw over the cells
    // scrolled under them.
    table->viewport()->stackUnder(this);
    // Resizes of the table reach eventFilter, which places the view again.
    table->installEventFilter(this);
    Place();
    show();
  }

  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == table_ && e->type() == QEvent::Resize) Place();
    return QTableView::eventFilter(watched, e);
  }

 private:
  // The width is the sum of the frozen columns' widths: widths 80 and 60 with count 2 give 140.
  // The view starts after the vertical header and frame and is as tall as the viewport plus the
  // header row.
  void Place() {
    int width = 0;
    for (int c = 0; c < count_; ++c) width += table_->columnWidth(c);
    setGeometry(table_->verticalHeader()->width() + table_->frameWidth(), table_->frameWidth(),
                width, table_->viewport()->height() + table_->horizontalHeader()->height());
    // Moving or resizing can disturb the scroll position, so it is copied from the table again.
    verticalScrollBar()->setValue(table_->verticalScrollBar()->value());
  }

  QTableWidget* table_;
  int count_;
};

}  // namespace

void SetFrozenColumns(QTableWidget* table, int count) {
  if (table == nullptr) return;
  // Deleting null does nothing, so a table without a frozen view just goes on.
  delete table->findChild<FrozenView*>(kFrozenName, Qt::FindDirectChildrenOnly);
  // A count of 0, or one above the table's column count, leaves the table with no frozen view.
  if (count > 0 && count <= table->columnCount()) new FrozenView(table, count);
}

int FrozenColumns(const QTableWidget* table) {
  const auto* view = table->findChild<const FrozenView*>(kFrozenName, Qt::FindDirectChildrenOnly);
  return view == nullptr ? 0 : view->count();
}

}  // namespace shell
