/*
 * Builds message definitions from outside descriptions. CreateMessage clears the editor, runs a
 * fill callback and the syntax check, rebuilds the tree, saves the message and moves FileName to
 * the name formed from code and version. One fill path is ImportStandardMessage, which either
 * hands iDOC, XSD and tab files to their loaders or reads four CSV description files into the
 * segment grid (StringGrid2) and the element grid (StringGrid3). Another is TextWizard, which
 * derives a single-segment layout from the first lines of a sample file. AddDefinitionRow appends
 * rows to either grid and reuses a trailing empty row.
 */
#include "workbench/editors/model/message_wizards.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/text/line_reader.h"
#include "workbench/editors/model/message_syntax.h"
#include "workbench/editors/model/message_transfer.h"
#include "workbench/editors/model/xml_mapper.h"
#include "workbench/shell/model/object_operations.h"

namespace editors {

namespace {

using Grid = std::vector<std::vector<std::string>>;

// Only spaces count as blanks, so leading TABs are kept.
std::string WithoutLeadingBlanks(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : line.substr(first);
}

// Non-blank lines without their leading blanks; nothing when missing.
std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  if (!base::FileExists(path)) return std::nullopt;
  std::vector<std::string> lines;
  text::LineReader reader(path);
  std::string line;
  while (reader.ReadLine(line)) {
    std::string kept = WithoutLeadingBlanks(line);
    if (!kept.empty()) lines.push_back(std::move(kept));
  }
  return lines;
}

// A missing field reads as an empty string, so short CSV lines never index past their end.
const std::string& Field(const CsvRow& row, std::size_t i) {
  static const std::string kEmpty;
  return i < row.size() ? row[i] : kEmpty;
}

struct Letters {
  std::string conditional, separator;
};

// Segment rows from "_MESSAGES.csv": message, tag, group name, conditional
// mark, maximum use, level.
void AddSegments(MessageModel& model, const std::vector<CsvRow>& lines, const std::string& message,
                 const Letters& letters) {
  // base is the level of the first group line, and lastGroup[i] is the last group seen at level
  // base+i. With base 1, a group G1 at level 1 gets no parent, a segment at level 2 gets parent
  // G1, and a group at level 2 gets parent G1 and anchor "1". Lines before the first group get no
  // parent.
  std::optional<long long> base;
  std::vector<std::string> lastGroup;  // by level above the base
  int position = 0;
  for (const CsvRow& line : lines) {
    const std::string& tag = Field(line, 1);
    if (Field(line, 0) != message || tag.empty() || tag == "Envelope" || tag == "Interchange" ||
        tag == "Message" || tag == "Group") {
      continue;
    }
    const bool group = !Field(line, 2).empty();
    const std::string& levelText = Field(line, 5);
    const long long level = levelText.empty() ? 0 : WholeNumber(levelText);
    if (group && !base) base = level;
    std::string parent, anchor;
    if (base && level > *base) {
      const long long above = level - *base;
      if (above - 1 < static_cast<long long>(lastGroup.size())) parent = lastGroup[above - 1];
      // A group listed under a group of its own name gets no parent.
      if (parent == tag) parent.clear();
      if (group) anchor = std::to_string(above);
    }
    if (group && base && level >= *base) {
      const std::size_t at = static_cast<std::size_t>(level - *base);
      if (lastGroup.size() <= at) lastGroup.resize(at + 1);
      lastGroup[at] = tag;
    }
    const std::string& use = Field(line, 4);
    // A maximum use that is empty or "0" becomes "1". The parent and anchor go into the ninth and
    // tenth cells, and the kind is L for groups and S otherwise.
    AddDefinitionRow(model.StringGrid2, {std::to_string(++position), tag, "",
                                         Field(line, 3).empty() ? "M" : letters.conditional,
                                         Field(line, 2), use.empty() || use == "0" ? "1" : use, "",
                                         "", parent, anchor, group ? "L" : "S"});
  }
}

// Element rows from "_SEGMENTS.csv" (segment, element id, description,
// mandatory mark, kind) and "_COMPOSITES.csv" (composite, component id,
// description, -, kind).
void AddElements(MessageModel& model, const std::vector<CsvRow>& segments,
                 const std::optional<std::vector<CsvRow>>& composites, const Letters& letters) {
  // Element numbers k restart at 1 for each segment row. A segment line of kind "S" only copies
  // its description into cell 4 of the segment row.
  for (int row = 1; row <= model.SegmentRows(); ++row) {
    const std::string segment = model.Segment(row, 1);
    if (segment.empty()) continue;
    int k = 0;
    for (const CsvRow& line : segments) {
      if (Field(line, 0) != segment) continue;
      const std::string& kind = Field(line, 4);
      if (kind == "S") {
        model.StringGrid2.cells[row][4] = Field(line, 2);
        continue;
      }
      AddDefinitionRow(
          model.StringGrid3,
          {segment, std::to_string(++k), Field(line, 1), "0", letters.separator,
           Field(line, 3) == "0" ? "M" : letters.conditional, Field(line, 2), "", "", "", kind});
      // The parts of a composite follow it. A part of kind "C" rewrites the last element row
      // added, while any other part adds a component row with ":" as its separator, numbered on
      // from k.
      if (kind != "C" || !composites) continue;
      for (const CsvRow& part : *composites) {
        if (Field(part, 0) != Field(line, 1)) continue;
        if (Field(part, 4) == "C") {
          std::vector<std::string>& composite = model.StringGrid3.cells.back();
          composite[3].clear();
          composite[4].clear();
          composite[6] = Field(part, 2);
          composite[8] = "1";
        } else {
          AddDefinitionRow(model.StringGrid3,
                           {segment, std::to_string(++k), Field(part, 1), "0", ":", "",
                            Field(part, 2), "", "", "", Field(part, 4)});
        }
      }
    }
  }
}

// Patterns from "_ELEMENTS.csv" (element id, pattern, description); the
// last line of an id wins.
void AddPatterns(MessageModel& model, const std::vector<CsvRow>& elements, bool x12) {
  // Each element row takes the description and pattern of every line with its id, so the last
  // matching line wins. Rows with an empty id are skipped.
  for (int row = 1; row <= model.ElementRows(); ++row) {
    std::vector<std::string>& cells = model.StringGrid3.cells[row];
    for (const CsvRow& line : elements) {
      if (Field(line, 0) != cells[2] || cells[2].empty()) continue;
      const std::string& pattern = Field(line, 1);
      cells[6] = Field(line, 2);
      cells[7] = pattern;
      if (x12 && (cells[0] == "ISA" || (cells[0] == "IEA" && cells[2] == "I12"))) {
        // For the X12 ISA rows and IEA I12 the length cell is cut from the pattern between its
        // first character and its first point: "X15" gives "15", "R10.2" gives "10", and a
        // one-character pattern gives empty.
        const std::size_t point = pattern.find('.');
        cells[3] =
            pattern.size() > 1
                ? pattern.substr(1, point == std::string::npos ? std::string::npos : point - 1)
                : std::string();
      }
    }
  }
}

// Fills cells from index 1 on: "a,b" with "," sets cells[1]="a" and cells[2]="b". The vector only
// grows, so cells beyond the pieces keep their old text. A delimiter is appended so the last piece
// is stored, which leaves rest empty on return. Callers pass a non-empty delimiter.
std::string SplitInto(const std::string& line, const std::string& delimiter,
                      std::vector<std::string>& cells) {
  std::string rest = line + delimiter;
  std::size_t column = 1;
  std::size_t at;
  while ((at = rest.find(delimiter)) != std::string::npos) {
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column++] = rest.substr(0, at);
    rest.erase(0, at + delimiter.size());
  }
  return rest;
}

}  // namespace

// A row without cells counts as empty.
bool RowEmpty(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c.empty(); });
}

// A trailing empty row is reused only when the grid has more than one row, so row 0 is never
// overwritten. Every row is padded or cut to the definition cell count.
void AddDefinitionRow(shell::Control& grid, std::vector<std::string> row) {
  row.resize(norq::kDefinitionCells);
  if (grid.cells.size() > 1 && RowEmpty(grid.cells.back())) {
    grid.cells.back() = std::move(row);
  } else {
    grid.cells.push_back(std::move(row));
  }
}

bool CreateMessage(MessageEditor& editor, shell::Prompt& prompt,
                   const std::function<void(MessageModel&)>& fill,
                   const std::function<void()>& close) {
  // The skeleton's path is taken before the grids are cleared and is used below to name the saved
  // file and to remove the skeleton.
  const std::string skeleton = editor.FileName;
  editor.cleangrids();
  try {
    fill(editor.model);
    CheckSyntax(editor.model, prompt);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  editor.buildtree();
  // When saving fails, FileName stays as it was and close is not called.
  if (!editor.savemessage()) return false;
  const std::string written = base::JoinPath(
      base::DirectoryPart(skeleton), MessageFileName(editor.model.code, editor.model.version));
  // The new file sits in the skeleton's folder. When its path differs, the skeleton is deleted
  // only if its text still equals the plain 'M' skeleton, so a skeleton that was edited stays on
  // disk.
  if (!skeleton.empty() && base::NormalizePath(written) != base::NormalizePath(skeleton)) {
    if (base::ReadWholeFileIfPresent(skeleton) == shell::SkeletonOf('M').text) {
      std::remove(skeleton.c_str());
    }
    editor.FileName = written;
  }
  if (close) close();
  return true;
}

std::optional<std::vector<CsvRow>> ReadStandardsList(const std::string& path) {
  const std::optional<std::vector<std::string>> lines = ReadLines(path);
  if (!lines) return std::nullopt;
  std::vector<CsvRow> rows;
  for (const std::string& line : *lines) {
    CsvRow row;
    SplitInto(line, ",", row);
    // SplitInto starts at index 1, so the empty slot at index 0 is removed and the first comma
    // field becomes field 0.
    row.erase(row.begin());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<std::vector<CsvRow>> ReadDescriptionFile(const std::string& path, int fields) {
  const std::optional<std::vector<std::string>> lines = ReadLines(path);
  if (!lines) return std::nullopt;
  std::vector<CsvRow> rows;
  // One trailing comma is dropped, then at most fields-1 commas split the line, and the last field
  // keeps the rest: with fields 3, "A,B,c,d," gives "A","B","c,d".
  for (std::string line : *lines) {
    if (!line.empty() && line.back() == ',') line.pop_back();
    CsvRow row;
    for (int i = 1; i < fields; ++i) {
      const std::size_t comma = line.find(',');
      if (comma == std::string::npos) break;
      row.push_back(line.substr(0, comma));
      line.erase(0, comma + 1);
    }
    row.push_back(line);
    rows.push_back(std::move(row));
  }
  return rows;
}

void ImportStandardMessage(MessageModel& model, const std::string& docDir,
                           const CsvRow& standardRow, const CsvRow& messageRow) {
  const std::string& standard = Field(standardRow, 0);
  const std::string& type = Field(standardRow, 2);
  const std::string& message = Field(messageRow, 0);
  const auto inDocs = [&](const std::string& name) { return base::JoinPath(docDir, name); };
  // Standard row fields 0, 2, 3, 4 and 5 hold the standard, type, version, release and agency.
  // Message row fields 0 and 2 hold the message code and the file name in docDir.
  if (type == "iDOC" || type == "Solvane" || type == "XSD") {
    const std::string file = inDocs(Field(messageRow, 2));
    if (type == "XSD") {
      if (const std::string fault = NameFault("Message code", message); !fault.empty()) {
        throw std::runtime_error(fault);
      }
      MessageFromSchema(model, file);
      model.code = message;
    } else if (type == "iDOC") {
      loadidoc(model, file);
    } else {
      if (const std::string fault = NameFault("Message code", message); !fault.empty()) {
        throw std::runtime_error(fault);
      }
      model.code = message;
      loadtabmap(model, file);
    }
    model.version = Field(standardRow, 3);
    return;
  }
  const Letters letters = standard == "X12" ? Letters{"O", "*"} : Letters{"C", "+"};
  // Every file is read before the model changes, so a bad level saves nothing.
  const auto messages = ReadDescriptionFile(inDocs(standard + "_MESSAGES.csv"), 6);
  const auto segments = ReadDescriptionFile(inDocs(standard + "_SEGMENTS.csv"), 5);
  const auto composites = ReadDescriptionFile(inDocs(standard + "_COMPOSITES.csv"), 5);
  const auto elements = ReadDescriptionFile(inDocs(standard + "_ELEMENTS.csv"), 3);
  model.code = message;
  model.version = Field(standardRow, 3);
  model.release = Field(standardRow, 4);
  model.agency = Field(standardRow, 5);
  model.standard = standard;
  // A description file that is missing is skipped, so a standard with only some of the four files
  // still fills what it can.
  if (messages) AddSegments(model, *messages, message, letters);
  if (segments) AddElements(model, *segments, composites, letters);
  if (elements) AddPatterns(model, *elements, standard == "X12");
}

// ---- Text file wizard ----

void TextWizard::init() { grid = {{"Data", ""}, {"Length", ""}, {"Fields", ""}}; }

void TextWizard::Edit1Change() {
  Edit2.clear();
  // -1 means that no row, type or delimiter choice has been made.
  FRD = FTY = FDL = -1;
  init();
}

void TextWizard::FormActivate() {
  Edit1.clear();
  Edit1Change();
}

void TextWizard::LoadSample(const std::string& path) {
  sample.clear();
  text::LineReader reader(path);
  std::string line;
  // Keeps only the first two non-blank lines, with their leading spaces removed, which is all
  // smartrec uses.
  while (sample.size() < 2 && reader.ReadLine(line)) {
    std::string kept = WithoutLeadingBlanks(line);
    if (!kept.empty()) sample.push_back(std::move(kept));
  }
}

// FRD decides whether the first sample line holds field names, in which case the data comes from
// the second line. The return value is a message only when the Other delimiter is longer than one
// character; otherwise it is empty.
std::string TextWizard::smartrec() {
  init();
  delimiter.clear();
  const auto line = [this](std::size_t i) { return i < sample.size() ? sample[i] : std::string(); };
  dataLine = FRD == kNoNames ? line(0) : FRD == kNames ? line(1) : std::string();
  namesLine = FRD == kNames ? line(0) : std::string();
  // Fixed-width layouts put the whole data and name lines into column 1, and arrcol cuts them up
  // later.
  if (FTY == kFixed) {
    grid[0][1] = dataLine;
    grid[2][1] = namesLine;
    return {};
  }
  static const char* const kDelimiters[] = {" ", ",", "\t", ";", "|"};
  if (FDL >= kSpace && FDL < kOther) {
    delimiter = kDelimiters[FDL];
  } else if (FDL == kOther) {
    if (Edit2.size() > 1) return std::string(kOtherDelimiterLength);
    delimiter = Edit2;
  }
  // Without a delimiter the grid stays as init left it.
  if (delimiter.empty()) return {};
  SplitInto(dataLine, delimiter, grid[0]);
  SplitInto(namesLine, delimiter, grid[2]);
  // Data and name rows can split into different counts, so all three rows are padded to the
  // widest.
  const std::size_t columns = std::max(grid[0].size(), grid[2].size());
  for (auto& row : grid) row.resize(columns);
  return {};
}

void TextWizard::AddColumn() {
  for (auto& row : grid) row.emplace_back();
  arrcol();
}

void TextWizard::RemoveColumn() {
  // Stops when FieldColumns() reports one or fewer, so at least one field column remains.
  if (FieldColumns() <= 1) return;
  for (auto& row : grid) row.pop_back();
  arrcol();
}

// Re-cuts the data and name lines by the lengths in row 1, passing each remainder to the next
// column. With "ABCDEFG", columns 1-3 and lengths 2 and 3, the result is "AB", "CDE" and "FG", and
// row 1 reads 3 and 2 for the last two columns.
void TextWizard::arrcol() {
  if (FTY != kFixed) return;
  const std::size_t columns = grid[0].size();
  for (std::size_t c = 1; c < columns; ++c) grid[0][c].clear(), grid[2][c].clear();
  grid[0][1] = dataLine;
  grid[2][1] = namesLine;
  for (std::size_t i = 1; i + 1 < columns; ++i) {
    std::size_t n = 0;
    try {
      // A negative length, or one whose parsing throws invalid_argument, counts as 0 and moves the
      // whole cell on to the next column.
      n = static_cast<std::size_t>(std::max(0LL, WholeNumber(grid[1][i])));
    } catch (const std::invalid_argument&) {
    }
    for (std::size_t r : {std::size_t{0}, std::size_t{2}}) {
      std::string& cell = grid[r][i];
      if (cell.size() > n) {
        grid[r][i + 1] = cell.substr(n);
        cell.resize(n);
      }
    }
    if (i + 2 == columns) {
      grid[1][i] = std::to_string(n);
      grid[1][i + 1] = std::to_string(grid[0][i + 1].size());
    }
  }
}

void TextWizard::Fill(MessageModel& model) const {
  // Field names in row 2 are required from column 1. With them the message gets one segment L001
  // and one D element per field column, whose length is "0" when empty and whose separator is the
  // wizard's delimiter.
  if (grid[2].size() < 2 || grid[2][1].empty())
    throw std::runtime_error(std::string(kNoFieldsDefined));
  model.standard = FRD == kNames ? "TITLED_FORM" : "FORM,,2000,1";
  AddDefinitionRow(model.StringGrid2, {"1", "L001", "~", "", "", "", "", "", "", "", "S"});
  for (int c = 1; c <= FieldColumns(); ++c) {
    const std::string& length = grid[1][c];
    AddDefinitionRow(model.StringGrid3,
                     {"L001", std::to_string(c), grid[2][c], length.empty() ? "0" : length,
                      delimiter, "", "", "", "", "", "D"});
  }
}

}  // namespace editors
