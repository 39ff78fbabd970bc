// The files a run has open, closed together when it ends.
#pragma once

#include <memory>

#include "engine/io/output_file.h"
#include "engine/io/source_reader.h"

namespace norq {

// The files the run has open.
struct OpenFiles {
  SourceReader sourceReader;
  std::unique_ptr<SplitSink> splitSink;  // X12_SPLIT: where the reader copies the source
  OutputFile targetFile;
  OutputFile splitFile;
  OutputFile errorLog;
  OutputFile mapFile;
};

}  // namespace norq
