#include "engine/recognition/elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "engine/definitions/message_definition.h"
#include "engine/recognition/recognition.h"
#include "engine/reporting/error_log.h"
#include "engine/reporting/mapping_log.h"
#include "engine/translator/translator.h"
#include "engine_test_files.h"

namespace norq {
namespace {

using engine_test::OwnDirectory;
using engine_test::ReadFile;

using Values = std::vector<std::string>;

// An element row of the source definition, cells in file order.
struct RowCells {
  std::string position;
  std::string id;
  std::string separator;
  std::string requirement = "O";
  std::string kind = "";
  std::string length = "";
  std::string pattern = "";
};

TableRow MakeRow(const std::string& segment, const RowCells& cells) {
  return {segment, cells.position, cells.id, cells.length, cells.separator, cells.requirement,
          "name",  cells.pattern,  "",       "",           cells.kind};
}

// Runs the elements of recognized segments the way the main loop does and
// shows what came out: the values of the mapping line, the error file and
// the error records.
class Elements : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = OwnDirectory();
    settings_.extendedCharacters = false;
  }

  void Start(const std::string& format) {
    state_ = std::make_unique<RunState>(settings_, Separators());
    format_ = format;
    state_->definitions.sourceFormat = format;
    state_->source.separators.x12ElementSeparator = '*';
    state_->source.separators.componentSeparator = ':';
    state_->source.separators.segmentTerminator = format == "X12" ? '~' : '\'';
    state_->files.errorLog.Append((dir_ / "error.log").string(), "error file");
  }

  void Define(const std::string& segment, const std::vector<RowCells>& rows) {
    for (const RowCells& row : rows) state_->definitions.Tarraysg3.Append(MakeRow(segment, row));
  }

  // One record of a recognized segment: returns the values in element order.
  Values Process(const std::string& record, const std::string& segment,
                 const std::string& separator, int elementCount, const std::string& loop = "",
                 const std::string& position = "10") {
    state_->source.SetRecord(record);
    ++state_->source.RecordCount;
    state_->recognition.SegmentId = segment;
    state_->recognition.SetSegmentSeparator(separator);
    state_->recognition.elementCount = elementCount;
    state_->recognition.SetSegmentParent(loop);
    state_->recognition.SetSegmentPosition(position);
    // What recognition leaves for the elements.
    const std::string data =
        record.substr(std::min(record.size(), segment.size() + separator.size()));
    state_->recognition.elementData =
        format_ == "EDIFACT" ? ProtectReleasePairs(data, state_->recognition.releasePlaceholders)
                             : data;
    state_->mapping.MapValuesLine.clear();
    ProcessSegmentElements(*state_);
    // "\t(loop)\tvalue\tvalue..."
    Values values;
    std::string line = state_->mapping.MapValuesLine;
    const std::string front = "\t(" + loop + ")";
    EXPECT_EQ(line.compare(0, front.size(), front), 0) << line;
    line.erase(0, front.size());
    size_t start = 0;
    while (start < line.size()) {
      EXPECT_EQ(line[start], '\t');
      const size_t end = line.find('\t', start + 1);
      values.push_back(line.substr(start + 1, end - start - 1));
      start = end;
    }
    return values;
  }

  std::string ErrorFile() {
    state_->files.errorLog.Close();
    return ReadFile(dir_ / "error.log");
  }

  std::filesystem::path dir_;
  RunSettings settings_;
  std::string format_;
  std::unique_ptr<RunState> state_;
};

// The name-and-address segment with a composite of three components.
const std::vector<RowCells> kNad = {
    {"1", "3035", "+", "M"},       {"2", "C082", "+", "M", "C"},  {"3", "3039", ":", "M", "DC"},
    {"4", "1131", ":", "C", "DC"}, {"5", "3055", "'", "C", "DC"},
};

TEST_F(Elements, EdifactCompositeComponents) {
  struct Case {
    const char* record;
    Values values;
    const char* errorRecords;
  };
  const Case cases[] = {
      {"NAD+BY+123::9'", {"BY", "123", "", "9"}, ""},
      {"NAD+BY+123:45:9'", {"BY", "123", "45", "9"}, ""},
      {"NAD+BY+123'", {"BY", "123", "", ""}, ""},
      // An absent composite: all of its components are empty.
      {"NAD+BY'", {"BY", "", "", ""}, "1|D1||NAD|3039||"},
      {"NAD++123::9'", {"", "123", "", "9"}, "1|D1||NAD|3035||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("EDIFACT");
    Define("NAD", kNad);
    EXPECT_EQ(Process(c.record, "NAD", "+", 5), c.values);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errorRecords);
  }
}

// EDIFACT components (cell ":") and last elements (cell "'") may be cut
// without NextElement's questions; value for value, and byte for byte of
// the data left to cut, what comes out must be what NextElement gives,
// also for data that the shorter way leaves to NextElement.
TEST_F(Elements, EdifactComponentsAndLastElementsCutAsTheGeneralCutterCutsThem) {
  const char* const datas[] = {"123::9'", "123:45:9'", "123'",   "'",     "",         "+123:4'",
                               "1:2+3'",  "1:2'x'",    "12'3'",  "a+b+'", "a+b'",     ":'",
                               "::",      "1:2",       "+'",     "++:'",  "1'2:3+4'", "12+'",
                               "1:+2'",   "'+'",       "1:2:3:", "x''",   "+",        "1::'"};
  const std::vector<std::vector<const char*>> sequences = {
      {":", ":", "'"}, {"'"}, {":", "'"}, {":", ":", ":", "'"}, {"'", "'"}, {":", "+", "'"}};
  for (const char* data : datas) {
    for (const auto& sequence : sequences) {
      for (const char* requirement : {"M", "O"}) {
        SCOPED_TRACE(std::string(data) + " " + requirement + " " + std::to_string(sequence.size()));
        Start("EDIFACT");
        std::unique_ptr<RunState> shortWay = std::move(state_);
        Start("EDIFACT");
        std::unique_ptr<RunState> generalWay = std::move(state_);
        for (RunState* state : {shortWay.get(), generalWay.get()}) {
          state->recognition.SegmentId = "NAD";
          state->recognition.SetSegmentPosition("10");
        }
        ElementCursor shortCursor;
        ElementCursor generalCursor;
        shortCursor.data = generalCursor.data = data;
        int position = 0;
        for (const char* cell : sequence) {
          ElementRow element;
          element.segment = "NAD";
          element.position = ++position;
          element.id = "E" + std::to_string(position);
          element.separator = cell;
          element.requirement = requirement;
          element.kind = "DC";
          const bool last = position == static_cast<int>(sequence.size());
          CutElement(*shortWay, shortCursor, element, last);
          const Separators& separators = generalWay->source.separators;
          const std::string separator =
              std::string(cell) == ":"   ? std::string(1, separators.componentSeparator)
              : std::string(cell) == "'" ? std::string(1, separators.segmentTerminator)
                                         : std::string(cell);
          generalWay->source.SelfValue.clear();
          NextElement(*generalWay, generalCursor, element, separator);
          EXPECT_EQ(shortWay->source.SelfValue, generalWay->source.SelfValue) << position;
          EXPECT_EQ(shortCursor.data, generalCursor.data) << position;
          EXPECT_EQ(shortCursor.at, generalCursor.at) << position;
          EXPECT_EQ(shortWay->reporting.ErrorCount, generalWay->reporting.ErrorCount) << position;
        }
      }
    }
  }
}

// The last X12 element of a segment may be cut without NextX12Element's
// questions: what comes out must be what it gives once the terminator is
// put after the data.
TEST_F(Elements, X12LastElementCutAsTheGeneralCutterCutsIt) {
  const char* const datas[] = {"",   "1",   "12", "1*",  "1*2", "*",   "**",
                               "1~", "1~2", "~",  "1:2", "1*~", "12*", "a*b*"};
  for (const char* data : datas) {
    for (const char* requirement : {"M", "O"}) {
      for (const char* kind : {"", "DC"}) {
        SCOPED_TRACE(std::string(data) + " " + requirement + " " + kind);
        Start("X12");
        std::unique_ptr<RunState> shortWay = std::move(state_);
        Start("X12");
        std::unique_ptr<RunState> generalWay = std::move(state_);
        for (RunState* state : {shortWay.get(), generalWay.get()}) {
          state->recognition.SegmentId = "REF";
          state->recognition.SetSegmentPosition("10");
        }
        ElementCursor shortCursor;
        ElementCursor generalCursor;
        shortCursor.data = generalCursor.data = data;
        shortCursor.compositeRequired = generalCursor.compositeRequired = true;
        ElementRow element;
        element.segment = "REF";
        element.position = 2;
        element.id = "127";
        element.separator = "*";
        element.requirement = requirement;
        element.kind = kind;
        CutElement(*shortWay, shortCursor, element, true);
        generalWay->source.SelfValue.clear();
        generalCursor.data += generalWay->source.separators.segmentTerminator;
        NextX12Element(*generalWay, generalCursor, element,
                       std::string(1, generalWay->source.separators.segmentTerminator));
        EXPECT_EQ(shortWay->source.SelfValue, generalWay->source.SelfValue);
        EXPECT_EQ(shortCursor.data, generalCursor.data);
        EXPECT_EQ(shortCursor.at, generalCursor.at);
        EXPECT_EQ(shortWay->reporting.ErrorCount, generalWay->reporting.ErrorCount);
      }
    }
  }
}

TEST_F(Elements, EdifactReleasePairsAreRestoredInTheValues) {
  struct Case {
    const char* record;
    Values values;
  };
  const Case cases[] = {
      {"FTX+TEXT?+MORE'", {"TEXT+MORE", ""}},
      {"FTX+A?:B?'C??D?+E+F'", {"A:B'C?D+E", "F"}},
      {"FTX+??+X'", {"?", "X"}},
      // Placeholder-like text in the data stays as it is.
      {"FTX+^^^!^@^&+X'", {"^^^!^@^&", "X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("EDIFACT");
    Define("FTX", {{"1", "4440", "+"}, {"2", "4441", "'"}});
    EXPECT_EQ(Process(c.record, "FTX", "+", 2), c.values);
    EXPECT_EQ(state_->reporting.ErrorCount, 0);
  }
}

TEST_F(Elements, EdifactSeparatorCellsStandForTheDeclaredSeparators) {
  Start("EDIFACT");
  state_->source.separators.componentSeparator = '!';
  state_->source.separators.segmentTerminator = '#';
  Define("NAD", kNad);
  EXPECT_EQ(Process("NAD+BY+123!!9#", "NAD", "+", 5), (Values{"BY", "123", "", "9"}));
}

// "M" first is mandatory; a two-character requirement counts by its second.
TEST_F(Elements, EdifactMissingMandatoryElement) {
  struct Case {
    const char* requirement;
    bool missing;
  };
  for (const Case c : {Case{"M", true}, Case{"CM", true}, Case{"Mandatory", true},
                       Case{"MC", false}, Case{"C", false}, Case{"", false}}) {
    SCOPED_TRACE(c.requirement);
    Start("EDIFACT");
    Define("DTM", {{"1", "C507", "+", c.requirement}, {"2", "2379", "'"}});
    EXPECT_EQ(Process("DTM++102'", "DTM", "+", 2), (Values{"", "102"}));
    EXPECT_EQ(state_->reporting.ErrorRecords, c.missing ? "1|D1||DTM|C507||" : "");
  }
}

const std::vector<RowCells> kBeg = {
    {"1", "587", "*", "M"}, {"2", "353", "*", "M"}, {"3", "324", "*", "M"},
    {"4", "328", "*", "O"}, {"5", "373", "*", "M"},
};

TEST_F(Elements, X12MissingMandatoryElementIsReportedWithItsPlace) {
  Start("X12");
  Define("BEG", kBeg);
  EXPECT_EQ(Process("BEG*00**PO1*1*20240101", "BEG", "*", 5, "", "3"),
            (Values{"00", "", "PO1", "1", "20240101"}));
  EXPECT_EQ(state_->reporting.ErrorRecords, "1|D1||BEG|353||");
  EXPECT_EQ(ErrorFile(),
            "\r\n"
            "D1 : Mandatory Data Element Missing (D.E.353 PO: 2 /BEG PO: 3 )\r\n"
            "RECORD #1 : BEG*00**PO1*1*20240101\r\n"
            "\r\n");
}

// The location of an element is copied only when asked for; once the
// segment is done it names the last element row, with or without errors,
// also when that row is read afresh for its loop.
TEST_F(Elements, ElementLocationNamesTheLastElementRowAfterTheSegment) {
  struct Case {
    const char* record;
    std::vector<RowCells> rows;
    const char* location;
    int errors;
  };
  const Case cases[] = {
      {"BEG*00*SA*PO1*1*20240101", kBeg, "373 PO: 5", 0},
      {"BEG*00**PO1*1*20240101", kBeg, "373 PO: 5", 1},
      {"BEG*00*SA*PO1*1*", kBeg, "373 PO: 5", 1},
      {"BEG*00*SA", {{"1", "587", "*", "M"}, {"2", "353", "*", "M|L1/O"}}, "353 PO: 2", 0},
      {"BEG*00", {{"1", "587", "*", "M"}, {"2", "353", "*", "M|L1/O"}}, "353 PO: 2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("X12");
    Define("BEG", c.rows);
    BuildRecognitionCaches(*state_);
    Process(c.record, "BEG", "*", static_cast<int>(c.rows.size()));
    EXPECT_EQ(state_->reporting.ElementLocation(), c.location);
    EXPECT_EQ(state_->reporting.ErrorCount, c.errors);
  }
}

// The location stays what the last element row said when the element
// index it was read from goes: replaced after the element rows changed,
// dropped or built anew with the caches, or read for one segment alone
// where the run keeps none. Each way ends with a segment that has no
// element rows, which leaves the location alone.
TEST_F(Elements, ElementLocationOutlivesTheElementIndex) {
  struct Case {
    const char* name;
    void (*drop)(RunState& state);
    bool caches;
  };
  const Case cases[] = {
      {"rows changed",
       [](RunState& state) { state.definitions.Tarraysg3.Append(MakeRow("REF", {"1", "128", "*"})); },
       true},
      {"caches dropped", [](RunState& state) { DropRecognitionCaches(state); }, true},
      {"caches built anew", [](RunState& state) { BuildRecognitionCaches(state); }, true},
      {"no caches", [](RunState&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("X12");
    Define("BEG", kBeg);
    if (c.caches) BuildRecognitionCaches(*state_);
    Process("BEG*00*SA*PO1*1*20240101", "BEG", "*", 5);
    c.drop(*state_);
    state_->recognition.SegmentId = "N9";
    state_->recognition.elementData = "ZZ";
    state_->recognition.elementCount = 1;
    ProcessSegmentElements(*state_);
    EXPECT_EQ(state_->reporting.ElementLocation(), "373 PO: 5");
  }
}

// Elements that end at the element separator are cut the short way only
// while that separator is neither the component separator nor the
// terminator; otherwise the general cutter decides, as it always did.
TEST_F(Elements, ElementSeparatorSharedWithAnotherSeparator) {
  struct Case {
    const char* format;
    char element;
    char component;
    char terminator;
    const char* record;
    std::vector<RowCells> rows;
    Values values;
    const char* errors;
  };
  const std::vector<RowCells> x12Rows = {
      {"1", "587", "*", "M"}, {"2", "353", "*", "M"}, {"3", "324", "*", "O"}};
  const std::vector<RowCells> edifactRows = {
      {"1", "2005", "+", "M"}, {"2", "2380", "+", "M"}, {"3", "2379", "'", "O"}};
  const Case cases[] = {
      {"X12", '*', ':', '~', "BEG*00**PO1", x12Rows, {"00", "", "PO1"}, "1|D1||BEG|353||"},
      {"X12",
       '*',
       '*',
       '~',
       "BEG*00**PO1",
       x12Rows,
       {"00", "", "**PO1"},
       "1|D1||BEG|353||1|D61||BEG|324|**PO1|"},
      {"X12", '*', ':', '*', "BEG*00**PO1", x12Rows, {"00", "", "PO1"}, "1|D1||BEG|353||"},
      {"EDIFACT",
       '*',
       ':',
       '\'',
       "DTM+137++102'",
       edifactRows,
       {"137", "", "102"},
       "1|D1||DTM|2380||"},
      {"EDIFACT",
       '*',
       '+',
       '\'',
       "DTM+137++102'",
       edifactRows,
       {"137", "", "++102"},
       "1|D1||DTM|2380||"},
      {"EDIFACT",
       '*',
       ':',
       '+',
       "DTM+137++102+",
       edifactRows,
       {"137++102", "", ""},
       "1|D1||DTM|2380||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.record + " " + c.component + c.terminator);
    Start(c.format);
    state_->source.separators.x12ElementSeparator = c.element;
    state_->source.separators.componentSeparator = c.component;
    state_->source.separators.segmentTerminator = c.terminator;
    Define(c.format == std::string("X12") ? "BEG" : "DTM", c.rows);
    const Values values =
        Process(c.record, c.format == std::string("X12") ? "BEG" : "DTM",
                c.format == std::string("X12") ? "*" : "+", static_cast<int>(c.rows.size()));
    EXPECT_EQ(values, c.values);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errors);
  }
}

TEST_F(Elements, X12FewerElementsGiveEmptyValuesAndD1ForEachMissingMandatoryOne) {
  Start("X12");
  Define("BEG", kBeg);
  EXPECT_EQ(Process("BEG*00", "BEG", "*", 5), (Values{"00", "", "", "", ""}));
  EXPECT_EQ(state_->reporting.ErrorRecords, "1|D1||BEG|353||1|D1||BEG|324||1|D1||BEG|373||");
  EXPECT_EQ(state_->reporting.ErrorCount, 3);
}

TEST_F(Elements, X12Cutting) {
  struct Case {
    char elementSeparator;
    const char* record;
    Values values;
  };
  const Case cases[] = {
      {'*', "N1*ST*ACME*9", {"ST", "ACME", "9"}},
      {'*', "N1*ST*ACME*", {"ST", "ACME", ""}},
      {'*', "N1*ST", {"ST", "", ""}},
      {'*', "N1**ACME", {"", "ACME", ""}},
      // The cell "*" stands for the separator the interchange declared.
      {'|', "N1|ST|A*B|9", {"ST", "A*B", "9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("X12");
    state_->source.separators.x12ElementSeparator = c.elementSeparator;
    Define("N1", {{"1", "98", "*"}, {"2", "93", "*"}, {"3", "67", "*"}});
    EXPECT_EQ(Process(c.record, "N1", "*", 3), c.values);
  }
}

TEST_F(Elements, X12Composites) {
  struct Case {
    const char* compositeRequirement;
    const char* record;
    Values values;
    const char* errorRecords;
  };
  const Case cases[] = {
      {"M", "SV1*HC:99213*100", {"HC", "99213", "100"}, ""},
      {"M", "SV1*HC*100", {"HC", "", "100"}, "1|D1||SV1|234||"},
      {"M", "SV1**100", {"", "", "100"}, "1|D1||SV1|235||1|D1||SV1|234||"},
      // Components of an optional composite are never missing.
      {"O", "SV1**100", {"", "", "100"}, ""},
      // A second component separator stays in the last component's value.
      {"O", "SV1*HC:1:2*100", {"HC", "1:2", "100"}, "1|D61||SV1|234|1:2|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.compositeRequirement) + " " + c.record);
    Start("X12");
    Define("SV1", {{"1", "C003", "*", c.compositeRequirement, "C"},
                   {"2", "235", ":", "M", "DC"},
                   {"3", "234", "*", "M", "DC"},
                   {"4", "782", "*", "O"}});
    EXPECT_EQ(Process(c.record, "SV1", "*", 4), c.values);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errorRecords);
  }
}

TEST_F(Elements, X12CompositeAtTheEndOfTheSegment) {
  for (const auto& [record, values] :
       {std::pair<const char*, Values>{"REF*ZZ*A:B", {"ZZ", "A", "B"}},
        std::pair<const char*, Values>{"REF*ZZ*A", {"ZZ", "A", ""}},
        std::pair<const char*, Values>{"REF*ZZ", {"ZZ", "", ""}}}) {
    SCOPED_TRACE(record);
    Start("X12");
    Define("REF", {{"1", "128", "*"},
                   {"2", "C040", "*", "O", "C"},
                   {"3", "128a", ":", "O", "DC"},
                   {"4", "127", ":", "O", "DC"}});
    EXPECT_EQ(Process(record, "REF", "*", 4), values);
  }
}

// The interchange header keeps its terminator; its last element is the
// component separator itself.
TEST_F(Elements, X12InterchangeHeaderLastElement) {
  Start("X12");
  Define("ISA", {{"1", "I01", "*"}, {"2", "I15", "*"}, {"3", "I16", "*"}});
  EXPECT_EQ(Process("ISA*00*P*:~", "ISA", "*", 3), (Values{"00", "P", ":"}));
  EXPECT_EQ(state_->reporting.ErrorCount, 0);
}

// A TAB record with fewer fields than elements: every element ends at TAB,
// so the values fill the first elements in order and the others are empty.
TEST_F(Elements, TabRecordWithFewerFields) {
  struct Case {
    const char* record;
    Values values;
  };
  const Case cases[] = {
      {"REC\tA\tB\tC\tD", {"A", "B", "C", "D"}},
      {"REC\tA\tB\t\t", {"A", "B", "", ""}},
      {"REC\tA2\tB2", {"A2", "B2", "", ""}},
      {"REC\tA", {"A", "", "", ""}},
      {"REC", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("TAB");
    // TAB formats cut at TAB whatever the cells say.
    Define("REC", {{"1", "F1", "\t", "M"}, {"2", "F2", ","}, {"3", "F3", "\t"}, {"4", "F4", ""}});
    EXPECT_EQ(Process(c.record, "REC", "\t", 4), c.values);
    EXPECT_EQ(state_->reporting.ErrorCount, 0);
  }
}

// Other delimited records: a separator that does not occur takes the rest
// only when the element in hand and every later one share it; otherwise the
// value is empty, the data stays, and the last element takes what is left.
TEST_F(Elements, DelimitedRecordWithFewerFields) {
  struct Case {
    const char* name;
    std::vector<const char*> separators;  // of the four elements
    const char* record;
    Values values;
  };
  const Case cases[] = {
      {"one separator", {",", ",", ",", ","}, "R,x,y", {"x", "y", "", ""}},
      {"mixed separators", {",", ",", ";", ","}, "R,x", {"", "", "", "x"}},
      {"one separator from the third on", {",", ";", ",", ","}, "R,x;y", {"", "x", "y", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start("CSV");
    std::vector<RowCells> rows;
    for (size_t i = 0; i < c.separators.size(); ++i) {
      rows.push_back({std::to_string(i + 1), "F" + std::to_string(i + 1), c.separators[i]});
    }
    Define("R", rows);
    EXPECT_EQ(Process(c.record, "R", ",", 4), c.values);
  }
}

TEST_F(Elements, DelimitedSeparatorGoesWithItsFirstCharacterOnly) {
  Start("CSV");
  Define("R", {{"1", "A", ";;"}, {"2", "B", ","}});
  EXPECT_EQ(Process("R,x;;y", "R", ",", 2), (Values{"x", ";y"}));
}

TEST_F(Elements, PositionalElementsTakeWhatIsLeft) {
  struct Case {
    const char* record;
    Values values;
  };
  const Case cases[] = {
      {"HDRABCDE12345", {"ABCDE", "12345"}},
      {"HDRABCDE123", {"ABCDE", "123"}},
      {"HDRABC", {"ABC", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Start("FIXED80");
    Define("HDR", {{"1", "NAME", "", "M", "", "5"}, {"2", "CODE", "", "M", "", "5"}});
    EXPECT_EQ(Process(c.record, "HDR", "", 2), c.values);
  }
}

TEST_F(Elements, MappingLinesListEveryElement) {
  Start("X12");
  Define("N1", {{"1", "98", "*"},
                {"2", "C0", "*", "O", "C"},
                {"3", "93", ":", "O", "DC"},
                {"4", "67", "*", "O", "DC"}});
  state_->source.RecordCount = 6;
  state_->recognition.SegmentId = "N1";
  state_->recognition.SetSegmentSeparator("*");
  StartMapLines(*state_);
  EXPECT_EQ(Process("N1*ST*A:B", "N1", "*", 4, "N1"), (Values{"ST", "A", "B"}));
  // The positions line shows the SEPARATOR cells as the definition holds
  // them, also for the last element.
  EXPECT_EQ(state_->mapping.MapPositionsLine, "#6\tN1\t*\t98\t*\t93\t:\t67\t*");
  EXPECT_EQ(state_->mapping.MapValuesLine, "\t(N1)\tST\tA\tB");
}

TEST_F(Elements, PerLoopVariantsOfRequirementAndPattern) {
  struct Case {
    const char* loop;
    const char* errorRecords;
  };
  for (const Case c :
       {Case{"N1", "1|D1|N1|N1|98||1|D5|N1|N1|93|ABCD|"}, Case{"N2", ""}, Case{"", ""}}) {
    SCOPED_TRACE(c.loop);
    Start("X12");
    Define("N1",
           {{"1", "98", "*", "O|N2/O|N1/M"}, {"2", "93", "*", "O", "", "", "A1..5|N1/A1..3"}});
    Process("N1**ABCD", "N1", "*", 2, c.loop);
    EXPECT_EQ(state_->reporting.ErrorRecords, c.errorRecords);
  }
}

TEST_F(Elements, HierarchyAndSegmentCountOfTransactionSets) {
  Start("X12");
  Define("ST", {{"1", "143", "*"}, {"2", "329", "*"}});
  Define("HL", {{"1", "628", "*"}, {"2", "734", "*"}, {"3", "735", "*"}, {"4", "736", "*"}});
  Define("SE", {{"1", "96", "*"}, {"2", "329", "*"}});
  const struct {
    const char* record;
    int elements;
  } records[] = {
      {"ST*856*0001", 2}, {"HL*1*7*S*1", 4},  // the first HL's parent is not checked
      {"HL*3*1*O*1", 4},                      // expected 2
      {"HL*3*5*I*0", 4},                      // 5 was never a parent
      {"HL*4*3*I", 4},    {"SE*6*0001", 2},  {"ST*856*0002", 2},
      {"HL*1**S*1", 4},   {"HL*2*3*O", 4},  // 3 was a parent of the previous set only
      {"SE*5*0002", 2},                     // four records
  };
  for (const auto& r : records) {
    const std::string record = r.record;
    Process(record, record.substr(0, 2), "*", r.elements);
  }
  EXPECT_EQ(state_->reporting.ErrorRecords,
            "3|D102||HL|628|3|4|D102||HL|734|5|9|D102||HL|734|3|10|T4||SE|96|5|");
  EXPECT_EQ(state_->x12Set.ak5Codes[0], "4");
  const std::string file = ErrorFile();
  EXPECT_NE(file.find("\r\nD102 : HL Hierarchy Error - Expected ID Number: 2 (D.E.628 PO: 1 "
                      "/HL PO: 10 )\r\nRECORD #3 : HL*3*1*O*1\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("\r\nD102 : HL Hierarchy Error - Wrong Parent ID Number (D.E.734 PO: 2 "
                      "/HL PO: 10 )\r\nRECORD #4 : HL*3*5*I*0\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(file.find("\r\nT4 : Number of Included Segments Does Not Match Actual Count  "
                      "(D.E.96 PO: 1 /SE PO: 10 )\r\nRECORD #10 : SE*5*0002\r\n\r\n"),
            std::string::npos);
}

TEST_F(Elements, ANonNumberHl01CountsAsZero) {
  Start("X12");
  Define("HL", {{"1", "628", "*"}});
  Process("HL*A", "HL", "*", 1);
  EXPECT_EQ(state_->reporting.ErrorRecords, "1|D102||HL|628|A|");
  EXPECT_NE(
      ErrorFile().find("\r\nD102 : HL Hierarchy Error - Expected ID Number: 1 (D.E.628 PO: 1 "),
      std::string::npos);
}

TEST(ElementRows, SelectLoopVariant) {
  struct Case {
    const char* cell;
    const char* loop;
    const char* value;
  };
  const Case cases[] = {
      {"M", "N1", "M"},    {"O|N1/M", "N1", "M"},      {"O|N1/M", "N2", "O"},
      {"O|N1/M", "", "O"}, {"O|N1/M|N2/C", "N2", "C"}, {"O|N1/M|N1/C", "N1", "M"},
      {"|N1/M", "N3", ""}, {"A|N1/x/y", "N1", "x/y"},  {"A|N1", "N1", "A"},
      {"A|/B", "", "B"},   {"A|N1/", "N1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cell) + " " + c.loop);
    EXPECT_EQ(SelectLoopVariant(c.cell, c.loop), c.value);
  }
}

TEST(ElementRows, ExclusionMakesTheElementOptionalWithoutCodes) {
  const TableRow row = {"N1", "2", "93", "", "*", "M", "name", "X|N2/A1..3", "", "codes.csv", ""};
  const ElementRow excluded = ReadElementRow(row, "N1");
  EXPECT_EQ(excluded.pattern, "X");
  EXPECT_EQ(excluded.requirement, "O");
  EXPECT_EQ(excluded.codeList, "");
  const ElementRow kept = ReadElementRow(row, "N2");
  EXPECT_EQ(kept.pattern, "A1..3");
  EXPECT_EQ(kept.requirement, "M");
  EXPECT_EQ(kept.codeList, "codes.csv");
}

TEST(ElementRows, PositionAndLengthMustBeNumbers) {
  TableRow row = {"N1", "x", "93", "", "*", "M", "name", "", "", "", ""};
  EXPECT_THROW(ReadElementRow(row, ""), EngineError);
  row[1] = "2";
  row[3] = "five";
  EXPECT_THROW(ReadElementRow(row, ""), EngineError);
  row[3] = "";
  EXPECT_EQ(ReadElementRow(row, "").length, 0);
}

// What a run reads of the element rows is kept with a parsed definition and
// shared by the runs that read the file unchanged. Whatever a run changes,
// and a file rewritten on disk, must give what a run reading the rows
// afresh gives.
TEST_F(Elements, KeptElementRowsGiveWhatRowsReadAfreshGive) {
  const std::filesystem::path path = dir_ / "beg.for";
  const auto text = [](const std::string& id, const std::string& requirement) {
    std::string t = "FORMAT6+X12\r\n";
    for (const char* cell : {"010", "BEG", "*", "M", "name", "1", "3", "", "", "", ""}) {
      t += std::string("RECDIC+") + cell + "\r\n";
    }
    const std::vector<std::vector<std::string>> rows = {
        {"BEG", "1", "587", "", "*", "M", "name", "", "", "", ""},
        {"BEG", "2", id, "", "*", requirement, "name", "", "", "", ""},
        {"BEG", "3", "324", "", "*", "M", "name", "", "", "", ""},
    };
    for (const auto& row : rows) {
      for (const std::string& cell : row) t += "RECDATA+" + cell + "\r\n";
    }
    return t;
  };
  // Same size, same modification time: only the bytes tell.
  const auto rewrite = [&path](const std::string& bytes) {
    const auto stamp = std::filesystem::last_write_time(path);
    engine_test::WriteFile(path, bytes);
    std::filesystem::last_write_time(path, stamp);
  };
  struct Outcome {
    Values values;
    std::string errors;
    std::string location;
  };
  // One run on the file as it is now, which changes the second element row
  // once its caches are built when asked to.
  const auto run = [&](bool change) {
    settings_.SourceMapFile = path.string();
    Start("X12");
    LoadSourceMap(*state_);
    BuildRecognitionCaches(*state_);
    Outcome outcome;
    outcome.values = Process("BEG*00*SA*PO1", "BEG", "*", 3);
    if (change) {
      state_->definitions.Tarraysg3.Set(2, kElementId, "999");
      state_->definitions.Tarraysg3.Set(2, kElementMoc, "M");
    }
    const Values second = Process("BEG*00**PO1", "BEG", "*", 3);
    outcome.values.insert(outcome.values.end(), second.begin(), second.end());
    outcome.errors = state_->reporting.ErrorRecords;
    outcome.location = state_->reporting.ElementLocation();
    return outcome;
  };
  struct Case {
    const char* name;
    bool changeInFirstRun;
    bool rewrittenBetween;
    bool changeInSecondRun;
  };
  const Case cases[] = {
      {"the next run on the same definition", false, false, false},
      {"the run after one that changed the rows", true, false, false},
      {"a run that changes the rows", false, false, true},
      {"two runs that change the rows", true, false, true},
      {"the definition rewritten on disk between runs", false, true, false},
      {"rewritten after a run that changed the rows", true, true, false},
      {"rewritten, then changed by the run", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearDefinitionCache();
    engine_test::WriteFile(path, text("353", "O"));
    run(c.changeInFirstRun);
    if (c.rewrittenBetween) rewrite(text("354", "M"));
    const Outcome kept = run(c.changeInSecondRun);
    ClearDefinitionCache();
    const Outcome fresh = run(c.changeInSecondRun);
    EXPECT_EQ(kept.values, fresh.values);
    EXPECT_EQ(kept.errors, fresh.errors);
    EXPECT_EQ(kept.location, fresh.location);
    // The second record lacks the second element: an error only where the
    // rows ask for it.
    EXPECT_EQ(fresh.errors.empty(), !c.rewrittenBetween && !c.changeInSecondRun) << fresh.errors;
  }
  ClearDefinitionCache();
}

}  // namespace
}  // namespace norq
