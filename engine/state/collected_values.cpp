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

CollectedValues::Slot CollectedValues::SlotOf(const std::string& record,
                                              const std::string& fields) {
  // The key is made in storage kept for it: a slot asked for again (rows
  // of one record, a plan read again) is found without a text of its own.
  MakeSlotKey(slotKey_, record, fields);
  const auto [found, added] = slotIds_.try_emplace(slotKey_, static_cast<Slot>(slots_.size()));
  if (!added) return found->second;
  SlotEntry& entry = slots_.emplace_back();
  entry.recordName = record;
  entry.fields = fields;
  const auto [named, newRecord] =
      recordIds_.try_emplace(record, static_cast<uint32_t>(records_.size()));
  if (newRecord) {
    lastRecord_ = nullptr;  // the records may move
    records_.emplace_back().name = record;
  }
  entry.record = named->second;
  // Room for the slot in the lists of filled slots, made a few at a time.
  if (order_.size() < slots_.size()) order_.resize(std::max<size_t>(16, 2 * slots_.size()));
  RecordEntry& ofRecord = records_[entry.record];
  if (ofRecord.filledSlots.size() < ++ofRecord.slotCount) {
    ofRecord.filledSlots.resize(std::max<size_t>(4, 2 * ofRecord.slotCount));
  }
  return found->second;
}

void CollectedValues::MakeRoom(size_t more) {
  const std::span<const Slot> filled(order_.data(), orderCount_);
  size_t live = more;
  for (const Slot slot : filled) live += slots_[slot].size;
  const size_t size = std::max<size_t>(2 * live, 4096);
  auto store = std::make_unique<char[]>(size);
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

void CollectedValues::ForgetSlots() {
  slots_.clear();
  records_.clear();
  slotIds_.clear();
  recordIds_.clear();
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
    rows.push_back(TableRow{entry.recordName, entry.fields, std::string(ValueOf(slot)),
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
