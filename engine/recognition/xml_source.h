// XML sources are flattened into a line file before they are read.
#pragma once

#include <string>

#include "engine/state/run_state.h"

namespace norq {

// Flattens state.settings.SourceFile into "xmlfile.out" beside it and returns
// that file's path, which the run then reads as its source.
std::string FlattenXmlSource(RunState& state);

}  // namespace norq
