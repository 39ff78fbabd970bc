#include "workbench/editors/model/xml_mapper.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "engine/definitions/message_definition.h"
#include "engine/io/xml_flattener.h"
#include "engine/io/xml_tag_reader.h"
#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "workbench/editors/model/message_syntax.h"
#include "workbench/editors/model/message_wizards.h"

namespace editors {

namespace {

using Row = std::vector<std::string>;

constexpr std::size_t kPositionCell = 0, kSegmentCell = 1, kRepeatCell = 5, kParentCell = 8,
                      kLevelCell = 9, kKindCell = 10;
constexpr std::size_t kElementMocCell = 5, kElementPatternCell = 7;

const std::string& CellOf(const Row& row, std::size_t cell) {
  static const std::string kEmpty;
  return cell < row.size() ? row[cell] : kEmpty;
}

Row ElementRow(const std::string& segment, int position, const std::string& name) {
  return {segment, std::to_string(position), name, "0", "", "", "", "", "", "", "D"};
}

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// A level cell as a number; std::invalid_argument quoting the cell when it
// is none (a typed edit), which the callers prefix with the file's name.
long long LevelOf(const std::string& text) { return WholeNumber(text); }

// Where key (such as "name=") starts in attribute text: at its start or
// after a blank. A tag written over several lines keeps its line breaks and
// tabs in the attribute text, and they part attributes as a blank does.
std::size_t KeyAt(const std::string& attributes, std::string_view key) {
  std::size_t at = attributes.find(key);
  // "name=" must not be taken from the tail of another name ("typename=").
  while (at != std::string::npos && at > 0 && !base::IsBlankOrControl(attributes[at - 1])) {
    at = attributes.find(key, at + 1);
  }
  return at;
}

// The value after key in attribute text whose double quotes are gone, up
// to the first blank; nothing when the key is missing.
std::optional<std::string> ValueAfter(const std::string& attributes, std::string_view key) {
  const std::size_t at = KeyAt(attributes, key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + key.size();
  std::size_t end = from;
  while (end < attributes.size() && !base::IsBlankOrControl(attributes[end])) ++end;
  return attributes.substr(from, end - from);
}

// An enumeration's value is a whole code, blanks included ("Net 30"), so
// it runs to its closing quote; an unquoted one ends at the first blank.
std::string EnumerationValue(const std::string& rawAttributes) {
  constexpr std::string_view kKey = "value=";
  const std::size_t at = KeyAt(rawAttributes, kKey);
  if (at == std::string::npos) return {};
  const std::size_t from = at + kKey.size();
  if (from < rawAttributes.size() && rawAttributes[from] == '"') {
    const std::size_t close = rawAttributes.find('"', from + 1);
    return rawAttributes.substr(from + 1,
                                close == std::string::npos ? std::string::npos : close - from - 1);
  }
  std::size_t end = from;
  while (end < rawAttributes.size() && !base::IsBlankOrControl(rawAttributes[end])) ++end;
  return rawAttributes.substr(from, end - from);
}

std::string WithoutQuotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

// The string facets under a restriction at row r: the minimum from
// minLength or length (else "1"), the maximum from maxLength or length
// (else the minimum), in whatever order they are written.
std::optional<std::string> LengthPattern(const XmlGrid& tags, std::size_t r) {
  const long long level = LevelOf(CellOf(tags[r], 0));
  std::optional<std::string> length, minLength, maxLength;
  for (std::size_t f = r + 1; f < tags.size(); ++f) {
    const Row& facet = tags[f];
    if (RowEmpty(facet) || LevelOf(CellOf(facet, 0)) <= level) break;
    const std::string& tag = CellOf(facet, 1);
    const std::optional<std::string> value = ValueAfter(WithoutQuotes(CellOf(facet, 2)), "value=");
    if (!value) continue;
    if (Contains(tag, "xs:minLength")) {
      minLength = value;
    } else if (Contains(tag, "xs:maxLength")) {
      maxLength = value;
    } else if (Contains(tag, "xs:length")) {
      length = value;
    }
  }
  if (!length && !minLength && !maxLength) return std::nullopt;
  const std::string minimum = minLength ? *minLength : length ? *length : "1";
  const std::string maximum = maxLength ? *maxLength : length ? *length : minimum;
  return "A" + minimum + ".." + maximum;
}

// The attribute rows of the element at tag row r: every "xs:attribute" two
// levels below it, until the next element at its level or above, or any
// later element once an attribute was found.
void findattrib_xsd(MessageModel& model, const XmlGrid& tags, std::size_t r,
                    const std::string& segment, int& position) {
  const long long level = LevelOf(CellOf(tags[r], 0));
  // The last attribute's row in the element grid, 0 before the first.
  std::size_t attribute = 0;
  bool firstEnumeration = true;
  for (std::size_t a = r + 1; a < tags.size(); ++a) {
    const Row& row = tags[a];
    if (RowEmpty(row)) continue;
    const std::string& tag = CellOf(row, 1);
    const long long rowLevel = LevelOf(CellOf(row, 0));
    if (Contains(tag, "xs:element") && (rowLevel <= level || attribute != 0)) break;
    const std::string attributes = WithoutQuotes(CellOf(row, 2));
    if (Contains(tag, "xs:attribute") && rowLevel == level + 2) {
      const std::string name = ValueAfter(attributes, "name=").value_or("");
      AddDefinitionRow(model.StringGrid3, ElementRow(segment, ++position, name));
      attribute = model.StringGrid3.cells.size() - 1;
      if (Contains(attributes, "=required"))
        model.StringGrid3.cells[attribute][kElementMocCell] = "M";
      firstEnumeration = true;
    } else if (attribute != 0 && Contains(tag, "xs:enumeration")) {
      std::string& pattern = model.StringGrid3.cells[attribute][kElementPatternCell];
      const std::string value = EnumerationValue(CellOf(row, 2));
      pattern = firstEnumeration ? "V" + value : pattern + "," + value;
      firstEnumeration = false;
    } else if (attribute != 0 && Contains(tag, "xs:restriction") &&
               Contains(attributes, "xs:string")) {
      if (const auto pattern = LengthPattern(tags, a)) {
        model.StringGrid3.cells[attribute][kElementPatternCell] = *pattern;
      }
    }
  }
}

}  // namespace

// ---- Grids and loading ----

void XmlMapper::cleangrids() {
  StringGrid1 = {Row(std::begin(kTagGridTitles), std::end(kTagGridTitles)), Row(4)};
  StringGrid2 = {Row(kRecordGridColumns), Row(kRecordGridColumns)};
  std::copy(std::begin(kRecordGridTitles), std::end(kRecordGridTitles), StringGrid2[0].begin());
}

void XmlMapper::FormActivate() {
  cleangrids();
  Edit1.clear();
  FileEdit.clear();
}

void ReadXmlTagGrid(const std::string& path, XmlGrid& grid) {
  norq::XmlTagGrid tags;
  norq::XmlReadOptions options;
  options.skipFirstLine = false;
  options.keepTextBeforeOpeningTag = true;
  norq::XmlTagReader reader(tags, options);
  // The grid shows what was read also when the file fails part way.
  const auto show = [&] {
    const std::size_t columns = tags.ColumnCount();
    grid.assign(1, Row(columns));
    std::copy(std::begin(kTagGridTitles), std::end(kTagGridTitles), grid[0].begin());
    for (std::size_t r = 1; r <= tags.RowCount(); ++r) {
      Row row(columns);
      for (std::size_t c = 0; c < columns; ++c) row[c] = tags.Cell(c, r);
      grid.push_back(std::move(row));
    }
    if (grid.size() == 1) grid.emplace_back(columns);
  };
  try {
    reader.ReadFile(base::NormalizePath(path));
  } catch (const base::FileError&) {
    show();
    throw;
  }
  show();
}

void XmlMapper::xtrans() { ReadXmlTagGrid(Edit1, StringGrid1); }

void XmlMapper::segbuild(const std::string& previewPath) {
  norq::XmlRecordOptions options;
  options.levelMarker = "H=";
  options.xsdMode = ComboBox1 == "XMLXSD";
  options.writeOnlyTaggedLines = false;
  options.fieldCountStart = 0;
  options.elements = FileEdit.empty() ? nullptr : &definitionElements_;
  options.keepRecords = true;
  std::string preview;
  norq::XmlRecordWriter writer(options, [&preview](const std::string& line) {
    preview += line;
    preview += "\r\n";
  });
  for (std::size_t r = 1; r < StringGrid1.size(); ++r) {
    const Row& cells = StringGrid1[r];
    if (RowEmpty(cells)) continue;
    norq::XmlTagRow row;
    try {
      row.level = LevelOf(CellOf(cells, 0));
    } catch (const std::invalid_argument& e) {
      throw std::runtime_error(Edit1 + ": " + e.what());
    }
    row.tag = CellOf(cells, 1);
    row.attributes = CellOf(cells, 2);
    row.text = CellOf(cells, 3);
    writer.AddRow(std::move(row));
  }
  writer.Finish();
  StringGrid2.resize(1);
  for (const norq::XmlRecordEntry& record : writer.Records()) {
    Row row(std::max(kRecordGridColumns, record.fieldNames.size() + 2));
    row[0] = record.level;
    row[1] = record.tag;
    std::copy(record.fieldNames.begin(), record.fieldNames.end(), row.begin() + 2);
    StringGrid2.push_back(std::move(row));
  }
  StringGrid2.emplace_back(kRecordGridColumns);
  base::WriteFileAtomic(previewPath, preview);
}

std::string XmlMapper::xmlload(const std::string& previewDir) {
  status = kXmlLoading;
  cleangrids();
  definitionElements_.clear();
  if (!FileEdit.empty()) {
    definitionElements_ =
        norq::ReadMessageDefinition(base::NormalizePath(FileEdit), norq::kSourceSegmentColumns)
            .elements;
  }
  xtrans();
  const std::string preview = base::JoinPath(previewDir, kXmlPreviewName);
  segbuild(preview);
  status = kXmlLoaded;
  return preview;
}

void XmlMapper::Fill(MessageModel& model) const {
  try {
    if (ComboBox1 == "XMLXSD") {
      mapcreate_xsd(model, StringGrid1);
    } else {
      mapcreate(model, StringGrid2);
    }
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(Edit1 + ": " + e.what());
  }
}

// ---- Messages ----

void mapcreate(MessageModel& model, const XmlGrid& recordGrid) {
  model.standard = "XMLDTD";
  int segments = 0;
  for (std::size_t r = 1; r < recordGrid.size(); ++r) {
    const Row& record = recordGrid[r];
    const std::string& tag = CellOf(record, 1);
    if (tag.empty()) continue;
    const std::string level = std::to_string(LevelOf(CellOf(record, 0)));
    const Row& last = model.StringGrid2.cells.back();
    if (CellOf(last, kSegmentCell) == tag && CellOf(last, kLevelCell) == level) continue;
    Row segment(norq::kDefinitionCells);
    segment[kPositionCell] = std::to_string(100 + ++segments);
    segment[kSegmentCell] = tag;
    segment[kLevelCell] = level;
    segment[kKindCell] = "S";
    AddDefinitionRow(model.StringGrid2, std::move(segment));
    // Every field of the record, however many (the grid grows with them).
    for (std::size_t c = 2; c < record.size(); ++c) {
      std::string name = record[c];
      if (name.empty()) continue;
      if (name == "<Value>") {
        if (!CellOf(record, c + 1).empty()) continue;
        name = "NULL";
      }
      AddDefinitionRow(model.StringGrid3, ElementRow(tag, static_cast<int>(c) - 1, name));
    }
  }
}

void mapcreate_xsd(MessageModel& model, const XmlGrid& tagGrid) {
  model.standard = "XMLXSD";
  long long xmlLevel = 0, previousTagLevel = 0;
  int segments = 0;
  for (std::size_t r = 1; r < tagGrid.size(); ++r) {
    const Row& row = tagGrid[r];
    const std::string& tag = CellOf(row, 1);
    const std::string attributes = WithoutQuotes(CellOf(row, 2));
    std::string name, repeat;
    const bool schema = Contains(tag, "xs:schema");
    if (schema) {
      name = "<?xml>";
    } else if (Contains(tag, "xs:element")) {
      std::optional<std::string> named = ValueAfter(attributes, "name=");
      if (!named) {
        // A reference names the element declared elsewhere; its prefix is
        // the namespace, not part of the tag.
        named = ValueAfter(attributes, "ref=");
        if (named) named = named->substr(named->rfind(':') + 1);
      }
      if (!named || named->empty()) continue;
      name = "<" + *named + ">";
      repeat = ValueAfter(attributes, "maxOccurs=").value_or("");
      if (repeat == "unbounded") repeat = "999";
    } else {
      continue;
    }
    const Row& last = model.StringGrid2.cells.back();
    if (CellOf(last, kSegmentCell) == name &&
        CellOf(last, kLevelCell) == std::to_string(xmlLevel)) {
      continue;
    }
    const long long tagLevel = LevelOf(CellOf(row, 0));
    if (tagLevel > previousTagLevel) {
      ++xmlLevel;
    } else if (tagLevel < previousTagLevel) {
      --xmlLevel;
    }
    previousTagLevel = tagLevel;
    // Siblings share the level of the last segment from the same tag level.
    const std::string tagLevelText = std::to_string(tagLevel);
    for (auto it = model.StringGrid2.cells.rbegin(); it + 1 != model.StringGrid2.cells.rend();
         ++it) {
      if (CellOf(*it, kSegmentCell).empty() || CellOf(*it, kParentCell) != tagLevelText) continue;
      xmlLevel = LevelOf(CellOf(*it, kLevelCell));
      break;
    }
    Row segment(norq::kDefinitionCells);
    segment[kPositionCell] = std::to_string(100 + ++segments);
    segment[kSegmentCell] = name;
    segment[kRepeatCell] = repeat;
    segment[kParentCell] = tagLevelText;
    segment[kLevelCell] = std::to_string(xmlLevel);
    segment[kKindCell] = "S";
    AddDefinitionRow(model.StringGrid2, std::move(segment));
    int position = 0;
    AddDefinitionRow(model.StringGrid3, ElementRow(name, ++position, "<Value>"));
    if (schema) {
      AddDefinitionRow(model.StringGrid3, ElementRow(name, ++position, "version"));
      AddDefinitionRow(model.StringGrid3, ElementRow(name, ++position, "encoding"));
    } else {
      findattrib_xsd(model, tagGrid, r, name, position);
    }
  }
  // The tag levels were only scratch for the level arithmetic and must not
  // be saved as loop ids. The syntax check neither reads nor writes PARENT,
  // so clearing it here leaves the checked message as clearing it after.
  for (std::size_t r = 1; r < model.StringGrid2.cells.size(); ++r) {
    Row& segment = model.StringGrid2.cells[r];
    if (segment.size() > kParentCell) segment[kParentCell].clear();
  }
}

std::string SchemaFileFault(const std::string& path) {
  return base::FileExists(base::NormalizePath(path)) ? std::string()
                                                     : "Schema file not found: " + path;
}

void MessageFromSchema(MessageModel& model, const std::string& path) {
  if (const std::string fault = SchemaFileFault(path); !fault.empty()) {
    throw std::runtime_error(fault);
  }
  XmlGrid tags;
  try {
    ReadXmlTagGrid(path, tags);
  } catch (const base::FileError& e) {
    throw std::runtime_error(e.what());
  }
  try {
    mapcreate_xsd(model, tags);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(path + ": " + e.what());
  }
}

}  // namespace editors
