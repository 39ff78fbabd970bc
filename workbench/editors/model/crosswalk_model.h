// The crosswalk as the workbench edits it: the file's header values and its
// rows of eight cells, and the plain operations on those rows (the zoom
// split, rows built from a message, the X12 skeleton, the cross reference
// and the formula report). No widget and no prompt in here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_model.h"

namespace editors {

enum CrosswalkColumn : int {
  kSourceSegment = 0,
  kSourceElement = 1,
  kDestSegment = 2,
  kDestElement = 3,
  kFormula = 4,
  kCommit = 5,
  kBeforeCommit = 6,
  kAfterCommit = 7,
};
inline constexpr int kCrosswalkCells = 8;

inline constexpr std::string_view kCrosswalkTitles[kCrosswalkCells] = {
    "SOURCE SEGMENT", "SOURCE DATA ELEMENT", "DEST SEGMENT", "DEST DATA ELEMENT", "FORMULA",
    "COMMIT",         "BEFORE COMMIT",       "AFTER COMMIT"};
inline constexpr std::string_view kZoomTitles[2] = {"DEST DATA ELEMENT", "FORMULA"};
inline constexpr std::string_view kMemElement = "@MEM";

using CrosswalkRow = std::vector<std::string>;  // kCrosswalkCells cells
using CrosswalkRows = std::vector<CrosswalkRow>;

// Cells a row holds in the layout chosen: 6 for "3.1", else 8.
int CrosswalkCellsPerRow(std::string_view layoutChoice);

// Name and Version as the file name gives them: ORDERS_4010.fil is ORDERS
// and 4010, A_B_C.fil is A_B and C, ORDERS.fil is ORDERS and no version.
MessageName CrosswalkNameOf(std::string_view path);
// Name, "_" and Version when there is one, ".fil".
std::string CrosswalkFileName(std::string_view name, std::string_view version);

struct CrosswalkContent {
  std::string filterType;  // FILTER+
  std::string source;      // FILTER2+
  std::string target;      // FILTER3+
  CrosswalkRows rows;      // always eight cells; cells beyond the layout empty
};

// The file's text read in the layout chosen. Throws base::FileError.
CrosswalkContent ReadCrosswalk(const std::string& path, std::string_view layoutChoice);

// The mode word the file keeps: EDIT and SIMPLE stay, any other word gives
// way to the Name.
std::string CrosswalkWord(std::string_view filterType, std::string_view name);

// The whole file: FILTER+ word, FILTER1+ name, the two messages, then every
// row as eight "MAP+" lines. Throws std::invalid_argument for a cell
// holding a line break.
std::string CrosswalkFileText(std::string_view word, std::string_view name, std::string_view source,
                              std::string_view target, const CrosswalkRows& rows);

// A message field as saved: the bare file name when it lies in messageDir.
std::string StoredMessageName(std::string_view field, std::string_view messageDir);
// A message field as loaded: a bare name is completed with messageDir.
std::string MessagePathOf(std::string_view field, std::string_view messageDir);

// The file a stored message name means: the path itself when it exists,
// else a file of its folder whose name differs only in letter case (names
// written on case-blind systems), else the path unchanged.
std::string ExistingPathIgnoringCase(const std::string& path);

// Items of a ","-separated list ("" is one empty item).
std::vector<std::string> ListItems(std::string_view list);
std::string JoinItems(const std::vector<std::string>& items, char separator = ',');

// The zoom rows of a row: one per item of the longer of the two lists.
std::vector<std::vector<std::string>> ZoomRows(std::string_view destElements,
                                               std::string_view formulae);

// The rows Load Source Message builds: one per element of every segment of
// the message; an EDIT crosswalk also maps each element onto itself and
// commits on the segment's last element.
CrosswalkRows SourceMessageRows(const MessageModel& source, bool editType);

// The elements of a target segment, composites included, in order; empty
// when the message has no element row of that segment.
std::vector<std::string> SegmentElements(const MessageModel& target, std::string_view segment);

// The code of an element in a generated formula: "01", "03-02".
std::string TwoDigits(int number);

// The rows the X12 generator appends after a row holding source and
// element: the interchange number row and one row per target segment.
CrosswalkRows X12Rows(const MessageModel& target, std::string_view source, std::string_view element,
                      bool oneTransactionSet);

// The cross reference: title row ("", "001", ...) and three rows per target
// segment of every committing row, then one empty row.
std::vector<std::vector<std::string>> CrossReference(const CrosswalkRows& rows,
                                                     const MessageModel& target);

// The formula report as tree text (one node a line, depth in TABs), unsorted.
std::string CrosswalkFormulaeText(const CrosswalkRows& rows);

}  // namespace editors
