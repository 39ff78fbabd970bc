/*
 * Runs one translation. TranslatorInputs gathers property values from the state, and calltransdll
 * sets them on a fresh automation object, invokes transdll and reads the results. runtranslator
 * first clears the previous results, then parses the returned rslt into state.translation. Last,
 * the interchange counter advances only when the reported number is neither "-1" nor the job's own
 * counter.
 */
#include "runner/translator_call/translator_call.h"

#include "platform/automation/client.h"
#include "platform/base/step_point.h"
#include "runner/loading/partner_counters.h"
#include "runner/logs/run_database.h"
#include "runner/settings/settings_io.h"

namespace runner {

namespace {

constexpr std::string_view kTransdll = "transdll";
constexpr std::string_view kResult = "rslt";
constexpr std::string_view kKeywordValues = "KeywordValues";
constexpr std::string_view kErrorRecords = "ErrorRecords";
constexpr std::string_view kUnicodeMark = "@UNICODE";

std::string YesNo(bool on) { return on ? "Y" : "N"; }

// Empties what the last translation left: nothing of it may pass for the
// result of the next one.
void ForgetLastTranslation(TranslationValues& t) {
  // E and R go back to -1, so a call or parse that throws leaves no counts from an earlier file.
  t.resultString.clear();
  t.errorCount = -1;
  t.recordCount = -1;
  t.interchangeAfterRun.clear();
  t.ackMarkers.clear();
  t.keywordValues.clear();
  t.errorRecords.clear();
}

}  // namespace

std::vector<TranslatorInput> TranslatorInputs(const RunnerState& state) {
  const ScenarioHolder& s = state.scenario;
  const SettingsRecord& partner = state.partner;
  const TranslationValues& t = state.translation;
  const auto directory = [&](DirectoryKind kind) {
    return AtHome(state.HomeDir, state.directories[kind]);
  };

  std::vector<TranslatorInput> inputs = {
      {"AckSwitch", std::to_string(t.ackSwitch)},
      {"MapSwitch", std::to_string(state.crosswalkSwitch)},
      {"AutoMapFile", state.job.mappingFilePath},
      {"ErrorFile", state.job.errorLogPath},
      {"SourceFile", s.FileEdit},
  };
  // With UNICOD+Y, SourceFile is set a second time, directly after the first, with "@UNICODE"
  // appended.
  if (partner.Flag(Key::UnicodeCharacters)) {
    inputs.push_back({"SourceFile", s.FileEdit + std::string(kUnicodeMark)});
  }
  const std::vector<TranslatorInput> rest = {
      {"SourceMapFile", s.FormatEdit},
      {"FilterFile", s.FIlterEdit},
      {"DestMapFile", s.destformatedit},
      {"DestFile", s.DestFileEdit},
      {"TrnTabDir", directory(DirectoryKind::Translation)},
      {"StdTabDir", directory(DirectoryKind::Validation)},
      {"ExtSet", YesNo(partner.Flag(Key::ExtendedCharacters))},
      {"DBgridUse", std::to_string(t.databaseRowsSwitch)},
      {"ExtChar", partner.Value(Key::ExcludeCharacters)},
      {"JobNum", state.job.jobNumber},
      {"SepVal", partner.Value(Key::ValuesSeparator)},
      {"IsaNum", state.job.interchangeCounter},
      {"USdate", YesNo(partner.Flag(Key::AmericanDate))},
      {"TBlanks", YesNo(partner.Flag(Key::IgnoreTrailingBlanks))},
      {"LZeros", YesNo(partner.Flag(Key::IgnoreLeadingZeros))},
      {"DebugYN", YesNo(s.debugbox)},
      {"SaveEMemo", state.BusinessPartner},
      {"ViewTLog", "Y"},
      {"SaveTlog", YesNo(s.SaveMapping)},
      {"ePartner", partner.Value(Key::EPartner)},
      {"ProjectCode", state.ProjectCode},
      {"BatFileDir", directory(DirectoryKind::Scenario)},
      {"DBrunType", state.databaseMode},
  };
  // The list is built in two parts only so that the optional second SourceFile falls between them.
  inputs.insert(inputs.end(), rest.begin(), rest.end());
  return inputs;
}

TranslatorOutput calltransdll(RunnerState& state) {
  const std::vector<TranslatorInput> inputs = TranslatorInputs(state);
  // Released at the end of this block, whichever way it is left.
  automation::Object translator = automation::Object::Create(kTranslatorProgId);
  // All properties are set, in input order, before transdll is invoked, and the results are read
  // only after it returns.
  for (const TranslatorInput& input : inputs) translator.Set(input.property, input.value);
  translator.Invoke(kTransdll);
  TranslatorOutput output;
  output.result = translator.Get(kResult);
  output.keywordValues = translator.Get(kKeywordValues);
  output.errorRecords = translator.Get(kErrorRecords);
  // Only rslt is stored in the state here; runtranslator takes the other two values from the
  // returned output.
  state.translation.resultString = output.result;
  return output;
}

ResultFields SplitTranslationResult(std::string_view result) {
  // Each of fields 1 to 5 ends at its "/"; a field whose "/" is missing,
  // and every field after it, is empty.
  std::optional<std::string_view> rest = result;
  // Once a field lacks its "/", rest is reset, and every later call returns an empty string.
  const auto nextField = [&rest] {
    if (!rest) return std::string();
    const std::size_t slash = rest->find('/');
    if (slash == std::string_view::npos) {
      rest.reset();
      return std::string();
    }
    std::string field(rest->substr(0, slash));
    rest = rest->substr(slash + 1);
    return field;
  };
  ResultFields fields;
  // For "2/10/5/AB/KW/r1/r2/", E is 2 and R is 10, field 3 is "5", the markers are "AB", the
  // keyword values are "KW", and the error records are "r1/r2".
  const std::string errors = nextField();
  const std::string records = nextField();
  fields.errorCount = ReadInteger(errors, "");
  fields.recordCount = ReadInteger(records, "");
  fields.interchangeNumber = nextField();
  fields.ackMarkers = nextField();
  fields.keywordValues = nextField();
  // The whole remainder after the fifth "/" is field 6, so a "/" inside the error records
  // survives; only a single trailing "/" is removed.
  if (rest) {
    if (rest->ends_with('/')) rest->remove_suffix(1);
    fields.errorRecords = std::string(*rest);
  }
  return fields;
}

std::optional<std::string> NextInterchangeCounter(const std::string& counter,
                                                  std::string_view interchangeNumber) {
  // Counter "7" with field 3 "7" or "-1" stores nothing; counter "7" with field 3 "12" stores the
  // counter plus one, not 12.
  if (interchangeNumber == counter || interchangeNumber == "-1") return std::nullopt;
  return std::to_string(CounterValue(counter, "") + 1);
}

void InterchangeCounterStep(RunnerState& state, std::string_view interchangeNumber) {
  if (const std::optional<std::string> next =
          NextInterchangeCounter(state.job.interchangeCounter, interchangeNumber)) {
    StoreInterchangeCounter(state, *next);
  }
}

void runtranslator(RunnerState& state) {
  TranslationValues& t = state.translation;
  ForgetLastTranslation(t);
  const TranslatorOutput output = calltransdll(state);
  // The translation's files are written; its interchange number not yet stored.
  base::StepPoint(t.sideFlag == 1 ? "target checked" : "source translated");
  // An empty rslt becomes kNoResult, so E, R and field 3 all read -1 and the counter step stores
  // nothing.
  if (t.resultString.empty()) t.resultString = kNoResult;
  const ResultFields fields = SplitTranslationResult(t.resultString);
  // These are assigned only after the split has succeeded; a SettingsError from field 1 or 2
  // leaves the -1 values set by ForgetLastTranslation.
  t.errorCount = fields.errorCount;
  t.recordCount = fields.recordCount;
  t.interchangeAfterRun = fields.interchangeNumber;
  t.ackMarkers = fields.ackMarkers;
  // Taken from their own properties rather than from rslt, where a "/" inside a keyword value
  // would shift the fields.
  t.keywordValues = output.keywordValues;
  t.errorRecords = output.errorRecords;

  InterchangeCounterStep(state, fields.interchangeNumber);
}

}  // namespace runner
