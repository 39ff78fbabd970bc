// Crosswalk files (.fil): the mode word and the rows that map source
// elements to target records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/state/run_state.h"
#include "platform/base/file_stamp.h"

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

// A crosswalk file's lines as read: the last FILTER+, FILTER2+ and FILTER3+
// values and the "MAP+" values grouped into rows of cellsPerRow (an
// incomplete last group is dropped). The engine and the workbench's editor
// both read through it.
struct CrosswalkText {
  std::string word;    // FILTER+
  std::string source;  // FILTER2+
  std::string target;  // FILTER3+
  std::vector<std::vector<std::string>> rows;
};
CrosswalkText ParseCrosswalkText(std::string_view bytes, size_t cellsPerRow = kCrosswalkFileCells);

// Reads FilterFile: FILTER+ into crosswalkWord, every 8 "MAP+" lines into a
// row of Tfiltergrid (rows from 1; an incomplete last row is dropped).
// Raises EngineError naming the file. stampNow: see ParseFileCached.
void LoadFilter(RunState& state, const std::optional<base::FileStamp>* stampNow = nullptr);

// EDIT or SIMPLE choose the crosswalk's edit mode; any other word is NOEDIT.
CrosswalkMode CrosswalkModeOf(const std::string& word);

}  // namespace norq
