#include "engine/recognition/elements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/conversions.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/recognition/crosswalk_collects.h"
#include "engine/recognition/element_validation.h"
#include "engine/recognition/recognition.h"
#include "engine/reporting/acknowledgment.h"
#include "engine/reporting/error_reporting.h"
#include "engine/reporting/mapping_log.h"
#include "platform/base/text.h"

namespace norq {

// The quick checks of a segment's rows packed for an X12 segment read by
// bits to pass at once (PassPlainX12Segment): made for segments whose rows
// are all plainX12ToEnd with quick checks that apply, the last row alone
// being the one whose position may be the segment's element count.
struct QuickX12Rows {
  static constexpr uint8_t kText = 1;       // type A: no trailing blank
  static constexpr uint8_t kNumber = 2;     // type N or R: digits, no leading zero
  static constexpr uint8_t kPointsToo = 4;  // type R: points as well
  static constexpr uint8_t kRequired = 8;   // an empty value is missing
  struct Step {
    // A value of minimum to minimum + span bytes passes; no value read by
    // bits is longer than 128 bytes, so lengths are capped.
    uint8_t minimum = 0;
    uint8_t span = 255;
    uint8_t kinds = 0;
  };
  static constexpr size_t kMostSteps = 32;
  uint8_t count = 0;  // the rows
  int32_t lastPosition = 0;
  const std::string* lastLocation = nullptr;  // the location of the last row
  std::array<Step, kMostSteps> step{};
};

// The quick checks of a plain EDIFACT segment's values packed for
// PassPlainEdifactSegment, composite headers left out: made for segments
// whose rows are all plainEdifactToEnd with quick checks that apply, whose
// last row alone is a last value ("'"), and whose positions are below 64.
struct QuickEdifactRows {
  // Where a value ends as its cell says: at "+", at the component
  // separator, at the terminator.
  static constexpr uint8_t kAtPlus = 0;
  static constexpr uint8_t kAtComponent = 1;
  static constexpr uint8_t kAtTerminator = 2;
  struct Step {
    QuickX12Rows::Step check;  // its kRequired left out: an EDIFACT value asks mandatory
    uint8_t ends = kAtPlus;
    bool mandatory = false;
  };
  static constexpr size_t kMostSteps = 32;
  uint8_t count = 0;                          // the values
  uint64_t positions = 0;                     // bit p: a value's row is at position p
  const std::string* lastLocation = nullptr;  // the location of the last row
  std::array<Step, kMostSteps> step{};
};

// The element rows of each segment id, in table order. A row whose cells
// hold no loop variants and whose numbers read is read here once; any other
// row is read again each time its segment comes. Made from the rows alone:
// where they are a definition's unchanged rows, it is kept with them and
// read by every run (TableLookups).
struct ElementRowsRead {
  // Its entries point into it (their segment's entries, the quick checks):
  // it stays where it was made.
  ElementRowsRead() = default;
  ElementRowsRead(const ElementRowsRead&) = delete;
  ElementRowsRead& operator=(const ElementRowsRead&) = delete;

  // What the cuts ask of a row for every value comes first, in one cache
  // line of its own: an entry is some hundreds of bytes, and a segment's
  // values would otherwise touch two lines of each.
  struct alignas(64) Entry {
    int32_t position = 0;  // element.position, where ready
    bool ready = false;    // element and location hold the row as read
    // What the cut asks of the row for every value: whether it is a
    // composite header, and its SEPARATOR cell as one character (0: none).
    bool composite = false;
    char cell = '\0';
    // This row and every later one of the segment have one SEPARATOR cell
    // (composite headers, which cut nothing, left out).
    bool separatorToEnd = false;
    // This row and every later one of the segment are read once and are
    // simple elements whose cell is "*": in an X12 source they are all cut
    // in one pass (CutPlainX12Segment).
    bool plainX12ToEnd = false;
    // Likewise for EDIFACT: composite headers and elements whose cell is
    // "+", ":" or "'" (CutPlainEdifactSegment).
    bool plainEdifactToEnd = false;
    // An X12 value of the row is missing when empty (no composite header
    // comes before it in such a segment).
    bool requiredX12 = false;
    QuickCheck check;  // what checking a value asks of the row
    // The entries of the row's segment, this one among them. The run's
    // memo finds a segment's first entry, and with it what the cut takes
    // first, one load sooner than through the entries.
    const std::vector<Entry>* segment = nullptr;
    // The quick checks of the segment's rows packed (see QuickX12Rows), on
    // its first entry; null where they are not passed that way.
    const QuickX12Rows* quickX12 = nullptr;
    const QuickEdifactRows* quickEdifact = nullptr;  // likewise for EDIFACT
    const TableRow* row = nullptr;
    size_t ordinal = 0;    // the row's place among all entries: its memo in the run's index
    std::string location;  // ElementLocation of the element
    ElementRow element;
  };
  std::unordered_map<std::string, std::vector<Entry>, base::IdHash, std::equal_to<>> segments;
  // The quick checks of the segments that have them, by segment id.
  std::unordered_map<std::string, QuickX12Rows> quickX12;
  std::unordered_map<std::string, QuickEdifactRows> quickEdifact;
  size_t entries = 0;
};

namespace {

// The separators an EDIFACT segment cut in one pass is cut at, for
// FindStop.
struct StopBytes {
#if defined(__SSE2__)
  __m128i plus;
  __m128i component;
  __m128i terminator;
  __m128i element;  // the X12 element separator, which the quick checks look for
#endif
  char componentByte = '\0';
  char terminatorByte = '\0';
};

inline StopBytes StopBytesOf(char element, char component, char terminator) {
  StopBytes stops;
#if defined(__SSE2__)
  stops.plus = _mm_set1_epi8('+');
  stops.component = _mm_set1_epi8(component);
  stops.terminator = _mm_set1_epi8(terminator);
  stops.element = _mm_set1_epi8(element);
#else
  static_cast<void>(element);
#endif
  stops.componentByte = component;
  stops.terminatorByte = terminator;
  return stops;
}

}  // namespace

// The run's own index: the rows as read, and what the run learns as it goes.
struct RecognitionCaches::ElementIndex {
  uint64_t builtFor = 0;  // Tarraysg3.Generation() when read
  std::shared_ptr<const ElementRowsRead> read;
  using Entry = ElementRowsRead::Entry;
  mutable SegmentIdMemo<Entry> memo;  // look-ups in read->segments: the first entry
  // The crosswalk rows each element met last, by the entry's ordinal.
  mutable std::vector<CrosswalkMemo> crosswalk;

  // The stops of EDIFACT segments cut in one pass, made again only when
  // the separators change (an interchange of its own).
  const StopBytes& StopsFor(const Separators& separators) const {
    const uint32_t key = 1u << 24 |
                         static_cast<unsigned char>(separators.x12ElementSeparator) << 16 |
                         static_cast<unsigned char>(separators.componentSeparator) << 8 |
                         static_cast<unsigned char>(separators.segmentTerminator);
    if (stopsFor != key) {
      stops = StopBytesOf(separators.x12ElementSeparator, separators.componentSeparator,
                          separators.segmentTerminator);
      stopsFor = key;
    }
    return stops;
  }
  mutable StopBytes stops;
  mutable uint32_t stopsFor = 0;  // the separators of stops, keyed as StopsFor keys them; 0: none
};

namespace {

using ElementIndex = RecognitionCaches::ElementIndex;

const std::string& Cell(const TableRow& row, size_t cell) {
  static const std::string kEmpty;
  return cell < row.size() ? row[cell] : kEmpty;
}

// Ids and words are compared for every element: in place, without a
// library call.
using run_text::Is;

bool IsCharacter(std::string_view text, char c) { return text.size() == 1 && text[0] == c; }

// The SEPARATOR cell when it is one character, else 0: what the short cuts
// ask of it.
char CellCharacter(const ElementRow& element) {
  return element.separator.size() == 1 ? element.separator[0] : '\0';
}

// Separators are a character or two: compared in place.
using run_text::Same;

bool IsTabFormat(const RunState& state) {
  const std::string_view format = state.definitions.sourceFormat;
  return Is(format, "TAB") || Is(format, "TABNSI");
}

// One separator character of the run's set, as text.
std::string_view Character(const char& c) { return std::string_view(&c, 1); }

// "M" marks a mandatory element; of two characters the second one counts.
bool IsMandatoryEdifact(std::string_view requirement) {
  if (requirement.empty()) return false;
  return (requirement.size() == 2 ? requirement[1] : requirement[0]) == 'M';
}

// The first c in text, or npos: what string_view::find gives, for the few
// bytes of an element without a library call. Eight bytes are looked at a
// time; a byte equal to c becomes a zero byte, and the lowest zero byte of
// a word is found exactly.
[[gnu::always_inline]] inline size_t FindByte(std::string_view text, char c) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t wanted = kOnes * static_cast<unsigned char>(c);
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      const uint64_t x = word ^ wanted;
      const uint64_t found = (x - kOnes) & ~x & kHighs;
      if (found != 0) return i + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// Room for a block's read past the data's end (see FindStop): the element
// data's storage is made to hold it once, and keeps it from record to
// record.
constexpr size_t kStopBlock = 16;

[[gnu::always_inline]] inline void MakeRoomForStopsInPlace(std::string& data,
                                                           size_t room = kStopBlock) {
  if (data.capacity() < data.size() + room) data.reserve(data.size() + room);
}

// The same where the compiler sees fit (the cuts, whose registers an
// inlined call can crowd).
inline void MakeRoomForStops(std::string& data) { MakeRoomForStopsInPlace(data); }

// What the whole-segment passes may read past the data's end: what the
// reader's buffer has past its end, where a record it hands out may end.
constexpr size_t kPassRoom = SourceReader::kReadableRoom;
static_assert(kPassRoom >= kStopBlock);

// The element data as an EDIFACT segment cut in one pass reads it: its
// bytes, its size, and how far its storage goes (its capacity and the
// closing zero). Taken again wherever the data changes.
struct DataInHand {
  const char* bytes;
  size_t size;
  size_t room;
};

inline DataInHand InHand(const std::string& data) {
  return {data.data(), data.size(), data.capacity() + 1};
}

// The first "+" or terminator (and with withComponent, component
// separator) in data from begin on, as an offset from begin, or npos: what
// FindByte finds for one byte, for all of them in one search. Sixteen bytes
// are compared at a time wherever the data's storage holds them, past the
// data's end too; a hit there is none. A value of a few bytes is one step.
template <bool withComponent>
[[gnu::always_inline]] inline size_t FindStop(const DataInHand& data, size_t begin,
                                              const StopBytes& stops) {
  const char* bytes = data.bytes;
  const size_t end = data.size;
  size_t i = begin;
#if defined(__SSE2__)
  const size_t room = data.room;
  for (; i < end && i + kStopBlock <= room; i += kStopBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(block, stops.plus), _mm_cmpeq_epi8(block, stops.terminator));
    if constexpr (withComponent) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, stops.component));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) {
      // A hit past the data's end, in the last block, is none.
      const size_t at = i + static_cast<size_t>(std::countr_zero(mask));
      return at < end ? at - begin : std::string::npos;
    }
  }
#endif
  for (; i < end; ++i) {
    const char byte = bytes[i];
    if (byte == '+' || byte == stops.terminatorByte ||
        (withComponent && byte == stops.componentByte)) {
      return i - begin;
    }
  }
  return std::string::npos;
}

#if defined(__SSE2__)
// A byte in every place of a block, spread by a multiplication.
[[gnu::always_inline]] inline __m128i Everywhere(char c) {
  return _mm_shuffle_epi32(
      _mm_cvtsi32_si128(static_cast<int>(static_cast<unsigned char>(c) * 0x01010101u)), 0);
}

// The hits of a block at place at of the data, one bit a byte, in a mask
// of Bits.
template <typename Bits = uint64_t>
[[gnu::always_inline]] inline Bits BitsOf(__m128i hits, size_t at) {
  return static_cast<Bits>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << at;
}
#endif

// A segment's element data of up to 64 bytes, one bit a byte (the lowest
// for the first): where the element separators stand, and which bytes are
// digits, or digits or points. Read only where every other byte is plain: of
// a code from 32 to 125 (no "~"), and neither "^", the component separator
// nor the terminator. Then the data holds no terminator, and no byte of a
// kind the character checks report (CharacterClasses::of) but the element
// separators: the one-pass X12 cut finds each element's end, and the kinds
// of a value's bytes, from the bits.
struct X12DataBits {
  uint64_t elementSeparators = 0;
  uint64_t digits = 0;
  uint64_t digitsOrPoints = 0;

  // Whether any of the size bytes from at (none past the data, size not 0)
  // is no digit (kinds kCharacterNoDigit) or neither digit nor point
  // (kCharacterNoDigitOrPoint).
  bool HasNoDigit(uint8_t kinds, size_t at, size_t size) const {
    const uint64_t bytes = (~uint64_t{0} >> (64 - size)) << at;
    return ((kinds == kCharacterNoDigit ? digits : digitsOrPoints) & bytes) != bytes;
  }
};

// The bits of data, sixteen bytes compared at a time (a block past its end
// readable: see ReadableData); false, for the cut to read the bytes
// themselves, where the data is longer than 64 bytes or a byte is not plain.
[[gnu::always_inline]] inline bool ReadX12DataBits(std::string_view data,
                                                   const Separators& separators,
                                                   X12DataBits& bits) {
#if defined(__SSE2__)
  const size_t size = data.size();
  if (size > 64) return false;
  const char* bytes = data.data();
  const __m128i element = Everywhere(separators.x12ElementSeparator);
  const __m128i component = Everywhere(separators.componentSeparator);
  const __m128i terminator = Everywhere(separators.segmentTerminator);
  uint64_t separatorBits = 0;
  uint64_t digitBits = 0;
  uint64_t digitOrPointBits = 0;
  uint64_t plainBits = 0;
  for (size_t i = 0; i < size; i += kStopBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i isElement = _mm_cmpeq_epi8(block, element);
    const __m128i printable = PrintableBytes(block);
    const __m128i special = _mm_or_si128(
        _mm_cmpeq_epi8(block, _mm_set1_epi8('^')),
        _mm_or_si128(_mm_cmpeq_epi8(block, component), _mm_cmpeq_epi8(block, terminator)));
    const __m128i plain = _mm_andnot_si128(special, _mm_or_si128(printable, isElement));
    const __m128i digit = DigitBytes(block);
    separatorBits |= BitsOf(isElement, i);
    digitBits |= BitsOf(digit, i);
    digitOrPointBits |= BitsOf(DigitOrPointBytes(block, digit), i);
    plainBits |= BitsOf(plain, i);
  }
  const uint64_t inData = size == 64 ? ~uint64_t{0} : (uint64_t{1} << size) - 1;
  bits.elementSeparators = separatorBits & inData;
  bits.digits = digitBits;
  bits.digitsOrPoints = digitOrPointBits;
  return (plainBits & inData) == inData;
#else
  static_cast<void>(data);
  static_cast<void>(separators);
  static_cast<void>(bits);
  return false;
#endif
}

// string_view::find, a separator of one byte searched for as above.
size_t FindText(std::string_view text, std::string_view what) {
  return what.size() == 1 ? FindByte(text, what[0]) : text.find(what);
}

// An X12 component is required only within a required composite.
bool IsRequiredX12(const ElementRow& element, const ElementCursor& cursor) {
  if (Is(element.kind, "DC") && !cursor.compositeRequired) return false;
  return Is(element.requirement, "M");
}

// Appends the n bytes at p to text. Values of a byte or two, of which
// there are many (codes, counters), go byte by byte, which costs less than
// the library's general copy.
[[gnu::always_inline]] inline void PutShort(std::string& text, const char* p, size_t n) {
  if (n <= 2) {
    for (size_t i = 0; i < n; ++i) text.push_back(p[i]);
  } else {
    text.append(p, n);
  }
}

// SelfValue made the value cut as a place in the data (never SelfValue's
// own bytes). A value no longer than the one held (and short, as most are)
// is copied over it in place, after the held one is cut to its size: no call
// into the library.
[[gnu::always_inline]] inline void HoldValue(std::string& self, const char* at, size_t size) {
  if (size > self.size() || size > 16) {
    self.clear();
    PutShort(self, at, size);
    return;
  }
  self.erase(size);
  run_text::Copy(self.data(), at, size);
}

// HoldValue for a value with sixteen bytes readable from at, as a value of
// data made to hold a block past its end is (MakeRoomForStops): a value of
// up to sixteen bytes is taken as sixteen, a copy of known size that calls
// nothing, and cut to its size.
[[gnu::always_inline]] inline void HoldValueWithRoom(std::string& self, const char* at,
                                                     size_t size) {
  if (size == 0 || size > kStopBlock) {
    HoldValue(self, at, size);
    return;
  }
  self.clear();
  self.append(at, kStopBlock);
  self.erase(size);
}

// The masks of a segment's data, one bit a byte: 64 bytes in a word, and
// longer EDIFACT segments (names and addresses) in two.
__extension__ using WideBits = unsigned __int128;

template <typename Bits>
[[gnu::always_inline]] inline size_t LowestBit(Bits bits) {
  if constexpr (sizeof(Bits) == sizeof(uint64_t)) {
    return static_cast<size_t>(std::countr_zero(bits));
  } else {
    const auto low = static_cast<uint64_t>(bits);
    return low != 0 ? static_cast<size_t>(std::countr_zero(low))
                    : 64 + static_cast<size_t>(std::countr_zero(static_cast<uint64_t>(bits >> 64)));
  }
}

// Whether a value passes its row's quick check (a required one: is not
// empty), the value lying from at to end in data whose digits, and digits
// or points, the masks give.
template <typename Bits>
[[gnu::always_inline]] inline bool PassesQuickStep(QuickX12Rows::Step step, const char* bytes,
                                                   size_t at, size_t end, Bits digits,
                                                   Bits digitsOrPoints, bool ignoreTrailingBlanks) {
  if (end <= at) return (step.kinds & QuickX12Rows::kRequired) == 0;
  const size_t size = end - at;
  if (size - step.minimum > step.span) return false;
  if ((step.kinds & QuickX12Rows::kText) != 0) return ignoreTrailingBlanks || bytes[end - 1] != ' ';
  if ((step.kinds & QuickX12Rows::kNumber) == 0) return true;
  if (bytes[at] == '0') return false;
  const Bits value = (~Bits{0} >> (8 * sizeof(Bits) - size)) << at;
  const Bits kind = (step.kinds & QuickX12Rows::kPointsToo) != 0 ? digitsOrPoints : digits;
  return (kind & value) == value;
}

// The same for data read by bits.
[[gnu::always_inline]] inline bool PassesQuickX12Step(QuickX12Rows::Step step, const char* bytes,
                                                      size_t at, size_t end,
                                                      const X12DataBits& bits,
                                                      bool ignoreTrailingBlanks) {
  return PassesQuickStep(step, bytes, at, end, bits.digits, bits.digitsOrPoints,
                         ignoreTrailingBlanks);
}

// What CutPlainX12Segment<false, true> does with a segment whose rows are
// quick, decided before anything changes: where the data holds no more
// elements than the rows, no required value is empty and every value passes
// its row's quick check, the cut reports nothing, and leaves the data with
// a separator for each element it lacks and the terminator, the last value
// in SelfValue and the location at the last row; that is done at once. A
// value that does not pass ends the pass: false, with nothing changed,
// leaves the segment to the cut. owned: the element data's own text where
// data is it, to be left as the cut leaves it; null where data is a view
// of the record, whose ends nobody reads. Out of line with all it calls
// inlined: the one call of most segments, and no copy of a library call
// that other cuts would then call instead of their own inlined ones.
[[gnu::noinline, gnu::flatten]] bool PassPlainX12Segment(RunState& state, std::string_view data,
                                                         const QuickX12Rows& rows,
                                                         const X12DataBits& bits,
                                                         std::string* owned) {
  const size_t count = rows.count;
  if (rows.lastPosition != state.recognition.elementCount) return false;
  const size_t size = data.size();
  const char* bytes = data.data();
  const bool ignoreTrailingBlanks = state.settings.ignoreTrailingBlanks;
  uint64_t ahead = bits.elementSeparators;
  // Past the data's elements, at lies past its end: the values are empty.
  size_t at = 0;
  size_t lacking = 0;
  for (size_t k = 0; k + 1 < count; ++k) {
    size_t end = size;
    if (ahead != 0) {
      end = static_cast<size_t>(std::countr_zero(ahead));
      ahead &= ahead - 1;
    } else {
      ++lacking;
    }
    if (!PassesQuickX12Step(rows.step[k], bytes, at, end, bits, ignoreTrailingBlanks)) {
      return false;
    }
    at = end + 1;
  }
  // A separator left: the last row's value holds more elements.
  if (ahead != 0 ||
      !PassesQuickX12Step(rows.step[count - 1], bytes, at, size, bits, ignoreTrailingBlanks)) {
    return false;
  }
  state.reporting.PointElementLocationAt(rows.lastLocation);
  const size_t lastAt = std::min(at, size);
  HoldValue(state.source.SelfValue, bytes + lastAt, size - lastAt);
  state.target.trailingFill = 0;
  if (owned != nullptr) {
    // What the cut puts at the ends of the elements the data lacks.
    if (lacking != 0) owned->append(lacking, state.source.separators.x12ElementSeparator);
    *owned += state.source.separators.segmentTerminator;
  }
  return true;
}

// What CutPlainEdifactSegment<false> does with a segment whose values have
// quick checks, decided before anything changes, from bit masks of the
// data's "+", component separators and terminator. Where the data is of up
// to 64 plain bytes for Bits of a word, 128 for wide ones (as ReadX12DataBits
// takes them, the separators aside) ending at its one terminator, each value
// ends where its cell says, or is an element cut short by the terminator,
// or an empty component of a composite that ended before it; no value
// reported missing and every one passing its quick check: the cut reports
// nothing (and empties the data, which the caller does) and leaves the last
// value in SelfValue and the location at the last row, and that is done at
// once. Any other shape: false, with nothing changed, and the cut takes the
// segment. lastElementDone: whether a value's row is at the element count.
// The data has kPassRoom readable bytes past its end (ReadableData).
template <typename Bits>
[[gnu::always_inline]] inline bool PassEdifactByBits(RunState& state, std::string_view data,
                                                     const QuickEdifactRows& rows,
                                                     bool& lastElementDone) {
#if defined(__SSE2__)
  constexpr size_t kBits = 8 * sizeof(Bits);
  const size_t size = data.size();
  const char* bytes = data.data();
  const Separators& separators = state.source.separators;
  const __m128i element = Everywhere(separators.x12ElementSeparator);
  const __m128i component = Everywhere(separators.componentSeparator);
  const __m128i terminator = Everywhere(separators.segmentTerminator);
  Bits plusBits = 0;
  Bits componentBits = 0;
  Bits terminatorBits = 0;
  Bits oddBits = 0;
  Bits digits = 0;
  Bits digitsOrPoints = 0;
  const auto readBlock = [&](size_t i) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i isComponent = _mm_cmpeq_epi8(block, component);
    const __m128i odd =
        _mm_or_si128(OutsidePrintableBytes(block),
                     _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('^')),
                                  _mm_or_si128(_mm_cmpeq_epi8(block, element), isComponent)));
    const __m128i digit = DigitBytes(block);
    plusBits |= BitsOf<Bits>(_mm_cmpeq_epi8(block, _mm_set1_epi8('+')), i);
    componentBits |= BitsOf<Bits>(isComponent, i);
    terminatorBits |= BitsOf<Bits>(_mm_cmpeq_epi8(block, terminator), i);
    oddBits |= BitsOf<Bits>(odd, i);
    digits |= BitsOf<Bits>(digit, i);
    digitsOrPoints |= BitsOf<Bits>(DigitOrPointBytes(block, digit), i);
  };
  if constexpr (kBits == 64) {
    for (size_t i = 0; i < size; i += kStopBlock) readBlock(i);
  } else {
    // All the blocks, each at a place known in advance: data of more than
    // 64 bytes with kPassRoom past it holds them.
    static_assert(kBits <= 64 + 1 + kPassRoom);
#pragma GCC unroll 8
    for (size_t i = 0; i < kBits; i += kStopBlock) readBlock(i);
  }
  const Bits inData = ~Bits{0} >> (kBits - size);
  const Bits lastByte = Bits{1} << (size - 1);
  plusBits &= inData;
  componentBits &= inData;
  const Bits stops = plusBits | componentBits | lastByte;
  // The terminator ends the data and stands nowhere else, and the values
  // hold no byte the quick checks would send to the full check.
  if ((terminatorBits & inData) != lastByte || (oddBits & inData & ~stops) != 0) return false;
  const Bits ends[3] = {plusBits, componentBits, lastByte};
  const bool ignoreTrailingBlanks = state.settings.ignoreTrailingBlanks;
  // The stops not yet passed; where the terminator cut an element short, the
  // cursor stays on it, and every later value is empty.
  Bits ahead = stops;
  size_t at = 0;
  size_t valueAt = 0;
  size_t valueEnd = 0;
  for (size_t k = 0; k < rows.count; ++k) {
    const QuickEdifactRows::Step step = rows.step[k];
    const size_t stop = LowestBit(ahead);
    const Bits stopBit = Bits{1} << stop;
    const bool usual = (ends[step.ends] & stopBit) != 0;
    // An empty component that ends at its separator is not reported missing.
    if (stop == at && step.mandatory && !(usual && step.ends == QuickEdifactRows::kAtComponent)) {
      return false;
    }
    if (!PassesQuickStep(step.check, bytes, at, stop, digits, digitsOrPoints,
                         ignoreTrailingBlanks)) {
      return false;
    }
    valueAt = at;
    valueEnd = stop;
    // Most values end where their cell says: the stop is passed with no
    // wait for the choice, which is a branch that seldom goes the other way.
    if (usual) {
      at = stop + 1;
      ahead &= ahead - 1;
    } else {
      // An element cut short by the terminator, or an empty component of a
      // composite that ended: any other value is the cut's to take.
      const bool cutShort = step.ends == QuickEdifactRows::kAtPlus && stopBit == lastByte;
      const bool absent = step.ends == QuickEdifactRows::kAtComponent && stop == at;
      if (!cutShort && !absent) return false;
      at = stop;
    }
  }
  const int32_t elementCount = state.recognition.elementCount;
  lastElementDone =
      elementCount >= 0 && elementCount < 64 && (rows.positions >> elementCount & 1) != 0;
  state.reporting.PointElementLocationAt(rows.lastLocation);
  HoldValue(state.source.SelfValue, bytes + valueAt, valueEnd - valueAt);
  state.target.trailingFill = 0;
  return true;
#else
  static_cast<void>(state);
  static_cast<void>(data);
  static_cast<void>(rows);
  static_cast<void>(lastElementDone);
  return false;
#endif
}

// Segments of 65 to 128 bytes, of which there are few (names and
// addresses), out of the way of the usual ones.
[[gnu::noinline, gnu::flatten]] bool PassLongEdifactSegment(RunState& state, std::string_view data,
                                                            const QuickEdifactRows& rows,
                                                            bool& lastElementDone) {
  return PassEdifactByBits<WideBits>(state, data, rows, lastElementDone);
}

// PassEdifactByBits for data of up to 128 bytes. Out of line with all it
// calls inlined, as PassPlainX12Segment.
[[gnu::noinline, gnu::flatten]] bool PassPlainEdifactSegment(RunState& state, std::string_view data,
                                                             const QuickEdifactRows& rows,
                                                             bool& lastElementDone) {
  const size_t size = data.size();
  if (size == 0) return false;
  if (size > 64) return size <= 128 && PassLongEdifactSegment(state, data, rows, lastElementDone);
  return PassEdifactByBits<uint64_t>(state, data, rows, lastElementDone);
}

// The value up to `found`, where the rest of the cursor's data holds the
// separator (npos: nowhere, the whole rest is the value); what is cut moves
// the cursor, the data itself stays.
// Called for nearly every element: kept inline in its callers.
[[gnu::always_inline]] inline void TakeAt(RunState& state, ElementCursor& cursor, size_t found,
                                          size_t separatorSize) {
  std::string& data = cursor.data;
  if (found == std::string::npos) {
    state.source.SelfValue.assign(data, cursor.at, std::string::npos);
    data.clear();
    cursor.at = 0;
    return;
  }
  // The value's storage is kept from element to element.
  HoldValue(state.source.SelfValue, data.data() + cursor.at, found);
  cursor.at += found + separatorSize;
}

// The value up to the separator; the data keeps what follows it. A
// separator that does not occur takes the whole data.
void TakeUpTo(RunState& state, ElementCursor& cursor, std::string_view separator) {
  TakeAt(state, cursor, FindText(cursor.Rest(), separator), separator.size());
}

// "<id> PO: <position>": where an element error of the element happened.
std::string LocationOf(const ElementRow& element) {
  return element.id + " PO: " + IntToStr(element.position);
}

}  // namespace

namespace {

// A quick check that applies, packed (a required value aside).
QuickX12Rows::Step QuickStepOf(const QuickCheck& check) {
  QuickX12Rows::Step step;
  if (check.type == 0) return step;  // any bytes of any length
  const auto capped = [](int32_t length) { return std::clamp<int32_t>(length, 0, 255); };
  const int32_t minimum = capped(check.minimum);
  const int32_t maximum = capped(check.maximum);
  // A maximum below the minimum passes no length.
  step.minimum = static_cast<uint8_t>(maximum < minimum ? 255 : minimum);
  step.span = static_cast<uint8_t>(maximum < minimum ? 0 : maximum - minimum);
  step.kinds = check.type == 'A'   ? QuickX12Rows::kText
               : check.type == 'N' ? QuickX12Rows::kNumber
                                   : QuickX12Rows::kNumber | QuickX12Rows::kPointsToo;
  return step;
}

// The rows' quick checks packed for PassPlainX12Segment, where the rows
// qualify (see QuickX12Rows); else none.
std::optional<QuickX12Rows> QuickX12RowsOf(const std::vector<ElementRowsRead::Entry>& entries) {
  if (entries.empty() || entries.size() > QuickX12Rows::kMostSteps ||
      !entries.front().plainX12ToEnd) {
    return std::nullopt;
  }
  QuickX12Rows quick;
  const int32_t lastPosition = entries.back().position;
  for (size_t k = 0; k < entries.size(); ++k) {
    const ElementRowsRead::Entry& entry = entries[k];
    if (!entry.check.applies) return std::nullopt;
    if (k + 1 < entries.size() && entry.position == lastPosition) return std::nullopt;
    QuickX12Rows::Step& step = quick.step[k];
    step = QuickStepOf(entry.check);
    if (entry.requiredX12) step.kinds |= QuickX12Rows::kRequired;
  }
  quick.count = static_cast<uint8_t>(entries.size());
  quick.lastPosition = lastPosition;
  quick.lastLocation = &entries.back().location;
  return quick;
}

// The values' quick checks packed for PassPlainEdifactSegment, where the
// rows qualify (see QuickEdifactRows); else none.
std::optional<QuickEdifactRows> QuickEdifactRowsOf(
    const std::vector<ElementRowsRead::Entry>& entries) {
  if (entries.empty() || !entries.front().plainEdifactToEnd || entries.back().composite ||
      entries.back().cell != '\'') {
    return std::nullopt;
  }
  QuickEdifactRows quick;
  size_t count = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const ElementRowsRead::Entry& entry = entries[k];
    if (entry.composite) continue;
    const bool last = k + 1 == entries.size();
    if (!entry.check.applies || count == QuickEdifactRows::kMostSteps ||
        (entry.cell == '\'') != last || entry.position < 0 || entry.position >= 64) {
      return std::nullopt;
    }
    QuickEdifactRows::Step& step = quick.step[count++];
    step.check = QuickStepOf(entry.check);
    step.ends = entry.cell == '+'   ? QuickEdifactRows::kAtPlus
                : entry.cell == ':' ? QuickEdifactRows::kAtComponent
                                    : QuickEdifactRows::kAtTerminator;
    step.mandatory = IsMandatoryEdifact(entry.element.requirement);
    quick.positions |= uint64_t{1} << entry.position;
  }
  quick.count = static_cast<uint8_t>(count);
  quick.lastLocation = &entries.back().location;
  return quick;
}

std::shared_ptr<const ElementRowsRead> ReadElementRows(const Table& table) {
  auto index = std::make_shared<ElementRowsRead>();
  for (size_t rowIndex = 1; rowIndex < table.size(); ++rowIndex) {
    const TableRow& row = table[rowIndex];
    ElementRowsRead::Entry entry;
    entry.row = &row;
    entry.ordinal = index->entries++;
    const std::string& length = Cell(row, kElementLength);
    // Without "|" a cell names no loop variant: the row reads the same in
    // every loop.
    entry.ready = TryStrToInt(Cell(row, kElementPosition)).has_value() &&
                  (length.empty() || TryStrToInt(length).has_value()) &&
                  Cell(row, kElementMoc).find('|') == std::string::npos &&
                  Cell(row, kElementPattern).find('|') == std::string::npos &&
                  Cell(row, kElementStdCodes).find('|') == std::string::npos;
    if (entry.ready) {
      entry.element = ReadElementRow(row, std::string_view());
      entry.position = entry.element.position;
      entry.location = LocationOf(entry.element);
      entry.composite = Is(entry.element.kind, "C");
      entry.cell = CellCharacter(entry.element);
      entry.requiredX12 = !Is(entry.element.kind, "DC") && Is(entry.element.requirement, "M");
      entry.check = QuickCheckOf(entry.element);
    }
    index->segments[Cell(row, kElementSegment)].push_back(std::move(entry));
  }
  for (auto& [segment, entries] : index->segments) {
    for (ElementRowsRead::Entry& entry : entries) entry.segment = &entries;
    bool plainX12 = true;
    bool plainEdifact = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      plainX12 = plainX12 && entry->ready && !entry->composite && entry->cell == '*';
      entry->plainX12ToEnd = plainX12;
      plainEdifact =
          plainEdifact && entry->ready &&
          (entry->composite || entry->cell == '+' || entry->cell == ':' || entry->cell == '\'');
      entry->plainEdifactToEnd = plainEdifact;
    }
    const std::string* later = nullptr;  // the separator of the rows after, while they share one
    bool shared = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      if (Is(Cell(*entry->row, kElementComposite), "C")) continue;
      const std::string& separator = Cell(*entry->row, kElementSeparator);
      shared = shared && (later == nullptr || *later == separator);
      later = &separator;
      entry->separatorToEnd = shared;
    }
    if (const std::optional<QuickX12Rows> quick = QuickX12RowsOf(entries)) {
      entries.front().quickX12 = &(index->quickX12[segment] = *quick);
    }
    if (const std::optional<QuickEdifactRows> quick = QuickEdifactRowsOf(entries)) {
      entries.front().quickEdifact = &(index->quickEdifact[segment] = *quick);
    }
  }
  return index;
}

// Tells the element rows apart from other lookups kept with a table.
constexpr char kElementRowsTag = 0;

}  // namespace

std::shared_ptr<const ElementIndex> ReadElementIndex(const GenerationTable& table) {
  auto index = std::make_shared<ElementIndex>();
  index->builtFor = table.Generation();
  index->read = table.Kept<ElementRowsRead>(&kElementRowsTag, ReadElementRows);
  if (!index->read) index->read = ReadElementRows(table.Rows());
  // The entries of a segment id are taken for records of that id alone, and
  // nothing but recognition, which does not run while they are, changes
  // the segment id: each memo looks up rows of that one id.
  index->crosswalk.resize(index->read->entries);
  for (CrosswalkMemo& memo : index->crosswalk) memo.oneSegment = true;
  return index;
}

namespace {

void ReportMissingElement(RunState& state) {
  ReportElementError(state, TranslationError(ErrorKind::MandatoryElementMissing));
}

// Delimited records: the value up to the separator, which goes with it (only
// its first character). A separator that does not occur gives an empty
// value and leaves the data alone, unless every element still to come ends
// at this same separator: then the rest can belong to no later element, it
// is this one's value and the elements after it are empty.
void NextDelimitedElement(RunState& state, ElementCursor& cursor, std::string_view separator) {
  const std::string_view rest = cursor.Rest();
  const size_t at = separator.empty() ? std::string::npos : FindText(rest, separator);
  if (at == std::string::npos) {
    if (cursor.uniformRest && !separator.empty()) {
      state.source.SelfValue.assign(rest);
      cursor.at = cursor.data.size();
    }
    return;
  }
  state.source.SelfValue.assign(rest.substr(0, at));
  cursor.at += at + 1;
}

// The segment count does not match: logged and counted like an element
// error, and reported in the set's acknowledgment instead of an AK3 line.
// Partners read a wrong count as a broken set, so the set is rejected
// (AK5*R*4) and its group does not count it as accepted.
void ReportSegmentCountError(RunState& state) {
  TranslationError error(ErrorKind::SegmentCountMismatch);
  PlaceAtElementInHand(state, error);
  ++state.reporting.ErrorCount;
  WriteElementError(state, error);
  state.x12Set.setStatus = 'R';
  state.x12Set.ak5Codes[0] = IntToStr(ErrorInfo(error.kind).ackCode);
}

// Only the envelope and hierarchy segments (ST, HL, SE, and GS and GE for
// the acknowledgment) have anything to check or to write.
inline bool HasX12ElementChecks(std::string_view segment) {
  return segment.size() == 2 && (segment[0] == 'S' || segment[0] == 'H' || segment[0] == 'G');
}

// After each element of those segments: the HL hierarchy and the segment
// count of the transaction set.
void CheckX12ElementInEnvelope(RunState& state, const ElementRow& element) {
  const std::string_view segment = state.recognition.SegmentId;
  const std::string& value = state.source.SelfValue;
  X12SetState& set = state.x12Set;
  if (Is(segment, "ST") && element.position == 1) {
    set.stRecordCount = state.source.RecordCount;
    set.hlNumber = 0;
    set.hlId.clear();
    set.hlParents.clear();
  } else if (Is(segment, "HL")) {
    if (element.position == 1) {
      ++set.hlNumber;
      set.hlId = value;
      if (StrToIntDef(value, 0) != set.hlNumber) {
        ReportElementError(state, TranslationError::WithDetail(ErrorKind::UnexpectedHlNumber,
                                                               IntToStr(set.hlNumber)));
      }
    } else if (element.position == 2) {
      if (!value.empty() && set.hlNumber > 1 &&
          std::find(set.hlParents.begin(), set.hlParents.end(), value) == set.hlParents.end()) {
        ReportElementError(state, TranslationError(ErrorKind::WrongHlParent));
      }
    } else if (element.position == 4 && Is(value, "1")) {
      set.hlParents.push_back(set.hlId);
    }
  } else if (Is(segment, "SE") && element.position == 1) {
    const int64_t count = state.source.RecordCount - set.stRecordCount + 1;
    const std::optional<int32_t> stated = TryStrToInt(value);
    if (!stated || *stated != count) ReportSegmentCountError(state);
    // The set is complete: what it lacks is reported, and the next set
    // starts its sequence anew.
    ReportMissingMandatorySegmentsAtSe(state);
  }
  // The acknowledgment and frame lines the envelope element closes.
  WriteEnvelopeLines(state, element.position);
}

// Asked for every X12 element; most segments have nothing to check, and
// that costs no call.
inline void CheckX12Element(RunState& state, const ElementRow& element) {
  if (HasX12ElementChecks(state.recognition.SegmentId)) CheckX12ElementInEnvelope(state, element);
}

// The separator in effect for an element: TAB formats always use TAB, the
// last X12 element ends at the segment terminator, and the cells ":", "'"
// and "*" stand for the separators the source declared.
// The text returned lives in the element row or in the run's separators.
// x12 and edifact: what the source is, asked once by the caller.
std::string_view EffectiveSeparator(const RunState& state, const ElementRow& element, bool last,
                                    bool x12, bool edifact) {
  const Separators& separators = state.source.separators;
  const std::string_view cell = element.separator;
  const auto cellIs = [&cell](char c) { return IsCharacter(cell, c); };
  if (IsTabFormat(state)) return "\t";
  if (x12) {
    if (last) return Character(separators.segmentTerminator);
    if (cellIs('*')) return Character(separators.x12ElementSeparator);
    if (cellIs(':')) return Character(separators.componentSeparator);
  } else if (edifact) {
    if (cellIs(':')) return Character(separators.componentSeparator);
    if (cellIs('\'')) return Character(separators.segmentTerminator);
  }
  return cell;
}

// What most X12 elements are: a value up to the next element separator
// (neither the component separator nor the terminator), the separator added
// where the rest holds none; one search serves both. Then the checks of
// the element.
void CutX12Value(RunState& state, ElementCursor& cursor, const ElementRow& element) {
  const char elementSeparator = state.source.separators.x12ElementSeparator;
  size_t found = FindByte(cursor.Rest(), elementSeparator);
  if (found == std::string::npos) {
    found = cursor.data.size() - cursor.at;
    cursor.data += elementSeparator;
  }
  if (found == 0 && IsRequiredX12(element, cursor)) ReportMissingElement(state);
  TakeAt(state, cursor, found, 1);
  CheckX12Element(state, element);
}

// The last element of an X12 segment: the terminator is put after the data
// and an element separator just before it is dropped; the value runs up to
// the first terminator. Then the checks of the element.
void CutLastX12Value(RunState& state, ElementCursor& cursor, const ElementRow& element) {
  std::string& data = cursor.data;
  const char terminator = state.source.separators.segmentTerminator;
  data += terminator;
  if (data.size() - cursor.at >= 2 &&
      data[data.size() - 2] == state.source.separators.x12ElementSeparator) {
    data.erase(data.size() - 2, 1);
  }
  const size_t found = FindByte(cursor.Rest(), terminator);  // there is one: it was put there
  if (found == 0 && IsRequiredX12(element, cursor)) ReportMissingElement(state);
  TakeAt(state, cursor, found, 1);
  CheckX12Element(state, element);
}

// Where a cut value lies: size bytes of the cursor's data from at. A value
// that is the whole rest (restTaken) empties the data once it is taken.
struct CutPlace {
  size_t at = 0;
  size_t size = 0;
  bool restTaken = false;
};

// The value at place into SelfValue, and the data emptied where it asks.
[[gnu::always_inline]] inline void TakePlace(RunState& state, ElementCursor& cursor,
                                             const CutPlace& place) {
  HoldValue(state.source.SelfValue, cursor.data.data() + place.at, place.size);
  if (place.restTaken) {
    cursor.data.clear();
    cursor.at = 0;
  }
}

// A missing mandatory value is reported with SELF empty.
void ReportMissingValue(RunState& state) {
  state.source.SelfValue.clear();
  ReportMissingElement(state);
}

// EDIFACT components and last elements, cut as NextElement cuts them where
// the separators are the component separator, the terminator and "+", all
// different; false (nothing done) where the component's head holds no
// component separator, or the data holds a terminator before its last byte
// and no "+". A composite without a "+" after it gets one before the
// terminator, as NextElement puts it there. Gives the value's place; the
// cursor moves past a component, not past a value that is the rest.
[[gnu::always_inline]] inline bool CutPlainEdifactPlace(RunState& state, ElementCursor& cursor,
                                                        const ElementRow& element,
                                                        bool componentEnds, CutPlace& place) {
  const std::string_view rest = cursor.Rest();
  const char terminator = state.source.separators.segmentTerminator;
  const size_t plusAt = FindByte(rest, '+');
  if (componentEnds) {
    size_t headEnd = plusAt;
    bool insertPlus = false;
    if (plusAt == std::string::npos) {
      headEnd = FindByte(rest, terminator);
      insertPlus = headEnd != std::string::npos;
    }
    const std::string_view head = rest.substr(0, headEnd);
    const size_t componentAt = head.empty()
                                   ? std::string::npos
                                   : FindByte(head, state.source.separators.componentSeparator);
    if (!head.empty() && componentAt == std::string::npos) return false;
    if (insertPlus) cursor.data.insert(cursor.at + headEnd, 1, '+');
    if (componentAt == std::string::npos) {
      // Every component of an absent composite is empty.
      if (IsMandatoryEdifact(element.requirement)) ReportMissingValue(state);
      place = CutPlace{cursor.at, 0, false};
    } else {
      place = CutPlace{cursor.at, componentAt, false};
      cursor.at += componentAt + 1;
    }
    return true;
  }
  // The rest without the "+" and terminator that end it, or without the
  // terminator alone.
  std::string_view value = rest;
  if (plusAt != std::string::npos) {
    if (value.size() >= 2 && value[value.size() - 2] == '+' && value.back() == terminator) {
      value.remove_suffix(2);
    } else if (!value.empty() && value.back() == terminator) {
      value.remove_suffix(1);
    }
  } else {
    const size_t terminatorAt = FindByte(rest, terminator);
    if (terminatorAt != std::string::npos && terminatorAt + 1 != rest.size()) return false;
    if (terminatorAt != std::string::npos) value.remove_suffix(1);
  }
  if (value.empty() && IsMandatoryEdifact(element.requirement)) ReportMissingValue(state);
  place = CutPlace{cursor.at, value.size(), true};
  return true;
}

bool CutPlainEdifactValue(RunState& state, ElementCursor& cursor, const ElementRow& element,
                          bool componentEnds) {
  CutPlace place;
  if (!CutPlainEdifactPlace(state, cursor, element, componentEnds, place)) return false;
  TakePlace(state, cursor, place);
  if (HoldsReleasePairs(state.recognition)) RestoreReleasePairs(state, state.source.SelfValue);
  return true;
}

// What most EDIFACT elements are: a value up to the next "+" (neither the
// component separator nor the terminator); where the rest holds none, one
// is put before the terminator, and where it holds neither the value is the
// rest. Gives the value's place.
[[gnu::always_inline]] inline CutPlace CutEdifactPlace(RunState& state, ElementCursor& cursor,
                                                       const ElementRow& element) {
  size_t found = FindByte(cursor.Rest(), '+');
  if (found == std::string::npos) {
    found = FindByte(cursor.Rest(), state.source.separators.segmentTerminator);
    if (found != std::string::npos) cursor.data.insert(cursor.at + found, 1, '+');
  }
  const bool empty = found == 0 || (found == std::string::npos && cursor.Rest().empty());
  if (empty && IsMandatoryEdifact(element.requirement)) ReportMissingValue(state);
  if (found == std::string::npos) return CutPlace{cursor.at, cursor.data.size() - cursor.at, true};
  const CutPlace place{cursor.at, found, false};
  cursor.at += found + 1;
  return place;
}

// Release pairs are restored in the value.
void CutEdifactValue(RunState& state, ElementCursor& cursor, const ElementRow& element) {
  TakePlace(state, cursor, CutEdifactPlace(state, cursor, element));
  if (HoldsReleasePairs(state.recognition)) RestoreReleasePairs(state, state.source.SelfValue);
}

// The edits of the data that the cutters CutPlaceInPlace stands for make,
// and it leaves undone until they count (SettleEdits): only the cutters
// themselves read the data, and they cut the same without them.
struct DeferredEdits {
  // A value was the whole rest: the data is emptied. Meanwhile the cursor
  // stands at the data's end (the same rest) and the value's bytes stay.
  bool restTaken = false;
  // A component was cut without a look past its separator: where the rest
  // then held no "+", one goes before the first terminator. Settled by the
  // next search that meets a "+" or the terminator.
  bool plusUndecided = false;
  // "+"s that go before the terminator, the data's last byte; plusAhead:
  // the last of them lies ahead of the cursor (where the cursor stands on
  // the terminator, it stands on that "+"). No "+" of the data lies ahead
  // then.
  uint32_t plusesOwed = 0;
  bool plusAhead = false;

  bool Pending() const { return restTaken || plusUndecided || plusesOwed != 0; }
};

// The data and cursor as the cutters would have left them; the edits are
// then done (a DeferredEdits() is what stands for them). Given by value, so
// that the edits of the one-pass cut stay out of memory.
[[gnu::noinline]] void SettleEdits(ElementCursor& cursor, DeferredEdits edits, char terminator) {
  std::string& data = cursor.data;
  if (edits.restTaken) {
    data.clear();
    cursor.at = 0;
  } else if (edits.plusUndecided) {
    if (FindByte(cursor.Rest(), '+') == std::string::npos) {
      const size_t terminatorAt = FindByte(cursor.Rest(), terminator);
      if (terminatorAt != std::string::npos) data.insert(cursor.at + terminatorAt, 1, '+');
    }
  } else if (edits.plusesOwed != 0) {
    const size_t last = data.size() - 1;
    data.insert(last, edits.plusesOwed, '+');
    if (cursor.at == last) cursor.at += edits.plusesOwed - (edits.plusAhead ? 1 : 0);
  }
}

// A value of an EDIFACT segment cut in one pass (cell "+", ":" or "'"),
// cut as CutEdifactPlace and CutPlainEdifactPlace cut it but in one search
// from cursorAt (where the cursor stands, moved as they move it), their
// edits of the data left to edits. False for a value of another shape (a
// terminator before the data's last byte, a component without its
// separator), with nothing cut: the edits are settled and the cutters
// above take it then.
[[gnu::always_inline]] inline bool CutPlaceInPlace(RunState& state, const DataInHand& data,
                                                   size_t& cursorAt, const ElementRow& element,
                                                   char cell, const StopBytes& words,
                                                   DeferredEdits& edits, CutPlace& place) {
  const size_t at = cursorAt;
  const size_t size = data.size;
  const bool componentEnds = cell == ':';
  const size_t found =
      componentEnds ? FindStop<true>(data, at, words) : FindStop<false>(data, at, words);
  // What the search met: nothing, a "+", the terminator as the data's last
  // byte, or a component separator.
  const bool none = found == std::string::npos;
  const char byte = none ? '\0' : data.bytes[at + found];
  // Most values end where their cell says: a component at the component
  // separator, an element at "+", the last value at the terminator that
  // ends the data. Their cut below comes down to the same steps, taken
  // here without a choice that depends on the data: the value runs up to
  // the separator, the cursor goes past it, and the edits follow from the
  // cell alone.
  const bool lastValue = cell == '\'';
  const char usual = componentEnds ? words.componentByte : lastValue ? words.terminatorByte : '+';
  if (!none && byte == usual && (!lastValue || at + found + 1 == size)) {
    place = CutPlace{at, found, false};
    cursorAt = at + found + 1;
    const bool undecided = edits.plusUndecided;
    edits.plusUndecided = componentEnds && (undecided || !edits.plusAhead);
    const bool owed = lastValue && undecided;
    edits.plusesOwed += owed ? 1 : 0;
    edits.plusAhead = edits.plusAhead || owed;
    edits.restTaken = edits.restTaken || lastValue;
    // An empty component ending at its separator is not reported missing.
    if (!componentEnds && found == 0 && IsMandatoryEdifact(element.requirement)) {
      ReportMissingValue(state);
    }
    return true;
  }
  const bool plus = !none && byte == '+';
  const bool end = !none && !plus && byte == words.terminatorByte;
  if (end) {
    if (at + found + 1 != size) return false;
    if (edits.plusUndecided) {
      // The rest held no "+" when the component was cut: it got one here.
      edits.plusUndecided = false;
      ++edits.plusesOwed;
      edits.plusAhead = true;
    }
  } else if (!none && !plus) {
    place = CutPlace{at, found, false};
    cursorAt = at + found + 1;
    if (!edits.plusAhead) edits.plusUndecided = true;
    return true;
  } else {
    edits.plusUndecided = false;
  }
  size_t valueSize;
  if (componentEnds) {
    // Every component of an absent composite is empty; a component whose
    // composite ends before its separator is not cut here.
    if (none ? at != size : found != 0) return false;
    if (end && !edits.plusAhead) {
      // A "+" goes where the cursor stands, and the cursor stays on it.
      ++edits.plusesOwed;
      edits.plusAhead = true;
    }
    valueSize = 0;
  } else if (cell == '+') {
    if (none) {
      valueSize = size - at;
      cursorAt = size;
      edits.restTaken = true;
    } else if (end) {
      // Past the "+" before the terminator, owed or put there now.
      valueSize = found;
      if (!edits.plusAhead) ++edits.plusesOwed;
      edits.plusAhead = false;
      cursorAt = at + found;
    } else {
      valueSize = found;
      cursorAt = at + found + 1;
    }
  } else {
    // The rest without the "+" and terminator that end it, or without the
    // terminator alone (with or without a "+" owed before it).
    valueSize = size - at;
    if (end) {
      valueSize = found;
    } else if (plus) {
      if (valueSize >= 2 && data.bytes[size - 2] == '+' &&
          data.bytes[size - 1] == words.terminatorByte) {
        valueSize -= 2;
      } else if (valueSize >= 1 && data.bytes[size - 1] == words.terminatorByte) {
        valueSize -= 1;
      }
    }
    cursorAt = size;
    edits.restTaken = true;
  }
  if (valueSize == 0 && IsMandatoryEdifact(element.requirement)) ReportMissingValue(state);
  place = CutPlace{at, valueSize, false};
  return true;
}

// The segment's RULE once its last element has been cut, checked and
// mapped: its statements (KEEP variables, accumulators, keyword values) and
// its keyword steps (conditions, ERROR50, table look-ups) run on the last
// element's value. The rule acts through those side effects only; SELF is
// left as the element had it. An XML source's "XMLREC" cell is the row
// window of the flattener, not a formula; neither is "@HEADER@" or
// "@TRAILER@", which marks a target definition's title records: a target
// checked against its own definition would otherwise look them up as a
// translation table and fail.
[[gnu::noinline]] void RunRule(RunState& state) {
  const std::string rule = state.recognition.SegmentRule();
  if (rule == "@HEADER@" || rule == "@TRAILER@") return;
  if (state.definitions.xmlSource && base::StartsWith(rule, "XMLREC")) return;
  const std::string value = state.source.SelfValue;
  ProcessKeepList(state, rule);
  EvalFormula(state, rule, 0);
  state.source.SelfValue = value;
}

// Most segments have no rule: nothing to copy, and no call.
[[gnu::always_inline]] inline void RunSegmentRule(RunState& state) {
  if (!state.recognition.SegmentRule().empty()) RunRule(state);
}

}  // namespace

std::string SelectLoopVariant(std::string_view cell, std::string_view loopId) {
  size_t bar = cell.find('|');
  if (bar == std::string_view::npos) return std::string(cell);
  const std::string_view fallback = cell.substr(0, bar);
  while (bar != std::string_view::npos) {
    const size_t next = cell.find('|', bar + 1);
    const std::string_view variant = cell.substr(bar + 1, next - bar - 1);
    const size_t slash = variant.find('/');
    if (slash != std::string_view::npos && variant.substr(0, slash) == loopId) {
      return std::string(variant.substr(slash + 1));
    }
    bar = next;
  }
  return std::string(fallback);
}

ElementRow ReadElementRow(const TableRow& row, std::string_view loopId) {
  ElementRow element;
  element.segment = Cell(row, kElementSegment);
  element.position = StrToInt(Cell(row, kElementPosition));
  element.id = Cell(row, kElementId);
  const std::string& length = Cell(row, kElementLength);
  element.length = length.empty() ? 0 : StrToInt(length);
  element.separator = Cell(row, kElementSeparator);
  element.requirement = SelectLoopVariant(Cell(row, kElementMoc), loopId);
  element.pattern = SelectLoopVariant(Cell(row, kElementPattern), loopId);
  element.formula = Cell(row, kElementFormula);
  element.codeList = SelectLoopVariant(Cell(row, kElementStdCodes), loopId);
  element.kind = Cell(row, kElementComposite);
  if (!element.pattern.empty() && element.pattern[0] == 'X') {
    // An excluded element must stay empty: it is never missing, and no code
    // list applies.
    element.requirement = "O";
    element.codeList.clear();
  }
  if (!element.pattern.empty()) {
    element.patternRead = true;
    element.patternHasLength = ReadPatternLength(std::string_view(element.pattern).substr(1),
                                                 element.patternMinimum, element.patternMaximum);
  }
  return element;
}

void NextElement(RunState& state, ElementCursor& cursor, const ElementRow& element,
                 std::string_view separator) {
  std::string& data = cursor.data;
  const char component = state.source.separators.componentSeparator;
  const char terminator = state.source.separators.segmentTerminator;
  const bool componentEnds = IsCharacter(separator, component);
  const bool terminatorEnds = IsCharacter(separator, terminator);

  // The last element before the terminator ends at a "+" like the others.
  const size_t plusAt = FindByte(cursor.Rest(), '+');
  if (plusAt == std::string::npos) {
    const size_t terminatorAt = FindByte(cursor.Rest(), terminator);
    if (terminatorAt != std::string::npos) data.insert(cursor.at + terminatorAt, 1, '+');
  }

  std::string_view head;
  size_t headEnd = std::string::npos;  // where head ends in the rest: at the "+" or nowhere
  if (terminatorEnds) {
    const size_t restSize = data.size() - cursor.at;
    if (restSize >= 2 && data[data.size() - 2] == '+' && data.back() == terminator) {
      data.erase(data.size() - 2);
    } else if (restSize > 0 && data.back() == terminator) {
      data.pop_back();
    }
    head = cursor.Rest();
  } else {
    // The "+" found above is still the first one: an insertion only comes
    // when there is none.
    headEnd = plusAt != std::string::npos ? plusAt : FindByte(cursor.Rest(), '+');
    head = cursor.Rest().substr(0, headEnd);
  }

  if (head.empty() && IsMandatoryEdifact(element.requirement)) ReportMissingElement(state);

  if (head.empty() && componentEnds) {
    // Every component of an absent composite is empty.
  } else if (terminatorEnds) {
    state.source.SelfValue.assign(head);
    data.clear();
    cursor.at = 0;
  } else {
    // The components after the last one present are empty. The head is
    // where the rest begins: a component separator found in it is the
    // first one of the rest.
    const size_t componentAt = componentEnds ? FindByte(head, component) : std::string::npos;
    if (componentEnds && componentAt == std::string::npos) {
      data.insert(cursor.at + head.size(), 1, component);
      TakeUpTo(state, cursor, separator);
    } else if (componentEnds) {
      TakeAt(state, cursor, componentAt, 1);
    } else if (IsCharacter(separator, '+')) {
      TakeAt(state, cursor, headEnd, 1);  // the "+" is found already
    } else {
      TakeUpTo(state, cursor, separator);
    }
  }
  if (HoldsReleasePairs(state.recognition)) RestoreReleasePairs(state, state.source.SelfValue);
}

void NextX12Element(RunState& state, ElementCursor& cursor, const ElementRow& element,
                    std::string_view separator) {
  std::string& data = cursor.data;
  const Separators& separators = state.source.separators;
  const char elementSeparator = separators.x12ElementSeparator;
  const char component = separators.componentSeparator;
  const char terminator = separators.segmentTerminator;
  const bool elementEnds = IsCharacter(separator, elementSeparator);
  const bool componentEnds = IsCharacter(separator, component);
  const bool terminatorEnds = IsCharacter(separator, terminator);

  const size_t elementAt =
      elementEnds ? FindByte(cursor.Rest(), elementSeparator) : std::string::npos;
  if (elementEnds && elementAt == std::string::npos) data += elementSeparator;

  // A component's element ends at the terminator or the next element
  // separator; the head is what is left of the whole element.
  std::string_view end = separator;
  if (componentEnds) {
    if (FindByte(cursor.Rest(), terminator) != std::string::npos) {
      end = std::string_view(&terminator, 1);
    } else if (FindByte(cursor.Rest(), elementSeparator) != std::string::npos) {
      end = std::string_view(&elementSeparator, 1);
    } else if (data.size() > cursor.at) {
      data += elementSeparator;
      end = std::string_view(&elementSeparator, 1);
    }
  }

  if (terminatorEnds && data.size() - cursor.at >= 2 && data.back() == terminator &&
      data[data.size() - 2] == elementSeparator) {
    data.erase(data.size() - 2, 1);
  }

  const std::string_view rest = cursor.Rest();
  const size_t headEnd = end.empty() ? 0 : FindText(rest, end);
  const std::string_view head = rest.substr(0, headEnd);
  if (head.empty() && IsRequiredX12(element, cursor)) ReportMissingElement(state);

  const size_t componentAt = componentEnds ? FindByte(head, component) : std::string::npos;
  if (head.empty() && componentEnds && !Same(end, separator)) {
    // Every component of an absent composite is empty.
  } else if (componentEnds && componentAt == std::string::npos) {
    data.insert(cursor.at + head.size(), 1, component);
    TakeUpTo(state, cursor, separator);
  } else if (componentEnds) {
    TakeAt(state, cursor, componentAt, 1);  // the head begins the rest
  } else if (Same(end, separator)) {
    TakeAt(state, cursor, headEnd, separator.size());  // the separator is found already
  } else {
    TakeUpTo(state, cursor, separator);
  }
  CheckX12Element(state, element);
}

namespace {

// Which element short cuts the separators of the source allow: each one
// needs the separators it cuts at to differ. Asked once for a segment.
struct ShortcutWays {
  bool x12Element = false;      // an X12 element that ends at the element separator
  bool x12Last = false;         // the last X12 element, which ends at the terminator
  bool edifactElement = false;  // an EDIFACT element that ends at "+"
  bool edifactPlain = false;    // an EDIFACT component or last element
};

ShortcutWays WaysOf(const Separators& separators, bool x12, bool edifact) {
  ShortcutWays ways;
  const char element = separators.x12ElementSeparator;
  const char component = separators.componentSeparator;
  const char terminator = separators.segmentTerminator;
  ways.x12Element = x12 && element != component && element != terminator;
  ways.x12Last = x12 && terminator != element && terminator != component;
  ways.edifactElement = edifact && component != '+' && terminator != '+';
  ways.edifactPlain = ways.edifactElement && component != terminator;
  return ways;
}

// The element short cuts: what CutElementGenerally does with the elements
// most X12 and EDIFACT segments are made of, without its questions (an X12
// or EDIFACT source is no TAB format). cell: CellCharacter of the element.
// False, with nothing cut, for any other element.
// Called for nearly every element: kept inline in its callers.
[[gnu::always_inline]] inline bool CutByShortcut(RunState& state, ElementCursor& cursor,
                                                 const ElementRow& element, char cell, bool last,
                                                 const ShortcutWays& ways) {
  // An X12 element that ends at the element separator, as most do.
  if (ways.x12Element && !last && cell == '*') {
    state.source.SelfValue.clear();
    CutX12Value(state, cursor, element);
    return true;
  }
  // The last X12 element, which ends at the terminator whatever its cell
  // says.
  if (ways.x12Last && last) {
    state.source.SelfValue.clear();
    CutLastX12Value(state, cursor, element);
    return true;
  }
  // Most EDIFACT elements.
  if (ways.edifactElement && cell == '+') {
    state.source.SelfValue.clear();
    CutEdifactValue(state, cursor, element);
    return true;
  }
  // EDIFACT components and last elements; where the short cut declines it
  // has changed nothing but the value, which the general cut empties first.
  if (ways.edifactPlain && (cell == ':' || cell == '\'')) {
    state.source.SelfValue.clear();
    return CutPlainEdifactValue(state, cursor, element, cell == ':');
  }
  return false;
}

// After an element's value is cut and checked: the value goes to the
// mapping lines and to the crosswalk rows that name the element.
// mappingLog and crosswalk: the run's settings, which do not change during
// the run, asked once by the caller.
[[gnu::always_inline]] inline void HandOnElement(RunState& state, const ElementIndex& index,
                                                 const ElementIndex::Entry& entry,
                                                 const ElementRow& element, bool last,
                                                 const std::string& loopId, bool mappingLog,
                                                 bool crosswalk) {
  if (mappingLog) {
    AddMapElement(state, element.id, element.separator, state.source.SelfValue);
    if (last) CloseMapValues(state, loopId);
  }
  if (crosswalk) {
    CrosswalkMemo& memo = index.crosswalk[entry.ordinal];
    if (!ApplyCollects(state, memo)) ApplyTargetCrosswalk(state, *entry.row, &memo);
  } else {
    // What the crosswalk does without MapSwitch 1: the next trailing line
    // stored goes to the first entry again, and nothing is mapped.
    state.target.trailingFill = 0;
  }
}

// The checks of a value cut in one pass where its row's quick check does not
// pass it: the full check on the value held in SelfValue.
[[gnu::always_inline]] inline void CheckCutValue(
    RunState& state, const ElementIndex::Entry& entry, std::string_view value, bool& selfHeld,
    const RecognitionCaches::CharacterClasses& classes) {
  if (!selfHeld) {
    HoldValue(state.source.SelfValue, value.data(), value.size());
    selfHeld = true;
  }
  CheckElementValue(state, entry.element, classes);
}

// The checks of a value cut in one pass: the row's quick check, and where
// that does not pass, the full check.
[[gnu::always_inline]] inline void CheckCutValue(RunState& state, const ElementIndex::Entry& entry,
                                                 std::string_view value, bool& selfHeld,
                                                 const RecognitionCaches::CharacterClasses& classes,
                                                 bool ignoreTrailingBlanks) {
  if (PassesQuickly(entry.check, value, classes, ignoreTrailingBlanks)) return;
  CheckCutValue(state, entry, value, selfHeld, classes);
}

// The elements of an X12 segment whose rows are all plainX12ToEnd, the
// separators all different: what the element loop does with them through
// CutX12Value, CutLastX12Value and CheckElementValue, in one pass. Each
// value is cut as a place in the data, with the same edits of the data at
// its end; a value that passes its row's quick check is never copied, unless
// something reads it (valuesRead: the envelope checks, the mapping lines,
// the crosswalk; then each value is), and SelfValue gets the last value cut
// at the end. Any other value is checked by CheckElementValue. Returns
// whether the segment's last element was cut. Made once for segments whose
// values nobody reads (nothing but the checks, and no mapping log or
// crosswalk to ask about for each element) and once for the others. Out of
// line: the element loop of other segments keeps its own shape.
// data: the segment's element data, cut from its beginning; nothing reads
// how far the cut went, so no cursor is kept.
// withBits: bits are the X12DataBits of the whole data, where the cut
// begins; each element's end and the kinds of its value's bytes are read
// from them, as the searches and the quick check find them in the bytes.
// Reading them made the data's storage hold a block past each value.
// classes: the character table, which only the cut by bytes is given; the
// full checks of a cut by bits ask for it (the separators and settings it
// is built for do not change while a segment is cut).
template <bool valuesRead, bool withBits>
[[gnu::noinline]] bool CutPlainX12Segment(RunState& state, std::string& data,
                                          const ElementIndex& index,
                                          const std::vector<ElementIndex::Entry>& entries,
                                          const RecognitionCaches::CharacterClasses* classes,
                                          const std::string& loopId, const X12DataBits& bits) {
  std::string& self = state.source.SelfValue;
  const char elementSeparator = state.source.separators.x12ElementSeparator;
  const char terminator = state.source.separators.segmentTerminator;
  const int32_t elementCount = state.recognition.elementCount;
  const bool ignoreTrailingBlanks = state.settings.ignoreTrailingBlanks;
  const bool mappingLog = state.settings.mappingLog;
  const bool crosswalk = state.settings.mapSwitch == 1;
  // Recognition alone sets the segment id, and it does not run meanwhile.
  const bool envelope = HasX12ElementChecks(state.recognition.SegmentId);
  // The last value cut, as a place in the data, and whether SelfValue holds
  // it already (or what was made of it since).
  size_t valueAt = 0;
  size_t valueSize = 0;
  bool lastElementDone = false;
  bool selfHeld = true;
  // How far the data is cut, never past the data's end.
  size_t at = 0;
  const auto rest = [&data, &at] {
    if constexpr (valuesRead) {
      return std::string_view(data).substr(at);
    } else {
      return std::string_view(data.data() + at, data.size() - at);
    }
  };
  // The element separators not yet reached. Each search meets the lowest;
  // past the last element none is met any more.
  uint64_t separatorsAhead = bits.elementSeparators;
  for (const ElementIndex::Entry& entry : entries) {
    const ElementRow& element = entry.element;
    state.reporting.PointElementLocationAt(&entry.location);
    const bool last = entry.position == elementCount;
    size_t found;
    // With bits: whether the value holds an element separator, as only the
    // last one can.
    bool separatorWithin = false;
    if (!last) {
      if (withBits && separatorsAhead != 0) {
        found = static_cast<size_t>(std::countr_zero(separatorsAhead)) - at;
        separatorsAhead &= separatorsAhead - 1;
      } else {
        found = withBits ? std::string::npos : FindByte(rest(), elementSeparator);
        if (found == std::string::npos) {
          found = data.size() - at;
          data += elementSeparator;
        }
      }
    } else {
      lastElementDone = true;
      data += terminator;
      if (data.size() - at >= 2 && data[data.size() - 2] == elementSeparator) {
        data.erase(data.size() - 2, 1);
      }
      if constexpr (withBits) {
        found = data.size() - 1 - at;  // the one put there
        separatorWithin = separatorsAhead != 0 &&
                          static_cast<size_t>(std::countr_zero(separatorsAhead)) < at + found;
        separatorsAhead = 0;
      } else {
        found = FindByte(rest(), terminator);  // there is one: it was put there
      }
    }
    valueAt = at;
    valueSize = found;
    at += found + 1;
    if (found == 0 && entry.requiredX12) {
      self.clear();
      ReportMissingElement(state);
    }
    const std::string_view value(data.data() + valueAt, valueSize);
    selfHeld = valuesRead;
    if constexpr (valuesRead) {
      if constexpr (withBits) {
        HoldValueWithRoom(self, value.data(), value.size());
      } else {
        HoldValue(self, value.data(), value.size());
      }
      if (envelope) CheckX12ElementInEnvelope(state, element);
    }
    if constexpr (withBits) {
      // A value that is not empty lies in the data as it was read: the bytes
      // put at its end are separators, and a value ends before them.
      const QuickCheck& check = entry.check;
      const bool passes =
          check.applies && (valueSize == 0 ||
                            PassesWithClasses(
                                check, value,
                                [&bits, valueAt, valueSize, separatorWithin](uint8_t kinds) {
                                  if ((kinds & (kCharacterOutOfRange | kCharacterSeparator)) != 0) {
                                    return separatorWithin;
                                  }
                                  return bits.HasNoDigit(kinds, valueAt, valueSize);
                                },
                                ignoreTrailingBlanks));
      if (!passes) CheckCutValue(state, entry, value, selfHeld, ElementCharacterClasses(state));
    } else {
      CheckCutValue(state, entry, value, selfHeld, *classes, ignoreTrailingBlanks);
    }
    if constexpr (valuesRead) {
      HandOnElement(state, index, entry, element, last, loopId, mappingLog, crosswalk);
    } else {
      // No mapping log and no crosswalk: what HandOnElement does then.
      state.target.trailingFill = 0;
    }
  }
  if (!selfHeld) HoldValue(self, data.data() + valueAt, valueSize);
  return lastElementDone;
}

// How CutOtherwise cut a value: where it lies in the data, unless held
// (SelfValue holds it: a value that was the whole rest, the data emptied
// then, or one cut the general way, which restores release pairs itself:
// general).
struct OtherCut {
  CutPlace place;
  bool held = false;
  bool general = false;
};

// A value of a segment cut in one pass that CutPlaceInPlace declined, its
// edits settled: cut by the cutters it stands for, or where they decline too
// (a component without its separator), the general way. Out of line: most
// segments never come here, and their cut keeps its state in registers.
[[gnu::noinline]] OtherCut CutOtherwise(RunState& state, ElementCursor& cursor,
                                        const ElementIndex::Entry& entry, bool last) {
  const ElementRow& element = entry.element;
  OtherCut other;
  bool cut = true;
  if (entry.cell == '+') {
    other.place = CutEdifactPlace(state, cursor, element);
  } else {
    cut = CutPlainEdifactPlace(state, cursor, element, entry.cell == ':', other.place);
  }
  if (!cut) {
    cursor.uniformRest = entry.separatorToEnd;
    CutElementGenerally(state, cursor, element, last);
    other.held = true;
    other.general = true;
  } else if (other.place.restTaken) {
    TakePlace(state, cursor, other.place);
    other.held = true;
  }
  return other;
}

// The elements of an EDIFACT segment whose rows are all plainEdifactToEnd,
// the separators all different: what the element loop does with them
// through CutEdifactValue, CutPlainEdifactValue (or, where that declines,
// CutElementGenerally) and CheckElementValue, with the values handled as
// CutPlainX12Segment handles them. Most values are cut by CutPlaceInPlace,
// without a change to the data; the others by the cutters it stands for. A
// value that is the rest of the data is taken at once, since the data is
// emptied after it. Returns whether the segment's last element was cut.
// Made once for segments whose values nobody reads (no mapping log and no
// crosswalk) and once for the others, and for records with release pairs,
// whose values are held to be restored as each is cut; out of line, as
// CutPlainX12Segment.
template <bool valuesRead>
[[gnu::noinline]] bool CutPlainEdifactSegment(RunState& state, ElementCursor& cursor,
                                              const ElementIndex& index,
                                              const std::vector<ElementIndex::Entry>& entries,
                                              const RecognitionCaches::CharacterClasses& classes,
                                              const std::string& loopId) {
  std::string& self = state.source.SelfValue;
  const int32_t elementCount = state.recognition.elementCount;
  const char terminator = state.source.separators.segmentTerminator;
  const StopBytes& words = index.StopsFor(state.source.separators);
  MakeRoomForStops(cursor.data);
  // The data and how far it is cut, kept here while values are cut in
  // place, which leaves the data as it is; the cursor and the data are
  // brought together again around the cutters that may change them.
  DataInHand data = InHand(cursor.data);
  size_t at = cursor.at;
  const bool ignoreTrailingBlanks = state.settings.ignoreTrailingBlanks;
  const bool mappingLog = state.settings.mappingLog;
  const bool crosswalk = state.settings.mapSwitch == 1;
  const bool releasePairs = HoldsReleasePairs(state.recognition);
  bool lastElementDone = false;
  DeferredEdits edits;
  // The last value cut, as a place in the data, unless SelfValue holds it.
  size_t valueAt = 0;
  size_t valueSize = 0;
  bool selfHeld = true;
  for (const ElementIndex::Entry& entry : entries) {
    const ElementRow& element = entry.element;
    state.reporting.PointElementLocationAt(&entry.location);
    // A composite header cuts nothing. Whether it is required counts for
    // X12 components alone: an EDIFACT cut never asks.
    if (entry.composite) continue;
    const bool last = element.position == elementCount;
    CutPlace place;
    if (CutPlaceInPlace(state, data, at, element, entry.cell, words, edits, place)) {
      if (valuesRead) {
        TakePlace(state, cursor, place);
        if (releasePairs) RestoreReleasePairs(state, self);
        selfHeld = true;
      } else {
        valueAt = place.at;
        valueSize = place.size;
        selfHeld = false;
      }
    } else {
      cursor.at = at;
      if (edits.Pending()) SettleEdits(cursor, edits, terminator);
      edits = DeferredEdits();
      const OtherCut other = CutOtherwise(state, cursor, entry, last);
      selfHeld = other.held;
      if (valuesRead && !selfHeld) {
        TakePlace(state, cursor, other.place);
        selfHeld = true;
      }
      if (valuesRead && releasePairs && !other.general) RestoreReleasePairs(state, self);
      valueAt = other.place.at;
      valueSize = other.place.size;
      // The cutters may have put bytes into the data: its room past the end
      // is made again.
      MakeRoomForStops(cursor.data);
      data = InHand(cursor.data);
      at = cursor.at;
    }
#if defined(__SSE2__)
    if (!selfHeld) {
      // A value in the data has a block's room after it.
      const std::string_view value(data.bytes + valueAt, valueSize);
      if (!PassesQuicklyWithRoom(entry.check, value, classes, words.element, words.component,
                                 ignoreTrailingBlanks)) {
        CheckCutValue(state, entry, value, selfHeld, classes);
      }
    } else {
      CheckCutValue(state, entry, self, selfHeld, classes, ignoreTrailingBlanks);
    }
#else
    const std::string_view value =
        selfHeld ? std::string_view(self) : std::string_view(data.bytes + valueAt, valueSize);
    CheckCutValue(state, entry, value, selfHeld, classes, ignoreTrailingBlanks);
#endif
    if constexpr (valuesRead) {
      HandOnElement(state, index, entry, element, last, loopId, mappingLog, crosswalk);
    } else {
      // No mapping log and no crosswalk: what HandOnElement does then.
      state.target.trailingFill = 0;
    }
    lastElementDone = lastElementDone || last;
  }
  cursor.at = at;
  if (!selfHeld) HoldValue(self, cursor.data.data() + valueAt, valueSize);
  if (edits.restTaken) {
    cursor.data.clear();
    cursor.at = 0;
  } else if (edits.Pending()) {
    SettleEdits(cursor, edits, terminator);
  }
  return lastElementDone;
}

}  // namespace

void CutElementGenerally(RunState& state, ElementCursor& cursor, const ElementRow& element,
                         bool last) {
  const bool x12 = state.IsX12Source();
  const bool edifact = !x12 && state.IsEdifactSource();
  state.source.SelfValue.clear();
  const std::string_view separator = EffectiveSeparator(state, element, last, x12, edifact);
  std::string& data = cursor.data;
  if (last && !edifact) data += separator;

  if (element.length > 0 && separator.empty()) {
    // Positional data: a short rest gives a short value.
    const std::string_view rest = cursor.Rest();
    const size_t length = std::min(static_cast<size_t>(element.length), rest.size());
    state.source.SelfValue.assign(rest.substr(0, length));
    cursor.at += length;
    return;
  }
  if (edifact) {
    NextElement(state, cursor, element, separator);
  } else if (x12) {
    NextX12Element(state, cursor, element, separator);
  } else {
    NextDelimitedElement(state, cursor, separator);
  }
}

void CutElement(RunState& state, ElementCursor& cursor, const ElementRow& element, bool last) {
  const bool x12 = state.IsX12Source();
  const bool edifact = !x12 && state.IsEdifactSource();
  if (!CutByShortcut(state, cursor, element, CellCharacter(element), last,
                     WaysOf(state.source.separators, x12, edifact))) {
    CutElementGenerally(state, cursor, element, last);
  }
}

namespace {

// The element loop of any other segment: each element cut by a short cut
// where one applies, else the general way, checked, and handed on. Out of
// line: the segments cut in one pass carry none of its state.
[[gnu::noinline]] void CutElementsOneByOne(RunState& state, ElementCursor& cursor,
                                           const ElementIndex& index,
                                           const std::vector<ElementIndex::Entry>& entries,
                                           const RecognitionCaches::CharacterClasses& classes,
                                           const std::string& loopId, const ShortcutWays& ways) {
  const int32_t elementCount = state.recognition.elementCount;
  // TAB formats cut every element at TAB, whatever the cells say.
  const bool tabFormat = IsTabFormat(state);
  bool lastElementDone = false;
  // A row read again for this loop; made only when such a row comes (an
  // empty optional of a row would still cost the clearing of its bytes for
  // every segment).
  std::unique_ptr<ElementRow> variant;
  for (const ElementIndex::Entry& entry : entries) {
    const TableRow& row = *entry.row;
    if (!entry.ready) {
      if (!variant) variant = std::make_unique<ElementRow>();
      *variant = ReadElementRow(row, loopId);
    }
    const ElementRow& element = entry.ready ? entry.element : *variant;
    if (entry.ready) {
      state.reporting.PointElementLocationAt(&entry.location);
    } else {
      state.reporting.SetElementLocation(LocationOf(element));
    }
    if (entry.ready ? entry.composite : Is(element.kind, "C")) {
      // A composite header has no value of its own; it says whether its
      // components are required.
      cursor.compositeRequired = Is(element.requirement, "M");
      continue;
    }
    const bool last = element.position == elementCount;
    if (!CutByShortcut(state, cursor, element, entry.ready ? entry.cell : CellCharacter(element),
                       last, ways)) {
      cursor.uniformRest = tabFormat || entry.separatorToEnd;
      CutElementGenerally(state, cursor, element, last);
    }
    // A row read once may let its value be seen to pass from its bytes.
    if (!entry.ready || !PassesQuickly(entry.check, state.source.SelfValue, classes,
                                       state.settings.ignoreTrailingBlanks)) {
      CheckElementValue(state, element, classes);
    }
    HandOnElement(state, index, entry, element, last, loopId, state.settings.mappingLog,
                  state.settings.mapSwitch == 1);
    lastElementDone = lastElementDone || last;
  }
  if (lastElementDone) RunSegmentRule(state);
}

// The element data for the passes, which read up to kPassRoom bytes past
// its end: the view of the record in the reader's buffer (which has the
// room), or elementData, made to hold it.
[[gnu::always_inline]] inline std::string_view ReadableData(RecognitionState& recognition) {
  if (recognition.elementView.data() != nullptr) return recognition.elementView;
  MakeRoomForStopsInPlace(recognition.elementData, kPassRoom);
  return recognition.elementData;
}

// elementData where the element data is it; null for a view.
[[gnu::always_inline]] inline std::string* OwnedData(RecognitionState& recognition) {
  return recognition.elementView.data() != nullptr ? nullptr : &recognition.elementData;
}

// The element data to cut in place: a view copied into elementData (empty
// while the view stands) first, with the room past its end the view had.
// The elements are cut from there, where they lie: nothing else reads it
// until the next record replaces it, and a segment's elements are cut
// once. What stays there is what the cut left.
[[gnu::always_inline]] inline std::string& DataToCut(RecognitionState& recognition) {
  std::string& data = recognition.elementData;
  const std::string_view view = recognition.elementView;
  if (view.data() != nullptr) {
    data.append(view);
    recognition.elementView = std::string_view();
    MakeRoomForStopsInPlace(data);
  }
  return data;
}

}  // namespace

void ProcessSegmentElements(RunState& state) {
  // The run's index, read again when Tarraysg3 changed since it was read;
  // without one (no caches) the rows are read afresh. The run's index is
  // held here while its rows are in use, taken from the run and handed back
  // (no count to raise and lower for every segment); should anyone index
  // the run anew meanwhile, the new index stays.
  struct HeldIndex {
    RunState& state;
    std::shared_ptr<const ElementIndex> held;
    ~HeldIndex() {
      if (!state.recognition.caches.elements) {
        state.recognition.caches.elements = std::move(held);
      } else if (held) {
        // Dropped: the element location may point into it.
        state.reporting.ElementLocation();
      }
    }
  } hold{state, std::move(state.recognition.caches.elements)};
  const GenerationTable& table = state.definitions.Tarraysg3;
  if (hold.held && hold.held->builtFor != table.Generation()) {
    state.reporting.ElementLocation();  // it may point into the index replaced
    hold.held = ReadElementIndex(table);
  }
  std::shared_ptr<const ElementIndex> fresh;
  // An index read for this segment alone goes with it: whatever ends the
  // loop leaves the element location in place first.
  struct SettleOnExit {
    RunState& state;
    bool due = false;
    ~SettleOnExit() {
      if (due) state.reporting.ElementLocation();
    }
  } settle{state};
  if (!hold.held) {
    fresh = ReadElementIndex(table);
    settle.due = true;
  }
  const ElementIndex* index = hold.held ? hold.held.get() : fresh.get();
  const std::string_view segmentId = state.recognition.SegmentId;
  const ElementIndex::Entry* first = nullptr;
  if (!index->memo.Find(state.recognition.SegmentId, first)) {
    const auto found = index->read->segments.find(segmentId);
    if (found != index->read->segments.end()) first = &found->second.front();
    index->memo.Keep(segmentId, first);
  }
  if (first == nullptr) return;
  const std::vector<ElementIndex::Entry>* entries = first->segment;

  // Only recognition sets the loop id, and no record is recognized while a
  // segment's elements are cut: it is read where it stands.
  const std::string& loopId = state.recognition.SegmentParent();
  // The location of a row read once is left due and copied only when
  // someone asks for it, or when the index it lies in is dropped (here, in
  // HeldIndex, or by DropRecognitionCaches).
  // The source syntax does not change while a segment's elements are cut.
  const bool x12 = state.IsX12Source();
  const bool edifact = !x12 && state.IsEdifactSource();
  // Nor do the separators, or the record's element count. Both X12 short
  // cuts (WaysOf) apply where the three separators differ.
  const Separators& separators = state.source.separators;
  if (x12 && separators.x12ElementSeparator != separators.componentSeparator &&
      separators.x12ElementSeparator != separators.segmentTerminator &&
      separators.segmentTerminator != separators.componentSeparator && first->plainX12ToEnd) {
    const bool valuesRead = state.ReadsValues() || HasX12ElementChecks(segmentId);
    // The cut begins at the data's beginning, where the bits begin. The quick
    // checks of a cut by bits read no character table; its full checks ask
    // for it themselves.
    X12DataBits bits;
    const std::string_view readable = ReadableData(state.recognition);
    const bool withBits = ReadX12DataBits(readable, separators, bits);
    // Values nobody reads whose rows' checks are quick may all pass at once.
    if (!valuesRead && withBits && first->quickX12 != nullptr &&
        PassPlainX12Segment(state, readable, *first->quickX12, bits,
                            OwnedData(state.recognition))) {
      state.recognition.elementView = std::string_view();
      RunSegmentRule(state);
      return;
    }
    std::string& data = DataToCut(state.recognition);
    const RecognitionCaches::CharacterClasses* classes =
        withBits ? nullptr : &ElementCharacterClasses(state);
    bool lastElementDone;
    if (valuesRead) {
      lastElementDone = withBits ? CutPlainX12Segment<true, true>(state, data, *index, *entries,
                                                                  classes, loopId, bits)
                                 : CutPlainX12Segment<true, false>(state, data, *index, *entries,
                                                                   classes, loopId, bits);
    } else {
      lastElementDone = withBits ? CutPlainX12Segment<false, true>(state, data, *index, *entries,
                                                                   classes, loopId, bits)
                                 : CutPlainX12Segment<false, false>(state, data, *index, *entries,
                                                                    classes, loopId, bits);
    }
    if (lastElementDone) RunSegmentRule(state);
    return;
  }
  const ShortcutWays ways = WaysOf(separators, x12, edifact);
  if (ways.edifactPlain && first->plainEdifactToEnd) {
    const bool valuesRead = state.ReadsValues() || HoldsReleasePairs(state.recognition);
    // Values nobody reads whose rows' checks are quick may all pass at once.
    bool lastElementDone = false;
    if (!valuesRead && first->quickEdifact != nullptr &&
        PassPlainEdifactSegment(state, ReadableData(state.recognition), *first->quickEdifact,
                                lastElementDone)) {
      // What the cut leaves of the data: nothing.
      state.recognition.elementData.clear();
      state.recognition.elementView = std::string_view();
      if (lastElementDone) RunSegmentRule(state);
      return;
    }
    ElementCursor cursor(DataToCut(state.recognition));
    const RecognitionCaches::CharacterClasses& classes = ElementCharacterClasses(state);
    if (valuesRead
            ? CutPlainEdifactSegment<true>(state, cursor, *index, *entries, classes, loopId)
            : CutPlainEdifactSegment<false>(state, cursor, *index, *entries, classes, loopId)) {
      RunSegmentRule(state);
    }
    return;
  }
  ElementCursor cursor(DataToCut(state.recognition));
  CutElementsOneByOne(state, cursor, *index, *entries, ElementCharacterClasses(state), loopId,
                      ways);
}

}  // namespace norq
