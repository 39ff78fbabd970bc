// The XML flattener on arbitrary bytes, in the three XML modes, with the
// element rows of the XML definition set, and once more with a row window
// of two rows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/definitions/message_definition.h"
#include "engine/io/xml_flattener.h"
#include "fuzz_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const norq::XmlDefinitionTable elements = [] {
    const std::string path = fuzz::WorkPath("xml-source.for");
    fuzz::WriteFile(path, fuzz::SetNamed("xml").sourceDefinition);
    return norq::ReadMessageDefinition(path, norq::kSourceSegmentColumns).elements;
  }();
  static const std::string document = fuzz::WorkPath("document.xml");

  fuzz::WriteFile(document, fuzz::AsText(data, size));
  for (const char* format : {"XMLDTD", "XMLXSD", "XMLRNM"}) {
    fuzz::Guarded([&] { norq::FlattenXmlFile(document, format, elements); });
  }
  fuzz::Guarded([&] { norq::FlattenXmlFile(document, "XMLDTD", elements, 2); });
  return 0;
}
