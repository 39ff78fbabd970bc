/*
 * Keeps a message as seven header strings plus two title-topped grid controls and converts both
 * ways with the engine's MessageDefinition. Load reads tagged lines, parses them, replaces code
 * and version with those taken from the file name and hands the result to Assign, which fills the
 * grids and rewrites their titles. Saving goes the other way: Definition rebuilds tables from the
 * grids, FileText writes them as tagged lines, and SaveMessage checks the names, asks before
 * replacing another file and writes it.
 */
#include "workbench/editors/model/message_model.h"

#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/text/tagged_line.h"

namespace editors {

namespace {

// Returned by reference for any cell outside the grids, so it must outlive every caller.
const std::string kNoCell;

void Titles(shell::Control& grid, const std::string_view (&titles)[norq::kDefinitionCells]) {
  // Row 0 is created when missing; fixedRows of 1 keeps it as the title row.
  if (grid.cells.empty()) grid.cells.emplace_back();
  grid.cells[0].assign(std::begin(titles), std::end(titles));
  grid.fixedRows = 1;
}

void Clean(shell::Control& grid) {
  // Keeps row 0 and replaces every data row by one row of empty cells.
  grid.cells.resize(1);
  grid.cells.emplace_back(norq::kDefinitionCells);
}

// Rows from 1 of an engine table, 11 cells each, below the title row.
void FillGrid(shell::Control& grid, const norq::Table& table) {
  // Row 0 is kept, so the titles survive and only data rows are replaced; each table row is padded
  // or cut to the definition width.
  grid.cells.resize(1);
  for (std::size_t row = 1; row < table.size(); ++row) {
    std::vector<std::string> cells(table[row].begin(), table[row].end());
    cells.resize(norq::kDefinitionCells);
    grid.cells.push_back(std::move(cells));
  }
}

norq::Table TableOf(const shell::Control& grid) {
  // Grid row 0 is skipped because it holds titles; each data row is padded or cut to the
  // definition width.
  norq::Table table = norq::EmptyTable(norq::kDefinitionCells);
  for (std::size_t row = 1; row < grid.cells.size(); ++row) {
    norq::TableRow cells(grid.cells[row].begin(), grid.cells[row].end());
    cells.resize(norq::kDefinitionCells);
    table.push_back(std::move(cells));
  }
  return table;
}

std::string Replace(std::string_view pattern, std::string_view value) {
  std::string text(pattern);
  const std::size_t at = text.find("%s");
  // Only the first %s is replaced; a pattern without one comes back unchanged.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

norq::DefinitionLayout LayoutOf(std::string_view choice) {
  if (choice == "3.1") return norq::DefinitionLayout::Older31;
  if (choice == "2.2") return norq::DefinitionLayout::Older22;
  return norq::DefinitionLayout::Current;
}

MessageName MessageNameOf(std::string_view path) {
  std::string name = base::FileNamePart(path);
  // The last underscore splits code from version: MY_MSG_D96A.for gives MY_MSG and D96A, A.B_C has
  // its underscore after the dot and gives A with no version, and _D96A.for gives an empty code
  // and version.
  const std::size_t underscore = name.rfind('_');
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (underscore == std::string::npos || (dot != std::string::npos && underscore > dot)) {
    return {stem, ""};
  }
  if (underscore == 0) return {"", ""};
  const std::size_t end = dot == std::string::npos ? name.size() : dot;
  return {name.substr(0, underscore), name.substr(underscore + 1, end - underscore - 1)};
}

std::string MessageFileName(std::string_view code, std::string_view version) {
  std::string name(code);
  if (!version.empty()) name.append("_").append(version);
  return name + ".for";
}

std::string NameFault(std::string_view what, std::string_view value) {
  for (const char c : value) {
    // Rejects both slashes and bytes 0 to 31 and 127; bytes from 128 up and an empty value pass.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32 || c == 127) {
      return "The " + std::string(what) + " \"" + std::string(value) +
             "\" cannot be part of a file name: it holds \"/\", \"\\\" or a control character";
    }
  }
  return {};
}

MessageModel::MessageModel() {
  // gridinit first gives each grid a row 0, which Clean keeps while adding one blank data row.
  gridinit();
  cleangrids();
}

void MessageModel::gridinit() {
  Titles(StringGrid2, kSegmentTitles);
  Titles(StringGrid3, kElementTitles);
}

void MessageModel::cleangrids() {
  Clean(StringGrid2);
  Clean(StringGrid3);
}

void MessageModel::Load(const std::string& path, std::string_view layoutChoice) {
  const std::vector<std::string> lines = tagged::ReadTaggedLines(path);
  norq::MessageDefinition definition =
      norq::ParseMessageDefinition(lines, norq::kDefinitionCells, LayoutOf(layoutChoice));
  // The name decides code and version; the header's own lines do not.
  const MessageName name = MessageNameOf(path);
  definition.messageCode = name.code;
  definition.version = name.version;
  // Assign is reached only after reading and parsing returned, so a throw from either leaves every
  // field as it was.
  Assign(definition);
}

void MessageModel::Assign(const norq::MessageDefinition& definition) {
  code = definition.messageCode;
  version = definition.version;
  release = definition.release;
  agency = definition.controllingAgency;
  revision = definition.revision;
  date = definition.date;
  standard = definition.formatWord;
  FillGrid(StringGrid2, definition.segments);
  FillGrid(StringGrid3, definition.elements);
  // FillGrid kept row 0 or created it empty, so the titles are written last; an engine table with
  // only its row 0 leaves a grid with no data row.
  gridinit();
}

norq::MessageDefinition MessageModel::Definition() const {
  norq::MessageDefinition definition;
  definition.messageCode = code;
  definition.version = version;
  definition.release = release;
  definition.controllingAgency = agency;
  definition.revision = revision;
  definition.date = date;
  definition.formatWord = standard;
  definition.segments = TableOf(StringGrid2);
  definition.elements = TableOf(StringGrid3);
  return definition;
}

std::string MessageModel::FileText() const {
  tagged::TaggedWriter writer;
  writer.Add("FORMAT+", code);
  writer.Add("FORMAT1+", version);
  writer.Add("FORMAT2+", release);
  writer.Add("FORMAT3+", agency);
  writer.Add("FORMAT4+", revision);
  writer.Add("FORMAT5+", date);
  writer.Add("FORMAT6+", standard);
  const norq::MessageDefinition definition = Definition();
  // Rows start at 1 to skip the table's row 0; every segment row is written before any element
  // row.
  for (std::size_t row = 1; row < definition.segments.size(); ++row) {
    writer.AddRow("RECDIC+", definition.segments[row]);
  }
  for (std::size_t row = 1; row < definition.elements.size(); ++row) {
    writer.AddRow("RECDATA+", definition.elements[row]);
  }
  return writer.Text();
}

const std::string& MessageModel::Segment(int row, std::size_t cell) const {
  // Row 0 and rows or cells out of range give the shared empty string instead of throwing.
  if (row < 1 || row >= static_cast<int>(StringGrid2.cells.size())) return kNoCell;
  const auto& cells = StringGrid2.cells[row];
  return cell < cells.size() ? cells[cell] : kNoCell;
}

const std::string& MessageModel::Element(int row, std::size_t cell) const {
  if (row < 1 || row >= static_cast<int>(StringGrid3.cells.size())) return kNoCell;
  const auto& cells = StringGrid3.cells[row];
  return cell < cells.size() ? cells[cell] : kNoCell;
}

// IsXml needs the word to start with XML, while the EDIFACT and X12 test finds either word
// anywhere in it.
bool MessageModel::IsXml() const { return base::StartsWith(standard, "XML"); }

bool MessageModel::IsEdifactOrX12() const {
  return standard.find("EDIFACT") != std::string::npos || standard.find("X12") != std::string::npos;
}

std::optional<std::string> SaveMessage(const MessageModel& model, const std::string& oldPath,
                                       shell::Prompt& prompt) {
  // The checks run in this order and each stops before anything is written: file name, code, code
  // then version as file-name parts, cell text, overwrite answer.
  if (oldPath.empty()) {
    prompt.Fail(std::string(kNoFileName));
    return std::nullopt;
  }
  if (model.code.empty()) {
    prompt.Fail(std::string(kNoMessageCode));
    return std::nullopt;
  }
  std::string fault = NameFault("message code", model.code);
  if (fault.empty()) fault = NameFault("version", model.version);
  if (!fault.empty()) {
    prompt.Fail(fault);
    return std::nullopt;
  }
  const std::string path =
      base::DirectoryPart(oldPath) + MessageFileName(model.code, model.version);
  std::string text;
  try {
    text = model.FileText();
  } catch (const std::invalid_argument& e) {
    prompt.Fail(e.what());
    return std::nullopt;
  }
  // Saving back to the same path replaces it without asking; only another existing file needs a
  // Yes, and No or Cancel both abandon the save.
  if (path != oldPath && base::FileExists(path)) {
    const shell::Answer answer =
        prompt.Message(shell::MessageKind::Confirmation, Replace(kOverwriteMessage, path),
                       shell::Buttons::YesNoCancel);
    if (answer != shell::Answer::Yes) return std::nullopt;
  }
  try {
    base::WriteFileAtomic(path, text);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return std::nullopt;
  }
  // The full path is returned, not the name part, so callers can compare it with the path they
  // passed.
  return path;
}

}  // namespace editors
