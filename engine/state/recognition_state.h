// Where segment recognition stands, and the X12 transaction set and
// functional group around the record in hand. Recognition owns both.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norq {

// What recognition reads from the definition tables and the separators
// once, so that no record or element costs a pass over a table or a number
// conversion. Each lookup keeps the generation of the table it was read
// from, and is read again once that has moved on. The run builds them after
// its definitions are loaded (BuildRecognitionCaches,
// engine/recognition/recognition.h); dropped as a whole, they change
// nothing but the speed.
struct RecognitionCaches {
  // The segment rows by id, with their numbers read and the rows of each
  // loop (engine/recognition/recognition.cpp). Recognition cannot do
  // without it: a missing one is read too.
  struct SegmentIndex;
  std::shared_ptr<const SegmentIndex> segments;
  // The element rows of each segment id, read once where their cells allow
  // (engine/recognition/elements.cpp). Without it each segment reads its
  // rows afresh.
  struct ElementIndex;
  std::shared_ptr<const ElementIndex> elements;

  // What each byte is to the character checks of element values (out of
  // range, an X12 separator), for the separators and the setting it was
  // built with (engine/recognition/element_validation.cpp).
  struct CharacterClasses {
    // The separators and the extended-characters switch the table was built
    // for, in one word (zero: not built yet), so that one comparison tells
    // whether it still holds.
    uint32_t key = 0;
    std::array<uint8_t, 256> of{};
  };
  CharacterClasses characterClasses;
};

// Where segment recognition stands (the record being recognized, its row and
// the counters of the row and its loop).
struct RecognitionState {
  size_t currentRow = 1;  // last accepted segment row
  std::string SegmentId;  // recognized segment id of the record; empty when none
  int32_t elementCount = 0;
  int32_t segmentUses = 0;
  int32_t loopCount = 0;
  int32_t loopMaximum = 0;
  int32_t segmentMaximum = 0;
  std::string HlAnchorList;

  // The record after the segment id and the row's separator: what the
  // elements are cut from. For EDIFACT its release pairs are protected by
  // the placeholder bytes below (standing for "+", "?", "'" and ":"; all 0
  // when the record held no release pair).
  // ProcessSegmentElements cuts them in place: afterwards they hold what the
  // cut left, until the next record.
  std::string elementData;
  // A record still in the reader's buffer (no release pair in it) leaves
  // its element data there, as this view, and elementData empty: most
  // segments pass their quick checks on the bytes where they lie, and only
  // one that is cut is copied into elementData (which ProcessSegmentElements
  // does first). data() null: elementData stands. The reader's buffer has
  // room past its end to load a block past the view's end (kReadableRoom,
  // engine/io/source_reader.h).
  std::string_view elementView;
  std::string_view ElementData() const {
    return elementView.data() != nullptr ? elementView : std::string_view(elementData);
  }
  using ReleasePlaceholders = std::array<char, 4>;
  ReleasePlaceholders releasePlaceholders{};

  // Use counters of the source segment rows, one entry per row of
  // Tarraysg2: uses in the current loop pass (passes, on a loop row) and the
  // running total, 0 only while the segment has not occurred since the last
  // reset. The table's own use cells are not kept up to date.
  std::vector<int32_t> loopUses;
  std::vector<int64_t> totalUses;
  size_t lastRecognizedRow = 0;  // row of the last recognized record; 0 before any
  // Whether an X12 or EDIFACT record that takes a row without an error may
  // be recognized by the short step read from the segment index; off, every
  // record walks the rows (what the short step must agree with).
  bool stepInPlace = true;

  RecognitionCaches caches;

  // The SEPARATOR, PARENT (the loop id), RULE and POSITION cells of the
  // segment row that took the record. They are read where the run's segment
  // index keeps them, and the index is held while they are (no copy for each
  // record); a text set by hand (a loop id after a sequence or repeat error,
  // say) stands instead until the next row is taken.
  const std::string& SegmentSeparator() const {
    return takenSeparator_ != nullptr ? *takenSeparator_ : segmentSeparator_;
  }
  const std::string& SegmentParent() const {
    return takenParent_ != nullptr ? *takenParent_ : segmentParent_;
  }
  const std::string& SegmentRule() const {
    return takenRule_ != nullptr ? *takenRule_ : segmentRule_;
  }
  const std::string& SegmentPosition() const {
    return takenPosition_ != nullptr ? *takenPosition_ : segmentPosition_;
  }
  // The PARENT cell where the run's segment index holds it, and that index;
  // null when a text set by hand stands instead. The cell does not change
  // while the index lives, so whoever holds the index may know the text by
  // the cell's address.
  const std::string* HeldSegmentParent() const { return takenParent_; }
  const std::shared_ptr<const RecognitionCaches::SegmentIndex>& HeldSegmentCells() const {
    return takenFrom_;
  }
  void SetSegmentSeparator(std::string_view separator) {
    segmentSeparator_.assign(separator);
    takenSeparator_ = nullptr;
  }
  void SetSegmentParent(std::string_view parent) {
    segmentParent_.assign(parent);
    takenParent_ = nullptr;
  }
  void SetSegmentRule(std::string_view rule) {
    segmentRule_.assign(rule);
    takenRule_ = nullptr;
  }
  void SetSegmentPosition(std::string_view position) {
    segmentPosition_.assign(position);
    takenPosition_ = nullptr;
  }
  // The PARENT cell of the last accepted segment (the loop the run is in).
  // Held like the cells above, in an index of its own: a loop is left far
  // less often than a row is taken, and a text set by hand (the rows of a
  // format without a sequence) stands instead until the next one is held.
  const std::string& LastLoop() const {
    return heldLastLoop_ != nullptr ? *heldLastLoop_ : lastLoop_;
  }
  void SetLastLoop(std::string_view loop) {
    lastLoop_.assign(loop);
    heldLastLoop_ = nullptr;
  }
  void HoldLastLoop(const std::shared_ptr<const RecognitionCaches::SegmentIndex>& index,
                    const std::string& parent) {
    if (lastLoopFrom_ != index) lastLoopFrom_ = index;
    heldLastLoop_ = &parent;
  }
  // The cells live in index (the separator may live in static storage).
  void TakeSegmentCells(const std::shared_ptr<const RecognitionCaches::SegmentIndex>& index,
                        const std::string& separator, const std::string& parent,
                        const std::string& rule, const std::string& position) {
    if (takenFrom_ != index) takenFrom_ = index;
    takenSeparator_ = &separator;
    takenParent_ = &parent;
    takenRule_ = &rule;
    takenPosition_ = &position;
  }

 private:
  std::string segmentSeparator_;
  std::string segmentParent_;
  std::string segmentRule_;
  std::string segmentPosition_;
  std::shared_ptr<const RecognitionCaches::SegmentIndex> takenFrom_;
  const std::string* takenSeparator_ = nullptr;
  const std::string* takenParent_ = nullptr;
  const std::string* takenRule_ = nullptr;
  const std::string* takenPosition_ = nullptr;
  std::string lastLoop_;
  std::shared_ptr<const RecognitionCaches::SegmentIndex> lastLoopFrom_;
  const std::string* heldLastLoop_ = nullptr;
};

// Where an X12 transaction set stands: the record that opened it, the HL
// hierarchy seen so far, and the statuses and codes its acknowledgment
// reports (restarted at every ST); and the functional group around it, whose
// status and counters the group's AK9 line reports (restarted at GS06).
struct X12SetState {
  int64_t stRecordCount = 0;           // RecordCount at the ST record
  int32_t hlNumber = 0;                // the number the next HL01 must carry, less 1
  std::string hlId;                    // HL01 of the HL in hand
  std::vector<std::string> hlParents;  // HL01 values whose HL04 was "1"
  char setStatus = 'A';
  std::array<std::string, 5> ak5Codes;
  char groupStatus = 'A';    // R once any set of the group was rejected
  int64_t setsIncluded = 0;  // counted at ST02
  int64_t setsReceived = 0;  // counted at SE01
  int64_t setsAccepted = 0;  // counted at SE01 when the set's own status is A
  // The AK1 or AK2 line between its first and its last element: kept apart
  // from AckLine so that an error inside GS or ST cannot change it.
  std::string openEnvelopeLine;
  // Where the frame lines of a set are put together before they are
  // written when they are too long to be put together in place: kept from
  // set to set, so that its storage is made once.
  std::string frameLines;
};

}  // namespace norq
