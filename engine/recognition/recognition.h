// Recognizing each source record as a segment of the source definition.
//
// For X12 and EDIFACT sources a record is matched against the segment rows
// in the order of the message: loops and their passes, use counts, the "@"
// and "-@" markers and the HL choice decide which row takes it, and the
// segment errors S1, S4, S5, S6 and S7 are counted and logged. Every other
// format is recognized by its segment id alone.
//
// The use counters of the segment rows are kept as integers in
// state.recognition (loopUses, totalUses, one entry per row of Tarraysg2);
// cells 11 and 12 of the table keep what they were read with.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/state/run_state.h"

namespace norq {

// A memo of segment id look-ups in a table that does not change while the
// memo lives: ids of up to 8 bytes, each kept in one of 64 places with what
// the look-up found (null: nothing), so that the ids that keep coming cost
// no hashing. A longer id is never kept.
template <typename Value>
class SegmentIdMemo {
 public:
  // True, with value set, when the id is kept.
  bool Find(std::string_view id, const Value*& value) const {
    if (id.empty() || id.size() > sizeof(uint64_t)) return false;
    return FindKey(KeyOf(id), id.size(), value);
  }
  // The same for an id held in a string: its key read in one word, the
  // string's storage always holding eight bytes (its size, its closing
  // zero and whatever lies past them: no string holds less than an empty
  // one).
  bool Find(const std::string& id, const Value*& value) const {
#if !defined(__clang__)
    // Clang cannot work out libstdc++'s empty string at compile time; the
    // library, and so the storage, is the same under both compilers.
    static_assert(std::string().capacity() + 1 >= sizeof(uint64_t));
#endif
    if (id.empty() || id.size() > sizeof(uint64_t)) return false;
    return FindKey(WordKeyOf(id), id.size(), value);
  }
  // The key of an id of up to 8 bytes: its bytes, the first lowest.
  static uint64_t KeyOf(std::string_view id) {
    uint64_t key = 0;
    for (size_t i = 0; i < id.size(); ++i) {
      key |= uint64_t{static_cast<unsigned char>(id[i])} << (8 * i);
    }
    return key;
  }
  // The same for an id of 1 to 8 bytes read as one word from storage that
  // holds eight bytes from the id's first.
  static uint64_t WordKeyOf(const std::string& id) {
    uint64_t word;
    std::memcpy(&word, id.data(), sizeof word);
    return word & (~uint64_t{0} >> (8 * (sizeof(uint64_t) - id.size())));
  }
  // The same for an id given by its size and its bytes as one word, the
  // first byte lowest (what a little-endian load of the id gives, the bytes
  // past the id cleared).
  bool FindKey(uint64_t key, size_t size, const Value*& value) const {
    const Place& place = places_[PlaceOf(key)];
    if (place.size != size || place.key != key) return false;
    value = place.value;
    return true;
  }
  void Keep(std::string_view id, const Value* value) {
    if (id.empty() || id.size() > sizeof(uint64_t)) return;
    const uint64_t key = KeyOf(id);
    places_[PlaceOf(key)] = Place{key, id.size(), value};
  }

 private:
  struct Place {
    uint64_t key = 0;
    size_t size = 0;  // 0: empty
    const Value* value = nullptr;
  };
  static size_t PlaceOf(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 58);
  }
  std::array<Place, 64> places_{};
};

// Once the definitions are loaded: the recognition caches read from
// Tarraysg2 and Tarraysg3 (state.recognition.caches), and what goes with
// the segment rows, the HL anchor list and a use counter per row. Without
// the caches each segment's element rows are read afresh; the index of the
// segment rows RecognizeSegment reads by itself. Dropping them changes
// nothing but the speed.
void BuildRecognitionCaches(RunState& state);
void DropRecognitionCaches(RunState& state);

// Matches the record in hand (state.source) against Tarraysg2, counts uses,
// reports segment errors and fills state.recognition: SegmentId, the cells
// of the chosen row and the element data, the record after the segment id
// and the row's separator (for EDIFACT with its release pairs protected;
// where no value is read, a record still in the reader's buffer leaves it
// there, as elementView, instead of in elementData). True when a segment was
// recognized; an unrecognized record is reported as S1 (and taken off
// RecordCount) or passed over. Raises EngineError when a REPEAT cell that a
// check needs is not a number.
bool RecognizeSegment(RunState& state);

// After the last record of a source that is neither X12 nor EDIFACT: reports
// the mandatory segments that never occurred (S3), when the last recognized
// record began a loop whose loop row has a requirement.
void ReportMissingSegments(RunState& state);

// At the end of an X12 transaction set, when SE01 has been taken: reports
// the mandatory segments of the set that never occurred (S3), then sets
// every use counter to 0 and the current row back to 1, so the next set
// starts its sequence anew. SelfValue and ElementLocation are kept as they
// were, so the SE element goes on as before.
void ReportMissingMandatorySegmentsAtSe(RunState& state);

// EDIFACT release pairs. ProtectReleasePairs replaces, from left to right,
// each pair "?+", "??", "?'" and "?:" of element data by one placeholder
// byte, chosen among the bytes that do not occur in the data, so cutting at
// "+", ":" and "'" passes over released characters and real text such as
// "^^" is left alone. The chosen bytes are stored in placeholders (standing
// for "+", "?", "'" and ":" in this order). RestoreReleasePairs turns them
// back into those characters in one cut value; four 0 bytes (what a
// record without release pairs gets) restore nothing.
std::string ProtectReleasePairs(std::string_view data,
                                RecognitionState::ReleasePlaceholders& placeholders);
void RestoreReleasePairs(std::string& value,
                         const RecognitionState::ReleasePlaceholders& placeholders);
// The same with the placeholders of the segment in hand.
void RestoreReleasePairs(const RunState& state, std::string& value);
// False when the segment in hand had no release pair to protect: its values
// need no restoring.
inline bool HoldsReleasePairs(const RecognitionState& recognition) {
  const RecognitionState::ReleasePlaceholders& placeholders = recognition.releasePlaceholders;
  return (placeholders[0] | placeholders[1] | placeholders[2] | placeholders[3]) != 0;
}

}  // namespace norq
