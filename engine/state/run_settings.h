// What the caller hands to one translation: the translator's properties,
// read once at the start of the run and never changed by it.
#pragma once

#include <cstdint>
#include <string>

namespace norq {

// What the automation object hands to one translation.
struct RunSettings {
  int32_t ackSwitch = 0;     // 1: write the functional-acknowledgment lines
  int32_t mapSwitch = 0;     // 1: apply the crosswalk; 0: read and validate only
  int32_t databaseRows = 0;  // 1: source rows come from a database query

  bool extendedCharacters = true;  // characters above 128 pass the checks
  bool americanDates = false;      // dates in month-day order
  bool ignoreTrailingBlanks = false;
  bool ignoreLeadingZeros = false;
  bool stepDialogs = false;  // confirmation boxes while mapping
  bool mappingLog = true;    // fill the mapping file and the element rows of the database

  std::string ErrorFile;
  std::string AutoMapFile;
  std::string SourceFile;
  std::string SourceMapFile;
  std::string FilterFile;
  std::string DestMapFile;
  std::string DestFile;
  std::string TrnTabDir;
  std::string StdTabDir;
  std::string JobNum;
  std::string SepVal;
  std::string IsaNum;  // raised by the value word ISANO during the run
  std::string SaveEMemo;
  std::string ePartner;
  std::string ProjectCode;
  std::string ExtChar;  // carried along; no effect on the translation
};

}  // namespace norq
