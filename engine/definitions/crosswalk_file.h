// Crosswalk files (.fil): the mode word and the rows that map source
// elements to target records.
#pragma once

#include <cstddef>
#include <string>

#include "engine/state/run_state.h"

namespace norq {

// Cells of a crosswalk row: the 8 "MAP+" lines of the file and the marker
// the engine sets once an "H" row has fired.
enum CrosswalkCell : size_t {
  kCrosswalkSourceSegment = 0,
  kCrosswalkSourceElement = 1,
  kCrosswalkDestSegment = 2,
  kCrosswalkDestElement = 3,
  kCrosswalkFormula = 4,
  kCrosswalkCommit = 5,
  kCrosswalkBeforeCommit = 6,
  kCrosswalkAfterCommit = 7,
  kCrosswalkHeaderMarker = 8,
};

constexpr size_t kCrosswalkFileCells = 8;
constexpr size_t kCrosswalkColumns = 9;

// Reads FilterFile: FILTER+ into crosswalkWord, every 8 "MAP+" lines into a
// row of Tfiltergrid (rows from 1; an incomplete last row is dropped).
// Raises EngineError naming the file.
void LoadFilter(RunState& state);

// EDIT or SIMPLE choose the crosswalk's edit mode; any other word is NOEDIT.
CrosswalkMode CrosswalkModeOf(const std::string& word);

}  // namespace norq
