/*
 * Refuses every XML source: flattening always throws an EngineError naming the source file and
 * writes nothing to outputPath.
 */
#include "engine/xml_source.h"

#include "engine/engine_error.h"

namespace norq {

void FlattenXmlSource(RunState& state, const std::string& outputPath) {
  throw EngineError("XML source \"" + state.settings.SourceFile +
                    "\": XML sources cannot be translated by this version");
}

}  // namespace norq
