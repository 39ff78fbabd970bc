// The XML mapper without its window: a sample XML document (or an XSD
// schema) read with the engine's tag reader into the tag grid, flattened
// with the engine's record writer into the record grid and a preview file,
// and a message definition built from either grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "workbench/editors/model/message_model.h"

namespace editors {

using XmlGrid = std::vector<std::vector<std::string>>;

inline constexpr std::string_view kXmlMapperCaption = "XML Mapper";
inline constexpr std::string_view kXmlFileFilter = "XML Files|*.xml;*.xsd|All Files|*.*";
inline constexpr std::string_view kXmlTypes[] = {"XML", "XMLXSD"};
inline constexpr std::string_view kXmlLoading = "Loading...";
inline constexpr std::string_view kXmlLoaded = "XML File Loaded";
inline constexpr std::string_view kXmlCreating = "Creating Message...";
inline constexpr std::string_view kTagGridTitles[] = {"LEVEL", "SEGMENT", "ATTRIBUTES", "VALUE"};
inline constexpr std::string_view kRecordGridTitles[] = {"LEVEL", "SEGMENT", "ELEMENT"};
// The record grid's width before any record asks for more.
inline constexpr std::size_t kRecordGridColumns = 200;
// The preview written while a document is flattened.
inline constexpr std::string_view kXmlPreviewName = "xmlfile.out";

class XmlMapper {
 public:
  // Edit1 the sample, FileEdit an existing message whose elements give the
  // preview's empty fields, ComboBox1 the type ("XML" or "XMLXSD").
  std::string Edit1, FileEdit, ComboBox1{kXmlTypes[0]};
  // Row 0 holds the titles. The tag grid: level, tag, attribute text, text,
  // then the path columns (the tag again in column level + 3). The record
  // grid: level, tag, then the names of the record's fields.
  XmlGrid StringGrid1, StringGrid2;
  std::string status;

  XmlMapper() { cleangrids(); }
  // Both grids back to their titles and one empty row.
  void cleangrids();
  // The form shows: empty grids and no file names.
  void FormActivate();

  // Reads Edit1 into the tag grid and flattens it into the record grid and
  // previewDir/xmlfile.out, which is returned. The message named in FileEdit
  // is read first. Throws base::FileError naming an unreadable file; the
  // grids then hold what was read.
  std::string xmlload(const std::string& previewDir);
  void xtrans();
  void segbuild(const std::string& previewPath);

  // Builds the message of the grids as the type asks: XMLXSD from the tag
  // grid, otherwise XMLDTD from the record grid. Throws std::runtime_error
  // naming Edit1 for a level that is not a whole number.
  void Fill(MessageModel& model) const;

 private:
  std::vector<std::vector<std::string>> definitionElements_;
};

// One segment per record of the record grid; consecutive repeats of a
// record give one segment.
void mapcreate(MessageModel& model, const XmlGrid& recordGrid);
// Segments from the "xs:element" rows of a schema's tag grid, with their
// attributes, enumerations and string lengths; no PARENT cell is left set.
void mapcreate_xsd(MessageModel& model, const XmlGrid& tagGrid);

// The tag grid of a file read as the mapper reads it (first line kept, text
// in front of tags kept, the whole document held). Throws base::FileError
// naming the file; the grid then holds the rows read before the fault.
void ReadXmlTagGrid(const std::string& path, XmlGrid& grid);

// Why a schema file cannot be read ("Schema file not found: " + path), or
// empty when it exists.
std::string SchemaFileFault(const std::string& path);

// The message of an XSD schema file, as the mapper builds it with the type
// "XMLXSD". Throws std::runtime_error naming the file when it is missing,
// cannot be read or holds a level that is not a number.
void MessageFromSchema(MessageModel& model, const std::string& path);

}  // namespace editors
