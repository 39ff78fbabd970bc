// The message definitions and the crosswalk of a run, as their readers
// left them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/io/source_reader.h"
#include "engine/state/table.h"

namespace norq {

struct StoredDefinition;  // engine/definitions/message_definition.cpp

enum class CrosswalkMode { NoEdit, Edit };  // Edit covers the words EDIT and SIMPLE

// What the message definitions and the crosswalk say, read at the start of
// the run: the formats of the two messages and the tables of their rows.
// The names of the tables are those of the stored files' readers:
// Tarraysg2 holds the source message's segment rows (its "RECDIC+" lines),
// Tarraysg3 its element rows ("RECDATA+"), Tarraysg22 and Tarraysg33 the
// same of the target message, Tfiltergrid the crosswalk's rows ("MAP+"),
// Trcodegrid the translation table last read and Tstdcdgrid the
// validation code list last read.
struct DefinitionTables {
  std::string sourceFormat;       // FORMAT6+ of the source without its modifiers
  std::string destFormat;         // FORMAT6+ of the target as written
  SourceFormat sourceFormatInfo;  // the source word taken apart, modifiers and all
  bool xmlSource = false;         // format word beginning "XML"

  std::string crosswalkWord;  // FILTER+ value
  CrosswalkMode crosswalkMode = CrosswalkMode::NoEdit;

  // Read through lookups made once the definitions are loaded, and changed
  // during the run only through their setters (a SKIP, a header commit
  // fired): each lookup holds as long as the generation it was made at.
  // The two use cells of a source segment row keep the "0" they were read
  // with: recognition counts uses in its own counters.
  GenerationTable Tarraysg2{EmptyTable(13)};   // source segments: 11 cells, loop uses, total uses
  GenerationTable Tarraysg3{EmptyTable(11)};   // source elements
  GenerationTable Tarraysg22{EmptyTable(11)};  // target segments
  GenerationTable Tarraysg33{EmptyTable(11)};  // target elements
  GenerationTable Tfiltergrid{EmptyTable(9)};  // crosswalk rows: 8 cells and the header marker
  Table Trcodegrid;
  Table Tstdcdgrid;
  std::string translationTableName;   // name of the table in Trcodegrid
  std::string translationTableTitle;  // its "TRCODE+" value (keyword TNAME)
  std::string stdCodesFileName;       // name of the list in Tstdcdgrid
  // The target definition as stored, whose rows Tarraysg22 and Tarraysg33
  // were given by LoadDestMap: lookups made from both are kept with it.
  std::shared_ptr<const StoredDefinition> storedTarget;

  // The generations of the target message's two tables in one number: both
  // only grow, so their sum grows whenever either does.
  uint64_t TargetDefinitionGeneration() const {
    return Tarraysg22.Generation() + Tarraysg33.Generation();
  }
};

}  // namespace norq
