#include "engine/definitions/message_definition.h"

#include <memory>
#include <utility>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/definitions/definition_cache.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/text/tagged_line.h"

namespace norq {

// The parsed definition as the cache keeps it, shared by every run that
// reads the file unchanged, with the lookups runs make from its tables: from
// each table alone, and from both together (a target definition).
struct StoredDefinition {
  MessageDefinition definition;
  std::shared_ptr<TableLookups> segmentLookups = std::make_shared<TableLookups>();
  std::shared_ptr<TableLookups> elementLookups = std::make_shared<TableLookups>();
  std::shared_ptr<TableLookups> pairLookups = std::make_shared<TableLookups>();
};

namespace {

// A message that names the file even when the reader's own text does not.
std::string FileFailure(std::string_view role, const std::string& path, const char* detail) {
  std::string text(detail);
  if (text.find(path) != std::string::npos) return std::string(role) + ": " + text;
  return std::string(role) + " \"" + path + "\": " + text;
}

std::shared_ptr<const StoredDefinition> ReadSharedDefinition(
    const std::string& path, size_t segmentColumns,
    const std::optional<base::FileStamp>* stampNow = nullptr) {
  const std::string kind = "definition/" + std::to_string(segmentColumns);
  return ParseFileCached<StoredDefinition>(
      kind, path,
      [segmentColumns](std::string_view bytes) {
        return StoredDefinition{
            ParseMessageDefinition(tagged::SplitTaggedLines(bytes), segmentColumns)};
      },
      stampNow);
}

std::shared_ptr<const StoredDefinition> ReadDefinitionFile(
    const std::string& path, size_t segmentColumns, std::string_view role,
    const std::optional<base::FileStamp>* stampNow) {
  try {
    return ReadSharedDefinition(path, segmentColumns, stampNow);
  } catch (const base::FileError& e) {
    throw EngineError(FileFailure(role, path, e.what()), path);
  }
}

// The definition's segment and element rows into two of the run's tables:
// the run reads the kept rows, and the lookups kept with them, until it
// changes a cell.
void AssignShared(const std::shared_ptr<const StoredDefinition>& shared, GenerationTable& segments,
                  GenerationTable& elements) {
  const MessageDefinition& definition = shared->definition;
  segments.Assign(std::shared_ptr<const Table>(shared, &definition.segments),
                  shared->segmentLookups);
  elements.Assign(std::shared_ptr<const Table>(shared, &definition.elements),
                  shared->elementLookups);
}

// XML sources: every element ends at ">", and so does the segment id unless
// the schema form keeps its own separators; "XMLREC" in a RULE cell sets how
// many rows the flattener passes at a time.
void AdjustXmlSource(MessageDefinition& definition, bool schemaForm, int32_t& rowLimit,
                     const std::string& path) {
  for (size_t row = 1; row < definition.segments.size(); ++row) {
    TableRow& cells = definition.segments[row];
    const std::string& rule = cells[kSegmentRule];
    if (base::StartsWith(rule, "XMLREC")) {
      const std::string number = rule.size() > 7 ? rule.substr(7) : std::string();
      const auto limit = TryStrToInt(number);
      if (!limit) {
        throw EngineError("Source message definition \"" + path + "\": XML row limit '" + rule +
                              "': '" + number + "' is not a valid integer value",
                          path);
      }
      rowLimit = *limit;
    }
    if (!schemaForm) cells[kSegmentSeparator] = ">";
  }
  for (size_t row = 1; row < definition.elements.size(); ++row) {
    definition.elements[row][kElementSeparator] = ">";
  }
}

}  // namespace

MessageDefinition ReadMessageDefinition(const std::string& path, size_t segmentColumns) {
  return ReadSharedDefinition(path, segmentColumns)->definition;
}

MessageDefinition ParseMessageDefinition(const std::vector<std::string>& lines,
                                         size_t segmentColumns) {
  return ParseMessageDefinition(lines, segmentColumns, DefinitionLayout::Current);
}

MessageDefinition ParseMessageDefinition(const std::vector<std::string>& lines,
                                         size_t segmentColumns, DefinitionLayout layout) {
  MessageDefinition definition;
  definition.segments = EmptyTable(segmentColumns);
  definition.elements = EmptyTable(kDefinitionCells);

  struct Shape {
    size_t segmentCells, elementCells, firstElementCell;
  };
  const Shape shape = layout == DefinitionLayout::Older31 ? Shape{8, 6, kElementSegment}
                      : layout == DefinitionLayout::Older22
                          ? Shape{7, 4, kElementPosition}
                          : Shape{kDefinitionCells, kDefinitionCells, kElementSegment};

  // The two row kinds share one run of cells: a row is whatever kind the
  // line that completes it has.
  TableRow cells;
  cells.reserve(segmentColumns);
  std::string lastSegment;
  auto addCell = [&](std::string_view value, bool segmentLine) {
    cells.emplace_back(value);
    if (segmentLine && cells.size() == shape.segmentCells) {
      cells.resize(kDefinitionCells);
      cells.resize(segmentColumns, "0");
      lastSegment = cells[kSegmentId];
      definition.segments.push_back(std::move(cells));
    } else if (!segmentLine && cells.size() == shape.elementCells) {
      TableRow row(kDefinitionCells);
      for (size_t i = 0; i < cells.size(); ++i) row[shape.firstElementCell + i] = cells[i];
      if (layout == DefinitionLayout::Older22) row[kElementSegment] = lastSegment;
      definition.elements.push_back(std::move(row));
    } else {
      if (cells.size() >= kDefinitionCells) cells.clear();
      return;
    }
    cells = TableRow();
    cells.reserve(segmentColumns);
  };

  struct HeaderTag {
    std::string_view tag;
    std::string MessageDefinition::*field;
  };
  static constexpr HeaderTag kHeaderTags[] = {
      {"FORMAT+", &MessageDefinition::messageCode},
      {"FORMAT1+", &MessageDefinition::version},
      {"FORMAT2+", &MessageDefinition::release},
      {"FORMAT3+", &MessageDefinition::controllingAgency},
      {"FORMAT4+", &MessageDefinition::revision},
      {"FORMAT5+", &MessageDefinition::date},
      {"FORMAT6+", &MessageDefinition::formatWord},
  };

  for (const std::string& line : lines) {
    const std::string_view text(line);
    if (tagged::HasTag(text, "RECDIC+")) {
      addCell(text.substr(7), true);
    } else if (tagged::HasTag(text, "RECDATA+")) {
      addCell(text.substr(8), false);
    } else {
      for (const HeaderTag& header : kHeaderTags) {
        if (tagged::HasTag(text, header.tag)) {
          definition.*header.field = std::string(text.substr(header.tag.size()));
          break;
        }
      }
    }
  }
  return definition;
}

void LoadSourceMap(RunState& state, const std::optional<base::FileStamp>* stampNow) {
  const std::string& path = state.settings.SourceMapFile;
  const std::shared_ptr<const StoredDefinition> shared =
      ReadDefinitionFile(path, kSourceSegmentColumns, "Source message definition", stampNow);
  const MessageDefinition* definition = &shared->definition;

  SourceFormat format;
  try {
    format = DecodeSourceFormat(definition->formatWord);
  } catch (const std::runtime_error& e) {
    throw EngineError("Source message definition \"" + path + "\": " + e.what(), path);
  }
  if (format.xml) {
    // The XML separators are the run's own changes: it gets a copy.
    MessageDefinition adjusted = *definition;
    AdjustXmlSource(adjusted, format.word == "XMLXSD", state.source.xmlRowLimit, path);
    state.definitions.Tarraysg2.Assign(std::move(adjusted.segments));
    state.definitions.Tarraysg3.Assign(std::move(adjusted.elements));
  } else {
    AssignShared(shared, state.definitions.Tarraysg2, state.definitions.Tarraysg3);
  }
  state.definitions.sourceFormat = format.word;
  state.definitions.xmlSource = format.xml;
  state.definitions.sourceFormatInfo = std::move(format);
}

void LoadDestMap(RunState& state, const std::optional<base::FileStamp>* stampNow) {
  const std::shared_ptr<const StoredDefinition> shared = ReadDefinitionFile(
      state.settings.DestMapFile, kDefinitionCells, "Target message definition", stampNow);
  state.definitions.destFormat = shared->definition.formatWord;
  AssignShared(shared, state.definitions.Tarraysg22, state.definitions.Tarraysg33);
  state.definitions.storedTarget = shared;
}

std::shared_ptr<const void> KeptTargetLookup(
    const RunState& state, const void* tag,
    const std::function<std::shared_ptr<const void>()>& make) {
  const std::shared_ptr<const StoredDefinition>& stored = state.definitions.storedTarget;
  // A table changed by the run reads rows of its own, at another address;
  // the stored rows stay where they are while the run holds them.
  if (!stored || &state.definitions.Tarraysg22.Rows() != &stored->definition.segments ||
      &state.definitions.Tarraysg33.Rows() != &stored->definition.elements) {
    return nullptr;
  }
  std::shared_ptr<const void> lookup = stored->pairLookups->Get<void>(
      tag, stored->definition.segments, [&make](const Table&) { return make(); });
  // Held together with the definition it was made from.
  struct Holder {
    std::shared_ptr<const StoredDefinition> definition;
    std::shared_ptr<const void> lookup;
  };
  auto holder = std::make_shared<const Holder>(Holder{stored, lookup});
  return std::shared_ptr<const void>(holder, holder->lookup.get());
}

}  // namespace norq
