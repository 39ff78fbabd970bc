// The source being read and the record in hand; record reading owns it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/source_reader.h"

namespace norq {

// The source being read and the record in hand.
struct SourceState {
  std::string sourceFileName;  // SourceFile as passed in (keyword SFNAME)
  std::string sourcePath;      // the file actually read (xmlfile.out for XML sources)
  int32_t xmlRowLimit = 0;
  Separators separators;  // the separators of the previous source until this one sets its own
  std::string SourceRecord;
  // The value of the element in hand; the formulas' SELF.
  std::string SelfValue;
  int64_t RecordCount = 0;  // records read, less those reported as S1
};

}  // namespace norq
