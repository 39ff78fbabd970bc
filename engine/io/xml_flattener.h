// XML sources are not read directly: the engine first flattens the document
// into "xmlfile.out", one line per record with the fields separated by ">",
// and then reads that file like any other delimited source.
//
// A record line is the record element's tag (its ">" ends the first field),
// its own text, its attribute values, then per leaf element taken into the
// record the leaf's text and attribute values, and last the level marker
// ":HL:==" with the level of the last tag row taken in; every field is
// followed by ">". So <order no="7"><id>42</id></order> under an XML
// declaration gives "<?xml>>1.0>:HL:==1>" and "<order>>7>42>:HL:==2>".
//
// An element starts a record when it has a child, when it is a self-closing
// element with attributes, or when it is a leaf that follows a nested group
// and closes its own parent ("*AUTOSEG*"); every other element is a leaf of
// the record before it. In "XMLXSD" mode every element below the document
// element is a record of its own.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/io/xml_tag_reader.h"

namespace norq {

// Rows of a definition table, numbered from 1; row 0 is empty.
using XmlDefinitionTable = std::vector<std::vector<std::string>>;

inline constexpr char kFlattenedXmlFileName[] = "xmlfile.out";

// Flattens the XML document xmlInputFile into "xmlfile.out" in the same
// directory (an older file there is replaced) and returns the path written.
//  - sourceFormat: the format word of the source definition; "XMLRNM" drops
//    the first line of the document and text in front of opening tags,
//    "XMLXSD" makes every element below the document element a record.
//  - elements: the source definition's element rows (SEGMENT, POSITION,
//    COMPOSITE/DATA ELEMENT cells); an element of a record's segment that
//    the record lacks gets an empty field at its position.
//  - xmlRecLimit: the row window a definition asks for with "XMLREC" (0:
//    the default of 400 rows). The window grows with the record being built
//    and no row is ever dropped, so the value does not change the output;
//    definitions written for the fixed window read the same.
// Throws base::FileError naming the file when the document cannot be read
// or the flattened file cannot be written.
std::string FlattenXmlFile(const std::string& xmlInputFile, std::string_view sourceFormat,
                           const XmlDefinitionTable& elements, int64_t xmlRecLimit = 0);

// Where FlattenXmlFile writes for a given source file.
std::string FlattenedXmlPath(const std::string& xmlInputFile);

// The points where the engine and the workbench's XML mapper flatten
// differently. The defaults are the engine's for "XMLDTD" and "XMLRNM".
struct XmlRecordOptions {
  std::string levelMarker = ":HL:==";  // the mapper's preview uses "H="
  bool xsdMode = false;
  // A finished record line is written when the next record starts only if
  // it begins with "<": leaves ahead of the first record are then dropped.
  // The mapper writes any line that is not empty.
  bool writeOnlyTaggedLines = true;
  // What the ">" count starts at when an empty field is inserted for a
  // missing element: -1 (position 1 is the first field after the own text)
  // or 0 (position 1 is the own-text field; "XMLXSD", and the mapper always).
  int fieldCountStart = -1;
  // The source definition's element rows; none: no empty fields are inserted.
  const XmlDefinitionTable* elements = nullptr;
  // Keep every record's level, tag and field names (the mapper's record
  // grid); the engine keeps only what the missing-element check needs.
  bool keepRecords = false;
};

// One record: the level of its first row, its tag without the automatic
// segment mark, and the names of its fields from the own-text field on
// ("<Value>", attribute names, leaf tags each followed by their attribute
// names).
struct XmlRecordEntry {
  std::string level;
  std::string tag;
  std::vector<std::string> fieldNames;
};

// Builds record lines from tag rows given in document order, each once it is
// final (its text can no longer change). A row is decided once the row after
// it is known, so the whole document is handled in one pass and only the
// record being built is held, however long the document or the record.
class XmlRecordWriter {
 public:
  using LineSink = std::function<void(const std::string& line)>;

  XmlRecordWriter(XmlRecordOptions options, LineSink writeLine);

  void AddRow(XmlTagRow row);
  // Decides the last row, completes the last record and writes it when it
  // is not empty (a lone leaf included).
  void Finish();

  const std::vector<XmlRecordEntry>& Records() const { return records_; }

 private:
  struct HeldRow {
    XmlTagRow row;
    std::string path;  // the tag as the record walk sees it, marks included
  };

  void Decide(HeldRow& held, const HeldRow* next);
  void StartRecord(const HeldRow& held, std::string tag, const std::string& prefix);
  void AddField(std::string_view value, const std::string& prefix);
  void AddFieldName(std::string_view name);
  void AddAttributes(const std::string& attributes, const std::string& prefix);
  void CompleteRecord();

  XmlRecordOptions options_;
  LineSink writeLine_;
  std::deque<HeldRow> held_;  // the row being decided and the one after it

  std::string recordText_;
  std::size_t markerAt_ = std::string::npos;  // first level marker in recordText_
  bool haveRecord_ = false;
  // Names of the current record's fields that the missing-element check can
  // ask about (all of them when records are kept).
  std::unordered_set<std::string> fieldNames_;
  std::vector<XmlRecordEntry> records_;

  // Element rows of the definition by SEGMENT, in definition order.
  std::unordered_map<std::string, std::vector<std::size_t>> elementsBySegment_;
  const std::vector<std::size_t>* recordElements_ = nullptr;
  std::size_t longestElementName_ = 0;
};

// Inserts an empty field into recordText for every element row of the
// record's segment whose name is not among fieldNames, in definition order,
// each after the field count (starting at countStart, +1 per ">") has
// reached the element's POSITION text. A position that is not the plain
// decimal text of the count (leading zeros) or lies past the end inserts
// nothing.
void FixMissingElements(std::string& recordText, const XmlDefinitionTable& elements,
                        const std::vector<std::size_t>& elementRows,
                        const std::unordered_set<std::string>& fieldNames, int countStart);

}  // namespace norq
