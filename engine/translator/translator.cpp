#include "engine/translator/translator.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"
#include "engine/database/database.h"
#include "engine/definitions/message_definition.h"
#include "engine/io/output_file.h"
#include "engine/recognition/elements.h"
#include "engine/recognition/recognition.h"
#include "engine/recognition/record_reading.h"
#include "engine/recognition/xml_source.h"
#include "engine/reporting/error_log.h"
#include "engine/reporting/mapping_log.h"
#include "engine/writing/crosswalk.h"
#include "engine/writing/target_actions.h"
#include "engine/writing/target_writing.h"
#include "platform/base/errors.h"
#include "platform/base/file_stamp.h"
#include "platform/base/paths.h"
#include "platform/base/regional.h"

namespace norq {

namespace {

// The definition files' stamps as the check below found them (base::LookAt).
struct DefinitionStamps {
  std::optional<base::FileStamp> sourceMap;
  std::optional<base::FileStamp> destMap;
  std::optional<base::FileStamp> filter;
};

// Whether each file the run names is a file of its own (no two names lead to
// one file). Only then may the outputs take the faster ways of writing: the
// mapping file overwritten in place (see OutputFile::StartRewrite) and larger
// buffers. Where two of them are one file, the run must read there what an
// emptied file holds, and its handles must write in the order they are
// used. The definitions are looked at as the definition cache looks at them:
// while the run has written nothing, the cache takes their stamps from here.
// mapFile: which file the mapping file is, already open (none: looked at by
// its name).
bool RunFilesStandApart(const RunSettings& settings,
                        const std::optional<OutputFile::Identity>& mapFile,
                        DefinitionStamps& stamps) {
  std::vector<std::pair<dev_t, ino_t>> existing;
  std::vector<const std::string*> missing;
  if (mapFile) existing.emplace_back(mapFile->device, mapFile->inode);
  for (const std::string* path :
       {&settings.ErrorFile, &settings.AutoMapFile, &settings.DestFile, &settings.SourceFile}) {
    if (path->empty() || (mapFile && path == &settings.AutoMapFile)) continue;
    struct stat st {};
    if (::stat(path->c_str(), &st) == 0) {
      existing.emplace_back(st.st_dev, st.st_ino);
    } else {
      missing.push_back(path);
    }
  }
  for (const auto& [path, stamp] : {std::pair{&settings.SourceMapFile, &stamps.sourceMap},
                                    std::pair{&settings.FilterFile, &stamps.filter},
                                    std::pair{&settings.DestMapFile, &stamps.destMap}}) {
    if (path->empty()) continue;
    base::FileLook look = base::LookAt(*path);
    if (look.found) {
      existing.emplace_back(look.device, look.inode);
    } else {
      missing.push_back(path);
    }
    *stamp = std::move(look.stamp);
  }
  const auto unique = [](auto& items) {
    std::sort(items.begin(), items.end());
    return std::adjacent_find(items.begin(), items.end()) == items.end();
  };
  if (!unique(existing)) return false;
  // Names of files still to be made can only meet when there are two: the
  // usual run has one (its target), and spells out no path.
  if (missing.size() < 2) return true;
  std::vector<std::string> places;
  for (const std::string* path : missing) {
    std::error_code ignored;
    places.push_back(std::filesystem::absolute(*path, ignored).lexically_normal().string());
  }
  return unique(places);
}

// Every run starts from a fresh state; these resets stand where the pass
// over the records begins, so that nothing the steps before it touched
// (reading definitions, flattening, database set-up) carries into the pass.
void ResetSegmentState(RunState& state) {
  // The element location may still point into the element index dropped
  // with the recognition state.
  state.reporting.ElementLocation();
  state.recognition = RecognitionState();
  state.target.DestRecord.clear();
}

void ResetRecordState(RunState& state) {
  state.target.ClosingTags.clear();
  state.target.closingDepth = 0;
  state.formula.KeepVars.fill(std::string());
  state.target.TrailingLines.clear();
  state.formula.accumulators.fill(0.0);
  state.target.OutputBuffer.clear();
  state.target.OutputTags.clear();
  state.target.OutputLevels.clear();
  state.target.ClearTempValues();
  state.source.RecordCount = 0;
  state.target.COUNTREC = 1;
  state.target.COUNT = 1;
}

// stamps: the definitions as the run found them before it wrote anything,
// or null.
void ReadDefinitions(RunState& state, const DefinitionStamps* stamps) {
  const RunSettings& settings = state.settings;
  state.definitions.xmlSource = false;
  state.formula.STOP = false;
  if (!settings.SourceMapFile.empty()) {
    LoadSourceMap(state, stamps != nullptr ? &stamps->sourceMap : nullptr);
  }

  state.source.sourceFileName = settings.SourceFile;
  state.source.sourcePath = settings.SourceFile;
  // The flattened lines are read instead of the XML file itself. They are
  // written beside it, a file the stamps taken before do not vouch for.
  if (state.definitions.xmlSource) {
    state.source.sourcePath = FlattenXmlSource(state);
    stamps = nullptr;
  }

  if (!settings.DestMapFile.empty()) {
    LoadDestMap(state, stamps != nullptr ? &stamps->destMap : nullptr);
  }
  if (!settings.FilterFile.empty()) {
    LoadFilter(state, stamps != nullptr ? &stamps->filter : nullptr);
  }
  // Read and validate only: no crosswalk row applies.
  if (settings.mapSwitch == 0) state.definitions.Tfiltergrid.Resize(1);
}

void ReadSource(RunState& state) {
  // Without the mapping log a segment's lines stay empty and none is saved
  // (SaveTransDetails asks for the log too): no call for them a record.
  const bool mappingLog = state.settings.mappingLog;
  while (!state.formula.STOP && ReadSourceRecord(state)) {
    if (!RecognizeSegment(state)) continue;
    if (mappingLog && state.mapping.mapLinesPending) {
      WriteMapLines(state);
      SaveTransDetails(state);
    }
    StartMapLines(state);
    ProcessSegmentElements(state);
  }
}

void RunTranslation(RunState& state) {
  const RunSettings& settings = state.settings;

  // The run's holders and result parts come with the fresh state.
  state.database.partner = settings.SaveEMemo;
  state.source.xmlRowLimit = 0;
  SetUpDatabaseEnds(state);

  // The mapping file is opened before the check, nothing emptied yet: the
  // open file tells which file it is.
  const std::optional<OutputFile::Identity> mapFile =
      state.files.mapFile.StartRewrite(settings.AutoMapFile, "mapping file");
  DefinitionStamps stamps;
  const bool filesApart = RunFilesStandApart(settings, mapFile, stamps);
  state.files.mapFile.FinishRewrite(filesApart);
  if (filesApart) {
    state.files.errorLog.AppendOwn(settings.ErrorFile, "error file");
  } else {
    state.files.errorLog.Append(settings.ErrorFile, "error file");
  }
  state.files.errorLog.WriteLine("START: " + base::NowText());

  // Where no output is a definition, opening the outputs has not touched
  // one: the stamps of the check still hold.
  ReadDefinitions(state, filesApart ? &stamps : nullptr);
  state.definitions.crosswalkMode = CrosswalkModeOf(state.definitions.crosswalkWord);
  DecodeSourceFormatWord(state);
  // The segment state is cleared first so that the caches, and the HL
  // anchor list read with them, go into the run.
  ResetSegmentState(state);
  BuildRecognitionCaches(state);
  BuildTargetCaches(state);
  DecodeTargetOptions(state);

  // The flattened lines of an XML source are a file the check did not see.
  state.files.sourceReader.SetSourceUnwritten(filesApart && !state.definitions.xmlSource);
  OpenSource(state);
  if (!settings.DestFile.empty()) {
    state.files.targetFile.Create(settings.DestFile, "target file");
    if (filesApart) state.files.targetFile.UseLargeBuffer();
  }
  if (state.definitions.sourceFormatInfo.x12Split) OpenSplitFile(state);

  ResetRecordState(state);
  SetSourceSeparators(state);
  if (settings.databaseRows == 1) ReopenDatabaseSource(state);

  ReadSource(state);

  FinishTargetRecords(state);
  WriteTrailer(state);
  CloseSource(state);
  state.files.targetFile.Close();

  if (!state.IsX12Source() && !state.IsEdifactSource()) ReportMissingSegments(state);

  state.reporting.LogLine = "ERRORS = " + IntToStr(state.reporting.ErrorCount);
  state.reporting.PendingErrorRecord.clear();
  WriteErrorLog(state);

  // With the mapping log off the lines are empty: the file gets two empty lines.
  WriteMapLines(state);
  if (state.mapping.mapLinesPending) SaveTransDetails(state);
  state.files.mapFile.Close();

  state.files.errorLog.WriteLine("END: " + base::NowText());
  state.files.errorLog.Close();
}

}  // namespace

std::string Engine::Translate(const RunSettings& settings) {
  auto state = std::make_unique<RunState>(settings, separators_);
  InstallTargetActions(*state);
  state->definitions.translationTableTitle = tableTitle_;
  try {
    RunTranslation(*state);
  } catch (const base::FileError& e) {
    KeepFromRun(*state);
    CloseTranslation(*state);
    throw EngineError(e.what(), e.path());
  } catch (...) {
    KeepFromRun(*state);
    CloseTranslation(*state);
    throw;
  }
  KeepFromRun(*state);
  std::string result = TranslationResult(*state);
  keywordValues_ = state->formula.KeywordValues;
  errorRecords_ = state->reporting.ErrorRecords;
  CloseTranslation(*state);
  return result;
}

void Engine::KeepFromRun(const RunState& state) {
  separators_ = state.source.separators;
  tableTitle_ = state.definitions.translationTableTitle;
}

void CloseTranslation(RunState& state) noexcept {
  CloseSource(state);
  state.files.targetFile.CloseQuietly();
  state.files.splitFile.CloseQuietly();
  state.files.errorLog.CloseQuietly();
  state.files.mapFile.CloseQuietly();
  ReleaseDatabase(state);
}

std::string TranslationResult(const RunState& state) {
  std::string result;
  for (const std::string& field :
       {IntToStr(state.reporting.ErrorCount), IntToStr(state.source.RecordCount),
        state.settings.IsaNum, state.reporting.AckMarkers, state.formula.KeywordValues,
        state.reporting.ErrorRecords}) {
    result += field;
    result += '/';
  }
  return result;
}

}  // namespace norq
