// The state of one translation. Every routine of the engine reads and writes
// one RunState; it is created whole at the start of a run and destroyed whole
// at its end, also when the run fails, so nothing of one run leaks into the
// next. The only values kept from run to run are the separators of the
// previous source; they live in the Engine (engine/translator/translator.h) and are copied in
// and out of the run.
//
// Texts are 8-bit bytes, never assumed to be UTF-8. Tables grow as needed.
#pragma once

#include "engine/state/database_state.h"
#include "engine/state/definition_tables.h"
#include "engine/state/formula_state.h"
#include "engine/state/open_files.h"
#include "engine/state/recognition_state.h"
#include "engine/state/reporting_state.h"
#include "engine/state/run_settings.h"
#include "engine/state/run_text.h"
#include "engine/state/source_state.h"
#include "engine/state/table.h"
#include "engine/state/target_state.h"

namespace norq {

// One translation's state, in slices, each changed by the subsystem that
// owns it: the settings by the caller, the definitions by their readers,
// the source by record reading, recognition and the X12 set by recognition,
// the target by the crosswalk and the target writer, the formula state by
// the formula language, reporting and the mapping log by error reporting,
// the database state by the database layer.
struct RunState {
  RunState(const RunSettings& runSettings, const Separators& previousSeparators)
      : settings(runSettings) {
    source.separators = previousSeparators;
  }
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  RunSettings settings;
  DefinitionTables definitions;
  SourceState source;
  RecognitionState recognition;
  X12SetState x12Set;
  TargetState target;
  FormulaState formula;
  ReportingState reporting;
  MappingLog mapping;
  OpenFiles files;
  DatabaseState database;

  // Asked several times for every element: compared in place.
  bool IsX12Source() const { return run_text::Is(definitions.sourceFormat, "X12"); }
  bool IsEdifactSource() const { return run_text::Is(definitions.sourceFormat, "EDIFACT"); }
  // Whether the run reads the source's values (the mapping log writes them,
  // the crosswalk takes them); where not, a segment whose values pass their
  // checks needs nothing more of them.
  bool ReadsValues() const { return settings.mappingLog || settings.mapSwitch == 1; }
};

}  // namespace norq
