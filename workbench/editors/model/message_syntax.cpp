/*
 * Rewrites the two grids of a model in place through a fixed series of passes: every row is padded
 * to full width, segment M/O/C is normalised, element rows are attached to their segment, then
 * positions, counts, M/O/C and separators are set, and standard codes are filled when a code list
 * is open. For standards other than XML it finally offers to generate rows for segments with no
 * elements and, when any are added, reruns attachment and numbering so the new rows are treated
 * like the rest. The status text returned is the same constant every time.
 */
#include "workbench/editors/model/message_syntax.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "platform/base/paths.h"
#include "platform/base/text.h"

namespace editors {

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr std::string_view kAskGenerate = "Auto Generate Data Elements for ";
constexpr std::string_view kGenerateCaption = "AUTO GENERATE";
constexpr std::string_view kGenerateLabel = "Enter No. of Data Elements";

// Pads a short row before indexing so any cell index below kDefinitionCells is in range.
std::string& Cell(std::vector<std::string>& row, std::size_t cell) {
  if (row.size() < norq::kDefinitionCells) row.resize(norq::kDefinitionCells);
  return row[cell];
}

bool AllEmpty(const std::vector<std::string>& row) {
  for (const std::string& cell : row) {
    if (!cell.empty()) return false;
  }
  return true;
}

void SegmentMoc(Rows& segments) {
  for (std::size_t s = 1; s < segments.size(); ++s) {
    std::string& moc = Cell(segments[s], norq::kSegmentMoc);
    // Empty, lower-case or any other value becomes O.
    if (moc != "M" && moc != "C" && moc != "O") moc = "O";
  }
}

// Each segment keeps the first run of element rows naming it; ids repeated
// (or empty) within that run get "_" and their place in it.
void AttachElements(const Rows& segments, Rows& elements) {
  // For example, with elements BGM C002, BGM C002, NAD empty, BGM X, the BGM run keeps C002 and
  // C002_2, NAD gets _1, and the later BGM X row is dropped because it lies outside BGM's first
  // run; rows naming no segment are dropped too.
  std::vector<bool> kept(elements.size(), false);
  for (std::size_t s = 1; s < segments.size(); ++s) {
    const std::string& id = segments[s][norq::kSegmentId];
    if (id.empty()) continue;
    std::size_t first = 1;
    while (first < elements.size() && Cell(elements[first], norq::kElementSegment) != id) ++first;
    std::vector<std::string> seen;
    // Rows are indexed directly here, which relies on CheckSyntax having padded every row first.
    for (std::size_t e = first; e < elements.size() && elements[e][norq::kElementSegment] == id;
         ++e) {
      std::string& element = elements[e][norq::kElementId];
      const bool repeated = std::find(seen.begin(), seen.end(), element) != seen.end();
      if (element.empty() || repeated) element += "_" + std::to_string(seen.size() + 1);
      seen.push_back(element);
      kept[e] = true;
    }
  }
  Rows result;
  // The title row goes first, so elements must hold at least row 0.
  result.push_back(elements[0]);
  for (std::size_t e = 1; e < elements.size(); ++e) {
    if (kept[e]) result.push_back(std::move(elements[e]));
  }
  // A grid shows at least one row.
  if (result.size() == 1) result.emplace_back(norq::kDefinitionCells);
  elements = std::move(result);
}

// A pattern's leading "V" or "P" starts code words and literals the engine
// compares as written, so only that letter is raised.
std::string UpperPattern(const std::string& pattern) {
  if (!pattern.empty() &&
      (base::UpperAscii(pattern[0]) == 'V' || base::UpperAscii(pattern[0]) == 'P')) {
    // For example, v12abc becomes V12abc while an..35 becomes AN..35.
    return base::UpperAscii(pattern[0]) + pattern.substr(1);
  }
  return base::ToUpperAscii(pattern);
}

void NumberAndSeparate(const MessageModel& model, Rows& segments, Rows& elements) {
  const bool edifact = model.standard.find("EDIFACT") != std::string::npos;
  const bool x12 = !edifact && model.standard.find("X12") != std::string::npos;
  const std::string simple = edifact ? "+" : "*";
  for (std::size_t s = 1; s < segments.size(); ++s) {
    char position[24];
    // Positions follow grid order as four digits: 0001, 0002 and so on.
    std::snprintf(position, sizeof position, "%04zu", s);
    Cell(segments[s], norq::kSegmentPosition) = position;
    const std::string& id = segments[s][norq::kSegmentId];
    std::size_t k = 0, last = 0;
    std::optional<std::string> composite;
    // Every element row is scanned for each segment, so k counts all rows naming this id; after
    // AttachElements they form one run.
    for (std::size_t e = 1; e < elements.size(); ++e) {
      std::vector<std::string>& row = elements[e];
      if (Cell(row, norq::kElementSegment) != id) continue;
      ++k;
      last = e;
      row[norq::kElementPattern] = UpperPattern(row[norq::kElementPattern]);
      std::string& moc = row[norq::kElementMoc];
      // Any value starting with M, C or O is kept whole; others become O.
      if (moc.empty() || (moc[0] != 'M' && moc[0] != 'C' && moc[0] != 'O')) moc = "O";
      row[norq::kElementPosition] = std::to_string(k);
      const std::string& kind = row[norq::kElementComposite];
      // The latest C row's M/O/C is remembered, so an EDIFACT component M under composite O
      // becomes MO; a rerun keeps only the first letter before appending, so MO stays MO.
      if (kind == "C") composite = moc;
      if ((edifact || x12) && kind == "DC") {
        if (edifact && composite) moc = moc.substr(0, 1) + *composite;
        // A component followed by another component gets a colon, else the simple separator; the
        // next row is checked whatever segment it names.
        const bool nextIsComponent =
            e + 1 < elements.size() && Cell(elements[e + 1], norq::kElementComposite) == "DC";
        row[norq::kElementSeparator] = nextIsComponent ? ":" : simple;
      }
    }
    segments[s][norq::kSegmentElementCount] = std::to_string(k);
    if (edifact || x12) {
      segments[s][norq::kSegmentSeparator] = edifact ? "+" : "*";
      // The segment's last element row takes the terminator, replacing whatever separator was set
      // above.
      if (last != 0) elements[last][norq::kElementSeparator] = edifact ? "'" : "~";
    }
  }
}

// The element id of a code line: the text between its first and second ".".
std::string_view CodeElement(std::string_view code) {
  // For example 1.1001.X gives 1001; fewer than two dots gives an empty id, which matches no
  // element because empty ids are skipped.
  const std::size_t first = code.find('.');
  if (first == std::string_view::npos) return {};
  const std::size_t second = code.find('.', first + 1);
  if (second == std::string_view::npos) return {};
  return code.substr(first + 1, second - first - 1);
}

void StandardCodes(const MessageModel& model, const OpenCodeList& list, Rows& elements) {
  const std::string shortName = base::FileNamePart(list.fileName);
  for (std::size_t e = 1; e < elements.size(); ++e) {
    std::string& codes = elements[e][norq::kElementStdCodes];
    if (!codes.empty()) continue;
    std::string id = elements[e][norq::kElementId];
    // For EDIFACT and X12 the part before the underscore is matched, so C002_2 looks up C002;
    // filled cells are left alone and the first matching code wins.
    if (model.IsEdifactOrX12()) id = id.substr(0, id.find('_'));
    if (id.empty()) continue;
    for (const std::string& code : list.codes) {
      if (CodeElement(code) == id) {
        codes = shortName;
        break;
      }
    }
  }
}

// Offers rows for every segment without elements; true when rows were added.
bool GenerateElements(Rows& segments, Rows& elements, shell::Prompt& prompt) {
  bool added = false;
  for (std::size_t s = 1; s < segments.size(); ++s) {
    const std::string id = segments[s][norq::kSegmentId];
    // Unnamed and loop (L) segments are skipped, as are those whose count, set by
    // NumberAndSeparate, is not exactly 0.
    if (id.empty() || segments[s][norq::kSegmentKind] == "L" ||
        segments[s][norq::kSegmentElementCount] != "0") {
      continue;
    }
    const shell::Answer answer = prompt.Message(
        shell::MessageKind::Warning, std::string(kAskGenerate) + id + " ?", shell::Buttons::YesNo);
    if (answer != shell::Answer::Yes) continue;
    const std::optional<std::string> typed =
        prompt.Input(std::string(kGenerateCaption), std::string(kGenerateLabel), "");
    if (!typed || typed->empty()) continue;
    const long long count = WholeNumber(*typed);
    // A zero or negative count skips the segment without adding rows.
    if (count <= 0) continue;
    // The lone blank element row is dropped before the first generated rows so they start at row
    // 1.
    if (elements.size() == 2 && AllEmpty(elements[1])) elements.pop_back();
    for (long long n = 1; n <= count; ++n) {
      std::vector<std::string> row(norq::kDefinitionCells);
      row[norq::kElementSegment] = id;
      row[norq::kElementPosition] = std::to_string(n);
      // For example DTM with 3 gives rows DTM1, DTM2 and DTM3 at positions 1 to 3.
      row[norq::kElementId] = id + std::to_string(n);
      elements.push_back(std::move(row));
    }
    // The count is stored as typed; the rerun of NumberAndSeparate then writes the counted number.
    segments[s][norq::kSegmentElementCount] = *typed;
    added = true;
  }
  return added;
}

}  // namespace

long long WholeNumber(std::string_view text) {
  const std::string_view trimmed = base::TrimSpacesAndTabs(text);
  long long value = 0;
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  // from_chars does not take a leading plus, so it is skipped by hand: " +12 " gives 12, while
  // 12a, an empty text or a value beyond long long throws.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (trimmed.empty() || error != std::errc() || stop != end) {
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

std::string CheckSyntax(MessageModel& model, shell::Prompt& prompt,
                        const std::optional<OpenCodeList>& codes) {
  Rows& segments = model.StringGrid2.cells;
  Rows& elements = model.StringGrid3.cells;
  // Each grid gets at least row 0 and every row full width, so the passes below can index any
  // cell.
  for (Rows* grid : {&segments, &elements}) {
    if (grid->empty()) grid->emplace_back();
    for (auto& row : *grid) {
      if (row.size() < norq::kDefinitionCells) row.resize(norq::kDefinitionCells);
    }
  }
  SegmentMoc(segments);
  AttachElements(segments, elements);
  NumberAndSeparate(model, segments, elements);
  if (codes && !codes->fileName.empty()) StandardCodes(model, *codes, elements);
  // XML standards never get generated rows.
  if (!model.IsXml() && GenerateElements(segments, elements, prompt)) {
    // Generated rows are numbered and separated like the others.
    AttachElements(segments, elements);
    NumberAndSeparate(model, segments, elements);
  }
  return std::string(kSyntaxStatus);
}

}  // namespace editors
