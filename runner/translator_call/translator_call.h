// The translator call: every translation of the runner goes through one
// fresh "norq.EDI" object, created by its ProgID through the class registry
// and released when the call ends, also when it fails. The runner never
// links the translator; it reaches it only as an automation class.
//
// `calltransdll` puts the 28 inputs of the scenario, partner and job,
// calls transdll and reads the results; `runtranslator` turns them into the
// translation values of the state (E, R, the interchange number after the
// run, the acknowledgment markers, keyword values and error records) and
// stores the partner's next interchange counter when the translation used
// one. The pipeline calls `runtranslator` for the source translation and
// again for the target check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner/loading/runner_state.h"

namespace runner {

inline constexpr std::string_view kTranslatorProgId = "norq.EDI";

// What the translator returns for an empty result: E and R -1, interchange
// number "-1", no markers, keyword values or error records.
inline constexpr std::string_view kNoResult = "-1/-1/-1/-1";

// One input of a translation: the translator's property and its value.
struct TranslatorInput {
  std::string_view property;
  std::string value;

  bool operator==(const TranslatorInput&) const = default;
};

// The inputs of the next translation from the state as it stands, in the
// order they are put: AckSwitch, MapSwitch, AutoMapFile, ErrorFile,
// SourceFile (with UNICOD+Y a second time, followed by "@UNICODE"),
// SourceMapFile, FilterFile, DestMapFile, DestFile, TrnTabDir, StdTabDir,
// ExtSet, DBgridUse, ExtChar, JobNum, SepVal, IsaNum, USdate, TBlanks,
// LZeros, DebugYN, SaveEMemo, ViewTLog, SaveTlog, ePartner, ProjectCode,
// BatFileDir, DBrunType. The switches go as decimal text; the three
// directories lie in HomeDir when the directory table leaves them relative
// or empty.
std::vector<TranslatorInput> TranslatorInputs(const RunnerState& state);

// What one translation returns: rslt, and the keyword values and error
// records whole, which a "/" inside a value would cut short in rslt.
struct TranslatorOutput {
  std::string result;
  std::string keywordValues;
  std::string errorRecords;
};

// One translation through a fresh translator object; its rslt becomes the
// state's result string. A translator that is not registered or fails
// raises automation::Error with the translator's message, and the object is
// released all the same.
TranslatorOutput calltransdll(RunnerState& state);

// The fields of a result: fields 1 to 5 each the text up to its "/", field
// 6 the whole rest after the fifth "/" without its own final "/", so a "/"
// inside the error records is kept. A field whose "/" is missing reads as
// empty, and so does every field after it: "-1/-1/-1/-1" has E and R -1,
// the interchange number "-1" and nothing else. Fields 1 and 2 must be
// whole numbers: otherwise SettingsError "'<text>' is not a valid integer
// value".
struct ResultFields {
  int errorCount = -1;
  int recordCount = -1;
  std::string interchangeNumber;
  std::string ackMarkers;
  std::string keywordValues;
  std::string errorRecords;
};
ResultFields SplitTranslationResult(std::string_view result);

// The interchange counter to store after a translation whose field 3 is
// interchangeNumber: the job's counter plus one (never field 3 itself) when
// field 3 differs from the counter as text and is not "-1"; nothing
// otherwise. A counter that is no whole number raises SettingsError.
std::optional<std::string> NextInterchangeCounter(const std::string& counter,
                                                  std::string_view interchangeNumber);

// The counter step after a translation: the next interchange counter, when
// there is one, goes to the partner file's ISACNT+ (only that line
// rewritten, under the file's lock), or with "DBSERV+" to ISACount of the
// partner's row of `EDI_Counters`, the partner bound as a parameter. The
// job's interchange counter itself stays as the job read it, so a target
// check that uses the counter again stores the same number again.
void InterchangeCounterStep(RunnerState& state, std::string_view interchangeNumber);

// A translation and its values: E is -1 and the values of the last
// translation are empty until the translator has answered and fields 1 and
// 2 were read, so a failed call never leaves an earlier file's counts. An
// empty rslt counts as kNoResult. Keyword values and error records come
// whole from the translator's own properties. Then the counter step.
void runtranslator(RunnerState& state);

}  // namespace runner
