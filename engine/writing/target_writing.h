// Building and writing target records: placing the collected values into the
// records of the target definition, trimming, the header and trailer
// records, the output buffer of kept records, trailing lines, XML closing
// tags, line ends, and the split output of X12_SPLIT sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/formula.h"
#include "engine/state/run_state.h"

namespace norq {

// Cells of a TempValues row: the record name, the DEST DATA ELEMENT cell, the
// value and the FORMULA cell of the crosswalk row that collected it.
enum TempValueCell : size_t {
  kTempRecord = 0,
  kTempFields = 1,
  kTempValue = 2,
  kTempFormula = 3,
};
constexpr size_t kTempValueColumns = 6;
static_assert(kTempValueColumns == CollectedValues::kColumns);

// What the target format word says about the kind of records written:
// whether the word (the cell without the options after its comma) begins
// with the kind. A kind holds no comma, so the word begins with it exactly
// when the cell does. Asked for every record: inline.
template <size_t N>
[[gnu::always_inline]] inline bool TargetWordBegins(const RunState& state, const char (&kind)[N]) {
  const std::string& word = state.definitions.destFormat;
  return word.size() >= N - 1 && std::memcmp(word.data(), kind, N - 1) == 0;
}
inline bool IsXmlTarget(const RunState& state) { return TargetWordBegins(state, "XML"); }
inline bool IsX12Target(const RunState& state) { return TargetWordBegins(state, "X12"); }
inline bool IsEdifactTarget(const RunState& state) { return TargetWordBegins(state, "EDIFACT"); }

// Record suffix and line-end options written after DestFormat's comma (not
// for FORM words): the 1st character is the suffix (a blank: none), any 3rd
// character writes records without line end.
void DecodeTargetOptions(RunState& state);

// The group of a list cell that belongs to the listIndex-th record of a
// crosswalk row (counted from 1): the text inside the listIndex-th
// open..close pair (to the cell's end where the pair is not closed). A cell
// without any open character is one group, that of the first record.
std::optional<std::string_view> ListGroup(std::string_view cell, size_t listIndex, char open,
                                          char close);
// The items of a list group, cut at ",", appended to items.
void CutItems(std::string_view text, std::vector<std::string_view>& items);

// X12_SPLIT sources: DestFile becomes "x12_temp_split.txt" beside the source,
// created empty; the reader copies every source character into it and
// target records go there too.
void OpenSplitFile(RunState& state);

// Writes one target record: with CR LF, or bare when the line-end option is
// set (NOCRLF). Nothing is written when the run has no target file.
void WriteTargetRecord(RunState& state, std::string_view record);

// Reads Tarraysg22 and Tarraysg33 into an index of the target segments:
// each with its numbers and its element rows in position order, so that
// building a record reads neither table. PlaceValue uses the run's index
// (see BuildTargetCaches), read again when a table changed since; without
// it each record reads the tables afresh.
std::shared_ptr<const TargetCaches::TargetIndex> ReadTargetIndex(const RunState& state);

// The index of TempValues rows by record name holds while the record cell
// keeps the generation it was made at; the target writer's own changes to
// TempValues keep it in step as they go, any other change has it made again.
void IndexTempRowsAfresh(RunState& state);
inline void IndexTempRows(RunState& state) {
  if (state.target.caches.tempRowsFor != state.target.TempValues().ColumnGeneration(kTempRecord)) {
    IndexTempRowsAfresh(state);
  }
}

// The rows of TempValues that name a record, in table order.
inline const std::vector<size_t>& TempRowsOf(RunState& state, const std::string& record) {
  IndexTempRows(state);
  static const std::vector<size_t> kNoRows;
  const std::vector<size_t>* rows = state.target.caches.tempRows.Find(record);
  return rows == nullptr ? kNoRows : *rows;
}
// The same, for a record that is about to get a row: the list its new rows
// join (empty when it has none yet).
inline std::vector<size_t>& TempRowsFor(RunState& state, const std::string& record) {
  IndexTempRows(state);
  return state.target.caches.tempRows[record];
}
// Whether two texts hold the same bytes, compared in place when short.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b) {
  return run_text::Same(a, b);
}

// A new empty row at the end of TempValues, one used before when there is
// one (AddSpareTempRow).
void AddSpareTempRow(RunState& state);
inline void AddEmptyTempRow(RunState& state) {
  if (state.target.caches.spareTempRows.empty()) {
    state.target.TempValues().Append(TableRow(kTempValueColumns));
  } else {
    AddSpareTempRow(state);
  }
}
// Whether a row is what AddEmptyTempRow adds: kTempValueColumns empty cells.
inline bool IsEmptyTempRow(const TableRow& row) {
  if (row.size() != kTempValueColumns) return false;
  for (const std::string& cell : row) {
    if (!cell.empty()) return false;
  }
  return true;
}
// A new value for a collected row: a shape the row was collected with still
// holds, as the value is no part of it.
inline void SetCollectedValue(RunState& state, size_t row, std::string_view value) {
  GenerationTable& temp = state.target.TempValues();
  std::vector<TargetCaches::CollectedRowShape>& shapes = state.target.caches.tempRowShapes;
  const bool shaped = row < shapes.size() && shapes[row].rowGeneration == temp.RowGeneration(row);
  temp.Set(row, kTempValue, value);
  if (shaped) shapes[row].rowGeneration = temp.RowGeneration(row);
}
// TempValues back to one empty row (the rows taken off kept, the first on
// top, for the rows to come, should the table be asked for again): the part
// of ResetTempArray for values held as the table.
void ResetTempTable(RunState& state);
// No value collected: held in slots again, or, held as the table, the table
// reset. Inline: every committing row of a record ends with it.
inline void ResetTempArray(RunState& state) {
  // The replaced plans kept for the slots they filled go with the values.
  state.target.caches.retiredPlans.clear();
  if (state.target.collected.InSlots()) {
    state.target.collected.Reset();
  } else {
    ResetTempTable(state);
  }
}

// How a crosswalk row lays out the values it collects, read once from its
// DEST DATA ELEMENT and FORMULA cells (as TempValues rows hold them): for
// each place of a name in the DEST SEGMENT list, the field ids of its
// "(...)" group and the formulas of its "[...]" group, the formulas read.
struct CollectedShape {
  struct Group {
    bool hasFields = false;  // the cell has the group
    bool hasFormulas = false;
    std::vector<std::string_view> fieldItems;     // views into fields
    std::vector<std::string_view> formulaItems;   // views into formula
    std::vector<const KeywordProgram*> programs;  // per formula item; null when empty
  };
  std::string fields;
  std::string formula;
  std::vector<Group> groups;  // by list place, from 1
  std::vector<std::shared_ptr<const KeywordProgram>> ownPrograms;
  // Tells this shape from every other one the process makes, alive or gone:
  // what was worked out from a shape is known to be of this one by it,
  // whatever address a later shape takes.
  uint64_t serial = 0;
};
// The shape of fields and formula for a list of listSize names.
std::unique_ptr<CollectedShape> ReadCollectedShape(RunState& state, const std::string& fields,
                                                   const std::string& formula, size_t listSize);
// The same with the formulas read here and owned by the shape, for a shape
// that outlives the run (kept with the rows of a stored crosswalk).
std::unique_ptr<CollectedShape> ReadCollectedShape(const std::string& fields,
                                                   const std::string& formula, size_t listSize);

// The record builder's working storage and its record plans, handed from
// run to run with a target index kept with the stored definition: a run
// takes them when it builds its caches and they go back to the shelf when
// the run lets go of them. Runs at the same time find the shelf empty and
// use storage of their own. A plan is used only where the shapes it was
// made from are the ones in hand (by their serial numbers) and the index is
// the run's, so a plan that outlives its run is used only as it would be
// made again.
class PlaceBufferShelf;
std::shared_ptr<PlaceBufferShelf> MakePlaceBufferShelf();
// The storage on the shelf (new storage when there is none) for a run whose
// index is the one kept with the shelf; index: that index, which outlives
// the shelf.
std::shared_ptr<TargetCaches::PlaceBuffers> TakePlaceBuffers(
    const std::shared_ptr<PlaceBufferShelf>& shelf, const TargetCaches::TargetIndex* index);

// A record built by PlaceValue.
struct PlacedRecord {
  bool built = false;
  std::string_view segmentId;  // target segment id (without prefix or instance number)
  std::string_view separator;  // the segment's SEPARATOR cell
  int level = 0;               // XML level: the prefix's "@" number, else LEVEL/ANCHOR
  // Holds the texts segmentId and separator view as they were when the
  // record was placed (the run's target index); none when they are the
  // caller's.
  std::shared_ptr<const TargetCaches::TargetIndex> texts;
};

// Builds DestRecord for recordName (a segment id, optionally "prefix/" in
// front and "_*" with an instance number behind) from the TempValues rows of
// that name. listIndex is the name's place (from 1) in its crosswalk row's
// DEST SEGMENT list: it picks the "(...)" group of field cells and the
// "[...]" group of formula cells. Values are padded or cut to their LENGTH
// and, for XML targets, shaped into elements or attributes and escaped.
// closeTags ("Y" and "H" rows of XML targets): writes the closing tags that
// the record's level closes and opens its own. Nothing is built (and
// DestRecord is empty) when no TempValues row names the record or the target
// definition has no such segment.
PlacedRecord PlaceValue(RunState& state, const std::string& recordName, size_t listIndex,
                        bool closeTags);

// A record formula (BEFORE COMMIT) run as statements with DestRecord as SELF;
// a changed SELF becomes the record. SELF itself is left as it was.
void RunRecordFormula(RunState& state, const std::string& formula);

// Runs the BEFORE COMMIT formula on DestRecord, then for X12 (not ISA) and
// EDIFACT targets removes empty trailing elements and components before the
// record's last character. False, with DestRecord emptied, when the record is
// not to be written: it is empty, or nothing but recordId is left.
bool TrimTrailingEmpty(RunState& state, const std::string& beforeCommit, std::string_view recordId);

// The title records of the target definition (the segment whose RULE cell is
// "@HEADER@" or "@TRAILER@"): segment id and separator, then each element's
// id and separator. Both count as committed records and end with a line end.
// WriteHeader runs before the first "Y" record of a run; a definition without
// a header leaves the header state None.
void WriteHeader(RunState& state);
// End of the run (not in EDIT and SIMPLE modes): the XML closing tags still
// open down to level 2, then the trailer record.
void WriteTrailer(RunState& state);

// Writes the innermost open XML closing tag and clears it.
void WriteInnermostClosingTag(RunState& state);

// After the last source record in NOEDIT mode: the innermost closing tag
// ("C" flags, XML target), then the non-empty trailing lines in order. The
// last element need not be mapped: an X12 source ends with IEA02, which
// crosswalks rarely name.
void FinishTargetRecords(RunState& state);

// Output buffer. KeepRecord stores DestRecord as the next entry; for XML
// targets its closing tag and level follow, and the pair moves in front of
// closing tags of lower levels so that it nests inside the record before.
void KeepRecord(RunState& state, const PlacedRecord& record);
// DestRecord (and for XML its closing tag) as the next trailing lines of the
// source element in hand.
void StoreTrailingLine(RunState& state, const PlacedRecord& record);

// Writes the kept records whose tag equals the GETID selection (all of them
// when none is selected), each through the current crosswalk row's BEFORE
// COMMIT formula, counted, written unless its COMMIT has "N" at position 3,
// and followed by its post-action. Entries stay in the buffer.
void FlushOutputBuffer(RunState& state);
// The flush a "KM" row asked for, at a row with an empty COMMIT: the
// innermost closing tag first when the last flags carry "C" (XML targets, not
// at depth 2), then every matching entry whatever "N" says.
void FlushRequestedRecords(RunState& state);

}  // namespace norq
