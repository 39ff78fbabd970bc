// The translation driver: one call of Engine::Translate runs one translation
// from its settings to its TranslationResult.
#pragma once

#include <string>
#include <string_view>

#include "engine/state/run_state.h"

namespace norq {

// The library's translator. It keeps nothing of a run but the separators of
// the previous source, which the next source starts with until it sets its
// own, the name the last translation table gave (keyword TNAME), which
// holds until a table gives another, and the keyword values and error
// records of the last run that succeeded, whole, for callers that must not
// cut them out of the TranslationResult at its "/".
class Engine {
 public:
  // Runs one translation. Returns the TranslationResult: six fields, each
  // followed by "/": errors, records, IsaNum after the run, acknowledgment
  // markers, keyword values, error records. Raises EngineError when the run
  // ends early; every file of the run is closed by then.
  std::string Translate(const RunSettings& settings);

  const Separators& separators() const { return separators_; }
  const std::string& translationTableTitle() const { return tableTitle_; }
  const std::string& keywordValues() const { return keywordValues_; }
  const std::string& errorRecords() const { return errorRecords_; }

 private:
  // What the next run starts with.
  void KeepFromRun(const RunState& state);

  Separators separators_;
  std::string tableTitle_;
  std::string keywordValues_;
  std::string errorRecords_;
};

// Closes every file the run has open and releases its database and XML
// helpers; errors of closing are ignored.
void CloseTranslation(RunState& state) noexcept;

std::string TranslationResult(const RunState& state);

}  // namespace norq
