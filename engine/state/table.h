// The tables of a run: definition, crosswalk and code rows, and the values
// collected for target records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norq {

// A row of a definition, crosswalk or code table: one text per cell.
using TableRow = std::vector<std::string>;
// Rows are numbered from 1 in file order; row 0 is an empty row of the same
// width, so that reading row 0 is always safe.
using Table = std::vector<TableRow>;

inline Table EmptyTable(size_t columns) { return Table(1, TableRow(columns)); }

// A table that formulas or callers may change while a run goes on, and that
// the run also reads through lookups made from it once (indexes, the plan of
// a crosswalk row, the shape of a collected row). Its cells are read like
// those of a Table and changed only through the setters below, each of which
// raises a generation number; a lookup keeps the number it was made at and
// holds while the number still stands, so that nobody needs to know who
// reads what, and no lookup compares cells to notice a change.
//
// The numbers come from one counter of the table and only grow:
// - Generation(): any change;
// - RowGeneration(row): a change of one of the row's cells, or another row
//   put in its place (a plan of one crosswalk row, the shape of one
//   collected row);
// - ColumnGeneration(cell): a change of that cell in any row, or rows added,
//   removed or moved (an index by a key cell, which other cells the run
//   rewrites all the time must leave standing).
class GenerationTable {
 public:
  GenerationTable() = default;
  explicit GenerationTable(Table rows) { Assign(std::move(rows)); }
  GenerationTable(const GenerationTable& other)
      : own_(other.own_),
        shared_(other.shared_),
        rows_(other.rows_ == &other.own_ ? &own_ : other.rows_),
        changes_(other.changes_),
        rowChanged_(other.rowChanged_),
        columnChanged_(other.columnChanged_),
        allRowsChanged_(other.allRowsChanged_),
        rowsMoved_(other.rowsMoved_) {
    Refresh();
  }
  // Assigning a table is a change like any other: the numbers go on
  // growing, so that no lookup made before takes the new rows for the old.
  GenerationTable& operator=(const GenerationTable& other) {
    if (this == &other) return *this;
    if (other.rows_ == &other.own_) {
      Assign(other.own_);
    } else {
      Assign(other.shared_);
    }
    return *this;
  }
  GenerationTable& operator=(Table rows) {
    Assign(std::move(rows));
    return *this;
  }

  // Reading, as from a Table.
  using value_type = TableRow;
  using const_iterator = Table::const_iterator;
  using iterator = const_iterator;
  size_t size() const { return static_cast<size_t>(end_ - first_); }
  bool empty() const { return first_ == end_; }
  const TableRow& operator[](size_t row) const { return first_[row]; }
  const TableRow& front() const { return *first_; }
  const TableRow& back() const { return end_[-1]; }
  Table::const_iterator begin() const { return rows_->begin(); }
  Table::const_iterator end() const { return rows_->end(); }
  const Table& Rows() const { return *rows_; }
  operator const Table&() const { return *rows_; }
  friend bool operator==(const GenerationTable& table, const Table& rows) {
    return *table.rows_ == rows;
  }

  uint64_t Generation() const { return changes_; }
  uint64_t RowGeneration(size_t row) const { return std::max(rowChanged_[row], allRowsChanged_); }
  uint64_t ColumnGeneration(size_t cell) const {
    return std::max(columnChanged_[ColumnSlot(cell)], rowsMoved_);
  }

  // Changing. Rows and cells named must exist, as for a Table.
  void Set(size_t row, size_t cell, std::string_view text) {
    Own()[row][cell].assign(text.data(), text.size());
    CellChanged(row, cell);
  }
  void Set(size_t row, size_t cell, std::string&& text) {
    Own()[row][cell] = std::move(text);
    CellChanged(row, cell);
  }
  void Set(size_t row, size_t cell, const std::string& text) {
    Set(row, cell, std::string_view(text));
  }
  void Set(size_t row, size_t cell, const char* text) { Set(row, cell, std::string_view(text)); }
  void SetRow(size_t row, TableRow cells) {
    Own()[row] = std::move(cells);
    rowChanged_[row] = ++changes_;
    rowsMoved_ = changes_;  // any of its cells, of whatever width
  }
  void Append(const TableRow& cells) { Append(TableRow(cells)); }
  void Append(TableRow&& cells) {
    Own().push_back(std::move(cells));
    Refresh();
    rowChanged_.push_back(++changes_);
    rowsMoved_ = changes_;
  }
  // A row put in front of the last one, which moves behind it as it is.
  void InsertBeforeLast(TableRow&& cells) {
    Table& rows = Own();
    rows.push_back(std::move(cells));
    Refresh();
    const size_t added = rows.size() - 1;
    rows[added].swap(rows[added - 1]);
    rowChanged_.push_back(++changes_);
    rowChanged_[added - 1] = changes_;
    rowsMoved_ = changes_;
  }
  // Two rows change places.
  void SwapRows(size_t a, size_t b) {
    Table& rows = Own();
    rows[a].swap(rows[b]);
    rowChanged_[a] = rowChanged_[b] = ++changes_;
    rowsMoved_ = changes_;
  }
  // Rows taken off the end or added there (rows of fill).
  void Resize(size_t rows, const TableRow& fill = TableRow()) {
    const size_t before = size();
    if (rows_ != &own_) {
      // Only the rows that stay are copied.
      own_.assign(rows_->begin(), rows_->begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(rows, rows_->size())));
      rows_ = &own_;
    }
    own_.resize(rows, fill);
    Refresh();
    rowChanged_.resize(rows, 0);
    ++changes_;
    for (size_t row = before; row < rows; ++row) rowChanged_[row] = changes_;
    rowsMoved_ = changes_;
  }
  void Assign(Table rows) {
    own_ = std::move(rows);
    shared_.reset();
    rows_ = &own_;
    AllRowsChanged();
  }
  // Rows that others hold too and nobody changes (a parsed definition kept
  // between runs): read where they are until the first change, which copies
  // them into rows of the table's own. The shared rows stay alive with the
  // table, so that a cell read before that change stays readable.
  void Assign(std::shared_ptr<const Table> rows) {
    if (!rows) {
      Assign(Table());
      return;
    }
    own_ = Table();
    shared_ = std::move(rows);
    rows_ = shared_.get();
    AllRowsChanged();
  }
  void Clear() { Assign(Table()); }
  // The rows handed out (their storage to be used again); the table is left
  // empty.
  Table Release() {
    Table rows = rows_ == &own_ ? std::move(own_) : Table(*rows_);
    Assign(Table());
    return rows;
  }

 private:
  // Cells from the last slot on share its number: a change of one of them
  // moves the number of all, which is cautious, never wrong (the tables of
  // a run are narrower).
  static constexpr size_t kColumnSlots = 16;
  static size_t ColumnSlot(size_t cell) { return std::min(cell, kColumnSlots - 1); }

  // The rows to change: the table's own, copied from the shared ones first.
  Table& Own() {
    if (rows_ != &own_) {
      own_ = *rows_;
      rows_ = &own_;
      Refresh();
    }
    return own_;
  }

  // The rows read are kept as a span as well: rows are read all the time,
  // and through the span with one load less than through the table.
  void Refresh() {
    first_ = rows_->data();
    end_ = first_ + rows_->size();
  }

  void AllRowsChanged() {
    Refresh();
    rowChanged_.resize(rows_->size());  // below allRowsChanged_: read as that
    allRowsChanged_ = rowsMoved_ = ++changes_;
  }

  void CellChanged(size_t row, size_t cell) {
    rowChanged_[row] = ++changes_;
    columnChanged_[ColumnSlot(cell)] = changes_;
  }

  Table own_;
  std::shared_ptr<const Table> shared_;  // rows read from until the first change
  const Table* rows_ = &own_;            // own_ or *shared_
  const TableRow* first_ = nullptr;      // rows_->data()
  const TableRow* end_ = nullptr;        // its end
  uint64_t changes_ = 0;
  std::vector<uint64_t> rowChanged_;                    // per row: its last change
  std::array<uint64_t, kColumnSlots> columnChanged_{};  // per cell: its last change in any row
  uint64_t allRowsChanged_ = 0;                         // every row replaced
  uint64_t rowsMoved_ = 0;                              // rows added, removed or moved
};

}  // namespace norq
