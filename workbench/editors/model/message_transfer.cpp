/*
 * Moves message rows between a MessageModel and other sources: a tab-separated export and import,
 * an IDoc description text, and one segment taken from another message definition file. The import
 * and segment loaders append through Appender, which reuses the grid's blank placeholder row for
 * the first row added, while loadidoc builds a fresh copy of the model and assigns it only when
 * parsing finishes. The click handlers ask the prompt for paths and input, run the transfer and
 * report any exception through prompt.Fail, returning false whenever nothing was done.
 */
#include "workbench/editors/model/message_transfer.h"

#include <cstdint>
#include <stdexcept>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/text/line_reader.h"
#include "platform/text/tagged_line.h"
#include "workbench/editors/model/message_syntax.h"

namespace editors {

namespace {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

bool AllEmpty(const Row& row) {
  for (const std::string& cell : row) {
    if (!cell.empty()) return false;
  }
  return true;
}

// Appends a row; the grid's empty last row is filled instead the first time.
class Appender {
 public:
  explicit Appender(shell::Control& grid) : grid_(grid) {}
  void Add(Row row) {
    row.resize(norq::kDefinitionCells);
    // Only the first Add may fill the last row, and only when there is a data row and it is all
    // empty; row 0 is never replaced.
    if (!added_ && grid_.cells.size() > 1 && AllEmpty(grid_.cells.back())) {
      grid_.cells.back() = std::move(row);
    } else {
      grid_.cells.push_back(std::move(row));
    }
    // Set after any Add, so empty rows appended later are kept rather than overwritten.
    added_ = true;
  }

 private:
  shell::Control& grid_;
  bool added_ = false;
};

// A line is the kind letter, a tab, then 11 cells each followed by a tab, ending in CRLF; missing
// cells are written empty.
void AddLine(std::string& text, char kind, const Row& row) {
  text += kind;
  text += '\t';
  for (std::size_t cell = 0; cell < norq::kDefinitionCells; ++cell) {
    if (cell < row.size()) text += row[cell];
    text += '\t';
  }
  text += "\r\n";
}

std::string Trimmed(std::string_view text) { return std::string(base::TrimSpacesAndTabs(text)); }

// An offset past the end gives an empty string rather than throwing.
std::string From(std::string_view line, std::size_t at) {
  return at < line.size() ? Trimmed(line.substr(at)) : std::string();
}

bool Contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

// A 64-bit count as the description gives it, or an error naming the file.
std::int64_t Number(const std::string& text, const std::string& path) {
  // An invalid_argument from WholeNumber, including an out-of-range value, becomes a runtime_error
  // prefixed with the path.
  try {
    return WholeNumber(text);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

// One field of an IDoc description: its NAME, TEXT and LENGTH values.
struct Field {
  std::string name, text;
  std::int64_t length = 0;
};

// Every generated row is a plain data element (D) with its length as decimal text.
Row ElementRow(const std::string& segment, int position, const Field& field) {
  Row row(norq::kDefinitionCells);
  row[norq::kElementSegment] = segment;
  row[norq::kElementPosition] = std::to_string(position);
  row[norq::kElementId] = field.name;
  row[norq::kElementLength] = std::to_string(field.length);
  row[norq::kElementName] = field.text;
  row[norq::kElementComposite] = "D";
  return row;
}

}  // namespace

std::string TabText(const MessageModel& model) {
  std::string text;
  const Rows& segments = model.StringGrid2.cells;
  const Rows& elements = model.StringGrid3.cells;
  // Each segment line is followed by every element row naming its id, in grid order; elements
  // naming no segment are not exported, and segments sharing an id each repeat the same elements.
  for (std::size_t s = 1; s < segments.size(); ++s) {
    AddLine(text, 'S', segments[s]);
    const std::string& id = model.Segment(static_cast<int>(s), norq::kSegmentId);
    for (std::size_t e = 1; e < elements.size(); ++e) {
      if (model.Element(static_cast<int>(e), norq::kElementSegment) == id) {
        AddLine(text, 'D', elements[e]);
      }
    }
  }
  return text;
}

void loadtabmap(MessageModel& model, const std::string& path) {
  const std::vector<std::string> lines = text::SplitLines(base::ReadWholeFile(path));
  Appender segments(model.StringGrid2), elements(model.StringGrid3);
  for (const std::string& line : lines) {
    // Blank lines and lines starting with any other letter are skipped.
    if (line.empty() || (line[0] != 'S' && line[0] != 'D')) continue;
    Row fields;
    for (std::size_t start = 0;;) {
      const std::size_t tab = line.find('\t', start);
      // With npos the substring runs to the end, so D, a and b come from the text D tab a tab b.
      fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // Dropping the kind letter leaves the cells; a line ending in a tab yields one empty field
    // after it, which Add cuts off when resizing to 11.
    Row row(fields.begin() + 1, fields.end());
    // A line that stops short is of its own kind.
    if (row.size() < norq::kDefinitionCells) {
      row.resize(norq::kDefinitionCells);
      // For example S tab A becomes a segment row with A in cell 0 and S in the last cell; full
      // lines keep their own last cell, and rows go after whatever the grids already hold.
      row.back() = std::string(1, line[0]);
    }
    (line[0] == 'S' ? segments : elements).Add(std::move(row));
  }
}

void loadidoc(MessageModel& model, const std::string& path) {
  const std::vector<std::string> lines = text::SplitLines(base::ReadWholeFile(path));
  enum class Kind { None, Control, Data, Status, SegmentHeader, Fields };
  // All work is on a copy assigned back at the end, so any throw leaves the caller's model
  // untouched.
  MessageModel result = model;
  result.cleangrids();
  Rows& segments = result.StringGrid2.cells;
  Rows& elements = result.StringGrid3.cells;
  // cleangrids left one blank data row; removing it makes the first parsed row row 1.
  segments.pop_back();
  elements.pop_back();
  Kind kind = Kind::None;
  std::string segment;
  std::size_t nameLength = 0;
  int counter = 0;
  int idocSegments = 0;       // the control record is none
  std::vector<Field> header;  // the data record's fields
  Field field;                // the field being read in a segment
  auto addSegment = [&](const std::string& name, const std::string& moc,
                        const std::string& repeat) {
    Row row(norq::kDefinitionCells);
    row[norq::kSegmentId] = name;
    row[norq::kSegmentMoc] = moc;
    row[norq::kSegmentRepeat] = repeat;
    row[norq::kSegmentKind] = "S";
    segments.push_back(std::move(row));
  };
  for (const std::string& raw : lines) {
    const std::string line(base::TrimBlanksAndControls(raw));
    if (line.empty()) continue;
    // Markers are found anywhere in the line and tested in this order, so a line matching several
    // takes the first branch.
    if (Contains(line, "BEGIN_CONTROL_RECORD")) {
      addSegment("CONTROL_RECORD", "M", "1");
      segment = "CONTROL_RECORD";
      nameLength = segment.size();
      kind = Kind::Control;
    } else if (Contains(line, "BEGIN_DATA_RECORD")) {
      kind = Kind::Data;
    } else if (Contains(line, "BEGIN_STATUS_RECORD")) {
      kind = Kind::Status;
    } else if (Contains(line, "BEGIN_IDOC ")) {
      // 11 is the length of BEGIN_IDOC and its space, so the rest of the line is the type; it
      // becomes the code and so must pass NameFault.
      const std::string type = From(line, 11);
      const std::string fault = NameFault("IDoc type", type);
      if (!fault.empty()) throw std::runtime_error(path + ": " + fault);
      result.code = type;
      result.standard = "IDOC";
    } else if (Contains(line, "BEGIN_SEGMENT ")) {
      // 14 is the length of BEGIN_SEGMENT and its space.
      segment = From(line, 14);
      nameLength = segment.size();
      ++idocSegments;
      addSegment(segment, "", "");
      kind = Kind::SegmentHeader;
    } else if (kind == Kind::SegmentHeader && Contains(line, "STATUS")) {
      // Only the first letter is kept, so a status word starting with M gives M.
      segments.back()[norq::kSegmentMoc] = From(line, 6).substr(0, 1);
    } else if (kind == Kind::SegmentHeader && Contains(line, "LOOPMAX")) {
      // Parsed and rewritten, so a non-numeric LOOPMAX throws with the path and 0005 is stored as
      // 5.
      segments.back()[norq::kSegmentRepeat] = std::to_string(Number(From(line, 7), path));
    } else if (Contains(line, "BEGIN_FIELDS")) {
      // BEGIN_FIELDS inside the data or status record does not switch to field reading.
      if (kind == Kind::SegmentHeader || kind == Kind::Control) {
        kind = Kind::Fields;
        counter = 0;
      }
    } else if (kind == Kind::Fields || kind == Kind::Data) {
      // Data-record lines before the first NAME are skipped, so header.back() always exists below.
      if (kind == Kind::Data && header.empty() && !base::StartsWith(line, "NAME")) continue;
      auto target = [&]() -> Field& { return kind == Kind::Data ? header.back() : field; };
      if (base::StartsWith(line, "NAME")) {
        if (kind == Kind::Data) {
          header.emplace_back().name = From(line, 4);
        } else {
          field = Field{From(line, 4), {}, 0};
        }
      } else if (base::StartsWith(line, "TEXT")) {
        target().text = From(line, 4);
      } else if (base::StartsWith(line, "LENGTH")) {
        target().length = Number(From(line, 6), path);
      } else if (kind == Kind::Fields && base::StartsWith(line, "CHARACTER_LAST")) {
        // CHARACTER_LAST ends a segment field and appends it, while data-record fields are only
        // collected; with counter still 0 this is the segment's first field, so the header fields
        // go in before it.
        if (counter == 0 && !header.empty()) {
          // Every segment begins with the data record's fields but its
          // data area; SEGNAM holds the name less the segment's own.
          for (std::size_t h = 0; h + 1 < header.size(); ++h) {
            Field leading = header[h];
            // With SEGNAM of length 30 and segment E1ABC, the copied SEGNAM row gets length 25.
            if (leading.name == "SEGNAM") leading.length -= static_cast<std::int64_t>(nameLength);
            elements.push_back(ElementRow(segment, ++counter, leading));
          }
        }
        elements.push_back(ElementRow(segment, ++counter, field));
      }
    }
  }
  // A description without BEGIN_SEGMENT throws here, before the model is replaced.
  if (idocSegments == 0) {
    throw std::runtime_error("The IDoc description " + path + " holds no segment");
  }
  // A grid with no element row keeps one blank row, as cleangrids gives.
  if (elements.size() == 1) elements.emplace_back(norq::kDefinitionCells);
  result.gridinit();
  model = std::move(result);
}

void loadsegment(MessageModel& model, const std::string& path, const std::string& segmentId) {
  const norq::MessageDefinition other =
      norq::ParseMessageDefinition(tagged::ReadTaggedLines(path), norq::kDefinitionCells);
  Appender segments(model.StringGrid2), elements(model.StringGrid3);
  for (std::size_t s = 1; s < other.segments.size(); ++s) {
    const norq::TableRow& row = other.segments[s];
    // Segment ids are compared exactly; matching rows are appended after the current rows and
    // nothing already there is removed.
    if (row[norq::kSegmentId] == segmentId) segments.Add(Row(row.begin(), row.end()));
  }
  for (std::size_t e = 1; e < other.elements.size(); ++e) {
    const norq::TableRow& row = other.elements[e];
    if (row[norq::kElementSegment] == segmentId) elements.Add(Row(row.begin(), row.end()));
  }
}

bool Export1Click(MessageEditor& editor, shell::Prompt& prompt, const std::string& folder) {
  const std::optional<std::string> path =
      prompt.SaveFileName("Export", folder, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  // A cancelled chooser returns quietly; an empty name is reported.
  if (!path) return false;
  if (path->empty()) {
    prompt.Fail(std::string(kNoSaveFileName));
    return false;
  }
  if (base::FileExists(*path)) {
    std::string question(kOverwriteMessage);
    // The chosen path replaces the %s in the overwrite question.
    question.replace(question.find("%s"), 2, *path);
    const shell::Answer answer =
        prompt.Message(shell::MessageKind::Confirmation, question, shell::Buttons::YesNoCancel);
    // No and Cancel both abandon the export without writing.
    if (answer != shell::Answer::Yes) return false;
  }
  try {
    base::WriteFileAtomic(*path, TabText(editor.model));
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  return true;
}

bool Import1Click(MessageEditor& editor, shell::Prompt& prompt, const std::string& folder) {
  const std::optional<std::string> path =
      prompt.OpenFileName("Import", folder, "Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
  if (!path || path->empty()) return false;
  try {
    // Imported rows are appended to the editor's grids; no existing row is cleared.
    loadtabmap(editor.model, *path);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  return true;
}

bool SpeedButton1Click(MessageEditor& editor, shell::Prompt& prompt, const MessagePlaces& places) {
  const std::optional<std::string> path =
      prompt.OpenFileName("Load Segment", places.messageFolder, places.messageFilter);
  if (!path || path->empty()) return false;
  const std::optional<std::string> id =
      prompt.Input("LOAD SEGMENT from " + *path, "Enter Segment ID", "");
  // Cancelling or leaving the id empty stops before the file is read.
  if (!id || id->empty()) return false;
  try {
    loadsegment(editor.model, *path, *id);
  } catch (const std::exception& e) {
    prompt.Fail(e.what());
    return false;
  }
  return true;
}

}  // namespace editors
