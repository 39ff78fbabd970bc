// The state of one translation. Every routine of the engine reads and writes
// one RunState; it is created whole at the start of a run and destroyed whole
// at its end, also when the run fails, so nothing of one run leaks into the
// next. The only values kept from run to run are the separators of the
// previous source; they live in the Engine (translator.h) and are copied in
// and out of the run.
//
// Texts are 8-bit bytes, never assumed to be UTF-8. Tables grow as needed.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/io/output_file.h"
#include "engine/io/source_reader.h"
#include "platform/text/line_reader.h"

namespace norq {

namespace run_text {

// Whether two texts hold the same bytes. Cells, names and field ids are
// short and compared very often: short texts are compared in place, in a
// few word loads, without a library call. (SameText of target_writing.h.)
[[gnu::always_inline]] inline bool Same(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  if (n >= 8) {
    if (n > 16) return std::memcmp(p, q, n) == 0;
    uint64_t p1, q1, p2, q2;
    std::memcpy(&p1, p, 8);
    std::memcpy(&q1, q, 8);
    std::memcpy(&p2, p + n - 8, 8);
    std::memcpy(&q2, q + n - 8, 8);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  if (n >= 4) {
    uint32_t p1, q1, p2, q2;
    std::memcpy(&p1, p, 4);
    std::memcpy(&q1, q, 4);
    std::memcpy(&p2, p + n - 4, 4);
    std::memcpy(&q2, q + n - 4, 4);
    return ((p1 ^ q1) | (p2 ^ q2)) == 0;
  }
  // One to three bytes: the first, the middle and the last are all of them.
  if (n == 0) return true;
  return p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1];
}

// Whether a text is the given short word ("ST", "DC"...), compared in place.
template <size_t N>
[[gnu::always_inline]] inline bool Is(std::string_view text, const char (&word)[N]) {
  if (text.size() != N - 1) return false;
  for (size_t i = 0; i + 1 < N; ++i) {
    if (text[i] != word[i]) return false;
  }
  return true;
}

}  // namespace run_text

struct FormulaCache;    // engine/formula.h
struct CollectedShape;  // engine/target_writing.h

// A row of a definition, crosswalk or code table: one text per cell.
using TableRow = std::vector<std::string>;
// Rows are numbered from 1 in file order; row 0 is an empty row of the same
// width, so that reading row 0 is always safe.
using Table = std::vector<TableRow>;

inline Table EmptyTable(size_t columns) { return Table(1, TableRow(columns)); }

// What the automation object hands to one translation.
struct RunSettings {
  int32_t ackSwitch = 0;     // 1: write the functional-acknowledgment lines
  int32_t mapSwitch = 0;     // 1: apply the crosswalk; 0: read and validate only
  int32_t databaseRows = 0;  // 1: source rows come from a database query

  bool extendedCharacters = true;  // characters above 128 pass the checks
  bool americanDates = false;      // dates in month-day order
  bool ignoreTrailingBlanks = false;
  bool ignoreLeadingZeros = false;
  bool stepDialogs = false;  // confirmation boxes while mapping
  bool mappingLog = true;    // fill the mapping file and the element rows of the database

  std::string ErrorFile;
  std::string AutoMapFile;
  std::string SourceFile;
  std::string SourceMapFile;
  std::string FilterFile;
  std::string DestMapFile;
  std::string DestFile;
  std::string TrnTabDir;
  std::string StdTabDir;
  std::string JobNum;
  std::string SepVal;
  std::string IsaNum;  // raised by the value word ISANO during the run
  std::string SaveEMemo;
  std::string ePartner;
  std::string ProjectCode;
  std::string ExtChar;  // carried along; no effect on the translation
};

enum class CrosswalkMode { NoEdit, Edit };  // Edit covers the words EDIT and SIMPLE

// Where segment recognition stands (the record being recognized, its row and
// the counters of the row and its loop).
struct RecognitionState {
  size_t currentRow = 1;  // last accepted segment row
  std::string lastLoop;   // PARENT cell of the last accepted segment
  std::string SegmentId;  // recognized segment id of the record; empty when none
  std::string segmentSeparator;
  int32_t elementCount = 0;
  std::string segmentRule;
  std::string segmentParent;
  std::string segmentPosition;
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
  using ReleasePlaceholders = std::array<char, 4>;
  ReleasePlaceholders releasePlaceholders{};

  // Use counters of the source segment rows, one entry per row of
  // Tarraysg2: uses in the current loop pass (passes, on a loop row) and the
  // running total, 0 only while the segment has not occurred since the last
  // reset. They are the live values of the table's cells 11 and 12.
  std::vector<int32_t> loopUses;
  std::vector<int64_t> totalUses;
  size_t lastRecognizedRow = 0;  // row of the last recognized record; 0 before any

  // What each byte is to the character checks of element values (out of
  // range, an X12 separator), for the separators and the setting it was
  // built with; rebuilt when they differ (engine/element_validation.cpp).
  struct CharacterClasses {
    // The separators and the extended-characters switch the table was built
    // for, in one word (zero: not built yet), so that one comparison tells
    // whether it still holds.
    uint32_t key = 0;
    std::array<uint8_t, 256> of{};
  };
  CharacterClasses characterClasses;

  // Lookups built from Tarraysg2 once per run (segment rows by id, rows by
  // loop, numbers read from the cells); defined with recognition.
  struct Index;
  std::shared_ptr<Index> index;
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
  // written: kept from set to set, so that its storage is made once.
  std::string frameLines;
};

// The database side of one run (engine/database.h). The form holds the
// run's connections and the last results of its database actions; it is
// created on first use and released with the run.
struct DatabaseForm;
struct DatabaseState {
  std::string partner;  // BusinessPartner of every row recorded: SaveEMemo
  // Where the translation is recorded (EDI_Trans_Header, EDI_Trans_Details).
  std::string connectionString;
  std::string transactionId;
  std::string st;  // "S" source, "T" target; empty: element rows are not recorded
  std::shared_ptr<DatabaseForm> form;
};

// Where the crosswalk and the target writer stand between source elements.
enum class HeaderState { Pending, Written, None };  // None: the target has no header record


// What a crosswalk row's cells say, read when the row is first applied
// (engine/crosswalk.cpp).
struct CrosswalkRowPlan;

// The crosswalk rows by the element they name (loop, segment, element id),
// each list in row order. Built once the rows are read.
struct CrosswalkIndex {
  std::unordered_map<std::string, std::vector<size_t>> rows;
  size_t builtForRows = 0;  // Tfiltergrid size when built; another size means rebuild
  uint64_t generation = 0;  // builds so far: a lookup kept from an earlier build is stale
  // One per row of Tfiltergrid, filled as rows are applied; a plan whose
  // row's cells no longer read as they did is read again.
  std::vector<std::shared_ptr<const CrosswalkRowPlan>> plans;
  // Plans replaced during the run: TempValues rows may still point to their
  // shapes.
  std::vector<std::shared_ptr<const CrosswalkRowPlan>> retiredPlans;
};

// One element row's last crosswalk lookup, kept so that the element costs no
// search while it comes in the same loop and segment again.
struct CrosswalkMemo {
  uint64_t generation = 0;  // CrosswalkIndex::generation of the lookup; 0: none yet
  std::string loop;
  std::string segment;
  std::string element;
  const std::vector<size_t>* rows = nullptr;  // null: no row names the element
};

// The TempValues rows of each record name, in table order. The last name
// asked for is remembered with its rows: the values of one record mostly
// come one after the other, and so are its rows asked for.
class TempRowIndex {
 public:
  using Rows = std::vector<size_t>;

  // The rows of name; an empty list is made for a name not seen yet.
  Rows& operator[](const std::string& name) {
    if (last_ != nullptr && run_text::Same(name, lastName_)) return *last_;
    Rows& rows = rows_[name];
    lastName_ = name;
    last_ = &rows;
    return rows;
  }
  // The rows of name; null for a name not seen yet.
  const Rows* Find(const std::string& name) {
    if (last_ != nullptr && run_text::Same(name, lastName_)) return last_;
    const auto found = rows_.find(name);
    if (found == rows_.end()) return nullptr;
    lastName_ = name;
    last_ = &found->second;
    return last_;
  }
  // Every list emptied; the names stay known.
  void EmptyAll() {
    for (auto& entry : rows_) entry.second.clear();
  }
  void clear() {
    rows_.clear();
    last_ = nullptr;
  }
  size_t size() const { return rows_.size(); }

 private:
  std::unordered_map<std::string, Rows> rows_;
  std::string lastName_;
  Rows* last_ = nullptr;  // the rows of lastName_ in rows_; null: none remembered
};

// What the element loop and the formula language hand on to the target
// writer, which is built on top of them: applying the crosswalk rows of an
// element, writing out the kept records (FLUSH) and opening the next piece
// of a split target (COPYSOURCEFILE). The translator installs them before
// the first record (InstallTargetActions, engine/target/target_actions.h).
struct RunState;
struct TargetActions {
  void (*applyCrosswalk)(RunState& state, const TableRow& elementRow,
                         CrosswalkMemo* memo) = nullptr;
  void (*flushOutputBuffer)(RunState& state) = nullptr;
  void (*openSplitFile)(RunState& state) = nullptr;
};

// Runs one of the target writer's operations; without a target writer (the
// formula evaluator of the workbench) there is nothing to do. Applying the
// crosswalk without one is a caller's mistake and ends the run.
void RunTargetAction(RunState& state, void (*action)(RunState&));
void ApplyTargetCrosswalk(RunState& state, const TableRow& elementRow, CrosswalkMemo* memo);

// Where the crosswalk and the target writer stand: the record being built,
// the values collected for it, the records kept and the lookups of the
// target definition.
struct TargetState {
  std::string DestRecord;      // the target record being built
  int64_t COUNTREC = 1;        // committed target records
  int64_t COUNT = 1;
  std::string recordSuffix;        // from the target format word: appended to "Y" and "K" records
  std::string lastCommitFlags;     // COMMIT cell of the last row that built records
  std::string currentDestSegment;  // DEST SEGMENT (instance numbers added) of the row in hand
  int64_t repeatCounter = 0;       // "_*" record instances handed out in this run
  HeaderState header = HeaderState::Pending;
  int32_t flushRequests = 0;  // "KM" rows since the last flush
  size_t lastKeptEntry = 0;   // OutputBuffer entry (from 1) of the last kept record; 0: none
  size_t trailingFill = 0;    // TrailingLines entries filled for the source element in hand

  // Collected values.
  Table TempValues = Table(1, TableRow(6));  // always ends with one empty row
  // The TempValues rows of each record name, in table order, so that building
  // one record does not walk the rows of every other record and instance.
  TempRowIndex tempRowsByRecord;
  size_t tempRowsIndexed = 1;  // TempValues.size() when the index was last in step
  Table spareTempRows;         // rows taken off TempValues, reused for the rows to come
  // For each TempValues row collected by a crosswalk row read once, how its
  // fields and formulas are laid out (engine/target/target_writing.h); null
  // for others. A row whose cells no longer read as the shape's is read
  // afresh. The shapes live as long as the run's crosswalk plans.
  std::vector<const CollectedShape*> tempRowShapes;

  // Kept records and what is written after them.
  std::vector<std::string> OutputBuffer;   // kept target records
  std::vector<std::string> OutputTags;     // their SETID tags
  std::vector<std::string> OutputLevels;   // their XML levels
  std::vector<std::string> TrailingLines;  // written after the last record
  std::vector<std::string> ClosingTags;    // open XML closing tags by level
  int32_t closingDepth = 0;
  bool noEmptyTags = false;     // NOEMTAG has run: a value of blanks counts as empty
  std::string GetIdSelection;   // GETID: only kept records with this tag are flushed
  bool noLineEnd = false;       // NOCRLF: target records are written without a line end
  size_t currentFilterRow = 0;  // the crosswalk row being applied (SKIP changes its COMMIT)
  int32_t splitCount = 0;       // COPYSOURCEFILE pieces of a split source

  CrosswalkIndex crosswalkIndex;
  TargetActions targetActions;  // installed by the translator

  // The target segments with their element rows, read once the definitions
  // are loaded (engine/target/target_writing.cpp); without it each call
  // reads the tables afresh.
  struct TargetIndex;
  std::shared_ptr<const TargetIndex> targetIndex;
  // Working storage of the record builder, kept from record to record so
  // that building one costs no allocation.
  struct PlaceBuffers;
  std::shared_ptr<PlaceBuffers> placeBuffers;
};

// What the message definitions and the crosswalk say, read at the start of
// the run: the formats of the two messages and the tables of their rows.
// The names of the tables are those of the stored files' readers:
// Tarraysg2 holds the source message's segment rows (its "RECDIC+" lines),
// Tarraysg3 its element rows ("RECDATA+"), Tarraysg22 and Tarraysg33 the
// same of the target message, Tfiltergrid the crosswalk's rows ("MAP+"),
// Trcodegrid the translation table last read and Tstdcdgrid the
// validation code list last read.
struct DefinitionTables {
  std::string sourceFormat;       // FORMAT6+ of the source without its modifiers
  std::string destFormat;         // FORMAT6+ of the target as written
  SourceFormat sourceFormatInfo;  // the source word taken apart, modifiers and all
  bool xmlSource = false;         // format word beginning "XML"

  std::string crosswalkWord;  // FILTER+ value
  CrosswalkMode crosswalkMode = CrosswalkMode::NoEdit;

  Table Tarraysg2 = EmptyTable(13);   // source segments: 11 cells, loop uses, total uses
  Table Tarraysg3 = EmptyTable(11);   // source elements
  Table Tarraysg22 = EmptyTable(11);  // target segments
  Table Tarraysg33 = EmptyTable(11);  // target elements
  Table Tfiltergrid = EmptyTable(9);  // crosswalk rows: 8 cells and the header marker
  Table Trcodegrid;
  Table Tstdcdgrid;
  std::string translationTableName;   // name of the table in Trcodegrid
  std::string translationTableTitle;  // its "TRCODE+" value (keyword TNAME)
  std::string stdCodesFileName;       // name of the list in Tstdcdgrid
};

// The source being read and the record in hand.
struct SourceState {
  std::string sourceFileName;  // SourceFile as passed in (keyword SFNAME)
  std::string sourcePath;      // the file actually read (xmlfile.out for XML sources)
  int32_t xmlRowLimit = 0;
  Separators separators;  // the separators of the previous source until this one sets its own
  std::string SourceRecord;
  // The value of the element in hand; the formulas' SELF.
  std::string SelfValue;
  int64_t RecordCount = 0;  // records read, less those reported as S1
};

// The formula language's variables and what its keywords leave for the run.
struct FormulaState {
  std::shared_ptr<FormulaCache> formulaCache;  // formulas read so far (engine/formula/formula.h)
  std::array<std::string, 500> KeepVars;       // KEEP1 .. KEEP499; entry 0 unused
  std::array<double, 100> accumulators{};      // SUM/SCT 1 .. 99; entry 0 unused
  std::string KeywordValues;
  bool isaNumTaken = false;
  bool exitFlag = false;
  bool STOP = false;
  // While a segment RULE is checked for the mandatory-segment test, ERROR50
  // only leaves its message in ConditionMessage instead of counting S8.
  bool ConditionFlag = false;
  std::string ConditionMessage;
};

// Translation errors and acknowledgment lines: the texts under
// construction, and the run's results.
struct ReportingState {
  int64_t ErrorCount = 0;
  std::string LogLine;
  std::string AckLine;
  std::string PendingErrorRecord;
  std::string ErrorRecords;
  std::string AckMarkers;

  // "<element id> PO: <position>" of the element in hand. Processing a
  // segment's elements only points at the text it is to hold (most
  // elements are cut and checked without anyone asking where they are);
  // reading it copies the text in first.
  const std::string& ElementLocation() {
    if (elementLocationDue_ != nullptr) {
      elementLocation_ = *elementLocationDue_;
      elementLocationDue_ = nullptr;
    }
    return elementLocation_;
  }
  void SetElementLocation(std::string_view location) {
    elementLocation_.assign(location);
    elementLocationDue_ = nullptr;
  }
  // The text stays where it is until the next element or the next read.
  void PointElementLocationAt(const std::string* location) { elementLocationDue_ = location; }

 private:
  std::string elementLocation_;
  const std::string* elementLocationDue_ = nullptr;
};

// The mapping file's two lines of the last recognized segment.
struct MappingLog {
  std::string MapPositionsLine;
  std::string MapValuesLine;
  bool mapLinesPending = false;  // a segment's lines wait to be written
};

// The files the run has open.
struct OpenFiles {
  SourceReader sourceReader;
  std::unique_ptr<SplitSink> splitSink;  // X12_SPLIT: where the reader copies the source
  OutputFile targetFile;
  OutputFile splitFile;
  OutputFile errorLog;
  OutputFile mapFile;
};

// One translation's state, in slices, each changed by the subsystem that
// owns it: the settings by the caller, the definitions by their readers,
// the source by record reading, recognition and the X12 set by recognition,
// the target by the crosswalk and the target writer, the formula state by
// the formula language, reporting and the mapping log by error reporting,
// the database state by the database layer.
struct RunState {
  RunState(const RunSettings& runSettings, const Separators& previousSeparators)
      : settings(runSettings) {
    source.separators = previousSeparators;
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  RunSettings settings;
  DefinitionTables definitions;
  SourceState source;
  RecognitionState recognition;
  X12SetState x12Set;
  TargetState target;
  FormulaState formula;
  ReportingState reporting;
  MappingLog mapping;
  OpenFiles files;
  DatabaseState database;

  // Lookups read from the definition tables once they are loaded, so that
  // no segment or record costs a pass over a whole table or a number
  // conversion: the source element rows by segment id
  // (engine/recognition/elements.cpp). A run builds it after reading its
  // definitions; without it (a table filled by hand) each call reads the
  // tables afresh.
  struct SourceElementIndex;
  std::shared_ptr<const SourceElementIndex> sourceElementIndex;

  // Asked several times for every element: compared in place.
  bool IsX12Source() const { return run_text::Is(definitions.sourceFormat, "X12"); }
  bool IsEdifactSource() const { return run_text::Is(definitions.sourceFormat, "EDIFACT"); }
};

}  // namespace norq
