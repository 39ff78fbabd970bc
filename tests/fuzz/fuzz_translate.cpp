// A whole translation of arbitrary source bytes against one fixed definition
// set. Built once per source format; FUZZ_SOURCE_SET names the set ("x12",
// "edifact", "fixed", "tab", "xml").
#include <cstddef>
#include <cstdint>

#include "fuzz_definitions.h"

#ifndef FUZZ_SOURCE_SET
#error "FUZZ_SOURCE_SET must name a definition set"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::FormatSet set = fuzz::SetNamed(FUZZ_SOURCE_SET);
  static const fuzz::SetRunner runner(set);
  runner.Run(fuzz::AsText(data, size));
  return 0;
}
