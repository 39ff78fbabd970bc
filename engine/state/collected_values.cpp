#include "engine/state/collected_values.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace norq {

namespace {

// The record name's length in front keeps the two texts apart whatever bytes
// they hold.
void MakeSlotKey(std::string& key, const std::string& record, const std::string& fields) {
  key = std::to_string(record.size());
  key += ':';
  key += record;
  key += fields;
}

}  // namespace

CollectedValues::Slot CollectedValues::SlotNames::SlotOf(const std::string& record,
                                                         const std::string& fields) {
  // The key is made in storage kept for it: a slot asked for again (rows
  // of one record, a plan read again) is found without a text of its own.
  MakeSlotKey(key_, record, fields);
  const auto [found, added] = slotIds_.try_emplace(key_, static_cast<Slot>(slots_.size()));
  if (!added) return found->second;
  Named& named = slots_.emplace_back();
  named.record = record;
  named.fields = fields;
  const auto [ofRecord, newRecord] =
      recordIds_.try_emplace(record, static_cast<uint32_t>(records_.size()));
  if (newRecord) records_.emplace_back().name = record;
  named.recordId = ofRecord->second;
  ++records_[named.recordId].slotCount;
  return found->second;
}

CollectedValues::Slot CollectedValues::SlotNames::Find(const std::string& record,
                                                       const std::string& fields) const {
  std::string key;
  MakeSlotKey(key, record, fields);
  const auto found = slotIds_.find(key);
  return found != slotIds_.end() ? found->second : kNoSlot;
}

CollectedValues::Slot CollectedValues::SlotOf(const std::string& record,
                                              const std::string& fields) {
  if (ownNames_ == nullptr) {
    if (names_) {
      // Shared names serve as they are while they hold the slot.
      const Slot found = names_->Find(record, fields);
      if (found != kNoSlot) return found;
    }
    auto own = names_ ? std::make_shared<SlotNames>(*names_) : std::make_shared<SlotNames>();
    ownNames_ = own.get();
    names_ = std::move(own);
  }
  const Slot slot = ownNames_->SlotOf(record, fields);
  if (slot >= slots_.size()) TakeNewNames();
  return slot;
}

void CollectedValues::StartFrom(std::shared_ptr<const SlotNames> names) {
  ForgetSlots();
  names_ = names;
  startedFrom_ = std::move(names);
  TakeNewNames();
}

void CollectedValues::TakeNewNames() {
  const SlotNames& names = *names_;
  if (records_.size() < names.RecordCount()) {
    lastRecord_ = nullptr;  // the records may move
    records_.resize(names.RecordCount());
  }
  // The names of records made before may have moved too.
  for (uint32_t record = 0; record < records_.size(); ++record) {
    records_[record].name = &names.RecordName(record);
  }
  const size_t known = slots_.size();
  slots_.resize(names.size());
  for (size_t slot = known; slot < names.size(); ++slot) {
    slots_[slot].record = names[static_cast<Slot>(slot)].recordId;
  }
  // Room for each slot in the lists of filled slots, made a few at a time.
  if (order_.size() < slots_.size()) order_.resize(std::max<size_t>(16, 2 * slots_.size()));
  for (uint32_t record = 0; record < records_.size(); ++record) {
    std::vector<Slot>& filled = records_[record].filledSlots;
    const size_t count = names.SlotCountOf(record);
    if (filled.size() < count) filled.resize(std::max<size_t>(4, 2 * count));
  }
}

bool CollectedValues::FindRecord(std::string_view record) {
  if (!names_) return false;
  // A target has a few records: compared in place, they are found without
  // a text made for the index.
  constexpr size_t kFewRecords = 16;
  if (records_.size() <= kFewRecords) {
    for (RecordEntry& entry : records_) {
      if (!run_text::Same(record, *entry.name)) continue;
      lastRecord_ = &entry;
      return true;
    }
    return false;
  }
  const uint32_t id = names_->RecordOf(std::string(record));
  if (id == UINT32_MAX) return false;
  lastRecord_ = &records_[id];
  return true;
}

void CollectedValues::MakeRoom(size_t more) {
  const std::span<const Slot> filled(order_.data(), orderCount_);
  size_t live = more;
  for (const Slot slot : filled) live += slots_[slot].size;
  const size_t size = std::max<size_t>(2 * live, 4096);
  // Bytes are read only where a value was copied: none need setting first.
  auto store = std::make_unique_for_overwrite<char[]>(size + kShortValue);
  size_t used = 0;
  for (const Slot slot : filled) {
    SlotEntry& entry = slots_[slot];
    if (entry.size != 0) std::memcpy(store.get() + used, store_.get() + entry.at, entry.size);
    entry.at = used;
    used += entry.size;
  }
  store_ = std::move(store);
  storeUsed_ = used;
  storeSize_ = size;
}

void CollectedValues::StoreLong(SlotEntry& entry, std::string_view value) {
  if (value.size() > storeSize_ - storeUsed_) MakeRoom(value.size());
  run_text::Copy(store_.get() + storeUsed_, value.data(), value.size());
  entry.at = storeUsed_;
  entry.size = value.size();
  storeUsed_ += value.size();
}

void CollectedValues::ForgetSlots() {
  names_.reset();
  ownNames_ = nullptr;
  startedFrom_.reset();
  slots_.clear();
  records_.clear();
  lastRecord_ = nullptr;
  order_.clear();
  orderCount_ = 0;
  storeUsed_ = 0;
}

GenerationTable& CollectedValues::AsTable(std::vector<const CollectedShape*>& shapes) {
  if (inTable_) return table_;
  Table rows;
  rows.reserve(orderCount_ + 1);
  shapes.clear();
  for (const Slot slot : std::span<const Slot>(order_.data(), orderCount_)) {
    const SlotEntry& entry = slots_[slot];
    const SlotNames::Named& named = (*names_)[slot];
    rows.push_back(TableRow{named.record, named.fields, std::string(ValueOf(slot)),
                            entry.formula != nullptr ? *entry.formula : std::string(),
                            std::string(), std::string()});
    shapes.push_back(entry.shape);
  }
  rows.emplace_back(kColumns);
  table_.Assign(std::move(rows));
  // The table holds the values now: the slots are empty for the next reset.
  ++epoch_;
  orderCount_ = 0;
  storeUsed_ = 0;
  inTable_ = true;
  return table_;
}

}  // namespace norq
