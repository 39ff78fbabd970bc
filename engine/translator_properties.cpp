/*
 * Turns the caller's string properties into the RunSettings of one run. AckSwitch and MapSwitch
 * must parse as integers, DBgridUse falls back to 0, the Y/N properties become flags by exact
 * comparison, and the other texts are copied as they stand.
 */
#include "engine/translator_properties.h"

#include "engine/conversions.h"
#include "engine/engine_error.h"

namespace norq {

namespace {

// An unparsable value throws with the property name, e.g. AckSwitch "abc" gives "AckSwitch: 'abc'
// is not a valid integer value".
int32_t SwitchValue(const char* name, const std::string& value) {
  if (auto number = TryStrToInt(value)) return *number;
  throw EngineError(std::string(name) + ": '" + value + "' is not a valid integer value", name);
}

}  // namespace

RunSettings ReadRunSettings(TranslatorProperties& properties) {
  RunSettings settings;
  // AckSwitch is parsed first, so when both switches are bad the error names AckSwitch.
  settings.ackSwitch = SwitchValue("AckSwitch", properties.AckSwitch);
  settings.mapSwitch = SwitchValue("MapSwitch", properties.MapSwitch);
  settings.databaseRows = StrToIntDef(properties.DBgridUse, 0);

  // ExtSet and SaveTlog are on for anything but exactly "N", empty or "n" included. The four below
  // need exactly "Y".
  settings.extendedCharacters = properties.ExtSet != "N";
  settings.mappingLog = properties.SaveTlog != "N";
  settings.americanDates = properties.USdate == "Y";
  settings.ignoreTrailingBlanks = properties.TBlanks == "Y";
  settings.ignoreLeadingZeros = properties.LZeros == "Y";
  settings.stepDialogs = properties.DebugYN == "Y";

  // Empty counters become "0" in the properties too. This is reached only after both switches
  // parsed, so a throw above leaves the properties untouched.
  if (properties.JobNum.empty()) properties.JobNum = "0";
  if (properties.IsaNum.empty()) properties.IsaNum = "0";
  settings.JobNum = properties.JobNum;
  settings.IsaNum = properties.IsaNum;

  // Copied byte for byte. Properties not named here, such as ViewTLog and BatFileDir, are not
  // read.
  settings.ExtChar = properties.ExtChar;
  settings.SaveEMemo = properties.SaveEMemo;
  settings.ePartner = properties.ePartner;
  settings.ProjectCode = properties.ProjectCode;
  settings.SepVal = properties.SepVal;
  settings.AutoMapFile = properties.AutoMapFile;
  settings.ErrorFile = properties.ErrorFile;
  settings.SourceFile = properties.SourceFile;
  settings.SourceMapFile = properties.SourceMapFile;
  settings.FilterFile = properties.FilterFile;
  settings.DestMapFile = properties.DestMapFile;
  settings.DestFile = properties.DestFile;
  settings.TrnTabDir = properties.TrnTabDir;
  settings.StdTabDir = properties.StdTabDir;
  return settings;
}

}  // namespace norq
