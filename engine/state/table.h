// The tables of a run: definition, crosswalk and code rows, and the values
// collected for target records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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

// Lookups made from rows that nobody changes (a parsed definition kept
// between runs), kept with those rows so that every run reading them
// unchanged takes them as they are instead of making its own. Each kind of
// lookup is known by a tag of its maker's choosing (the address of something
// of its own) and made once, by whoever asks first; a lookup must be made
// from the rows alone, and once made it is never changed (runs read it from
// several threads at once).
class TableLookups {
 public:
  TableLookups() = default;
  TableLookups(const TableLookups&) = delete;
  TableLookups& operator=(const TableLookups&) = delete;

  // A lookup is made outside the lock: making one may ask for another kind
  // kept with the same rows. Two runs asking at once may both make it; the
  // first one kept is the one every run gets.
  template <typename Lookup, typename Make>
  std::shared_ptr<const Lookup> Get(const void* tag, const Table& rows, Make&& make) {
    if (std::shared_ptr<const void> kept = Find(tag)) {
      return std::static_pointer_cast<const Lookup>(kept);
    }
    std::shared_ptr<const Lookup> lookup = make(rows);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Kept& kept : kept_) {
      if (kept.tag == tag) return std::static_pointer_cast<const Lookup>(kept.lookup);
    }
    kept_.push_back(Kept{tag, lookup});
    return lookup;
  }

 private:
  struct Kept {
    const void* tag;
    std::shared_ptr<const void> lookup;
  };
  std::shared_ptr<const void> Find(const void* tag) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Kept& kept : kept_) {
      if (kept.tag == tag) return kept.lookup;
    }
    return nullptr;
  }
  std::mutex mutex_;
  std::vector<Kept> kept_;
};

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
        lookups_(other.lookups_),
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
      Assign(other.shared_, other.lookups_);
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
    lookups_.reset();
    rows_ = &own_;
    AllRowsChanged();
  }
  // Rows that others hold too and nobody changes (a parsed definition kept
  // between runs): read where they are until the first change, which copies
  // them into rows of the table's own. The shared rows stay alive with the
  // table, so that a cell read before that change stays readable.
  // lookups: those kept with the rows (see Kept), or null.
  void Assign(std::shared_ptr<const Table> rows, std::shared_ptr<TableLookups> lookups = nullptr) {
    if (!rows) {
      Assign(Table());
      return;
    }
    own_ = Table();
    shared_ = std::move(rows);
    lookups_ = std::move(lookups);
    rows_ = shared_.get();
    AllRowsChanged();
  }

  // The lookup of kind tag kept with the shared rows, made from them by
  // make (a function of the rows, returning shared_ptr<const Lookup>) when
  // nobody has made it yet; null once the table has changed, or when its
  // rows came with no lookups. What is handed out holds the rows and the
  // lookups alive, and is the same for every run reading the rows: a run
  // keeps whatever it changes per run elsewhere.
  template <typename Lookup, typename Make>
  std::shared_ptr<const Lookup> Kept(const void* tag, Make&& make) const {
    if (!lookups_ || rows_ != shared_.get()) return nullptr;
    std::shared_ptr<const Lookup> lookup =
        lookups_->Get<Lookup>(tag, *shared_, std::forward<Make>(make));
    // Held together with the rows the lookup was made from.
    struct Holder {
      std::shared_ptr<const Table> rows;
      std::shared_ptr<TableLookups> lookups;
      std::shared_ptr<const Lookup> lookup;
    };
    auto holder = std::make_shared<const Holder>(Holder{shared_, lookups_, lookup});
    return std::shared_ptr<const Lookup>(holder, holder->lookup.get());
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
  std::shared_ptr<const Table> shared_;    // rows read from until the first change
  std::shared_ptr<TableLookups> lookups_;  // kept with shared_; null without
  const Table* rows_ = &own_;              // own_ or *shared_
  const TableRow* first_ = nullptr;        // rows_->data()
  const TableRow* end_ = nullptr;          // its end
  uint64_t changes_ = 0;
  std::vector<uint64_t> rowChanged_;                    // per row: its last change
  std::array<uint64_t, kColumnSlots> columnChanged_{};  // per cell: its last change in any row
  uint64_t allRowsChanged_ = 0;                         // every row replaced
  uint64_t rowsMoved_ = 0;                              // rows added, removed or moved
};

}  // namespace norq
