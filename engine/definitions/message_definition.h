// Message definition files (.for): the format word of a message, its segment
// rows and its element rows, read into the engine's tables.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/state/run_state.h"
#include "platform/base/file_stamp.h"

namespace norq {

// Cells of a segment row ("RECDIC+" lines) in file order; a source segment
// row carries two use counters after them.
enum SegmentCell : size_t {
  kSegmentPosition = 0,
  kSegmentId = 1,  // LOOP/SEGMENT: the segment id, or the loop id on a loop row
  kSegmentSeparator = 2,
  kSegmentMoc = 3,
  kSegmentName = 4,
  kSegmentRepeat = 5,
  kSegmentElementCount = 6,
  kSegmentRule = 7,
  kSegmentParent = 8,
  kSegmentLevel = 9,  // LEVEL/ANCHOR
  kSegmentKind = 10,  // "L" on a loop row
  kSegmentLoopUses = 11,
  kSegmentTotalUses = 12,
};

// Cells of an element row ("RECDATA+" lines) in file order.
enum ElementCell : size_t {
  kElementSegment = 0,
  kElementPosition = 1,
  kElementId = 2,  // COMPOSITE/DATA ELEMENT
  kElementLength = 3,
  kElementSeparator = 4,
  kElementMoc = 5,
  kElementName = 6,
  kElementPattern = 7,
  kElementFormula = 8,
  kElementStdCodes = 9,
  kElementComposite = 10,  // "C" composite header, "DC" its component
};

constexpr size_t kDefinitionCells = 11;
constexpr size_t kSourceSegmentColumns = 13;

struct MessageDefinition {
  std::string messageCode;        // FORMAT+
  std::string version;            // FORMAT1+
  std::string release;            // FORMAT2+
  std::string controllingAgency;  // FORMAT3+
  std::string revision;           // FORMAT4+
  std::string date;               // FORMAT5+
  std::string formatWord;         // FORMAT6+, as written
  Table segments;                 // row 0 empty
  Table elements;                 // row 0 empty
};

// Reads a definition file. "RECDIC+" and "RECDATA+" lines fill one run of 11
// cells together; the 11th line decides whether the cells form a segment or
// an element row, and cells left over at the end are dropped. Segment rows
// get segmentColumns cells (the extra ones "0"). Raises base::FileError.
MessageDefinition ReadMessageDefinition(const std::string& path, size_t segmentColumns);
// The same over the lines of a file already read.
MessageDefinition ParseMessageDefinition(const std::vector<std::string>& lines,
                                         size_t segmentColumns);

// The cell layouts a definition file can be written in: the current one of 11
// cells a row, and two older ones of fewer cells, which only the editor
// reads. "3.1" has 8 segment cells (POSITION .. RULE) and 6 element cells
// (SEGMENT .. M/O/C); "2.2" has 7 segment cells (POSITION .. NO of DATA
// ELEMENTS) and 4 element cells (POSITION .. SEPARATOR), the element's
// SEGMENT being the LOOP/SEGMENT of the segment row completed before it.
enum class DefinitionLayout { Current, Older31, Older22 };

// Reads lines in a layout: a row is complete when the line that arrives
// brings its kind's number of cells; missing cells stay empty, so a row
// always has 11 cells (segment rows segmentColumns).
MessageDefinition ParseMessageDefinition(const std::vector<std::string>& lines,
                                         size_t segmentColumns, DefinitionLayout layout);

// Read SourceMapFile into Tarraysg2 / Tarraysg3 and DestMapFile into
// Tarraysg22 / Tarraysg33. Raise EngineError naming the file. stampNow: see
// ParseFileCached.
void LoadSourceMap(RunState& state, const std::optional<base::FileStamp>* stampNow = nullptr);
void LoadDestMap(RunState& state, const std::optional<base::FileStamp>* stampNow = nullptr);

// A lookup made from the target definition's segment and element rows
// together, kept with the definition LoadDestMap read and shared by every run
// that reads both tables as stored: made by make (from the run's two tables)
// for the first run that asks, and never changed after. Null when the run has
// changed either table or read it from elsewhere. What is handed out holds
// the definition alive.
std::shared_ptr<const void> KeptTargetLookup(
    const RunState& state, const void* tag,
    const std::function<std::shared_ptr<const void>()>& make);

}  // namespace norq
