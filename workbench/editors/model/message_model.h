// The workbench's message definition in memory: seven header fields and the
// two grids of the message editor (segments and their elements), read with
// the engine's definition reader and written with the tagged-line writer.
// The message editor edits it; the crosswalk editor, the wizards and the
// manual input take their message from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/definitions/message_definition.h"
#include "workbench/shell/model/form_model.h"
#include "workbench/shell/model/prompt.h"

namespace editors {

// Column titles of the two grids; a cell's column is its cell in the file.
inline constexpr std::string_view kSegmentTitles[norq::kDefinitionCells] = {
    "POSITION", "LOOP/SEGMENT", "SEPARATOR",    "M/O/C", "NAME", "REPEAT", "NO of DATA ELEMENTS",
    "RULE",     "PARENT",       "LEVEL/ANCHOR", "L/S"};
inline constexpr std::string_view kElementTitles[norq::kDefinitionCells] = {
    "SEGMENT", "POSITION", "COMPOSITE/DATA ELEMENT",   "LENGTH",    "SEPARATOR", "M/O/C",
    "NAME",    "PATTERN",  "FORMULA/REPEAT COMPOSITE", "STD CODES", "C/D"};

// The standard words the editor offers; any other word may be typed.
inline constexpr std::string_view kFormatWords[] = {
    "EDIFACT", "XMLDTD", "XMLXSD",      "XMLRNM",      "X12", "IDOC",  "FORM",
    "FIXED80", "TITLED", "TITLED_FORM", "HEADER_FORM", "TAB", "TABNSI"};
// The file layouts a file can be read in ("4.0" the current one).
inline constexpr std::string_view kLayoutChoices[] = {"4.0", "3.1", "2.2"};

inline constexpr std::string_view kNoFileName = "File name must be specified";
inline constexpr std::string_view kNoMessageCode = "The Message code must be specified";
inline constexpr std::string_view kOverwriteMessage = "OK to overwrite %s";

// "4.0" and any unknown text read the current layout.
norq::DefinitionLayout LayoutOf(std::string_view choice);

// Code and version as the file name gives them: ORDERS_D96A.for is ORDERS
// and D96A, ORDERS.for is ORDERS and no version.
struct MessageName {
  std::string code, version;
};
MessageName MessageNameOf(std::string_view path);

// The file name a message is saved under: code, "_" and version when there
// is one, ".for".
std::string MessageFileName(std::string_view code, std::string_view version);

// Why a code or version cannot become part of a file name; empty when it can.
std::string NameFault(std::string_view what, std::string_view value);

class MessageModel {
 public:
  MessageModel();

  // Header fields (Edit1 .. Edit6, edit7).
  std::string code, version, release, agency, revision, date, standard;
  // Row 0 holds the titles; data rows from 1.
  shell::Control StringGrid2;  // segments
  shell::Control StringGrid3;  // elements

  // Titles into row 0 of both grids.
  void gridinit();
  // Both grids back to their titles and one empty row.
  void cleangrids();

  // Reads a file in the layout chosen; code and version come from its name.
  // Throws base::FileError; the model is then unchanged.
  void Load(const std::string& path, std::string_view layoutChoice = "4.0");
  // The same from lines already read.
  void Assign(const norq::MessageDefinition& definition);
  // The message in the engine's form (rows from 1, 11 cells each).
  norq::MessageDefinition Definition() const;
  // The file's text: header lines, then every segment row and every element
  // row as 11 lines each. Throws std::invalid_argument for a cell holding a
  // line break.
  std::string FileText() const;

  int SegmentRows() const { return static_cast<int>(StringGrid2.cells.size()) - 1; }
  int ElementRows() const { return static_cast<int>(StringGrid3.cells.size()) - 1; }
  const std::string& Segment(int row, std::size_t cell) const;
  const std::string& Element(int row, std::size_t cell) const;
  // Format word tests over the standard field.
  bool IsXml() const;
  bool IsEdifactOrX12() const;
};

// Saves the model beside oldPath under its own name. Refuses, writing
// nothing and telling why: no file name, no code, a code or version that
// cannot be a file name, a cell that cannot be written; asks before it
// replaces another existing file. Returns the path written.
std::optional<std::string> SaveMessage(const MessageModel& model, const std::string& oldPath,
                                       shell::Prompt& prompt);

}  // namespace editors
