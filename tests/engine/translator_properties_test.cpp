/*
 * Checks ReadRunSettings, which turns the string properties of TranslatorProperties into a
 * RunSettings. Integer switches are parsed strictly and a bad one throws an EngineError naming the
 * property. Flags compare exactly against "Y" or "N", empty JobNum and IsaNum become "0" in the
 * properties as well, and other strings are copied unchanged. Every test starts from Runnable and
 * changes one field, so each failure points to that field.
 */
#include "engine/translator/translator_properties.h"

#include <gtest/gtest.h>

#include "engine/core/engine_error.h"

namespace norq {
namespace {

// Only the two integer switches must parse; every other property may stay empty and
// ReadRunSettings still succeeds.
TranslatorProperties Runnable() {
  TranslatorProperties properties;
  properties.AckSwitch = "0";
  properties.MapSwitch = "1";
  return properties;
}

TEST(TransdllSettings, SwitchesMustBeIntegersAndTheMessageNamesTheProperty) {
  struct Case {
    // A pointer to member lets one loop set a different property in each case.
    std::string TranslatorProperties::*field;
    const char* property;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {&TranslatorProperties::AckSwitch, "AckSwitch", "",
       "AckSwitch: '' is not a valid integer value"},
      {&TranslatorProperties::AckSwitch, "AckSwitch", "abc",
       "AckSwitch: 'abc' is not a valid integer value"},
      {&TranslatorProperties::AckSwitch, "AckSwitch", " 1",
       "AckSwitch: ' 1' is not a valid integer value"},
      {&TranslatorProperties::MapSwitch, "MapSwitch", "1.0",
       "MapSwitch: '1.0' is not a valid integer value"},
      {&TranslatorProperties::MapSwitch, "MapSwitch", "",
       "MapSwitch: '' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    TranslatorProperties properties = Runnable();
    properties.*c.field = c.value;
    try {
      ReadRunSettings(properties);
      // ADD_FAILURE rather than FAIL, so the JobNum check below still runs for this case.
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.what(), std::string(c.message));
      // subject() carries the bare property name, while what() carries the full message.
      EXPECT_EQ(e.subject(), c.property);
    }
    // The failure comes before the counters are defaulted.
    EXPECT_EQ(properties.JobNum, "");
  }
}

TEST(TransdllSettings, SwitchValuesAndALenientDatabaseSwitch) {
  TranslatorProperties properties = Runnable();
  properties.AckSwitch = "1";
  properties.MapSwitch = "-0";
  // DBgridUse is lenient: "yes" gives 0 rows instead of an error, while "-0" is accepted for
  // MapSwitch and reads as 0.
  properties.DBgridUse = "yes";
  RunSettings settings = ReadRunSettings(properties);
  EXPECT_EQ(settings.ackSwitch, 1);
  EXPECT_EQ(settings.mapSwitch, 0);
  EXPECT_EQ(settings.databaseRows, 0);

  properties.DBgridUse = "1";
  EXPECT_EQ(ReadRunSettings(properties).databaseRows, 1);
}

// A trailing blank ("N ") or lowercase ("n") is not "N", and "YES" or "y" is not "Y".
TEST(TransdllSettings, FlagsCompareExactly) {
  struct Case {
    std::string TranslatorProperties::*field;
    bool RunSettings::*flag;
    const char* value;
    bool on;
  };
  // Flags on unless "N": ExtSet, SaveTlog. Flags on only for "Y": the rest.
  const Case cases[] = {
      {&TranslatorProperties::ExtSet, &RunSettings::extendedCharacters, "", true},
      {&TranslatorProperties::ExtSet, &RunSettings::extendedCharacters, "y", true},
      {&TranslatorProperties::ExtSet, &RunSettings::extendedCharacters, "n", true},
      {&TranslatorProperties::ExtSet, &RunSettings::extendedCharacters, "N ", true},
      {&TranslatorProperties::ExtSet, &RunSettings::extendedCharacters, "N", false},
      {&TranslatorProperties::SaveTlog, &RunSettings::mappingLog, "", true},
      {&TranslatorProperties::SaveTlog, &RunSettings::mappingLog, "n", true},
      {&TranslatorProperties::SaveTlog, &RunSettings::mappingLog, "N", false},
      {&TranslatorProperties::USdate, &RunSettings::americanDates, "Y", true},
      {&TranslatorProperties::USdate, &RunSettings::americanDates, "y", false},
      {&TranslatorProperties::USdate, &RunSettings::americanDates, "", false},
      {&TranslatorProperties::TBlanks, &RunSettings::ignoreTrailingBlanks, "Y", true},
      {&TranslatorProperties::TBlanks, &RunSettings::ignoreTrailingBlanks, "YES", false},
      {&TranslatorProperties::LZeros, &RunSettings::ignoreLeadingZeros, "Y", true},
      {&TranslatorProperties::LZeros, &RunSettings::ignoreLeadingZeros, "N", false},
      {&TranslatorProperties::DebugYN, &RunSettings::stepDialogs, "Y", true},
      {&TranslatorProperties::DebugYN, &RunSettings::stepDialogs, "y", false},
  };
  for (const Case& c : cases) {
    TranslatorProperties properties = Runnable();
    properties.*c.field = c.value;
    EXPECT_EQ(ReadRunSettings(properties).*c.flag, c.on) << "'" << c.value << "'";
  }
}

// Empty counters are written back into the properties too, so a caller sees "0" afterwards.
TEST(TransdllSettings, EmptyCountersBecomeZeroInThePropertiesToo) {
  TranslatorProperties properties = Runnable();
  RunSettings settings = ReadRunSettings(properties);
  EXPECT_EQ(settings.JobNum, "0");
  EXPECT_EQ(settings.IsaNum, "0");
  EXPECT_EQ(properties.JobNum, "0");
  EXPECT_EQ(properties.IsaNum, "0");

  properties.JobNum = "17";
  // A lone blank is not empty, so IsaNum keeps " " instead of becoming "0".
  properties.IsaNum = " ";
  settings = ReadRunSettings(properties);
  EXPECT_EQ(settings.JobNum, "17");
  EXPECT_EQ(settings.IsaNum, " ");
}

// The error file name includes a byte above 0x7F, and the directories end in "\" and "/". Each
// string must come back exactly as written.
TEST(TransdllSettings, StringsAreCopiedByteForByte) {
  TranslatorProperties properties = Runnable();
  properties.ErrorFile = "err\xE9.log";
  properties.AutoMapFile = "map";
  properties.SourceFile = "in@UNICODE";
  properties.SourceMapFile = "src.for";
  properties.FilterFile = "x.fil";
  properties.DestMapFile = "dst.for";
  properties.DestFile = "out";
  properties.TrnTabDir = "t\\";
  properties.StdTabDir = "s/";
  properties.SepVal = "|";
  properties.SaveEMemo = "ACME";
  properties.ePartner = "P1";
  properties.ProjectCode = "PC";
  properties.ExtChar = "x";
  const RunSettings settings = ReadRunSettings(properties);
  EXPECT_EQ(settings.ErrorFile, "err\xE9.log");
  EXPECT_EQ(settings.AutoMapFile, "map");
  EXPECT_EQ(settings.SourceFile, "in@UNICODE");
  EXPECT_EQ(settings.SourceMapFile, "src.for");
  EXPECT_EQ(settings.FilterFile, "x.fil");
  EXPECT_EQ(settings.DestMapFile, "dst.for");
  EXPECT_EQ(settings.DestFile, "out");
  EXPECT_EQ(settings.TrnTabDir, "t\\");
  EXPECT_EQ(settings.StdTabDir, "s/");
  EXPECT_EQ(settings.SepVal, "|");
  EXPECT_EQ(settings.SaveEMemo, "ACME");
  EXPECT_EQ(settings.ePartner, "P1");
  EXPECT_EQ(settings.ProjectCode, "PC");
  EXPECT_EQ(settings.ExtChar, "x");
}

}  // namespace
}  // namespace norq
