// The values collected for target records, kept in fixed slots while the
// crosswalk rows that collect them are applied by their plans; the table of
// texts that formulas and callers read is made from the slots when one of
// them asks for it (TargetState::TempValues, engine/state/target_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/state/run_text.h"
#include "engine/state/table.h"

namespace norq {

struct CollectedShape;  // engine/writing/target_writing.h

// Collected values are held one of two ways:
// - in slots: one slot per pair of record name and fields cell that a
//   crosswalk row's plan collects into, known when the plan is read. A value
//   fills its slot; the slots filled since the last reset, in the order they
//   were first filled, are the rows the table would hold, each with the
//   formula and the shape of the row that filled it first.
// - as the table: the rows of texts, as formulas, callers and the crosswalk
//   rows without a plan read and change them.
// The slots are the way until someone asks for the table; from then on the
// table is, until the values are reset.
class CollectedValues {
 public:
  using Slot = uint32_t;
  static constexpr Slot kNoSlot = UINT32_MAX;
  // Cells of a row of the table: record name, fields cell, value, formula
  // cell, and two that stay empty.
  static constexpr size_t kColumns = 6;

  // What each slot stands for: the record name and fields cell, and the
  // record names with the slots of each. Slots are numbered from 0 in the
  // order they were made; names once made keep their numbers, so that names
  // made from rows that nobody changes (a parsed crosswalk kept between
  // runs, engine/writing/crosswalk.cpp) can be read once and shared by the
  // runs that start from them.
  class SlotNames {
   public:
    struct Named {
      std::string record;
      std::string fields;
      uint32_t recordId = 0;
    };
    // The slot of a record name and fields cell, made when first asked for.
    Slot SlotOf(const std::string& record, const std::string& fields);
    // The slot of a record name and fields cell; kNoSlot when none was made.
    Slot Find(const std::string& record, const std::string& fields) const;
    // A record name's number; UINT32_MAX when no slot names it.
    uint32_t RecordOf(const std::string& record) const {
      const auto found = recordIds_.find(record);
      return found != recordIds_.end() ? found->second : UINT32_MAX;
    }

    size_t size() const { return slots_.size(); }
    const Named& operator[](Slot slot) const { return slots_[slot]; }
    size_t RecordCount() const { return records_.size(); }
    const std::string& RecordName(uint32_t record) const { return records_[record].name; }
    size_t SlotCountOf(uint32_t record) const { return records_[record].slotCount; }

   private:
    struct Record {
      std::string name;
      size_t slotCount = 0;
    };
    std::vector<Named> slots_;
    std::vector<Record> records_;
    std::unordered_map<std::string, Slot> slotIds_;        // by record and fields, see SlotKey
    std::unordered_map<std::string, uint32_t> recordIds_;  // by record name
    std::string key_;                                      // SlotOf's key, its storage kept
  };

  // The slot of a record name and fields cell, made when first asked for.
  Slot SlotOf(const std::string& record, const std::string& fields);
  // Slots taken as names gives them, while no slot is made (none yet, or
  // all forgotten): names is shared, not copied, until a slot beyond it is
  // made.
  void StartFrom(std::shared_ptr<const SlotNames> names);
  // Whether every slot of names is the slot of the same number here (the
  // slots started from names).
  bool StartedFrom(const SlotNames* names) const {
    return names != nullptr && startedFrom_.get() == names;
  }
  bool HasSlots() const { return !slots_.empty(); }
  // Every slot forgotten (the plans that knew them are gone). Only while
  // the values are held as the table or no slot is filled.
  void ForgetSlots();

  bool InSlots() const { return !inTable_; }
  bool AnyFilled() const { return orderCount_ != 0; }

  // A value into its slot (held in slots). The first value of a reset gives
  // the slot its place, its formula and its shape; a later one only its value.
  // A text's storage holds at least kShortValue bytes from its start (its
  // own room for short texts, the null included, or more when allocated):
  // Fill reads that many whatever its size.
  [[gnu::noinline]] void Fill(Slot slot, const CollectedShape* shape, const std::string* formula,
                              const std::string& value) {
    SlotEntry& entry = slots_[slot];
    if (entry.filledIn != epoch_) {
      entry.filledIn = epoch_;
      entry.shape = shape;
      entry.formula = formula;
      // A slot goes into each list once a reset, so the lists, made as long
      // as they can grow when the slot was made, need no look at their room.
      order_[orderCount_++] = slot;
      RecordEntry& record = records_[entry.record];
      if (record.listedIn != epoch_) {
        record.listedIn = epoch_;
        record.filledCount = 0;
      }
      record.filledSlots[record.filledCount++] = slot;
    }
    // The bytes go behind those of the values before, in one piece of
    // storage: no assignment of a text per value. A short value that fits
    // is copied here as kShortValue bytes, whatever its size, with no call
    // and no choice by its size on the way (the storage has room for them
    // behind its end); the rest goes out of line, and so does any value
    // while no storage is made (its size is 0).
    const size_t at = storeUsed_;
    const size_t size = value.size();
    if (size > kShortValue || size >= storeSize_ - at) {
      StoreLong(entry, value);
      return;
    }
    std::memcpy(store_.get() + at, value.data(), kShortValue);
    entry.at = at;
    entry.size = size;
    storeUsed_ = at + size;
  }

  // The filled slots of a record name, in table order; empty when it has
  // none (held in slots).
  std::span<const Slot> FilledOf(std::string_view record) {
    if (lastRecord_ == nullptr || !run_text::Same(record, *lastRecord_->name)) {
      if (!FindRecord(record)) return {};
    }
    if (lastRecord_->listedIn != epoch_) return {};
    return {lastRecord_->filledSlots.data(), lastRecord_->filledCount};
  }
  const CollectedShape* ShapeOf(Slot slot) const { return slots_[slot].shape; }
  // A filled slot's value; it stays where it is until a value is filled
  // (a reset, or the table asked for, leaves it).
  std::string_view ValueOf(Slot slot) const {
    return {store_.get() + slots_[slot].at, slots_[slot].size};
  }

  // No value collected: the slots emptied, and held in slots again.
  void Reset() {
    ++epoch_;
    orderCount_ = 0;
    storeUsed_ = 0;
    inTable_ = false;
  }

  // The table, made from the slots when they hold the values (shapes: the
  // shape of each row made, given back; untouched when none is made); from
  // then on the table holds them.
  GenerationTable& AsTable(std::vector<const CollectedShape*>& shapes);
  // The table as it stands, whichever way the values are held.
  GenerationTable& HeldTable() { return table_; }

 private:
  struct SlotEntry;
  // Values up to this long Fill copies in place, as this many bytes; the
  // storage has as many more behind its end (storeSize_) for them.
  static constexpr size_t kShortValue = 16;
  // Room for `more` bytes behind the values of the filled slots.
  void MakeRoom(size_t more);
  // The value of entry stored behind the others, room made first when needed.
  void StoreLong(SlotEntry& entry, std::string_view value);
  // The slots and records of names_ not yet here, made.
  void TakeNewNames();
  // lastRecord_ made the record of that name; false when no slot names it.
  bool FindRecord(std::string_view record);

  struct SlotEntry {
    uint32_t record = 0;    // into records_
    uint64_t filledIn = 0;  // the epoch it was filled in; filled while that is epoch_
    const CollectedShape* shape = nullptr;
    const std::string* formula = nullptr;
    size_t at = 0;  // the value in store_
    size_t size = 0;
  };
  struct RecordEntry {
    const std::string* name = nullptr;  // in names_
    uint64_t listedIn = 0;              // the epoch of filledSlots
    // The first filledCount are the slots filled in that epoch, in table
    // order; at least as many places as the record has slots.
    std::vector<Slot> filledSlots;
    size_t filledCount = 0;
  };

  // The names of the slots: shared (startedFrom_) until a slot beyond them
  // is made, then a copy of this one's own (ownNames_).
  std::shared_ptr<const SlotNames> names_;
  SlotNames* ownNames_ = nullptr;
  std::shared_ptr<const SlotNames> startedFrom_;
  std::vector<SlotEntry> slots_;  // one per slot of names_
  std::vector<RecordEntry> records_;
  RecordEntry* lastRecord_ = nullptr;  // the record FilledOf found last
  uint64_t epoch_ = 1;
  // The first orderCount_ are the slots filled in epoch_, in table order; at
  // least as many places as there are slots.
  std::vector<Slot> order_;
  size_t orderCount_ = 0;
  // The bytes of the values, one after the other; a value filled again goes
  // behind the others, and the values that count are moved together when
  // the storage is full.
  std::unique_ptr<char[]> store_;
  size_t storeUsed_ = 0;
  size_t storeSize_ = 0;
  bool inTable_ = false;
  GenerationTable table_{Table(1, TableRow(kColumns))};
};

}  // namespace norq
