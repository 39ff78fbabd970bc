// The translation driver: one call of Engine::Translate runs one translation
// from its settings to its TranslationResult.
#pragma once

#include <string>
#include <string_view>

#include "engine/run_state.h"

namespace norq {

// The library's translator. It keeps nothing of a run but the separators of
// the previous source, which the next source starts with until it sets its
// own, and the name the last translation table gave (keyword TNAME), which
// holds until a table gives another.
class Engine {
 public:
  // Runs one translation. Returns the TranslationResult: six fields, each
  // followed by "/": errors, records, IsaNum after the run, acknowledgment
  // markers, keyword values, error records. Raises EngineError when the run
  // ends early; every file of the run is closed by then.
  std::string Translate(const RunSettings& settings);

  const Separators& separators() const { return separators_; }
  const std::string& translationTableTitle() const { return tableTitle_; }

 private:
  // What the next run starts with.
  void KeepFromRun(const RunState& state);

  Separators separators_;
  std::string tableTitle_;
};

// Closes every file the run has open and releases its database and XML
// helpers; errors of closing are ignored.
void CloseTranslation(RunState& state) noexcept;

// Writes LogLine to the error file and moves PendingErrorRecord to the end of
// ErrorRecords.
void WriteErrorLog(RunState& state);

std::string TranslationResult(const RunState& state);

// Mapping file lines, built only while the mapping log is on. A segment's
// lines start when it is recognized (the record number, the segment id and
// its separator), get one cell per element, and are written when the next
// segment is recognized and at the end of the run.
void StartMapLines(RunState& state);
// separator: the element's SEPARATOR cell as the definition holds it.
void AddMapElement(RunState& state, std::string_view elementId, std::string_view separator,
                   std::string_view value);
// At the segment's last element: puts the loop id (with step dialogs on, the
// loop count and the segment's uses too) in front of the values line.
void CloseMapValues(RunState& state, std::string_view loopId);
void WriteMapLines(RunState& state);

}  // namespace norq
