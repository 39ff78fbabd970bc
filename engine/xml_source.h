// XML sources are flattened into a line file before they are read.
#pragma once

#include "engine/run_state.h"

namespace norq {

// Flattens state.settings.SourceFile into the file outputPath.
void FlattenXmlSource(RunState& state, const std::string& outputPath);

}  // namespace norq
