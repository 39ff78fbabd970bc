// The string properties of the translator's automation object and how one
// call of transdll turns them into the settings of a run. The list of
// properties (names, dispatch ids, interface order, how a run reads each) is
// the one table below: the automation class builds its members from it and
// ReadRunSettings reads by it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
  std::string KeywordValues;
  std::string ErrorRecords;
};

// The one method of the interface, before the properties.
constexpr std::string_view kTransdllName = "transdll";
constexpr int32_t kTransdllDispid = 2;

// How a run reads a property.
enum class PropertyUse {
  Text,           // copied byte for byte into a text setting
  Counter,        // a text setting; empty becomes "0", in the property too
  Integer,        // must be an integer: EngineError "<name>: 'x' is not a valid integer value"
  IntegerOrZero,  // an integer; any other text counts as 0
  FlagUnlessN,    // on unless it is exactly "N"
  FlagWhenY,      // on only when it is exactly "Y"
  NotRead,        // held for the caller; a run does not look at it
  Result,         // rslt: set by a run that succeeds
  // Set by a run that succeeds, as rslt is, and never put by a caller: the
  // whole keyword values and error records, "/" included, which rslt's
  // "/"-separated fields cannot carry safely.
  ReadOnlyResult,
};

struct TranslatorProperty {
  std::string_view name;
  int32_t dispid;
  std::string TranslatorProperties::*field;
  PropertyUse use;
  // The setting the run reads it into: one of these, as use says.
  std::string RunSettings::*text = nullptr;
  int32_t RunSettings::*number = nullptr;
  bool RunSettings::*flag = nullptr;
};

// The properties in interface order (after transdll).
std::span<const TranslatorProperty> TranslatorPropertyList();
// The property with this dispatch id; null when there is none.
const TranslatorProperty* FindTranslatorProperty(int32_t dispid);

// Reads every property as its use says, in interface order, so AckSwitch is
// checked before MapSwitch. Flags are compared exactly: only "Y" and "N"
// mean anything. The counters are written back only when every property
// was read.
RunSettings ReadRunSettings(TranslatorProperties& properties);

}  // namespace norq
