#include "engine/writing/target_writing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/definitions/message_definition.h"
#include "engine/formula/formula.h"
#include "engine/formula/plain_field_formula.h"
#include "engine/state/run_text.h"
#include "engine/writing/crosswalk.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace norq {

// The target segments by id (the first row of an id that is no loop row)
// with their numbers read and their element rows in position order.
struct TargetCaches::TargetIndex {
  uint64_t builtFor = 0;  // TargetDefinitionGeneration() when read
  struct Element {
    const TableRow* row = nullptr;
    int length = 0;  // LENGTH cell as a number; 0 when it is none
  };
  struct Segment {
    size_t row = 0;  // of Tarraysg22
    int level = 0;   // LEVEL/ANCHOR cell as a number
    // The row's SEGMENT ID and SEPARATOR cells, as they stand while the index does.
    std::string id;
    std::string separator;
    std::vector<Element> elements;
  };
  std::unordered_map<std::string, Segment, base::IdHash, std::equal_to<>> segments;
  // The header and trailer records as the tables give them (BuildTitleRecord).
  struct Title {
    bool found = false;  // the definition has the segment
    std::string prefix;  // its id and separator
    std::string record;  // the prefix, then each element's id and separator
  };
  Title header;
  Title trailer;
};

namespace {

using TargetIndex = TargetCaches::TargetIndex;

constexpr char kSplitFileName[] = "x12_temp_split.txt";
constexpr char kHeaderRule[] = "@HEADER@";
constexpr char kTrailerRule[] = "@TRAILER@";

using base::StartsWith;

}  // namespace

std::optional<std::string_view> ListGroup(std::string_view cell, size_t listIndex, char open,
                                          char close) {
  if (cell.find(open) == std::string::npos) {
    if (listIndex == 1) return cell;
    return std::nullopt;
  }
  size_t from = 0;
  size_t begin = std::string::npos;
  for (size_t group = 1; group <= listIndex; ++group) {
    begin = cell.find(open, from);
    if (begin == std::string::npos) return std::nullopt;
    const size_t end = cell.find(close, begin + 1);
    if (group == listIndex) {
      return cell.substr(begin + 1, end == std::string::npos ? end : end - begin - 1);
    }
    if (end == std::string::npos) return std::nullopt;
    from = end + 1;
  }
  return std::nullopt;
}

namespace {

int CellNumber(const std::string& cell) { return StrToIntDef(cell, 0); }

// "<Order>" closes with "</Order>": a "/" after the first character.
std::string ClosingTagOf(std::string_view segmentId) {
  if (segmentId.empty()) return std::string();
  std::string tag;
  tag.reserve(segmentId.size() + 1);
  tag += segmentId[0];
  tag += '/';
  tag.append(segmentId.substr(1));
  return tag;
}

std::string EscapeXml(const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

bool IsBlankOnly(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c == ' '; });
}

OutputFile& TargetOutput(RunState& state) {
  // In split mode the split file stands in for the target.
  return state.files.splitFile.IsOpen() ? state.files.splitFile : state.files.targetFile;
}

// Header and trailer records always end with a line end.
void WriteTargetLine(RunState& state, std::string_view record) {
  OutputFile& out = TargetOutput(state);
  if (out.IsOpen()) out.WriteLine(record);
}

void CountCommittedRecord(RunState& state) {
  ++state.target.COUNTREC;
  ++state.target.COUNT;
}

// Writes and clears the closing tags from depth `from` down to level `to`;
// tags of the XML declaration are never written.
void WriteClosingTags(RunState& state, int from, int to) {
  for (int level = from; level >= to && level >= 0; --level) {
    if (static_cast<size_t>(level) >= state.target.ClosingTags.size()) continue;
    std::string& tag = state.target.ClosingTags[level];
    if (!tag.empty() && tag.find("xml") == std::string::npos) WriteTargetRecord(state, tag);
    tag.clear();
  }
}

void OpenClosingTag(RunState& state, int level, std::string_view segmentId) {
  if (level < 0) level = 0;
  if (state.target.closingDepth >= level) WriteClosingTags(state, state.target.closingDepth, level);
  state.target.closingDepth = level;
  if (state.target.ClosingTags.size() <= static_cast<size_t>(level))
    state.target.ClosingTags.resize(level + 1);
  state.target.ClosingTags[level] = ClosingTagOf(segmentId);
}

// The element rows of a target segment, composite headers left out, in
// position order (rows of one position in table order).
std::vector<const TableRow*> TargetElements(const RunState& state, const std::string& segmentId,
                                            int elementCount) {
  std::vector<std::pair<int, const TableRow*>> found;
  for (size_t row = 1; row < state.definitions.Tarraysg33.size(); ++row) {
    const TableRow& cells = state.definitions.Tarraysg33[row];
    if (cells[kElementSegment] != segmentId || cells[kElementComposite] == "C") continue;
    const int position = CellNumber(cells[kElementPosition]);
    if (position >= 1 && position <= elementCount) found.emplace_back(position, &cells);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const TableRow*> rows;
  rows.reserve(found.size());
  for (const auto& entry : found) rows.push_back(entry.second);
  return rows;
}

// The title record of a RULE cell ("@HEADER@" or "@TRAILER@"): the last
// segment row with it that is no loop row, its id and separator, then each
// element's id and separator.
TargetIndex::Title ReadTitle(const RunState& state, const char* rule) {
  TargetIndex::Title title;
  size_t found = 0;
  for (size_t row = 1; row < state.definitions.Tarraysg22.size(); ++row) {
    const TableRow& cells = state.definitions.Tarraysg22[row];
    if (cells[kSegmentRule] == rule && cells[kSegmentKind] != "L") found = row;
  }
  if (found == 0) return title;
  const TableRow& segment = state.definitions.Tarraysg22[found];
  title.found = true;
  title.prefix = segment[kSegmentId] + segment[kSegmentSeparator];
  title.record = title.prefix;
  for (const TableRow* element :
       TargetElements(state, segment[kSegmentId], CellNumber(segment[kSegmentElementCount]))) {
    title.record += (*element)[kElementId];
    title.record += (*element)[kElementSeparator];
  }
  return title;
}

}  // namespace

// Each id's segment is the first of its rows that is no loop row.
std::shared_ptr<const TargetIndex> ReadTargetIndex(const RunState& state) {
  auto index = std::make_shared<TargetIndex>();
  index->builtFor = state.definitions.TargetDefinitionGeneration();
  for (size_t row = 1; row < state.definitions.Tarraysg22.size(); ++row) {
    const TableRow& cells = state.definitions.Tarraysg22[row];
    if (cells[kSegmentKind] == "L" || index->segments.count(cells[kSegmentId]) != 0) continue;
    TargetIndex::Segment& segment = index->segments[cells[kSegmentId]];
    segment.row = row;
    segment.level = CellNumber(cells[kSegmentLevel]);
    segment.id = cells[kSegmentId];
    segment.separator = cells[kSegmentSeparator];
    for (const TableRow* element :
         TargetElements(state, cells[kSegmentId], CellNumber(cells[kSegmentElementCount]))) {
      segment.elements.push_back({element, CellNumber((*element)[kElementLength])});
    }
  }
  index->header = ReadTitle(state, kHeaderRule);
  index->trailer = ReadTitle(state, kTrailerRule);
  return index;
}

namespace {

// Appends one value for a target element: padded or cut to the element's
// LENGTH (length, the cell as a number), shaped for XML targets (xmlTarget),
// then the element's separator.
void PlaceElementValue(RunState& state, bool xmlTarget, const TableRow& element, int length,
                       std::string_view text) {
  // Padding and cutting never look at the bytes of the value.
  const std::string& separator = element[kElementSeparator];
  if (!xmlTarget) {
    std::string& record = state.target.DestRecord;
    if (length <= 0) {
      record += text;
    } else if (text.size() >= static_cast<size_t>(length)) {
      record += text.substr(0, static_cast<size_t>(length));
    } else {
      record += text;
      record.append(static_cast<size_t>(length) - text.size(), ' ');
    }
    record += separator;
    return;
  }
  std::string value(text);
  if (length > 0) value.resize(static_cast<size_t>(length), ' ');

  const std::string& id = element[kElementId];
  const bool empty = value.empty() || (state.target.noEmptyTags && IsBlankOnly(value));
  if (id.find('<') != std::string::npos) {
    if (empty && state.target.noEmptyTags) return;
    if (id == "<Value>") {
      state.target.DestRecord += EscapeXml(value);
    } else {
      state.target.DestRecord += id;
      state.target.DestRecord += EscapeXml(value);
      state.target.DestRecord += ClosingTagOf(id);
    }
    state.target.DestRecord += separator;
    return;
  }
  // An attribute goes inside the record's opening tag.
  if (empty) return;
  const std::string attribute = " " + id + "=\"" + EscapeXml(value) + "\"";
  const size_t bracket = state.target.DestRecord.find('>');
  if (bracket == std::string::npos) {
    state.target.DestRecord += attribute;
  } else {
    state.target.DestRecord.insert(bracket, attribute);
  }
  state.target.DestRecord += separator;
}

// The header or trailer record of the target definition; false when the
// definition has none.
bool BuildTitleRecord(const RunState& state, const char* rule, std::string& record) {
  // As the run's target index read it while the tables stand as they were;
  // read afresh otherwise.
  const std::shared_ptr<const TargetIndex>& index = state.target.caches.targetIndex;
  TargetIndex::Title read;
  const TargetIndex::Title* title = &read;
  if (index && index->builtFor == state.definitions.TargetDefinitionGeneration()) {
    title = std::strcmp(rule, kHeaderRule) == 0 ? &index->header : &index->trailer;
  } else {
    read = ReadTitle(state, rule);
  }
  if (!title->found) return false;
  record = title->record;
  const std::string& flags = state.target.lastCommitFlags;
  if (flags.size() >= 3 && flags[2] == 'S' && StartsWith(record, title->prefix)) {
    record.erase(0, title->prefix.size());
  }
  return true;
}

void WriteTitleRecord(RunState& state, const std::string& record) {
  CountCommittedRecord(state);
  WriteTargetLine(state, record);
}

const TableRow& CurrentCrosswalkRow(const RunState& state) {
  const size_t row = state.target.currentFilterRow < state.definitions.Tfiltergrid.size()
                         ? state.target.currentFilterRow
                         : 0;
  return state.definitions.Tfiltergrid[row];
}

void FlushEntries(RunState& state, bool honourNoWrite) {
  // Copies: a formula or post-action may change the row or the buffer.
  const TableRow row = CurrentCrosswalkRow(state);
  const std::string& commit = row[kCrosswalkCommit];
  const bool noWrite = honourNoWrite && commit.size() >= 3 && commit[2] == 'N';
  const std::string savedRecord = state.target.DestRecord;
  for (size_t entry = 0; entry < state.target.OutputBuffer.size(); ++entry) {
    if (state.target.OutputBuffer[entry].empty()) continue;
    if (!state.target.GetIdSelection.empty() &&
        state.target.OutputTags[entry] != state.target.GetIdSelection)
      continue;
    state.target.DestRecord = state.target.OutputBuffer[entry];
    RunRecordFormula(state, row[kCrosswalkBeforeCommit]);
    if (entry < state.target.OutputBuffer.size())
      state.target.OutputBuffer[entry] = state.target.DestRecord;
    CountCommittedRecord(state);
    if (!noWrite) WriteTargetRecord(state, state.target.DestRecord);
    RunRecordAction(state, row[kCrosswalkAfterCommit]);
  }
  state.target.DestRecord = savedRecord;
}

}  // namespace

void DecodeTargetOptions(RunState& state) {
  state.target.recordSuffix.clear();
  state.target.noLineEnd = false;
  const std::string& word = state.definitions.destFormat;
  const size_t comma = word.find(',');
  if (comma == std::string::npos || word.find("FORM") != std::string::npos) return;
  const std::string options = word.substr(comma + 1);
  if (!options.empty() && options[0] != ' ') state.target.recordSuffix = options.substr(0, 1);
  if (options.size() >= 3) state.target.noLineEnd = true;
}

void OpenSplitFile(RunState& state) {
  const std::string path =
      base::NormalizePath(base::DirectoryPart(state.settings.SourceFile)) + kSplitFileName;
  state.settings.DestFile = path;
  state.files.splitFile.Create(path, "split file");
}

void WriteTargetRecord(RunState& state, std::string_view record) {
  OutputFile& out = TargetOutput(state);
  if (!out.IsOpen()) return;
  if (state.target.noLineEnd) {
    out.Write(record);
  } else {
    out.WriteLine(record);
  }
}

void IndexTempRowsAfresh(RunState& state) {
  TargetCaches& caches = state.target.caches;
  const GenerationTable& temp = state.target.TempValues();
  caches.tempRows.clear();
  for (size_t at = 0; at < temp.size(); ++at) {
    const std::string& name = temp[at][kTempRecord];
    if (!name.empty()) caches.tempRows[name].push_back(at);
  }
  caches.tempRowsFor = temp.ColumnGeneration(kTempRecord);
}

namespace {

// Records whose rows are reset keep their (emptied) entries while there are
// this few of them: the same records come again with the next source data.
constexpr size_t kKeptTempRecords = 64;
// TempValues rows kept for reuse at most.
constexpr size_t kSpareTempRows = 256;

}  // namespace

void AddSpareTempRow(RunState& state) {
  Table& spare = state.target.caches.spareTempRows;
  // A row used before: its cells keep their storage.
  TableRow& row = spare.back();
  row.resize(kTempValueColumns);
  for (std::string& cell : row) cell.clear();
  state.target.TempValues().Append(std::move(row));
  spare.pop_back();
}

void ResetTempTable(RunState& state) {
  TargetCaches& caches = state.target.caches;
  if (caches.tempRows.size() <= kKeptTempRecords) {
    caches.tempRows.EmptyAll();
  } else {
    caches.tempRows.clear();
  }
  caches.tempRowShapes.clear();
  GenerationTable& temp = state.target.TempValues();
  Table rows = temp.Release();
  if (rows.empty()) {
    rows.emplace_back(kTempValueColumns);
  } else {
    // One empty row: the last one, mostly the empty row already. The rows
    // in front of it are kept for the rows to come, pushed last first so
    // that they are taken again in table order (as many as there is room
    // for, from the first).
    Table& spare = caches.spareTempRows;
    const size_t room = kSpareTempRows > spare.size() ? kSpareTempRows - spare.size() : 0;
    for (size_t at = std::min(rows.size() - 1, room); at-- > 0;) {
      spare.push_back(std::move(rows[at]));
    }
    if (rows.size() > 1) std::swap(rows.front(), rows.back());
    rows.resize(1);
    TableRow& row = rows.front();
    row.resize(kTempValueColumns);
    for (std::string& cell : row) cell.clear();
  }
  temp.Assign(std::move(rows));
  // The emptied lists are those of a table of one empty row.
  caches.tempRowsFor = temp.ColumnGeneration(kTempRecord);
  state.target.collected.Reset();
}

void CutItems(std::string_view text, std::vector<std::string_view>& items) {
  items.reserve(items.size() + 1 + static_cast<size_t>(std::count(text.begin(), text.end(), ',')));
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(',', start);
    items.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

namespace {

// programOf(item, spare): the program of a formula item, kept by the caller
// or left in spare.
template <typename ProgramOf>
std::unique_ptr<CollectedShape> ReadShapeWith(const std::string& fields, const std::string& formula,
                                              size_t listSize, ProgramOf&& programOf) {
  static std::atomic<uint64_t> lastSerial{0};
  auto shape = std::make_unique<CollectedShape>();
  shape->serial = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  shape->fields = fields;
  shape->formula = formula;
  shape->groups.resize(listSize);
  for (size_t listIndex = 1; listIndex <= listSize; ++listIndex) {
    CollectedShape::Group& group = shape->groups[listIndex - 1];
    if (const std::optional<std::string_view> items =
            ListGroup(shape->fields, listIndex, '(', ')')) {
      group.hasFields = true;
      CutItems(*items, group.fieldItems);
    }
    if (const std::optional<std::string_view> items =
            ListGroup(shape->formula, listIndex, '[', ']')) {
      group.hasFormulas = true;
      CutItems(*items, group.formulaItems);
    }
    group.programs.reserve(group.formulaItems.size());
    for (const std::string_view item : group.formulaItems) {
      if (item.empty()) {
        group.programs.push_back(nullptr);
        continue;
      }
      std::shared_ptr<const KeywordProgram> spare;
      group.programs.push_back(programOf(item, spare));
      if (spare) shape->ownPrograms.push_back(std::move(spare));
    }
  }
  return shape;
}

}  // namespace

std::unique_ptr<CollectedShape> ReadCollectedShape(RunState& state, const std::string& fields,
                                                   const std::string& formula, size_t listSize) {
  return ReadShapeWith(fields, formula, listSize,
                       [&state](std::string_view item, std::shared_ptr<const KeywordProgram>& spare) {
                         return &CachedKeywordSteps(state, item, spare);
                       });
}

std::unique_ptr<CollectedShape> ReadCollectedShape(const std::string& fields,
                                                   const std::string& formula, size_t listSize) {
  return ReadShapeWith(fields, formula, listSize,
                       [](std::string_view item, std::shared_ptr<const KeywordProgram>& spare) {
                         spare = ReadKeywordSteps(item);
                         return spare.get();
                       });
}

// The rows that hold values for a record while it is built. Their cells are
// copied first, as a field formula may reset TempValues: of each row the
// groups of its field and formula cells that belong to the record, and its
// value, all into one text; the items of the groups, cut at ",", are views
// into it.
struct TargetCaches::PlaceBuffers {
  struct Candidate {
    std::optional<std::string_view> fields;  // as found in the row; replaced by their copies
    std::optional<std::string_view> formulas;
    std::string_view value;
    size_t fieldsAt = 0;
    size_t formulasAt = 0;
    size_t valueAt = 0;
    std::span<const std::string_view> fieldItems;
    std::span<const std::string_view> formulaItems;
  };
  std::vector<Candidate> candidates;
  std::string copies;
  std::vector<std::string_view> items;
  std::vector<std::pair<size_t, size_t>> ranges;  // fields, then formulas, of each candidate
  std::string savedSelf;
  bool selfSaved = false;  // savedSelf holds SELF as it was before the record in hand

  // Which row's value each element of a record takes, worked out once for a
  // record whose rows were all collected by crosswalk rows' plans: it
  // depends only on the record's name, the target index and the shapes of
  // the rows (each shape's group for the name's place in its list). It holds
  // the index it was made with, and a plan is used only while the index is
  // the run's current one and the shapes are those it was made with, told
  // by their serial numbers: a shape made since has another one.
  struct RecordPlan {
    struct Use {
      size_t row = 0;                           // place among the record's rows
      const KeywordProgram* program = nullptr;  // the field's formula; null: none
      // Its plain reading, worked out without SELF; null: through EvalFormula.
      const PlainFieldFormula* plain = nullptr;
      // Its CALC reading, likewise where the values are numbers; null: none.
      const CalcFieldFormula* calc = nullptr;
      // Its counter reading, likewise where the counter is a whole number.
      const CounterFieldFormula* counter = nullptr;
    };
    std::string recordName;
    // Held, so that no later index can take its address.
    std::shared_ptr<const TargetIndex> index;
    bool xmlTarget = false;
    size_t listIndex = 0;  // the name's place in its rows' lists
    std::vector<uint64_t> serials;  // of the rows' shapes, in table order
    const TargetIndex::Segment* segment = nullptr;  // null: the definition has none
    std::optional<int> prefixLevel;
    std::vector<size_t> firstUse;  // per element into uses, and the end of the last
    std::vector<Use> uses;
    // Not for XML targets: per element its LENGTH in blanks, then its
    // separator, all in one text; blankAt holds where each element's part
    // begins, and the end of the last. A value cut to the length is
    // followed by the rest.
    std::string blanks;
    std::vector<size_t> blankAt;
    std::string_view BlankOf(size_t element) const {
      return std::string_view(blanks.data() + blankAt[element],
                              blankAt[element + 1] - blankAt[element]);
    }
    // How a field's value goes over its blanks, chosen once from its
    // formula: most fields of a fixed-length record are a value copied, or
    // a plain formula that comes down to a copy, a copy in upper case or a
    // fill in front of the value (a fill behind it with blanks falls on
    // blanks and is left out).
    enum class Way : uint8_t {
      Copy,       // no formula: the value, cut to the length
      PlainCopy,  // a plain formula that gives the value as it is
      KeepCopy,   // likewise, the value of a KEEP variable
      Upper,      // likewise, in upper case
      FillFront,  // likewise, filled in front up to the length
      Plain,      // any other plain formula
      Other,      // CALC, a counter or a formula through SELF
    };
    // Where every element has a LENGTH and takes one value at most (and the
    // target is no XML): the blank record after its id and separator, all
    // the blanks in one, and each element that takes a value, in order, with
    // where its place begins in it. Empty otherwise.
    struct Field {
      size_t element = 0;  // into the segment's elements
      size_t place = 0;
      int length = 0;
      Use use;
      Way way = Way::Other;
      char fill = ' ';  // FillFront: the plain formula's fill
      size_t keep = 0;  // KeepCopy: the plain formula's KEEP variable
    };
    std::string blankRecord;
    std::vector<Field> fields;
    // With a blank record: the record's id and separator, then the blank
    // record, laid down at once.
    std::string head;
  };
  std::vector<RecordPlan> plans;
  // Where the plan of a name was found last, by the address of the name's
  // text: the names are the cells of crosswalk rows, which mostly stay
  // where they are, and records of several names take turns. Only where to
  // look first: the name found there is compared all the same.
  static constexpr size_t kPlanHints = 32;
  std::array<size_t, kPlanHints> planHints{};
  size_t& PlanHintOf(const std::string& name) {
    // Names side by side in a list are a string's size apart.
    return planHints[(reinterpret_cast<uintptr_t>(&name) / sizeof(std::string)) % kPlanHints];
  }
  std::vector<const CollectedShape::Group*> groups;  // of the record in hand
  std::vector<uint64_t> serials;                     // of its shapes
  std::vector<std::string_view> sources;             // its values where they are held
  std::vector<std::string_view> values;              // its values, copied
  std::string plainValue;  // a plain field formula's value, where it changes the value
  std::string calcValue;   // a CALC field formula's value
};

namespace {

// SELF as it was before a record is put back once the record is built. Only
// a field formula that goes through SELF changes it, so it is saved before
// the first of them: a record without one costs no copy.
void SaveSelf(RunState& state, TargetCaches::PlaceBuffers& buffers) {
  if (buffers.selfSaved) return;
  buffers.savedSelf.assign(state.source.SelfValue);
  buffers.selfSaved = true;
}
void PutSelfBack(RunState& state, TargetCaches::PlaceBuffers& buffers) {
  if (buffers.selfSaved) state.source.SelfValue.assign(buffers.savedSelf);
  buffers.selfSaved = false;
}

}  // namespace

namespace {

// The buffers of the run, taken for one record and handed back when it is
// built (a record built meanwhile would get buffers of its own).
class BorrowedPlaceBuffers {
 public:
  explicit BorrowedPlaceBuffers(RunState& state)
      : state_(state), buffers_(std::move(state.target.caches.placeBuffers)) {
    if (!buffers_) buffers_ = std::make_shared<TargetCaches::PlaceBuffers>();
  }
  ~BorrowedPlaceBuffers() { state_.target.caches.placeBuffers = std::move(buffers_); }
  BorrowedPlaceBuffers(const BorrowedPlaceBuffers&) = delete;
  BorrowedPlaceBuffers& operator=(const BorrowedPlaceBuffers&) = delete;

  TargetCaches::PlaceBuffers& operator*() const { return *buffers_; }

 private:
  RunState& state_;
  std::shared_ptr<TargetCaches::PlaceBuffers> buffers_;
};

}  // namespace

namespace {

// A record name taken apart: "N1_*3" is an instance of the repeated record
// N1; "p@2/N1" is N1 at level 2 (XML targets).
struct RecordNameParts {
  std::string_view name;
  std::optional<int> prefixLevel;
};

RecordNameParts ReadRecordName(const RunState& state, std::string_view recordName) {
  RecordNameParts parts;
  std::string_view& name = parts.name;
  name = recordName;
  const size_t instance = name.rfind("_*");
  if (instance != std::string_view::npos && instance + 2 < name.size() &&
      name.find_first_not_of("0123456789", instance + 2) == std::string_view::npos) {
    name = name.substr(0, instance);
  }
  const size_t slash = name.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view prefix = name.substr(0, slash);
    name.remove_prefix(slash + 1);
    const size_t at = prefix.find('@');
    if (IsXmlTarget(state) && at != std::string_view::npos) {
      parts.prefixLevel = StrToIntDef(prefix.substr(at + 1), 0);
    }
  }
  return parts;
}

// Plans kept at most: names with instance numbers could be many.
constexpr size_t kMaxRecordPlans = 64;

using RecordPlan = TargetCaches::PlaceBuffers::RecordPlan;

// The way a field of the given length (above 0) over its blanks takes its
// value, as PutPlainFieldFormula would write it for a plain formula.
RecordPlan::Way WayOfField(const RecordPlan::Use& use, int length) {
  using Way = RecordPlan::Way;
  if (use.program == nullptr) return Way::Copy;
  if (use.plain == nullptr) return Way::Other;
  const PlainFieldFormula& plain = *use.plain;
  if (plain.trim != PlainFieldFormula::Trim::None) return Way::Plain;
  // A fill in front reaches the length when its limit allows; one behind
  // only blanks matter, as they fall on blanks.
  const bool fillsFront = plain.pads && plain.fillFirst;
  if (fillsFront && plain.fillLimit < static_cast<size_t>(length)) return Way::Plain;
  if (plain.pads && !plain.fillFirst && plain.fill != ' ') return Way::Plain;
  switch (plain.caseChange) {
    case PlainFieldFormula::Case::Unchanged:
      if (fillsFront) return plain.keep == 0 ? Way::FillFront : Way::Plain;
      return plain.keep == 0 ? Way::PlainCopy : Way::KeepCopy;
    case PlainFieldFormula::Case::Upper:
      return plain.keep == 0 && !fillsFront ? Way::Upper : Way::Plain;
    case PlainFieldFormula::Case::Lower:
      break;
  }
  return Way::Plain;
}

// The plan of recordName for the shapes in buffers.groups, worked out as the
// general placement below would pair elements and rows.
void MakeRecordPlan(const RunState& state, const std::string& recordName,
                    const std::shared_ptr<const TargetIndex>& index, bool xmlTarget,
                    size_t listIndex, const std::vector<const CollectedShape::Group*>& groups,
                    const std::vector<uint64_t>& serials, RecordPlan& plan) {
  plan.recordName = recordName;
  plan.index = index;
  plan.xmlTarget = xmlTarget;
  plan.listIndex = listIndex;
  plan.serials = serials;
  const RecordNameParts parts = ReadRecordName(state, recordName);
  plan.prefixLevel = parts.prefixLevel;
  const auto found = index->segments.find(parts.name);
  plan.segment = found == index->segments.end() ? nullptr : &found->second;
  plan.firstUse.clear();
  plan.uses.clear();
  plan.blanks.clear();
  plan.blankAt.clear();
  if (plan.segment == nullptr) return;
  // Room made at once: a run makes its plans afresh.
  const size_t elementCount = plan.segment->elements.size();
  plan.firstUse.reserve(elementCount + 1);
  plan.uses.reserve(elementCount);
  if (!xmlTarget) plan.blankAt.reserve(elementCount + 1);
  for (const TargetIndex::Element& element : plan.segment->elements) {
    plan.firstUse.push_back(plan.uses.size());
    if (!xmlTarget) {
      plan.blankAt.push_back(plan.blanks.size());
      if (element.length > 0) plan.blanks.append(static_cast<size_t>(element.length), ' ');
      plan.blanks += (*element.row)[kElementSeparator];
    }
    const std::string& id = (*element.row)[kElementId];
    for (size_t row = 0; row < groups.size(); ++row) {
      const CollectedShape::Group& group = *groups[row];
      const std::vector<std::string_view>& fieldItems = group.fieldItems;
      size_t at = 0;
      while (at < fieldItems.size() && !SameText(fieldItems[at], id)) ++at;
      if (at == fieldItems.size()) continue;
      const bool formula = at < group.formulaItems.size() && !group.formulaItems[at].empty();
      const KeywordProgram* program = formula ? group.programs[at] : nullptr;
      plan.uses.push_back({row, program,
                           program != nullptr ? PlainFieldFormulaOf(*program) : nullptr,
                           program != nullptr ? CalcFieldFormulaOf(*program) : nullptr,
                           program != nullptr ? CounterFieldFormulaOf(*program) : nullptr});
    }
  }
  plan.firstUse.push_back(plan.uses.size());
  if (!xmlTarget) plan.blankAt.push_back(plan.blanks.size());
  plan.blankRecord.clear();
  plan.fields.clear();
  plan.head.clear();
  if (xmlTarget) return;
  plan.blankRecord.reserve(plan.blanks.size());
  plan.fields.reserve(elementCount);
  for (size_t e = 0; e < plan.segment->elements.size(); ++e) {
    const int length = plan.segment->elements[e].length;
    const size_t first = plan.firstUse[e];
    if (length <= 0 || plan.firstUse[e + 1] - first > 1) {
      plan.blankRecord.clear();
      plan.fields.clear();
      return;
    }
    if (plan.firstUse[e + 1] != first) {
      const RecordPlan::Use& use = plan.uses[first];
      plan.fields.push_back({e, plan.blankRecord.size(), length, use, WayOfField(use, length),
                             use.plain != nullptr ? use.plain->fill : ' ',
                             use.plain != nullptr ? use.plain->keep : 0});
    }
    plan.blankRecord += plan.BlankOf(e);
  }
  if (plan.blankRecord.empty()) return;
  // The cells stand while the index does, and the plan with it.
  const TableRow& segment = state.definitions.Tarraysg22[plan.segment->row];
  plan.head.reserve(segment[kSegmentId].size() + segment[kSegmentSeparator].size() +
                    plan.blankRecord.size());
  plan.head.append(segment[kSegmentId])
      .append(segment[kSegmentSeparator])
      .append(plan.blankRecord);
}

// A record of a plan with a blank record, DestRecord holding its head (id,
// separator and the blank record laid down at once): each value written
// over the start of its element's place. A field
// formula sees the record as the element by element build leaves it up to
// its own element (the blanks of the later ones taken off, and put back
// after it); should it change the record's length, its value is appended
// and the elements after it go the element by element way. Gives the
// element to go on with (the number of elements when all are placed).
size_t PlaceOverBlankRecord(RunState& state, const RecordPlan& plan,
                            const std::vector<std::string_view>& values,
                            TargetCaches::PlaceBuffers& buffers) {
  std::string& record = state.target.DestRecord;
  const std::string& blankRecord = plan.blankRecord;
  const size_t start = record.size() - blankRecord.size();
  using Way = RecordPlan::Way;
  // Held here: the bytes written could be anything's as far as the compiler
  // knows, and it would read both again after each of them.
  const std::string_view* const valueOf = values.data();
  char* blanks = record.data() + start;
  for (const RecordPlan::Field& field : plan.fields) {
    const RecordPlan::Use& use = field.use;
    const size_t place = start + field.place;
    const auto length = static_cast<size_t>(field.length);
    std::string_view text = valueOf[use.row];
    char* const to = blanks + field.place;
    // Straight over the blanks of the field.
    switch (field.way) {
      case Way::PlainCopy:
        state.formula.exitFlag = false;
        [[fallthrough]];
      case Way::Copy:
        run_text::Copy(to, text.data(), std::min(text.size(), length));
        continue;
      case Way::KeepCopy: {
        state.formula.exitFlag = false;
        const std::string& keep = state.formula.KeepVars[field.keep];
        run_text::Copy(to, keep.data(), std::min(keep.size(), length));
        continue;
      }
      case Way::Upper: {
        state.formula.exitFlag = false;
        run_text::CopyUpper(to, text.data(), std::min(text.size(), length));
        continue;
      }
      case Way::FillFront:
        state.formula.exitFlag = false;
        if (text.size() < length) {
          const size_t fill = length - text.size();
          run_text::Set(to, field.fill, fill);
          run_text::Copy(to + fill, text.data(), text.size());
        } else {
          run_text::Copy(to, text.data(), length);
        }
        continue;
      case Way::Plain:
        PutPlainFieldFormula(state, *use.plain, text, field.length, to, length);
        continue;
      case Way::Other:
        break;
      default:  // every way is one of the cases above
        __builtin_unreachable();
    }
    // CALC and counters only read the run: the record stays where it is.
    if (use.calc != nullptr && WriteCalcFieldFormula(state, *use.calc, text, field.length,
                                                     record.data() + place, length,
                                                     buffers.calcValue)) {
      continue;
    }
    if (use.counter != nullptr && WriteCounterFieldFormula(state, *use.counter, field.length,
                                                           record.data() + place, length)) {
      continue;
    }
    if (use.program != nullptr) {
      record.resize(place);
      SaveSelf(state, buffers);
      state.source.SelfValue.assign(text);
      EvalFormula(state, *use.program, field.length);
      text = state.source.SelfValue;
      if (record.size() != place) {
        const std::string_view blank = plan.BlankOf(field.element);
        const size_t take = std::min(text.size(), length);
        record.append(text.data(), take);
        record.append(blank.data() + take, blank.size() - take);
        return field.element + 1;
      }
      record.append(blankRecord, field.place, std::string::npos);
    }
    run_text::Copy(record.data() + place, text.data(), std::min(text.size(), length));
    blanks = record.data() + start;
  }
  return plan.segment->elements.size();
}

enum class PlanOutcome { NoPlan, NotBuilt, Built };

// The run's target index, read again when a target table changed since it
// was read; null without the target caches.
const std::shared_ptr<const TargetIndex>* CurrentTargetIndex(RunState& state) {
  std::shared_ptr<const TargetIndex>& index = state.target.caches.targetIndex;
  if (!index) return nullptr;
  if (index->builtFor != state.definitions.TargetDefinitionGeneration()) {
    index = ReadTargetIndex(state);
  }
  return &index;
}

// PlaceValue by a record plan, when the run has its target index and every
// row of the record has a shape collected with it; NoPlan otherwise, with
// nothing done. Inline in PlaceValue, its one caller: a call less a record.
[[gnu::always_inline]] inline PlanOutcome PlaceByPlan(RunState& state,
                                                      TargetCaches::PlaceBuffers& buffers,
                                                      const std::string& recordName,
                                                      size_t listIndex, PlacedRecord& placed) {
  const std::shared_ptr<const TargetIndex>* current = CurrentTargetIndex(state);
  if (current == nullptr) return PlanOutcome::NoPlan;
  // The shapes are listed where a plan is to be made or held against them.
  std::vector<const CollectedShape::Group*>& groups = buffers.groups;
  std::vector<uint64_t>& serials = buffers.serials;
  std::vector<std::string_view>& sources = buffers.sources;
  // Entries past the record's values may stay from an earlier record: none
  // is read.
  std::vector<std::string_view>& values = buffers.values;
  const std::shared_ptr<const TargetIndex>& index = *current;
  const bool xmlTarget = IsXmlTarget(state);
  CollectedValues& collected = state.target.collected;
  const bool inSlots = collected.InSlots();
  std::span<const CollectedValues::Slot> filled;
  if (inSlots) {
    filled = collected.FilledOf(recordName);
    if (filled.empty()) return PlanOutcome::NotBuilt;
  } else {
    const std::vector<size_t>& rows = TempRowsOf(state, recordName);
    if (rows.empty()) return PlanOutcome::NotBuilt;
    const GenerationTable& temp = state.target.TempValues();
    const std::vector<TargetCaches::CollectedRowShape>& shapes = state.target.caches.tempRowShapes;
    groups.clear();
    serials.clear();
    sources.clear();
    for (const size_t at : rows) {
      if (at >= shapes.size()) return PlanOutcome::NoPlan;
      const TargetCaches::CollectedRowShape& entry = shapes[at];
      if (entry.shape == nullptr || entry.rowGeneration != temp.RowGeneration(at) ||
          listIndex < 1 || listIndex > entry.shape->groups.size()) {
        return PlanOutcome::NoPlan;
      }
      groups.push_back(&entry.shape->groups[listIndex - 1]);
      serials.push_back(entry.shape->serial);
      sources.push_back(temp[at][kTempValue]);
    }
  }

  std::vector<RecordPlan>& plans = buffers.plans;
  RecordPlan* plan = nullptr;
  size_t& hint = buffers.PlanHintOf(recordName);
  if (hint < plans.size() && SameText(plans[hint].recordName, recordName)) {
    plan = &plans[hint];
  } else {
    for (size_t at = 0; at < plans.size(); ++at) {
      if (!SameText(plans[at].recordName, recordName)) continue;
      plan = &plans[at];
      hint = at;
      break;
    }
  }
  bool planHolds = plan != nullptr && plan->index == index && plan->xmlTarget == xmlTarget &&
                   plan->listIndex == listIndex;
  if (inSlots) {
    // Every slot was filled by a plan: its shape stands while it is filled.
    // Slot values stay as they are while the record is built: a field
    // formula that resets or reads the collected values leaves them, and
    // only a crosswalk row fills a slot. So they are the values as they are.
    // The shapes are held against the plan's as they are read: the list of
    // them is made only for a plan to be made.
    const size_t count = filled.size();
    if (planHolds && plan->serials.size() != count) planHolds = false;
    if (values.size() < count) values.resize(count);
    size_t at = 0;
    if (planHolds) {
      // Mostly every shape is the plan's, and the plan's own shapes have the
      // group: it was made of them. Held in locals, as the stores of the
      // values could be to anything as far as the compiler knows.
      const CollectedValues::Slot* const slots = filled.data();
      const uint64_t* const planSerials = plan->serials.data();
      std::string_view* const valueAt = values.data();
      for (; at < count; ++at) {
        const CollectedValues::Slot slot = slots[at];
        if (planSerials[at] != collected.ShapeOf(slot)->serial) break;
        valueAt[at] = collected.ValueOf(slot);
      }
      planHolds = at == count;
    }
    for (; at < count; ++at) {
      const CollectedValues::Slot slot = filled[at];
      const CollectedShape* shape = collected.ShapeOf(slot);
      values[at] = collected.ValueOf(slot);
      if (listIndex < 1 || listIndex > shape->groups.size()) return PlanOutcome::NoPlan;
    }
    if (!planHolds) {
      groups.clear();
      serials.clear();
      for (const CollectedValues::Slot slot : filled) {
        const CollectedShape* shape = collected.ShapeOf(slot);
        groups.push_back(&shape->groups[listIndex - 1]);
        serials.push_back(shape->serial);
      }
    }
  } else if (planHolds && plan->serials != serials) {
    planHolds = false;
  }
  if (!planHolds) {
    if (plan == nullptr) {
      if (plans.size() >= kMaxRecordPlans) return PlanOutcome::NoPlan;
      hint = plans.size();
      plan = &plans.emplace_back();
    }
    MakeRecordPlan(state, recordName, index, xmlTarget, listIndex, groups, serials, *plan);
  }
  if (plan->segment == nullptr) return PlanOutcome::NotBuilt;
  const TargetIndex::Segment& target = *plan->segment;

  // The cells as the index read them: it was read at the tables' generation.
  placed.segmentId = target.id;
  placed.separator = target.separator;
  placed.texts = index;
  placed.level = plan->prefixLevel ? *plan->prefixLevel : target.level;

  if (!inSlots) {
    // The values are copied first: a field formula may reset TempValues.
    std::string& copies = buffers.copies;
    copies.clear();
    values.clear();
    for (const std::string_view source : sources) copies += source;
    size_t from = 0;
    for (const std::string_view source : sources) {
      values.emplace_back(copies.data() + from, source.size());
      from += source.size();
    }
  }

  if (!plan->head.empty()) {
    // Mostly the record before was as long (records of a fixed-length
    // target): its bytes are replaced where they are.
    std::string& record = state.target.DestRecord;
    if (record.size() == plan->head.size()) {
      std::memcpy(record.data(), plan->head.data(), record.size());
    } else {
      record.assign(plan->head);
    }
  } else {
    state.target.DestRecord.assign(placed.segmentId);
    state.target.DestRecord += placed.separator;
  }
  // A formula that raised may have left SELF saved for a record not built.
  buffers.selfSaved = false;
  const std::vector<TargetIndex::Element>& elements = target.elements;
  if (!xmlTarget) {
    // PlaceElementValue's padding and cutting, with the blanks and the
    // separator behind a value appended at once.
    std::string& record = state.target.DestRecord;
    const size_t resumeAt =
        plan->blankRecord.empty() ? 0 : PlaceOverBlankRecord(state, *plan, values, buffers);
    for (size_t e = resumeAt; e < elements.size(); ++e) {
      const TargetIndex::Element& element = elements[e];
      const std::string_view blank = plan->BlankOf(e);
      const size_t length = element.length > 0 ? static_cast<size_t>(element.length) : 0;
      const size_t first = plan->firstUse[e];
      const size_t end = plan->firstUse[e + 1];
      if (first == end) {
        record += blank;
        continue;
      }
      for (size_t u = first; u < end; ++u) {
        const RecordPlan::Use& use = plan->uses[u];
        std::string_view text = values[use.row];
        if (use.plain != nullptr) {
          text = EvalPlainFieldFormula(state, *use.plain, text, element.length, buffers.plainValue);
        } else if (use.calc != nullptr && EvalCalcFieldFormula(state, *use.calc, text,
                                                               element.length, buffers.calcValue)) {
          text = buffers.calcValue;
        } else if (use.counter != nullptr &&
                   EvalCounterFieldFormula(state, *use.counter, element.length,
                                           buffers.calcValue)) {
          text = buffers.calcValue;
        } else if (use.program != nullptr) {
          SaveSelf(state, buffers);
          state.source.SelfValue.assign(text);
          EvalFormula(state, *use.program, element.length);
          text = state.source.SelfValue;
        }
        if (length == 0) {
          record += text;
          record += blank;
        } else {
          const size_t take = std::min(text.size(), length);
          record.append(text.data(), take);
          record.append(blank.data() + take, blank.size() - take);
        }
      }
    }
    PutSelfBack(state, buffers);
    return PlanOutcome::Built;
  }
  SaveSelf(state, buffers);
  for (size_t e = 0; e < elements.size(); ++e) {
    const TargetIndex::Element& element = elements[e];
    const size_t first = plan->firstUse[e];
    const size_t end = plan->firstUse[e + 1];
    if (first == end) {
      PlaceElementValue(state, xmlTarget, *element.row, element.length, {});
      continue;
    }
    for (size_t u = first; u < end; ++u) {
      const RecordPlan::Use& use = plan->uses[u];
      if (use.program != nullptr) {
        state.source.SelfValue.assign(values[use.row]);
        EvalFormula(state, *use.program, element.length);
        PlaceElementValue(state, xmlTarget, *element.row, element.length, state.source.SelfValue);
      } else {
        PlaceElementValue(state, xmlTarget, *element.row, element.length, values[use.row]);
      }
    }
  }
  PutSelfBack(state, buffers);
  return PlanOutcome::Built;
}

}  // namespace

class PlaceBufferShelf {
 public:
  std::unique_ptr<TargetCaches::PlaceBuffers> Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::move(buffers_);
  }
  // Plans made for another index than the shelf's are left out, and the
  // others no longer hold the index: the shelf's outlives the shelf.
  void GiveBack(std::unique_ptr<TargetCaches::PlaceBuffers> buffers, const TargetIndex* index) {
    std::vector<RecordPlan>& plans = buffers->plans;
    plans.erase(std::remove_if(plans.begin(), plans.end(),
                               [index](const RecordPlan& plan) { return plan.index.get() != index; }),
                plans.end());
    for (RecordPlan& plan : plans) {
      plan.index = std::shared_ptr<const TargetIndex>(std::shared_ptr<const TargetIndex>(), index);
    }
    buffers->planHints.fill(0);
    buffers->selfSaved = false;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!buffers_) buffers_ = std::move(buffers);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<TargetCaches::PlaceBuffers> buffers_;
};

std::shared_ptr<PlaceBufferShelf> MakePlaceBufferShelf() {
  return std::make_shared<PlaceBufferShelf>();
}

std::shared_ptr<TargetCaches::PlaceBuffers> TakePlaceBuffers(
    const std::shared_ptr<PlaceBufferShelf>& shelf, const TargetIndex* index) {
  std::unique_ptr<TargetCaches::PlaceBuffers> buffers = shelf->Take();
  if (!buffers) buffers = std::make_unique<TargetCaches::PlaceBuffers>();
  return std::shared_ptr<TargetCaches::PlaceBuffers>(
      buffers.release(), [shelf, index](TargetCaches::PlaceBuffers* given) {
        shelf->GiveBack(std::unique_ptr<TargetCaches::PlaceBuffers>(given), index);
      });
}

PlacedRecord PlaceValue(RunState& state, const std::string& recordName, size_t listIndex,
                        bool closeTags) {
  PlacedRecord placed;
  // DestRecord is left as it is for a plan to build the record over it; it
  // is emptied where none does.
  const BorrowedPlaceBuffers borrowed(state);
  TargetCaches::PlaceBuffers& buffers = *borrowed;
  switch (PlaceByPlan(state, buffers, recordName, listIndex, placed)) {
    case PlanOutcome::NotBuilt:
      state.target.DestRecord.clear();
      return placed;
    case PlanOutcome::Built:
      if (closeTags && IsXmlTarget(state)) {
        // Closing tags go out before the record itself is written.
        OpenClosingTag(state, placed.level, placed.segmentId);
      }
      placed.built = true;
      return placed;
    case PlanOutcome::NoPlan:
      state.target.DestRecord.clear();
      break;
  }

  const RecordNameParts parts = ReadRecordName(state, recordName);
  const std::string_view name = parts.name;
  const std::optional<int>& prefixLevel = parts.prefixLevel;

  using Candidate = TargetCaches::PlaceBuffers::Candidate;
  std::vector<Candidate>& candidates = buffers.candidates;
  candidates.clear();
  size_t copySize = 0;
  for (const size_t at : TempRowsOf(state, recordName)) {
    const TableRow& row = state.target.TempValues()[at];
    Candidate& candidate = candidates.emplace_back();
    candidate.fields = ListGroup(row[kTempFields], listIndex, '(', ')');
    candidate.formulas = ListGroup(row[kTempFormula], listIndex, '[', ']');
    candidate.value = row[kTempValue];
    copySize += (candidate.fields ? candidate.fields->size() : 0) +
                (candidate.formulas ? candidate.formulas->size() : 0) + candidate.value.size();
  }
  if (candidates.empty()) return placed;
  // Without the target caches the tables are read afresh.
  const std::shared_ptr<const TargetIndex>* current = CurrentTargetIndex(state);
  const std::shared_ptr<const TargetIndex> index = current ? *current : ReadTargetIndex(state);
  const auto found = index->segments.find(name);
  if (found == index->segments.end()) return placed;
  const TargetIndex::Segment& target = found->second;

  placed.segmentId = target.id;
  placed.separator = target.separator;
  placed.texts = index;
  placed.level = prefixLevel ? *prefixLevel : target.level;

  std::string& copies = buffers.copies;
  copies.clear();
  copies.reserve(copySize);
  const auto copy = [&copies](std::string_view text) {
    const size_t at = copies.size();
    copies += text;
    return at;
  };
  for (Candidate& candidate : candidates) {
    if (candidate.fields) candidate.fieldsAt = copy(*candidate.fields);
    if (candidate.formulas) candidate.formulasAt = copy(*candidate.formulas);
    candidate.valueAt = copy(candidate.value);
  }
  // The copies are complete: from here on nothing looks at the rows, and
  // views into the copies stay valid.
  std::vector<std::string_view>& items = buffers.items;
  items.clear();
  const auto cut = [&](const std::optional<std::string_view>& group, size_t at) {
    const size_t first = items.size();
    if (!group) return std::make_pair(first, size_t{0});
    const std::string_view text(copies.data() + at, group->size());
    size_t start = 0;
    for (;;) {
      const size_t end = text.find(',', start);
      items.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    return std::make_pair(first, items.size() - first);
  };
  std::vector<std::pair<size_t, size_t>>& ranges = buffers.ranges;
  ranges.clear();
  for (Candidate& candidate : candidates) {
    ranges.push_back(cut(candidate.fields, candidate.fieldsAt));
    ranges.push_back(cut(candidate.formulas, candidate.formulasAt));
    candidate.value = std::string_view(copies.data() + candidate.valueAt, candidate.value.size());
  }
  const std::span<const std::string_view> allItems(items);
  for (size_t i = 0; i < candidates.size(); ++i) {
    Candidate& candidate = candidates[i];
    candidate.fieldItems = allItems.subspan(ranges[2 * i].first, ranges[2 * i].second);
    candidate.formulaItems = allItems.subspan(ranges[2 * i + 1].first, ranges[2 * i + 1].second);
  }

  state.target.DestRecord.assign(placed.segmentId);
  state.target.DestRecord += placed.separator;
  const bool xmlTarget = IsXmlTarget(state);
  buffers.savedSelf.assign(state.source.SelfValue);
  for (const TargetIndex::Element& element : target.elements) {
    const std::string& id = (*element.row)[kElementId];
    bool placedAny = false;
    for (const Candidate& candidate : candidates) {
      const std::span<const std::string_view> fieldItems = candidate.fieldItems;
      size_t at = 0;
      while (at < fieldItems.size() && !SameText(fieldItems[at], id)) ++at;
      if (at == fieldItems.size()) continue;
      if (at < candidate.formulaItems.size() && !candidate.formulaItems[at].empty()) {
        state.source.SelfValue.assign(candidate.value);
        EvalFormula(state, candidate.formulaItems[at], element.length);
        PlaceElementValue(state, xmlTarget, *element.row, element.length, state.source.SelfValue);
      } else {
        PlaceElementValue(state, xmlTarget, *element.row, element.length, candidate.value);
      }
      placedAny = true;
    }
    if (!placedAny) PlaceElementValue(state, xmlTarget, *element.row, element.length, {});
  }
  state.source.SelfValue.assign(buffers.savedSelf);

  if (closeTags && IsXmlTarget(state)) {
    // Closing tags go out before the record itself is written.
    OpenClosingTag(state, placed.level, placed.segmentId);
  }
  placed.built = true;
  return placed;
}

void RunRecordFormula(RunState& state, const std::string& formula) {
  if (formula.empty()) return;
  const std::string savedSelf = state.source.SelfValue;
  const std::string record = state.target.DestRecord;
  state.source.SelfValue = record;
  ProcessKeepList(state, formula);
  // A statement that changed SELF changed the record; otherwise the record
  // stays as the formula left it (DREPLACE works on it directly).
  if (state.source.SelfValue != record) state.target.DestRecord = state.source.SelfValue;
  state.source.SelfValue = savedSelf;
}

bool TrimTrailingEmpty(RunState& state, const std::string& beforeCommit,
                       std::string_view recordId) {
  if (!beforeCommit.empty()) RunRecordFormula(state, beforeCommit);
  std::string& record = state.target.DestRecord;
  const bool x12 = IsX12Target(state) && !StartsWith(record, "ISA");
  if ((x12 || IsEdifactTarget(state)) && !record.empty()) {
    const char separator = x12 ? '*' : '+';
    // Work back from the character before the last (the terminator).
    size_t end = record.size() - 1;
    size_t cut = end;
    while (cut > 0 && (record[cut - 1] == separator || record[cut - 1] == ':')) --cut;
    record.erase(cut, end - cut);
    const std::string emptyComponent = std::string(":") + separator;
    for (size_t at = record.find(emptyComponent); at != std::string::npos;
         at = record.find(emptyComponent, at == 0 ? 0 : at - 1)) {
      record.erase(at, 1);
    }
    const std::string_view body(record.data(), record.size() - 1);
    if (body.empty() || body == recordId) record.clear();
  }
  return !record.empty();
}

void WriteHeader(RunState& state) {
  std::string record;
  if (!BuildTitleRecord(state, kHeaderRule, record)) {
    state.target.header = HeaderState::None;
    return;
  }
  state.target.header = HeaderState::Written;
  WriteTitleRecord(state, record);
}

void WriteTrailer(RunState& state) {
  if (state.definitions.crosswalkMode != CrosswalkMode::NoEdit) return;
  if (IsXmlTarget(state)) WriteClosingTags(state, state.target.closingDepth, 2);
  std::string record;
  if (BuildTitleRecord(state, kTrailerRule, record)) WriteTitleRecord(state, record);
}

void WriteInnermostClosingTag(RunState& state) {
  WriteClosingTags(state, state.target.closingDepth, state.target.closingDepth);
}

void FinishTargetRecords(RunState& state) {
  // A run that built no record has no trailing line and no open tag, so
  // nothing here depends on what the last element was.
  if (state.definitions.crosswalkMode != CrosswalkMode::NoEdit) return;
  const std::string& flags = state.target.lastCommitFlags;
  if (IsXmlTarget(state) && flags.size() >= 3 && flags[2] == 'C') WriteInnermostClosingTag(state);
  for (const std::string& line : state.target.TrailingLines) {
    if (!line.empty()) WriteTargetRecord(state, line);
  }
}

void KeepRecord(RunState& state, const PlacedRecord& record) {
  size_t pair = state.target.OutputBuffer.size();
  state.target.OutputBuffer.push_back(state.target.DestRecord);
  state.target.OutputTags.emplace_back();
  state.target.OutputLevels.emplace_back();
  if (IsXmlTarget(state)) {
    state.target.OutputBuffer.push_back(ClosingTagOf(record.segmentId));
    state.target.OutputTags.emplace_back();
    state.target.OutputLevels.push_back(IntToStr(record.level));
    // Nest inside the record before: move the pair in front of every closing
    // tag of a lower level directly before it (record entries stop the move).
    while (pair > 0) {
      const int level = CellNumber(state.target.OutputLevels[pair - 1]);
      if (level <= 0 || level >= record.level) break;
      for (auto* table :
           {&state.target.OutputBuffer, &state.target.OutputTags, &state.target.OutputLevels}) {
        std::rotate(table->begin() + static_cast<std::ptrdiff_t>(pair - 1),
                    table->begin() + static_cast<std::ptrdiff_t>(pair),
                    table->begin() + static_cast<std::ptrdiff_t>(pair + 2));
      }
      --pair;
    }
  }
  state.target.lastKeptEntry = pair + 1;
}

void StoreTrailingLine(RunState& state, const PlacedRecord& record) {
  auto store = [&state](const std::string& line) {
    size_t& fill = state.target.trailingFill;
    if (state.target.TrailingLines.size() <= fill) state.target.TrailingLines.resize(fill + 1);
    state.target.TrailingLines[fill++] = line;
  };
  store(state.target.DestRecord);
  if (IsXmlTarget(state)) store(ClosingTagOf(record.segmentId));
}

void FlushOutputBuffer(RunState& state) { FlushEntries(state, true); }

void FlushRequestedRecords(RunState& state) {
  const std::string& flags = state.target.lastCommitFlags;
  if (IsXmlTarget(state) && flags.size() >= 3 && flags[2] == 'C' &&
      state.target.closingDepth != 2) {
    WriteInnermostClosingTag(state);
  }
  FlushEntries(state, false);
}

}  // namespace norq
