// Reading the source record by record, as the main loop of a translation
// asks for it. The functions are called in the order of the run: decode the
// format word, open the source, set the separators, then read records until
// the source ends, and close.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/state/run_state.h"

namespace norq {

// Takes the separator characters after "EDIFACT" and the "X12_SPLIT" word
// apart from sourceFormat.
void DecodeSourceFormatWord(RunState& state);
// Prepares and opens state.source.sourcePath for reading.
void OpenSource(RunState& state);
// Sets the separators a source starts with.
void SetSourceSeparators(RunState& state);
// Reads the next record into the record in hand (state.source) and counts
// it in RecordCount; false when the source has no more records, the last
// one read still in hand. Asked for every record: inline, with what a
// reading error raises out of line.
[[noreturn]] void RaiseReadError(const RunState& state);
inline bool ReadSourceRecord(RunState& state) {
  bool read = false;
  try {
    read = state.files.sourceReader.ReadRecordInPlace(state.source.RecordText(),
                                                      state.source.RecordInBuffer());
  } catch (const std::runtime_error&) {
    RaiseReadError(state);
  }
  if (read) ++state.source.RecordCount;
  return read;
}
// True when no record follows the last one read.
bool SourceAtEnd(RunState& state);
// The record in hand stays, as text.
void CloseSource(RunState& state) noexcept;

}  // namespace norq
