// The message as a tree and as reports: the text of the editor's tree (one
// line a node, its depth in leading TABs), that text loaded into nodes, the
// formulae report, the details of an element, and the two tools that copy
// cells from other files into the element grid.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_model.h"
#include "workbench/shell/model/object_tree.h"

namespace editors {

// Lines end in CR LF. Loops nest by their LEVEL/ANCHOR and segments under
// their PARENT; XML messages indent each segment by its LEVEL/ANCHOR.
// Throws std::invalid_argument naming the segment when an XML message's
// LEVEL/ANCHOR is not a number.
std::string MessageTreeText(const MessageModel& model);

// The nodes of a tree text, top-level nodes in order. Throws
// std::invalid_argument naming the line when a line is more than one level
// deeper than the line before it (or the first line is not at the top).
std::vector<shell::TreeNode> LoadTreeText(std::string_view text);

// Every level sorted by node text, letters without regard to case, equal
// texts kept in the order written.
void SortTree(std::vector<shell::TreeNode>& nodes);

// The four sections of the formulae report, unsorted.
std::string FormulaeReportText(const MessageModel& model);

// The cells of every element row whose COMPOSITE/DATA ELEMENT is the node's
// text; empty when none.
std::string ElementDetails(const MessageModel& model, std::string_view nodeText);

// The first element row of the segment on a segment row; nothing when none.
std::optional<int> FirstElementRow(const MessageModel& model, int segmentRow);

// STD CODES of every element row whose id a line of the validation code
// file names (between the CODE cell's first and second point) becomes
// codesName. Throws base::FileError with the model unchanged.
void FillStandardCodes(MessageModel& model, const std::string& codesPath,
                       std::string_view codesName);

// PATTERN of every element row whose SEGMENT and id an element row of the
// other message has becomes that row's PATTERN, also an empty one. Throws
// base::FileError with the model unchanged.
void CopyPatterns(MessageModel& model, const std::string& otherMessagePath);

}  // namespace editors
