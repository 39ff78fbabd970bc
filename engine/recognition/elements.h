// The elements of a recognized segment: cutting the segment's element data
// into one value per element row, checking each value, and handing it to the
// mapping lines and the crosswalk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/state/run_state.h"

namespace norq {

// A cell that holds "|" carries per-loop variants: "default|loop/value|..."
// (any number of loop/value pairs). Returns the value of the first variant
// whose loop is loopId, else the default (the text before the first "|").
std::string SelectLoopVariant(std::string_view cell, std::string_view loopId);

// What one element row (Tarraysg3) says, with the variants of the current
// loop chosen.
struct ElementRow {
  std::string segment;
  int32_t position = 0;
  std::string id;           // COMPOSITE/DATA ELEMENT
  int32_t length = 0;       // fixed length of positional data; 0 = none
  std::string separator;    // SEPARATOR cell as written
  std::string requirement;  // M/O/C
  std::string pattern;
  std::string formula;
  std::string codeList;  // STD CODES
  std::string kind;      // "C" composite header, "DC" component, "" simple

  // The length part of pattern, read once by ReadElementRow so that
  // checking a value reads no number and may take the short cut of a value
  // the pattern surely passes. With patternRead false (a row built field by
  // field) the checks read the pattern the general way.
  bool patternRead = false;
  bool patternHasLength = false;
  int32_t patternMinimum = 0;
  int32_t patternMaximum = 0;
};

// Raises EngineError when POSITION or a non-empty LENGTH is not a number.
// An "X" pattern makes the element optional and drops its code list.
ElementRow ReadElementRow(const TableRow& row, std::string_view loopId);

// A segment's element data and how far it is cut, and whether the
// composite whose components are being cut is required (its requirement
// is "M").
struct ElementCursor {
  ElementCursor() = default;
  // Cuts the text held elsewhere, in place.
  explicit ElementCursor(std::string& elsewhere) : data(elsewhere) {}
  // data names the cursor's own text or the one it was given: a copy would
  // cut the original's.
  ElementCursor(const ElementCursor&) = delete;
  ElementCursor& operator=(const ElementCursor&) = delete;

  std::string own;
  std::string& data = own;  // the segment's element data
  size_t at = 0;            // data before at is cut already
  bool compositeRequired = false;
  // Delimited records: the element in hand and every later one of the
  // segment end at one separator (a TAB record, a uniformly delimited one).
  // Set by ProcessSegmentElements for each element it cuts the general way.
  bool uniformRest = false;

  std::string_view Rest() const { return std::string_view(data).substr(at); }
};

// Cuts the next value for element out of cursor.data into SelfValue and
// reports a missing mandatory value (D1) where the source format asks for
// it. last: the element sits at the segment's last position. X12 elements
// also get the hierarchy and segment-count checks. EDIFACT release pairs are
// restored in the value. The elements most X12 and EDIFACT segments are
// made of are cut by a short cut; CutElementGenerally cuts every element
// the general way, through the cutters below, with the same outcome.
void CutElement(RunState& state, ElementCursor& cursor, const ElementRow& element, bool last);
void CutElementGenerally(RunState& state, ElementCursor& cursor, const ElementRow& element,
                         bool last);

// The two cutters of the separator-led formats; separator is the one in
// effect (the cell as written; for the last X12 element the terminator).
void NextElement(RunState& state, ElementCursor& cursor, const ElementRow& element,
                 std::string_view separator);
void NextX12Element(RunState& state, ElementCursor& cursor, const ElementRow& element,
                    std::string_view separator);

// For each element row of state.recognition.SegmentId: cut the element out
// of the record, validate it, add it to the mapping lines and apply every
// crosswalk row that names it.
void ProcessSegmentElements(RunState& state);

// Reads the element rows of each segment id from table (Tarraysg3), in
// table order, each read once (numbers converted, location text built)
// unless its cells hold loop variants or numbers that are none; those rows
// are read when their segment comes, so a bad number still ends the run
// only there. ProcessSegmentElements uses the run's index (see
// BuildRecognitionCaches), read again when Tarraysg3 changed since; without
// it each segment reads its rows afresh.
std::shared_ptr<const RecognitionCaches::ElementIndex> ReadElementIndex(
    const GenerationTable& table);

}  // namespace norq
