/*
 * Passes the run's source file, format word, Tarraysg3 and xmlRowLimit to FlattenXmlFile and
 * returns what it returns.
 */
#include "engine/recognition/xml_source.h"

#include "engine/io/xml_flattener.h"

namespace norq {

std::string FlattenXmlSource(RunState& state) {
  return FlattenXmlFile(state.settings.SourceFile, state.definitions.sourceFormat,
                        state.definitions.Tarraysg3, state.source.xmlRowLimit);
}

}  // namespace norq
