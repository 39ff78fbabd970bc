// For now the source is read as plain lines (LF or CR LF ends a line); the
// character formats (EDIFACT, X12, FIXED, carriage-return records) and the
// FORM, TABNSI, IDOC and Unicode readings take this place when they come.
#include "engine/record_reading.h"

#include "engine/engine_error.h"
#include "platform/base/errors.h"

namespace norq {

void DecodeSourceFormatWord(RunState& state) {
  std::string& word = state.sourceFormat;
  if (word == "X12_SPLIT") {
    word = "X12";
    state.x12Split = true;
  } else if (word.size() > 7 && word.compare(0, 7, "EDIFACT") == 0) {
    state.edifactServiceCharacters = word.substr(7);
    word = "EDIFACT";
  }
}

void OpenSource(RunState& state) {
  try {
    state.sourceText.Open(state.sourcePath);
  } catch (const base::FileError& e) {
    throw EngineError("Source file \"" + state.sourcePath + "\": " + e.what());
  }
}

void SetSourceSeparators(RunState& state) {
  if (!state.IsEdifactSource()) return;
  Separators& separators = state.separators;
  separators.segmentTerminator = '\'';
  separators.componentSeparator = ':';
  separators.releaseCharacter = '?';
  separators.repetitionCharacter = ' ';
  // Separators written after the word, in the order of the UNA service
  // string; its 2nd and 3rd characters are not used.
  const std::string& service = state.edifactServiceCharacters;
  if (service.size() >= 6) {
    separators.componentSeparator = service[0];
    separators.releaseCharacter = service[3];
    separators.repetitionCharacter = service[4];
    separators.segmentTerminator = service[5];
  }
}

bool ReadSourceRecord(RunState& state, std::string& record) {
  if (!state.sourceText.ReadLine(record)) return false;
  if (state.titled) {
    // The first line is a title, not a record.
    state.titled = false;
    if (!state.sourceText.ReadLine(record)) record.clear();
  }
  ++state.RecordCount;
  return true;
}

bool SourceAtEnd(RunState& state) { return state.sourceText.AtEnd(); }

void CloseSource(RunState& state) noexcept { state.sourceText.Close(); }

}  // namespace norq
