#include "engine/elements.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/acknowledgment.h"
#include "engine/conversions.h"
#include "engine/crosswalk.h"
#include "engine/element_validation.h"
#include "engine/error_reporting.h"
#include "engine/formula.h"
#include "engine/message_definition.h"
#include "engine/recognition.h"
#include "engine/translator.h"

namespace norq {

// The element rows of each segment id, in table order. A row whose cells
// hold no loop variants and whose numbers read is read here once; any other
// row is read again each time its segment comes.
struct RunState::SourceElementIndex {
  struct Entry {
    const TableRow* row = nullptr;
    bool ready = false;  // element and location hold the row as read
    ElementRow element;
    std::string location;             // ElementLocation of the element
    mutable CrosswalkMemo crosswalk;  // the crosswalk rows the element met last
  };
  struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::vector<Entry>, IdHash, std::equal_to<>> segments;
};

namespace {

using SourceElementIndex = RunState::SourceElementIndex;

const std::string& Cell(const TableRow& row, size_t cell) {
  static const std::string kEmpty;
  return cell < row.size() ? row[cell] : kEmpty;
}

bool IsTabFormat(const RunState& state) {
  const std::string_view format = state.sourceFormat;
  return format == "TAB" || format == "TABNSI";
}

std::string Character(char c) { return std::string(1, c); }

// "M" marks a mandatory element; of two characters the second one counts.
bool IsMandatoryEdifact(std::string_view requirement) {
  if (requirement.empty()) return false;
  return (requirement.size() == 2 ? requirement[1] : requirement[0]) == 'M';
}

// The value up to the separator; the data keeps what follows it. A
// separator that does not occur takes the whole data.
void TakeUpTo(RunState& state, std::string& data, std::string_view separator) {
  const size_t at = data.find(separator);
  if (at == std::string::npos) {
    state.SelfValue = std::move(data);
    data.clear();
    return;
  }
  state.SelfValue.assign(data, 0, at);
  data.erase(0, at + separator.size());
}

// "<id> PO: <position>": where an element error of the element happened.
std::string LocationOf(const ElementRow& element) {
  return element.id + " PO: " + IntToStr(element.position);
}

std::shared_ptr<const SourceElementIndex> BuildSourceElementIndex(const Table& table) {
  auto index = std::make_shared<SourceElementIndex>();
  for (size_t rowIndex = 1; rowIndex < table.size(); ++rowIndex) {
    const TableRow& row = table[rowIndex];
    SourceElementIndex::Entry entry;
    entry.row = &row;
    const std::string& length = Cell(row, kElementLength);
    // Without "|" a cell names no loop variant: the row reads the same in
    // every loop.
    entry.ready = TryStrToInt(Cell(row, kElementPosition)).has_value() &&
                  (length.empty() || TryStrToInt(length).has_value()) &&
                  Cell(row, kElementMoc).find('|') == std::string::npos &&
                  Cell(row, kElementPattern).find('|') == std::string::npos &&
                  Cell(row, kElementStdCodes).find('|') == std::string::npos;
    if (entry.ready) {
      entry.element = ReadElementRow(row, std::string_view());
      entry.location = LocationOf(entry.element);
    }
    index->segments[Cell(row, kElementSegment)].push_back(std::move(entry));
  }
  return index;
}

void ReportMissingElement(RunState& state) {
  ReportElementError(state, "(Error Code=D1 : Mandatory Data Element Missing)", 1);
}

// Delimited records: the value up to the separator, which goes with it (only
// its first character); a separator that does not occur gives an empty
// value and leaves the data alone.
void NextDelimitedElement(RunState& state, std::string& data, const std::string& separator) {
  const size_t at = separator.empty() ? std::string::npos : data.find(separator);
  if (at == std::string::npos) return;
  state.SelfValue = data.substr(0, at);
  data.erase(0, at + 1);
}

// The segment count does not match: logged and counted like an element
// error, and reported in the set's acknowledgment instead of an AK3 line.
void ReportSegmentCountError(RunState& state) {
  state.ErrorText = "(Error Code=T4 : Number of Included Segments Does Not Match Actual Count )";
  state.ErrorLocation = state.recognition.segmentParent + "/" + state.recognition.SegmentId +
                        " PO: " + state.recognition.segmentPosition;
  ++state.ErrorCount;
  WriteElementError(state);
  state.x12Set.ak5Codes[0] = "4";
}

// After each X12 element: the HL hierarchy and the segment count of the
// transaction set.
void CheckX12Element(RunState& state, const ElementRow& element) {
  const std::string_view segment = state.recognition.SegmentId;
  const std::string& value = state.SelfValue;
  X12SetState& set = state.x12Set;
  if (segment == "ST" && element.position == 1) {
    set.stRecordCount = state.RecordCount;
    set.hlNumber = 0;
    set.hlId.clear();
    set.hlParents.clear();
  } else if (segment == "HL") {
    if (element.position == 1) {
      ++set.hlNumber;
      set.hlId = value;
      if (StrToIntDef(value, 0) != set.hlNumber) {
        ReportElementError(state,
                           "(Error Code=D102 : HL Hierarchy Error - Expected ID Number: " +
                               IntToStr(set.hlNumber) + ")",
                           10);
      }
    } else if (element.position == 2) {
      if (!value.empty() && set.hlNumber > 1 &&
          std::find(set.hlParents.begin(), set.hlParents.end(), value) == set.hlParents.end()) {
        ReportElementError(state, "(Error Code=D102 : HL Hierarchy Error - Wrong Parent ID Number)",
                           10);
      }
    } else if (element.position == 4 && value == "1") {
      set.hlParents.push_back(set.hlId);
    }
  } else if (segment == "SE" && element.position == 1) {
    const int64_t count = state.RecordCount - set.stRecordCount + 1;
    const std::optional<int32_t> stated = TryStrToInt(value);
    if (!stated || *stated != count) ReportSegmentCountError(state);
    // The set is complete: what it lacks is reported, and the next set
    // starts its sequence anew.
    ReportMissingMandatorySegmentsAtSe(state);
  }
  // The acknowledgment and frame lines the envelope element closes.
  WriteEnvelopeLines(state, element.position);
}

// The separator in effect for an element: TAB formats always use TAB, the
// last X12 element ends at the segment terminator, and the cells ":", "'"
// and "*" stand for the separators the source declared.
std::string EffectiveSeparator(const RunState& state, const ElementRow& element, bool last) {
  const Separators& separators = state.separators;
  const std::string& cell = element.separator;
  const auto cellIs = [&cell](char c) { return cell.size() == 1 && cell[0] == c; };
  if (IsTabFormat(state)) return "\t";
  if (state.IsX12Source()) {
    if (last) return Character(separators.segmentTerminator);
    if (cellIs('*')) return Character(separators.x12ElementSeparator);
    if (cellIs(':')) return Character(separators.componentSeparator);
  } else if (state.IsEdifactSource()) {
    if (cellIs(':')) return Character(separators.componentSeparator);
    if (cellIs('\'')) return Character(separators.segmentTerminator);
  }
  return cell;
}

// The segment's RULE once its last element has been cut, checked and
// mapped: its statements (KEEP variables, accumulators, keyword values) and
// its keyword steps (conditions, ERROR50, table look-ups) run on the last
// element's value. The rule acts through those side effects only; SELF is
// left as the element had it. An XML source's "XMLREC" cell is the row
// window of the flattener, not a formula.
void RunSegmentRule(RunState& state) {
  const std::string rule = state.recognition.segmentRule;
  if (rule.empty()) return;
  if (state.xmlSource && rule.compare(0, 6, "XMLREC") == 0) return;
  const std::string value = state.SelfValue;
  ProcessKeepList(state, rule);
  EvalFormula(state, rule, 0);
  state.SelfValue = value;
}

}  // namespace

std::string SelectLoopVariant(std::string_view cell, std::string_view loopId) {
  size_t bar = cell.find('|');
  if (bar == std::string_view::npos) return std::string(cell);
  const std::string_view fallback = cell.substr(0, bar);
  while (bar != std::string_view::npos) {
    const size_t next = cell.find('|', bar + 1);
    const std::string_view variant = cell.substr(bar + 1, next - bar - 1);
    const size_t slash = variant.find('/');
    if (slash != std::string_view::npos && variant.substr(0, slash) == loopId) {
      return std::string(variant.substr(slash + 1));
    }
    bar = next;
  }
  return std::string(fallback);
}

ElementRow ReadElementRow(const TableRow& row, std::string_view loopId) {
  ElementRow element;
  element.segment = Cell(row, kElementSegment);
  element.position = StrToInt(Cell(row, kElementPosition));
  element.id = Cell(row, kElementId);
  const std::string& length = Cell(row, kElementLength);
  element.length = length.empty() ? 0 : StrToInt(length);
  element.separator = Cell(row, kElementSeparator);
  element.requirement = SelectLoopVariant(Cell(row, kElementMoc), loopId);
  element.pattern = SelectLoopVariant(Cell(row, kElementPattern), loopId);
  element.formula = Cell(row, kElementFormula);
  element.codeList = SelectLoopVariant(Cell(row, kElementStdCodes), loopId);
  element.kind = Cell(row, kElementComposite);
  if (!element.pattern.empty() && element.pattern[0] == 'X') {
    // An excluded element must stay empty: it is never missing, and no code
    // list applies.
    element.requirement = "O";
    element.codeList.clear();
  }
  if (!element.pattern.empty()) {
    element.patternRead = true;
    element.patternHasLength = ReadPatternLength(std::string_view(element.pattern).substr(1),
                                                 element.patternMinimum, element.patternMaximum);
  }
  return element;
}

void NextElement(RunState& state, ElementCursor& cursor, const ElementRow& element,
                 const std::string& separator) {
  std::string& data = cursor.data;
  const char component = state.separators.componentSeparator;
  const char terminator = state.separators.segmentTerminator;
  const bool componentEnds = separator.size() == 1 && separator[0] == component;
  const bool terminatorEnds = separator.size() == 1 && separator[0] == terminator;

  // The last element before the terminator ends at a "+" like the others.
  const size_t terminatorAt = data.find(terminator);
  if (data.find('+') == std::string::npos && terminatorAt != std::string::npos) {
    data.insert(terminatorAt, 1, '+');
  }

  std::string_view head;
  if (terminatorEnds) {
    if (data.size() >= 2 && data[data.size() - 2] == '+' && data.back() == terminator) {
      data.erase(data.size() - 2);
    } else if (!data.empty() && data.back() == terminator) {
      data.pop_back();
    }
    head = data;
  } else {
    head = std::string_view(data).substr(0, data.find('+'));
  }

  if (head.empty() && IsMandatoryEdifact(element.requirement)) ReportMissingElement(state);

  if (head.empty() && componentEnds) {
    // Every component of an absent composite is empty.
  } else if (terminatorEnds) {
    state.SelfValue = std::move(data);
    data.clear();
  } else {
    // The components after the last one present are empty.
    if (componentEnds && head.find(component) == std::string_view::npos) {
      data.insert(head.size(), 1, component);
    }
    TakeUpTo(state, data, separator);
  }
  RestoreReleasePairs(state, state.SelfValue);
}

void NextX12Element(RunState& state, ElementCursor& cursor, const ElementRow& element,
                    const std::string& separator) {
  std::string& data = cursor.data;
  const Separators& separators = state.separators;
  const char elementSeparator = separators.x12ElementSeparator;
  const char component = separators.componentSeparator;
  const char terminator = separators.segmentTerminator;
  const auto isCharacter = [&separator](char c) {
    return separator.size() == 1 && separator[0] == c;
  };
  const bool elementEnds = isCharacter(elementSeparator);
  const bool componentEnds = isCharacter(component);
  const bool terminatorEnds = isCharacter(terminator);

  if (elementEnds && data.find(elementSeparator) == std::string::npos) data += elementSeparator;

  // A component's element ends at the terminator or the next element
  // separator; the head is what is left of the whole element.
  std::string_view end = separator;
  if (componentEnds) {
    if (data.find(terminator) != std::string::npos) {
      end = std::string_view(&terminator, 1);
    } else if (data.find(elementSeparator) != std::string::npos) {
      end = std::string_view(&elementSeparator, 1);
    } else if (!data.empty()) {
      data += elementSeparator;
      end = std::string_view(&elementSeparator, 1);
    }
  }

  if (terminatorEnds && data.size() >= 2 && data.back() == terminator &&
      data[data.size() - 2] == elementSeparator) {
    data.erase(data.size() - 2, 1);
  }

  const std::string_view head = std::string_view(data).substr(0, end.empty() ? 0 : data.find(end));
  std::string_view requirement = element.requirement;
  if (std::string_view(element.kind) == "DC" &&
      std::string_view(cursor.compositeRequirement) != "M") {
    requirement = "O";
  }
  if (head.empty() && requirement == "M") ReportMissingElement(state);

  if (head.empty() && componentEnds && end != separator) {
    // Every component of an absent composite is empty.
  } else {
    if (componentEnds && head.find(component) == std::string_view::npos) {
      data.insert(head.size(), 1, component);
    }
    TakeUpTo(state, data, separator);
  }
  CheckX12Element(state, element);
}

void CutElement(RunState& state, ElementCursor& cursor, const ElementRow& element, bool last) {
  state.SelfValue.clear();
  const std::string separator = EffectiveSeparator(state, element, last);
  std::string& data = cursor.data;
  if (last && !state.IsEdifactSource()) data += separator;

  if (element.length > 0 && separator.empty()) {
    // Positional data: a short rest gives a short value.
    const size_t length = std::min(static_cast<size_t>(element.length), data.size());
    state.SelfValue = data.substr(0, length);
    data.erase(0, length);
    return;
  }
  if (state.IsEdifactSource()) {
    NextElement(state, cursor, element, separator);
  } else if (state.IsX12Source()) {
    NextX12Element(state, cursor, element, separator);
  } else {
    NextDelimitedElement(state, data, separator);
  }
}

void IndexSourceElements(RunState& state) {
  state.sourceElementIndex = BuildSourceElementIndex(state.Tarraysg3);
}

void ProcessSegmentElements(RunState& state) {
  // Without the run's index the table is read afresh: it may have changed.
  const std::shared_ptr<const SourceElementIndex> index =
      state.sourceElementIndex ? state.sourceElementIndex
                               : BuildSourceElementIndex(state.Tarraysg3);
  const auto found = index->segments.find(std::string_view(state.recognition.SegmentId));
  if (found == index->segments.end()) return;

  const std::string loopId = state.recognition.segmentParent;
  ElementCursor cursor;
  cursor.data = state.recognition.elementData;
  bool lastElementDone = false;
  ElementRow variant;
  for (const SourceElementIndex::Entry& entry : found->second) {
    const TableRow& row = *entry.row;
    if (!entry.ready) variant = ReadElementRow(row, loopId);
    const ElementRow& element = entry.ready ? entry.element : variant;
    if (entry.ready) {
      state.ElementLocation = entry.location;
    } else {
      state.ElementLocation = LocationOf(element);
    }
    if (element.kind == "C") {
      // A composite header has no value of its own; it says whether its
      // components are required.
      cursor.compositeRequirement = element.requirement;
      continue;
    }
    const bool last = element.position == state.recognition.elementCount;
    CutElement(state, cursor, element, last);
    CheckElementValue(state, element);
    if (state.settings.mappingLog) {
      AddMapElement(state, element.id, element.separator, state.SelfValue);
      if (last) CloseMapValues(state, loopId);
    }
    ApplyCrosswalk(state, row, &entry.crosswalk);
    lastElementDone = lastElementDone || last;
  }
  if (lastElementDone) RunSegmentRule(state);
}

}  // namespace norq
