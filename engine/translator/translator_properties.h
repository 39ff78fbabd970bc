// The string properties of the translator's automation object and how one
// call of transdll turns them into the settings of a run.
#pragma once

#include <string>

#include "engine/state/run_state.h"

namespace norq {

struct TranslatorProperties {
  std::string AckSwitch;
  std::string MapSwitch;
  std::string ErrorFile;
  std::string AutoMapFile;
  std::string SourceFile;
  std::string SourceMapFile;
  std::string FilterFile;
  std::string DestMapFile;
  std::string DestFile;
  std::string TrnTabDir;
  std::string StdTabDir;
  std::string DBgridUse;
  std::string ExtSet;
  std::string ExtChar;
  std::string JobNum;
  std::string SepVal;
  std::string IsaNum;
  std::string USdate;
  std::string TBlanks;
  std::string LZeros;
  std::string DebugYN;
  std::string SaveEMemo;
  std::string ViewTLog;
  std::string SaveTlog;
  std::string ePartner;
  std::string ProjectCode;
  std::string BatFileDir;
  std::string DBrunType;
  std::string rslt;
};

// AckSwitch and MapSwitch must be integers (EngineError "AckSwitch: 'x' is
// not a valid integer value"); DBgridUse that is not one counts as 0. Flags
// are compared exactly: only "Y" and "N" mean anything. An empty JobNum or
// IsaNum becomes "0", in the properties too.
RunSettings ReadRunSettings(TranslatorProperties& properties);

}  // namespace norq
