#include "engine/recognition/recognition.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/conversions.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/recognition/elements.h"
#include "engine/recognition/record_reading.h"
#include "engine/reporting/acknowledgment.h"
#include "engine/reporting/error_reporting.h"
#include "platform/base/text.h"

namespace norq {

// What recognition looks up for every record, read from Tarraysg2 once so
// that no record costs a pass over the whole table or a number conversion.
// Made from the rows alone (and whether the source has envelopes): where
// they are a definition's unchanged rows, it is kept with them and read by
// every run (TableLookups).
struct SegmentRowsRead {
  struct Segment {
    std::vector<size_t> rows;          // segment rows with this id, in table order
    std::vector<size_t> anchoredRows;  // those of them with a value list (HL choice)
    // Whether a record of this id may take the short step (StepInPlace):
    // no row of it is chosen by values, and no longer id begins with it.
    bool stepsInPlace = false;
    bool startsGroup = false;    // "GS": an X12 group starts its sequence anew
    bool isHl = false;           // "HL": chosen by its level code in X12
    bool startsMessage = false;  // "UNH": an EDIFACT message starts anew
    // What the short step reads of the first row, in one place.
    struct FirstRow {
      size_t row = 0;
      const std::string* parent = nullptr;  // its PARENT cell, in parents
      // The rows a pass it begins starts again, from where it stands.
      const std::vector<size_t>* sameParent = nullptr;
      size_t passFrom = 0;
      int32_t repeat = 0;  // as in repeat
      bool repeatIsNumber = false;
      bool loopFirst = false;
      // The REPEAT of the loop row above, when the row begins a pass.
      int32_t loopRepeat = 0;
      bool loopRepeatIsNumber = false;
      // An "@" marker (not "-@"): the row bars the rows before the current one.
      bool bars = false;
      // What the row hands on, read where the index keeps it.
      int32_t elementCount = 0;
      const std::string* separator = nullptr;
      const std::string* rule = nullptr;
      const std::string* position = nullptr;
    } first;
  };
  std::unordered_map<std::string, Segment, base::IdHash, std::equal_to<>> segments;
  size_t longestId = 0;  // a longer candidate cannot match any row

  std::vector<char> isLoop;     // "L" row
  std::vector<char> loopFirst;  // segment row in a loop, directly below a loop row
  // The loop row a segment row's PARENT names: the nearest one above with
  // that id; 0 when the PARENT is empty or names no loop.
  std::vector<size_t> parentLoop;
  std::vector<int32_t> repeat;  // REPEAT cell as a number; 0 when it is none
  std::vector<char> repeatIsNumber;
  std::vector<int32_t> elementCount;
  // The rows the check at SE looks at once it finds them unused, in table
  // order: no loop row, no envelope segment, and mandatory or conditional
  // with a rule.
  std::vector<size_t> rowsCheckedAtSe;
  // The SEPARATOR, PARENT, RULE and POSITION cells of each row, as they
  // were when read.
  std::vector<std::string> separators;
  std::vector<std::string> parents;
  std::vector<std::string> rules;
  std::vector<std::string> positions;
  std::vector<std::vector<std::string>> values;  // LEVEL/ANCHOR value lists
  // Rows sharing one PARENT cell, in table order: the rows a new pass of
  // that loop starts again.
  std::vector<const std::vector<size_t>*> sameParent;
  std::unordered_map<std::string, std::vector<size_t>> parentRows;
  // "<id>*" for each segment row of an X12 or EDIFACT source whose
  // LEVEL/ANCHOR cell holds values (the HL choice).
  std::string anchorList;
};

// The run's own index: the rows as read, and the run's look-ups in them.
struct RecognitionCaches::SegmentIndex {
  uint64_t builtFor = 0;  // Tarraysg2.Generation() when read
  // The source format, as state.IsX12Source() and IsEdifactSource() tell:
  // it is set with the definition, before any index is read.
  bool x12 = false;
  bool edifact = false;
  std::shared_ptr<const SegmentRowsRead> read;
  mutable SegmentIdMemo<SegmentRowsRead::Segment> memo;  // look-ups in read->segments
};

namespace {

using Index = RecognitionCaches::SegmentIndex;

// The loop id a segment shows after its sequence or repeat error.
constexpr char kSequenceErrorLoop[] = "Sequence Error";
constexpr char kRepeatErrorLoop[] = "Repeat Error";

// Bytes that stand for "+", "?", "'" and ":" in protected EDIFACT data.
constexpr char kReleasedCharacters[] = {'+', '?', '\'', ':'};
// Placeholders of data that held no release pair. Never chosen for data
// that held one: the choice never takes byte 0.
constexpr RecognitionState::ReleasePlaceholders kNoPlaceholders = {'\0', '\0', '\0', '\0'};

using base::StartsWith;
using run_text::Same;

// Most records take the row the record before took, or one with the same
// cells: a cell already in place is not copied again.
[[gnu::always_inline]] inline void AssignCell(std::string& to, std::string_view from) {
  if (!Same(to, from)) to.assign(from);
}

// Constant-initialized: asking for a missing cell costs no guard of a
// function's static.
const std::string kEmptyCell;

// TAB formats cut at TAB whatever the row says.
const std::string kTab = "\t";

const std::string& Cell(const TableRow& row, size_t cell) {
  return cell < row.size() ? row[cell] : kEmptyCell;
}

// The segment rows of an id looked up in the index, and kept in its memo.
// Rarely needed: out of line.
[[gnu::noinline]] const SegmentRowsRead::Segment* LookUpSegment(const Index& index,
                                                                std::string_view id) {
  const auto found = index.read->segments.find(id);
  const SegmentRowsRead::Segment* segment =
      found == index.read->segments.end() ? nullptr : &found->second;
  index.memo.Keep(id, segment);
  return segment;
}

// The segment rows of an id; null when no row has it. Asked for every
// candidate: the memo is read in place.
[[gnu::always_inline]] inline const SegmentRowsRead::Segment* FindSegment(const Index& index,
                                                                          std::string_view id) {
  const SegmentRowsRead::Segment* segment = nullptr;
  if (index.memo.Find(id, segment)) return segment;
  return LookUpSegment(index, id);
}

// The X12 envelope segments, which the check at SE leaves to the envelope.
bool IsEnvelopeSegmentId(const std::string& id) {
  return id == "ISA" || id == "GS" || id == "ST" || id == "SE" || id == "GE" || id == "IEA";
}

bool IsEnvelopeFormat(const RunState& state) {
  return state.IsX12Source() || state.IsEdifactSource();
}

bool IsTabFormat(const RunState& state) {
  const std::string_view format = state.definitions.sourceFormat;
  return Same(format, "TAB") || Same(format, "TABNSI");
}

// The value list of a LEVEL/ANCHOR cell: what follows a "@" or "-@" marker,
// cut at "|". Empty values are dropped: they would occur in every record.
std::vector<std::string> ValueList(std::string_view level) {
  if (StartsWith(level, "-@")) {
    level.remove_prefix(2);
  } else if (StartsWith(level, "@")) {
    level.remove_prefix(1);
  }
  std::vector<std::string> values;
  while (!level.empty()) {
    const size_t bar = level.find('|');
    const std::string_view value = level.substr(0, bar);
    if (!value.empty()) values.emplace_back(value);
    if (bar == std::string_view::npos) break;
    level.remove_prefix(bar + 1);
  }
  return values;
}

std::shared_ptr<const SegmentRowsRead> ReadSegmentRows(const Table& table, bool envelope) {
  const size_t rows = table.size();
  auto index = std::make_shared<SegmentRowsRead>();
  index->isLoop.assign(rows, 0);
  index->loopFirst.assign(rows, 0);
  index->parentLoop.assign(rows, 0);
  index->repeat.assign(rows, 0);
  index->repeatIsNumber.assign(rows, 0);
  index->elementCount.assign(rows, 0);
  index->separators.resize(rows);
  index->parents.resize(rows);
  index->rules.resize(rows);
  index->positions.resize(rows);
  index->values.resize(rows);
  index->sameParent.assign(rows, nullptr);

  std::unordered_map<std::string_view, size_t> loopRowsById;  // the latest so far
  for (size_t r = 1; r < rows; ++r) {
    const TableRow& row = table[r];
    const std::string& id = Cell(row, kSegmentId);
    const std::string& level = Cell(row, kSegmentLevel);
    const bool loop = Cell(row, kSegmentKind) == "L";
    index->isLoop[r] = loop;
    if (loop) loopRowsById[id] = r;
    if (const std::optional<int32_t> repeat = TryStrToInt(Cell(row, kSegmentRepeat))) {
      index->repeat[r] = *repeat;
      index->repeatIsNumber[r] = 1;
    }
    index->elementCount[r] = StrToIntDef(Cell(row, kSegmentElementCount), 0);
    index->separators[r] = Cell(row, kSegmentSeparator);
    index->parents[r] = Cell(row, kSegmentParent);
    index->rules[r] = Cell(row, kSegmentRule);
    const std::string& requirement = Cell(row, kSegmentMoc);
    const bool checkedAtSe =
        !loop && !IsEnvelopeSegmentId(id) &&
        (requirement == "M" || (requirement == "C" && !Cell(row, kSegmentRule).empty()));
    if (checkedAtSe) index->rowsCheckedAtSe.push_back(r);
    index->positions[r] = Cell(row, kSegmentPosition);
    index->parentRows[Cell(row, kSegmentParent)].push_back(r);
    if (loop) continue;

    const std::string& parent = Cell(row, kSegmentParent);
    index->loopFirst[r] = r >= 2 && index->isLoop[r - 1] && !parent.empty();
    if (!parent.empty()) {
      const auto found = loopRowsById.find(parent);
      if (found != loopRowsById.end()) index->parentLoop[r] = found->second;
    }
    SegmentRowsRead::Segment& segment = index->segments[id];
    segment.rows.push_back(r);
    index->longestId = std::max(index->longestId, id.size());
    index->values[r] = ValueList(level);
    if (envelope && id != "HL" && !level.empty() && level != "@" && level != "-@") {
      segment.anchoredRows.push_back(r);
      index->anchorList += id;
      index->anchorList += '*';
    }
  }
  for (size_t r = 1; r < rows; ++r) {
    index->sameParent[r] = &index->parentRows[Cell(table[r], kSegmentParent)];
  }
  for (auto& [id, segment] : index->segments) {
    const std::string& own = id;
    const bool longerBegins =
        std::any_of(index->segments.begin(), index->segments.end(), [&](const auto& other) {
          return other.first.size() > own.size() && StartsWith(other.first, own);
        });
    segment.stepsInPlace = !segment.rows.empty() && segment.anchoredRows.empty() && !longerBegins;
    segment.startsGroup = id == "GS";
    segment.isHl = id == "HL";
    segment.startsMessage = id == "UNH";
    if (!segment.stepsInPlace) continue;
    SegmentRowsRead::Segment::FirstRow& first = segment.first;
    const size_t r = segment.rows.front();
    const std::vector<size_t>& sameParent = *index->sameParent[r];
    const std::string& level = Cell(table[r], kSegmentLevel);
    first.row = r;
    first.parent = &index->parents[r];
    first.sameParent = &sameParent;
    first.passFrom = static_cast<size_t>(std::lower_bound(sameParent.begin(), sameParent.end(), r) -
                                         sameParent.begin());
    first.repeat = index->repeat[r];
    first.repeatIsNumber = index->repeatIsNumber[r];
    first.loopFirst = index->loopFirst[r];
    if (first.loopFirst) {
      first.loopRepeat = index->repeat[r - 1];
      first.loopRepeatIsNumber = index->repeatIsNumber[r - 1];
    }
    first.bars = !StartsWith(level, "-@") && StartsWith(level, "@");
    first.elementCount = index->elementCount[r];
    first.separator = &index->separators[r];
    first.rule = &index->rules[r];
    first.position = &index->positions[r];
  }
  return index;
}

// Tell the segment rows as read apart from other lookups kept with a
// table, by whether the source has envelopes.
constexpr char kSegmentRowsTags[2] = {0, 0};

std::shared_ptr<const Index> ReadSegmentIndex(const RunState& state) {
  const GenerationTable& table = state.definitions.Tarraysg2;
  const bool envelope = IsEnvelopeFormat(state);
  auto index = std::make_shared<Index>();
  index->builtFor = table.Generation();
  index->x12 = state.IsX12Source();
  index->edifact = state.IsEdifactSource();
  index->read = table.Kept<SegmentRowsRead>(
      &kSegmentRowsTags[envelope ? 1 : 0],
      [envelope](const Table& rows) { return ReadSegmentRows(rows, envelope); });
  if (!index->read) index->read = ReadSegmentRows(table.Rows(), envelope);
  return index;
}

// The index of the segment rows read anew, with what the run keeps along
// with it: the anchor list, and one use counter per row (the counters of
// rows still there keep their counts). Rarely needed: out of line.
[[gnu::noinline]] const Index& ReadSegmentIndexAnew(RunState& state) {
  RecognitionState& recognition = state.recognition;
  std::shared_ptr<const Index>& index = recognition.caches.segments;
  index = ReadSegmentIndex(state);
  recognition.HlAnchorList = index->read->anchorList;
  const size_t rows = state.definitions.Tarraysg2.size();
  recognition.loopUses.resize(rows, 0);
  recognition.totalUses.resize(rows, 0);
  return *index;
}

// The run's index of the segment rows, read again when Tarraysg2 changed
// since it was read, or when there is none.
inline const Index& SegmentIndexOf(RunState& state) {
  const std::shared_ptr<const Index>& index = state.recognition.caches.segments;
  if (index && index->builtFor == state.definitions.Tarraysg2.Generation()) [[likely]] {
    return *index;
  }
  return ReadSegmentIndexAnew(state);
}

void ClearCounters(RecognitionState& recognition) {
  std::fill(recognition.loopUses.begin(), recognition.loopUses.end(), 0);
  std::fill(recognition.totalUses.begin(), recognition.totalUses.end(), 0);
}

// The REPEAT of a row that a check needs: a cell that is no number ends the
// run, as every number of a definition does.
int32_t RepeatOf(const RunState& state, const Index& index, size_t row) {
  if (index.read->repeatIsNumber[row]) return index.read->repeat[row];
  return StrToInt(Cell(state.definitions.Tarraysg2[row], kSegmentRepeat));
}

// Whether value occurs in the record; in an X12 value "*" stands for the
// element separator the source uses.
bool Occurs(std::string_view record, std::string_view value, bool x12, char elementSeparator) {
  if (!x12 || elementSeparator == '*') return record.find(value) != std::string_view::npos;
  if (value.size() > record.size()) return false;
  for (size_t at = 0; at + value.size() <= record.size(); ++at) {
    size_t i = 0;
    while (i < value.size()) {
      const char wanted = value[i] == '*' ? elementSeparator : value[i];
      if (record[at + i] != wanted) break;
      ++i;
    }
    if (i == value.size()) return true;
  }
  return false;
}

bool AnyValueOccurs(const RunState& state, const std::vector<std::string>& values) {
  const bool x12 = state.IsX12Source();
  const char separator = state.source.separators.x12ElementSeparator;
  return std::any_of(values.begin(), values.end(), [&](const std::string& value) {
    return Occurs(state.source.RecordView(), value, x12, separator);
  });
}

// HL03, the level code: the text after the third element separator up to
// the next separator or the segment terminator.
std::string_view HlLevelCode(const RunState& state) {
  const std::string_view record = state.source.RecordView();
  const char separator = state.source.separators.x12ElementSeparator;
  size_t at = 0;
  for (int element = 0; element < 3; ++element) {
    at = record.find(separator, at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  const char ends[] = {separator, state.source.separators.segmentTerminator};
  const size_t end = record.find_first_of(std::string_view(ends, 2), at);
  return record.substr(at, end == std::string_view::npos ? record.npos : end - at);
}

// An X12 or EDIFACT candidate counts only where the segment id ends: before
// the element separator (X12) or "+" (EDIFACT), before the segment
// terminator, or at the record's end. So "STX" is never taken for "ST" and
// "N10" never for "N1". The service string advice UNA is followed by its
// characters and stands as a prefix.
// x12: the source is X12, else EDIFACT.
bool CandidateCounts(const RunState& state, std::string_view record, size_t length, bool x12) {
  if (length == record.size()) return true;
  if (!x12 && length == 3 && StartsWith(record, "UNA")) return true;
  const char next = record[length];
  if (next == state.source.separators.segmentTerminator) return true;
  return next == (x12 ? state.source.separators.x12ElementSeparator : '+');
}

// The first candidate that counts, as CandidateCounts decides from length 1
// on, found in the first eight bytes of the record at once: its length, and
// its bytes as a memo key. 0 where the bytes do not settle it (a record
// shorter than eight bytes, no id end among them, a separator in front, the
// service string advice): then the candidates are asked one by one.
[[gnu::always_inline]] inline size_t FirstCandidateInWord(std::string_view record,
                                                          const Separators& separators, bool x12,
                                                          uint64_t& key) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  if (record.size() < sizeof(uint64_t)) return 0;
  uint64_t word;
  std::memcpy(&word, record.data(), sizeof word);
  constexpr uint64_t kUna = 'U' | ('N' << 8) | ('A' << 16);
  if (!x12 && (word & 0xFFFFFF) == kUna) return 0;
  const char separator = x12 ? separators.x12ElementSeparator : '+';
#if defined(__SSE2__)
  // The eight bytes compared with both at once, one bit a byte.
  const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(word));
  const auto ends = static_cast<uint8_t>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(separators.segmentTerminator)),
                   _mm_cmpeq_epi8(bytes, _mm_set1_epi8(separator)))));
  if (ends == 0) return 0;
  // Most ids have three bytes: their key is known from the word alone, so
  // the memo is asked without waiting for the count below.
  if ((ends & 0xF) == 0x8) {
    key = word & 0xFFFFFF;
    return 3;
  }
  const size_t length = static_cast<size_t>(std::countr_zero(ends));
#else
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  // A byte equal to the one looked for becomes a zero byte. The lowest zero
  // byte is flagged exactly; bytes above it may be flagged falsely.
  const auto zeroBytes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  const uint64_t ends =
      zeroBytes(word ^ (kOnes * static_cast<unsigned char>(separators.segmentTerminator))) |
      zeroBytes(word ^ (kOnes * static_cast<unsigned char>(separator)));
  if (ends == 0) return 0;
  const size_t length = static_cast<size_t>(std::countr_zero(ends)) / 8;
#endif
  // 0 for a record that opens with a separator: an id never ends before its
  // first byte, and what comes after is left to the candidates one by one.
  key = word & ((uint64_t{1} << (8 * length)) - 1);
  return length;
}

// A segment error at a row of the definition, counted and logged. The
// element last cut belongs to no segment error: the error names no element
// and no value.
void ReportSegmentError(RunState& state, ErrorKind kind, ErrorPlace place,
                        std::string detail = std::string()) {
  TranslationError error = TranslationError::WithDetail(kind, std::move(detail));
  error.place = std::move(place);
  CountError(state, error);
}

ErrorPlace RowPlace(ErrorPlace::Form form, const TableRow& row, std::string_view segment) {
  return ErrorPlace(form, Cell(row, kSegmentParent), std::string(segment),
                    Cell(row, kSegmentPosition));
}

// The condition of a "C" segment: its RULE run by the keyword evaluator
// with the condition flag set, so that an ERROR50 of the rule only leaves
// its message instead of counting a business-rule error. Gives that
// message, or nothing when the rule leaves none. The rule sees the value in
// hand as SELF, and the value stays as it was, also when the rule raises.
std::optional<std::string> EvaluateSegmentCondition(RunState& state, const std::string& rule) {
  struct Restore {
    RunState& state;
    std::string selfValue;
    ~Restore() {
      state.formula.ConditionFlag = false;
      state.source.SelfValue = std::move(selfValue);
    }
  } restore{state, state.source.SelfValue};
  state.formula.ConditionMessage.clear();
  state.formula.ConditionFlag = true;
  EvalFormula(state, rule, 0);
  if (state.formula.ConditionMessage.empty()) return std::nullopt;
  return state.formula.ConditionMessage;
}

// How the walk over the rows of one candidate ended.
struct WalkOutcome {
  enum class Repeat { None, Segment, Loop };
  size_t row = 0;  // the last row looked at: the accepted one, or the one refused last
  bool accepted = false;
  bool sequenceError = false;
  Repeat repeatError = Repeat::None;
  int32_t usesBefore = 0;  // segment uses in the pass before this record
  int32_t uses = 0;        // the same after it
  int32_t loopCountBefore = 0;
  int32_t loopCount = 0;
  int32_t loopMaximum = 0;
};

// Walks the rows that carry the candidate id (X12 and EDIFACT), in table
// order, and decides which of them takes the record.
WalkOutcome WalkRows(RunState& state, const Index& index, std::string_view candidate,
                     const SegmentRowsRead::Segment& segment, bool x12) {
  RecognitionState& recognition = state.recognition;
  const Table& table = state.definitions.Tarraysg2;
  // A new group (X12) or message (EDIFACT) starts its sequence anew.
  const bool startsMessage = x12 ? Same(candidate, "GS") : Same(candidate, "UNH");
  const bool hlSegment = x12 && Same(candidate, "HL");
  const bool anchored = !segment.anchoredRows.empty();

  bool barring = false;  // an "@" marker bars the rows before the current one
  WalkOutcome out;
  for (const size_t r : segment.rows) {
    out = WalkOutcome();
    out.row = r;
    const TableRow& row = table[r];
    if (startsMessage) {
      recognition.currentRow = r;
      ClearCounters(recognition);
    }

    const std::string& level = Cell(row, kSegmentLevel);
    // Asked for every row walked: the marker's bytes compared in place.
    if (level.size() >= 2 && level[0] == '-' && level[1] == '@') {
      barring = false;
    } else if (!level.empty() && level[0] == '@') {
      barring = true;
    }

    // HL choice: an HL segment by its level code; a segment with value
    // lists by the values its record holds.
    bool hlChosen = false;
    bool hlRejected = false;
    if (hlSegment) {
      hlChosen = level == HlLevelCode(state);
      hlRejected = !hlChosen;
    } else if (anchored) {
      if (AnyValueOccurs(state, index.read->values[r])) {
        hlChosen = true;
      } else {
        hlRejected = std::any_of(
            segment.anchoredRows.begin(), segment.anchoredRows.end(), [&](size_t other) {
              return other != r && AnyValueOccurs(state, index.read->values[other]);
            });
      }
    }
    if (hlChosen) recognition.currentRow = r;
    const bool hlInvolved = hlChosen || hlRejected;

    // Loops: the first segment of a loop begins a new pass, so every later
    // row of the loop (itself included) starts counting its uses again.
    const bool loopFirst = index.read->loopFirst[r];
    const std::string& parent = Cell(row, kSegmentParent);
    if (loopFirst) {
      const std::vector<size_t>& loopRows = *index.read->sameParent[r];
      for (auto it = std::lower_bound(loopRows.begin(), loopRows.end(), r); it != loopRows.end();
           ++it) {
        recognition.loopUses[*it] = 0;
      }
      out.loopCountBefore = recognition.loopUses[r - 1];
      out.loopMaximum = index.read->repeat[r - 1];
    } else if (parent.empty()) {
      out.loopCountBefore = 0;
      out.loopMaximum = 1;
    } else {
      out.loopCountBefore = recognition.loopCount;
      out.loopMaximum = recognition.loopMaximum;
    }
    out.loopCount = out.loopCountBefore;
    out.usesBefore = recognition.loopUses[r];
    out.uses = out.usesBefore;

    const size_t current = recognition.currentRow;
    out.sequenceError = r < current && recognition.totalUses[r] == 0;

    bool segmentOver = false;
    bool loopOver = false;
    if (r < current || (r == current && !hlInvolved)) {
      segmentOver = out.usesBefore + 1 > RepeatOf(state, index, r);
      if (loopFirst) {
        out.loopMaximum = RepeatOf(state, index, r - 1);
        loopOver = out.loopCountBefore + 1 > out.loopMaximum;
      }
    }
    const bool overMaximum = segmentOver || loopOver;
    if (r == current && !hlInvolved && overMaximum) {
      out.repeatError = segmentOver ? WalkOutcome::Repeat::Segment : WalkOutcome::Repeat::Loop;
      break;
    }

    bool accept;
    if (hlRejected || (barring && r < current)) {
      accept = false;
    } else if (r >= current) {
      accept = true;
    } else {
      accept =
          !overMaximum && (parent == recognition.LastLoop() || (loopFirst && !out.sequenceError));
    }
    if (!accept) continue;

    out.accepted = true;
    out.uses = ++recognition.loopUses[r];
    recognition.totalUses[r] += out.uses;
    if (loopFirst) {
      out.loopCount = ++recognition.loopUses[r - 1];
      recognition.totalUses[r - 1] += out.loopCount;
    }
    recognition.currentRow = r;
    if (recognition.caches.segments.get() == &index) {
      recognition.HoldLastLoop(recognition.caches.segments, index.read->parents[r]);
    } else {
      recognition.SetLastLoop(parent);
    }
    break;
  }
  return out;
}

// The errors of one walk that found any, in the order they arose. Out of
// line: the walks of most records find none.
[[gnu::noinline]] void ReportWalkErrors(RunState& state, std::string_view candidate,
                                        const WalkOutcome& out) {
  using Form = ErrorPlace::Form;
  const TableRow& row = state.definitions.Tarraysg2[out.row];
  if (out.sequenceError) {
    ReportSegmentError(state, ErrorKind::SegmentOutOfSequence,
                       RowPlace(Form::SequenceRow, row, candidate));
  }
  if (out.repeatError != WalkOutcome::Repeat::None) {
    const bool segmentRepeat = out.repeatError == WalkOutcome::Repeat::Segment;
    ErrorPlace place = RowPlace(Form::SegmentRow, row, candidate);
    place.count = int64_t{segmentRepeat ? out.usesBefore : out.loopCountBefore} + 1;
    place.maximum = segmentRepeat ? RepeatOf(state, *state.recognition.caches.segments, out.row)
                                  : out.loopMaximum;
    ReportSegmentError(state,
                       segmentRepeat ? ErrorKind::SegmentOverMaximum : ErrorKind::LoopOverMaximum,
                       std::move(place));
  }
  if (!out.accepted) {
    ReportSegmentError(state, ErrorKind::SegmentNotInSet,
                       RowPlace(Form::SegmentRow, row, candidate));
  }
}

void ReportWalk(RunState& state, std::string_view candidate, const WalkOutcome& out) {
  // Most records are accepted without an error: nothing to say.
  if (out.accepted && !out.sequenceError && out.repeatError == WalkOutcome::Repeat::None) return;
  ReportWalkErrors(state, candidate, out);
}

// The cells of the row that took (or last refused) the record.
// tab: the source is a TAB format (an X12 or EDIFACT source never is).
[[gnu::always_inline]] inline void TakeRow(RunState& state, const Index& index,
                                           std::string_view segmentId, size_t r, bool tab) {
  RecognitionState& recognition = state.recognition;
  // Each record starts without an id (RecognizeSegment clears it): the
  // first row taken puts it there without a comparison.
  if (recognition.SegmentId.empty()) {
    recognition.SegmentId.append(segmentId);
  } else {
    AssignCell(recognition.SegmentId, segmentId);
  }
  recognition.elementCount = index.read->elementCount[r];
  const std::string& separator = tab ? kTab : index.read->separators[r];
  if (recognition.caches.segments.get() == &index) {
    recognition.TakeSegmentCells(recognition.caches.segments, separator, index.read->parents[r],
                                 index.read->rules[r], index.read->positions[r]);
  } else {
    recognition.SetSegmentSeparator(separator);
    recognition.SetSegmentParent(index.read->parents[r]);
    recognition.SetSegmentRule(index.read->rules[r]);
    recognition.SetSegmentPosition(index.read->positions[r]);
  }
  recognition.segmentMaximum = index.read->repeat[r];
  recognition.lastRecognizedRow = r;
}

// X12 and EDIFACT: every candidate that counts walks the rows; the first
// one that matches a row names the segment.
void RecognizeInSequence(RunState& state, const Index& index, bool x12) {
  RecognitionState& recognition = state.recognition;
  const std::string_view record = state.source.RecordView();
  const size_t longest = std::min(record.size(), index.read->longestId);
  for (size_t length = 1; length <= longest; ++length) {
    if (!CandidateCounts(state, record, length, x12)) continue;
    const std::string_view candidate = record.substr(0, length);
    const SegmentRowsRead::Segment* segment = FindSegment(index, candidate);
    if (segment == nullptr) continue;

    const WalkOutcome out = WalkRows(state, index, candidate, *segment, x12);
    ReportWalk(state, candidate, out);
    if (!recognition.SegmentId.empty()) continue;  // a longer id cannot replace the first

    TakeRow(state, index, candidate, out.row, false);
    recognition.segmentUses = out.uses;
    recognition.loopCount = out.loopCount;
    recognition.loopMaximum = out.loopMaximum;
    if (out.sequenceError) {
      recognition.SetSegmentParent(kSequenceErrorLoop);
    } else if (out.repeatError != WalkOutcome::Repeat::None) {
      recognition.SetSegmentParent(kRepeatErrorLoop);
    }
  }
}

// The step most X12 and EDIFACT records take, read from what the index
// knows of the rows: the first candidate that counts names a segment whose
// first row takes the record without an error (a later row, the current
// one again within its maximum, or an earlier one that begins a new loop
// pass or stays in the loop in hand), and no longer candidate can name
// another. It decides as WalkRows would and changes the counters as it
// would. Anything else (an unknown id, a sequence or repeat error, a row
// the HL choice or a new group or message concerns, a REPEAT cell that is
// no number) changes nothing here and is left to RecognizeInSequence: false.
[[gnu::always_inline]] inline bool StepInPlace(RunState& state, const Index& index, bool x12) {
  RecognitionState& recognition = state.recognition;
  const std::string_view record = state.source.RecordView();
  const size_t longest = std::min(record.size(), index.read->longestId);
  const SegmentRowsRead::Segment* segment = nullptr;
  uint64_t key = 0;
  size_t length = FirstCandidateInWord(record, state.source.separators, x12, key);
  const bool keyed = length != 0;
  if (keyed) {
    if (length > longest) return false;
    if (!index.memo.FindKey(key, length, segment)) {
      segment = LookUpSegment(index, record.substr(0, length));
    }
  } else {
    length = 1;
    while (length <= longest && !CandidateCounts(state, record, length, x12)) ++length;
    if (length > longest) return false;
    segment = FindSegment(index, record.substr(0, length));
  }
  const std::string_view candidate = record.substr(0, length);
  if (segment == nullptr || !segment->stepsInPlace) return false;
  if (x12 ? (segment->startsGroup || segment->isHl) : segment->startsMessage) return false;

  const SegmentRowsRead::Segment::FirstRow& first = segment->first;
  const size_t r = first.row;
  const size_t current = recognition.currentRow;
  const std::string& parent = *first.parent;
  int32_t loopCountBefore;
  int32_t loopMaximum;
  if (first.loopFirst) {
    loopCountBefore = recognition.loopUses[r - 1];
    loopMaximum = first.loopRepeat;
  } else if (parent.empty()) {
    loopCountBefore = 0;
    loopMaximum = 1;
  } else {
    loopCountBefore = recognition.loopCount;
    loopMaximum = recognition.loopMaximum;
  }
  // A new pass clears the row's own count first.
  const int32_t usesBefore = first.loopFirst ? 0 : recognition.loopUses[r];
  if (r <= current) {
    if (r < current && recognition.totalUses[r] == 0) return false;
    if (!first.repeatIsNumber || usesBefore + 1 > first.repeat) return false;
    if (first.loopFirst && (!first.loopRepeatIsNumber || loopCountBefore + 1 > loopMaximum)) {
      return false;
    }
    if (r < current && (first.bars || !(first.loopFirst || Same(parent, recognition.LastLoop())))) {
      return false;
    }
  }

  int32_t loopCount = loopCountBefore;
  if (first.loopFirst) {
    const std::vector<size_t>& loopRows = *first.sameParent;
    for (size_t i = first.passFrom; i < loopRows.size(); ++i) recognition.loopUses[loopRows[i]] = 0;
  }
  const int32_t uses = ++recognition.loopUses[r];
  recognition.totalUses[r] += uses;
  if (first.loopFirst) {
    loopCount = ++recognition.loopUses[r - 1];
    recognition.totalUses[r - 1] += loopCount;
  }
  recognition.currentRow = r;
  recognition.HoldLastLoop(recognition.caches.segments, parent);

  // The row taken, as TakeRow takes it, from what the index read of it.
  // An id found in the record's first word goes in as that word's key, in
  // one store: the key's bytes past the id are zero (the closing zero among
  // them), and the storage of any string holds eight bytes. The element
  // rows' memo reads the id back as one word, which a single store hands on
  // at once where bytes stored one by one would hold the read up. Another
  // id mostly has the size of the one before: written over it in place;
  // else appended to the emptied text, which asks fewer questions than a
  // general assignment.
  std::string& segmentId = recognition.SegmentId;
  if (keyed) {
    if (segmentId.size() != length) segmentId.resize(length);
    std::memcpy(segmentId.data(), &key, sizeof key);
  } else if (segmentId.size() == candidate.size()) {
    run_text::Copy(segmentId.data(), candidate.data(), candidate.size());
  } else {
    segmentId.clear();
    segmentId.append(candidate);
  }
  recognition.elementCount = first.elementCount;
  recognition.TakeSegmentCells(recognition.caches.segments, *first.separator, parent, *first.rule,
                               *first.position);
  recognition.segmentMaximum = first.repeat;
  recognition.lastRecognizedRow = r;
  recognition.segmentUses = uses;
  recognition.loopCount = loopCount;
  recognition.loopMaximum = loopMaximum;
  return true;
}

// Every other format: the shortest candidate that is a segment id decides;
// each of its rows counts a use and the last one is taken.
void RecognizeById(RunState& state, const Index& index) {
  RecognitionState& recognition = state.recognition;
  const std::string_view record = state.source.RecordView();
  const size_t longest = std::min(record.size(), index.read->longestId);
  const bool tab = IsTabFormat(state);
  for (size_t length = 1; length <= longest; ++length) {
    const std::string_view candidate = record.substr(0, length);
    const SegmentRowsRead::Segment* segment = FindSegment(index, candidate);
    if (segment == nullptr) continue;
    for (const size_t r : segment->rows) {
      recognition.totalUses[r] += ++recognition.loopUses[r];
      TakeRow(state, index, candidate, r, tab);
      recognition.segmentUses = recognition.loopUses[r];
      recognition.currentRow = r;
      recognition.SetLastLoop(Cell(state.definitions.Tarraysg2[r], kSegmentParent));
    }
    recognition.loopCount = 0;
    recognition.loopMaximum = 1;
    return;
  }
}

bool OnlyBlanksAndControls(std::string_view record) {
  return std::all_of(record.begin(), record.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= ' ' || byte == 0x7F;
  });
}

// A record no row took. FORM and XMLRNM sources hold lines that are no
// segment; a blank tail after the last record is no record either.
void ReportUnrecognized(RunState& state) {
  const std::string& record = state.source.Record();
  if (record.empty() || state.definitions.sourceFormat == "FORM" ||
      state.definitions.sourceFormat == "XMLRNM")
    return;
  if (OnlyBlanksAndControls(record) && SourceAtEnd(state)) return;
  ReportSegmentError(state, ErrorKind::UnrecognizedSegment,
                     ErrorPlace(ErrorPlace::Form::Record, std::string(), record, std::string()));
  --state.source.RecordCount;
}

// Whether a byte of text lies below 0x05: eight bytes looked at a time
// (a byte below the limit sets its high bit in the difference, and so does
// nothing else where none is).
bool HoldsByteBelowFive(std::string_view text) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word - kOnes * 5) & ~word & kHighs) != 0) return true;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 5) return true;
  }
  return false;
}

// Picks four bytes that neither occur in the data nor serve as a separator,
// control bytes first.
[[gnu::noinline]] RecognitionState::ReleasePlaceholders ChooseFreeBytes(
    std::string_view data, const Separators& separators) {
  std::array<bool, 256> taken{};
  for (const char c : data) taken[static_cast<unsigned char>(c)] = true;
  for (const char c :
       {separators.segmentTerminator, separators.componentSeparator, separators.releaseCharacter,
        separators.repetitionCharacter, separators.x12ElementSeparator}) {
    taken[static_cast<unsigned char>(c)] = true;
  }
  RecognitionState::ReleasePlaceholders placeholders = {'\x01', '\x02', '\x03', '\x04'};
  size_t chosen = 0;
  auto consider = [&](int byte) {
    if (chosen < placeholders.size() && !taken[byte])
      placeholders[chosen++] = static_cast<char>(byte);
  };
  for (int byte = 0x01; byte < 0x20 && chosen < placeholders.size(); ++byte) consider(byte);
  consider(0x7F);
  for (int byte = 0x80; byte < 0x100 && chosen < placeholders.size(); ++byte) consider(byte);
  return placeholders;
}

// What ChooseFreeBytes picks. Text seldom holds a byte below 0x05: then the
// first four control bytes are free, known without a table. Few records
// need either: out of line.
[[gnu::noinline]] RecognitionState::ReleasePlaceholders ChoosePlaceholders(
    std::string_view data, const Separators& separators) {
  const char ends[] = {separators.segmentTerminator, separators.componentSeparator,
                       separators.releaseCharacter, separators.repetitionCharacter,
                       separators.x12ElementSeparator};
  if (!HoldsByteBelowFive(data) && !HoldsByteBelowFive(std::string_view(ends, sizeof ends))) {
    return {'\x01', '\x02', '\x03', '\x04'};
  }
  return ChooseFreeBytes(data, separators);
}

// Appends data to protectedData, each release pair as its placeholder. The
// text between the pairs is copied as a whole.
void AppendProtected(std::string& protectedData, std::string_view data,
                     const RecognitionState::ReleasePlaceholders& placeholders) {
  size_t from = 0;
  for (size_t at = data.find('?'); at != std::string_view::npos && at + 1 < data.size();
       at = data.find('?', at)) {
    const char* released =
        std::find(std::begin(kReleasedCharacters), std::end(kReleasedCharacters), data[at + 1]);
    if (released == std::end(kReleasedCharacters)) {
      ++at;  // a "?" before any other byte stays as it is
      continue;
    }
    protectedData.append(data.substr(from, at - from));
    protectedData += placeholders[released - std::begin(kReleasedCharacters)];
    at += 2;
    from = at;
  }
  protectedData.append(data.substr(from));
}

std::string ProtectWith(std::string_view data,
                        const RecognitionState::ReleasePlaceholders& placeholders) {
  std::string protectedData;
  protectedData.reserve(data.size());
  AppendProtected(protectedData, data, placeholders);
  return protectedData;
}

}  // namespace

void BuildRecognitionCaches(RunState& state) {
  DropRecognitionCaches(state);
  state.recognition.caches.elements = ReadElementIndex(state.definitions.Tarraysg3);
  SegmentIndexOf(state);
}

void DropRecognitionCaches(RunState& state) {
  // The element location may still point into the element index.
  state.reporting.ElementLocation();
  state.recognition.caches = RecognitionCaches();
}

bool RecognizeSegment(RunState& state) {
  const Index& index = SegmentIndexOf(state);
  RecognitionState& recognition = state.recognition;
  recognition.elementData.clear();
  recognition.elementView = std::string_view();

  const bool x12 = index.x12;
  const bool edifact = index.edifact;
  // The short step sets the segment id itself, over the one before, and
  // changes nothing when it does not take the record; the walk and the
  // other formats start from no id.
  const bool stepped =
      (x12 || edifact) && recognition.stepInPlace && StepInPlace(state, index, x12);
  if (!stepped) {
    recognition.SegmentId.clear();
    if (x12 || edifact) {
      RecognizeInSequence(state, index, x12);
    } else {
      RecognizeById(state, index);
    }
    if (recognition.SegmentId.empty()) {
      ReportUnrecognized(state);
      return false;
    }
  }

  std::string_view data = state.source.RecordView();
  data.remove_prefix(
      std::min(data.size(), recognition.SegmentId.size() + recognition.SegmentSeparator().size()));
  // A segment still in the reader's buffer holds no "?", and so no release
  // pair. Where no value is read (no mapping log, no crosswalk), most
  // segments pass their elements' quick checks at once where they lie
  // (ProcessSegmentElements): the element data stays there, a view, until
  // a cut asks for a copy. Where values are read, every segment is cut.
  if (state.source.RecordInReaderBuffer() && !state.ReadsValues()) {
    if (edifact) recognition.releasePlaceholders = kNoPlaceholders;
    recognition.elementView = data;
    return true;
  }
  if (edifact && data.find('?') != std::string_view::npos) {
    recognition.releasePlaceholders = ChoosePlaceholders(data, state.source.separators);
    AppendProtected(recognition.elementData, data, recognition.releasePlaceholders);
  } else {
    // No release pair: nothing to protect, and nothing to restore. The
    // storage of the element data is kept from record to record (cleared
    // above): an append asks fewer questions than a general assignment.
    if (edifact) recognition.releasePlaceholders = kNoPlaceholders;
    recognition.elementData.append(data);
  }
  return true;
}

void ReportMissingSegments(RunState& state) {
  RecognitionState& recognition = state.recognition;
  if (recognition.lastRecognizedRow == 0) return;
  const Index& index = SegmentIndexOf(state);
  const Table& table = state.definitions.Tarraysg2;
  const size_t last = recognition.lastRecognizedRow;
  if (!index.read->loopFirst[last] || Cell(table[last - 1], kSegmentMoc).empty()) return;

  for (size_t r = 1; r < table.size(); ++r) {
    const TableRow& row = table[r];
    if (index.read->isLoop[r] || Cell(row, kSegmentMoc) != "M" || recognition.totalUses[r] != 0)
      continue;
    ReportSegmentError(state, ErrorKind::MandatorySegmentMissing,
                       RowPlace(ErrorPlace::Form::SequenceRow, row, Cell(row, kSegmentId)));
  }
}

namespace {

// One row of the check at SE that was not used in the set.
void ReportUnusedRowAtSe(RunState& state, const Index& index, size_t r) {
  RecognitionState& recognition = state.recognition;
  const GenerationTable& table = state.definitions.Tarraysg2;
  const TableRow& row = table[r];
  const std::string& id = Cell(row, kSegmentId);
  if (IsEnvelopeSegmentId(id)) return;
  const std::string& requirement = Cell(row, kSegmentMoc);
  ErrorKind kind;
  std::string message;
  if (requirement == "M") {
    // A mandatory segment of an optional loop that did not occur in this
    // set is not missing: the loop itself was allowed to be absent.
    const size_t loop = index.read->parentLoop[r];
    if (loop != 0 && recognition.totalUses[loop] == 0 && Cell(table[loop], kSegmentMoc) != "M") {
      return;
    }
    kind = ErrorKind::MandatorySegmentMissing;
  } else if (requirement == "C" && !Cell(row, kSegmentRule).empty()) {
    std::optional<std::string> ruleMessage =
        EvaluateSegmentCondition(state, Cell(row, kSegmentRule));
    if (!ruleMessage) return;
    kind = ErrorKind::ConditionalSegmentMissing;
    message = std::move(*ruleMessage);
  } else {
    return;
  }
  ReportSegmentError(state, kind, RowPlace(ErrorPlace::Form::SegmentRow, row, id),
                     std::move(message));
}

}  // namespace

void ReportMissingMandatorySegmentsAtSe(RunState& state) {
  const Index& index = SegmentIndexOf(state);
  RecognitionState& recognition = state.recognition;
  const GenerationTable& table = state.definitions.Tarraysg2;
  // While the rows are as the index read them, only the rows it found
  // checked at SE are looked at; once a rule has changed them, every row
  // after the last one looked at is asked about its cells.
  size_t from = 1;
  if (table.Generation() == index.builtFor) {
    from = table.size();
    for (const size_t r : index.read->rowsCheckedAtSe) {
      if (recognition.totalUses[r] == 0) ReportUnusedRowAtSe(state, index, r);
      if (table.Generation() != index.builtFor) {
        from = r + 1;
        break;
      }
    }
  }
  for (size_t r = from; r < table.size(); ++r) {
    if (index.read->isLoop[r] || recognition.totalUses[r] != 0) continue;
    ReportUnusedRowAtSe(state, index, r);
  }
  ClearCounters(recognition);
  recognition.currentRow = 1;
}

std::string ProtectReleasePairs(std::string_view data,
                                RecognitionState::ReleasePlaceholders& placeholders) {
  placeholders = ChoosePlaceholders(data, Separators());
  return ProtectWith(data, placeholders);
}

void RestoreReleasePairs(std::string& value,
                         const RecognitionState::ReleasePlaceholders& placeholders) {
  // No placeholder is ever byte 0: four of them mean nothing to restore.
  if ((placeholders[0] | placeholders[1] | placeholders[2] | placeholders[3]) == 0) return;
  // Bytes outside the range of the placeholders are passed over unsearched.
  const auto [lowest, highest] = std::minmax_element(
      placeholders.begin(), placeholders.end(),
      [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
  const auto low = static_cast<unsigned char>(*lowest);
  const auto high = static_cast<unsigned char>(*highest);
  for (char& c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < low || byte > high) continue;
    const auto* found = std::find(placeholders.begin(), placeholders.end(), c);
    if (found != placeholders.end()) c = kReleasedCharacters[found - placeholders.begin()];
  }
}

void RestoreReleasePairs(const RunState& state, std::string& value) {
  RestoreReleasePairs(value, state.recognition.releasePlaceholders);
}

}  // namespace norq
