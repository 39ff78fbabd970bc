/*
 * Links the automation properties of "norq.EDI" to a run's settings through one constexpr table.
 * Each row pairs a property name and dispatch id with its string field in TranslatorProperties, a
 * use, and at most one RunSettings member of the matching type. A static_assert checks at compile
 * time that every row's member fits its use. The object class publishes members from
 * TranslatorPropertyList and routes gets and puts through FindTranslatorProperty. ReadRunSettings
 * turns the strings into settings before a run and writes the normalized counters back.
 */
#include "engine/translator/translator_properties.h"

#include <algorithm>

#include "engine/core/conversions.h"
#include "engine/core/engine_error.h"

namespace norq {

namespace {

using P = TranslatorProperties;
using S = RunSettings;
using U = PropertyUse;

// One row of the table; the type of the setting says which kind it is.
constexpr TranslatorProperty Row(std::string_view name, int32_t dispid, std::string P::*field,
                                 U use, std::string S::*text) {
  return {name, dispid, field, use, text, nullptr, nullptr};
}
constexpr TranslatorProperty Row(std::string_view name, int32_t dispid, std::string P::*field,
                                 U use, int32_t S::*number) {
  return {name, dispid, field, use, nullptr, number, nullptr};
}
constexpr TranslatorProperty Row(std::string_view name, int32_t dispid, std::string P::*field,
                                 U use, bool S::*flag) {
  return {name, dispid, field, use, nullptr, nullptr, flag};
}
constexpr TranslatorProperty Row(std::string_view name, int32_t dispid, std::string P::*field,
                                 U use) {
  // No setting: the NotRead rows and the three result rows, which ReadRunSettings skips.
  return {name, dispid, field, use, nullptr, nullptr, nullptr};
}

// The interface of "norq.EDI" after transdll: the order and the dispatch ids
// are those its callers were built against.
constexpr TranslatorProperty kProperties[] = {
    Row("ErrorFile", 4, &P::ErrorFile, U::Text, &S::ErrorFile),
    Row("AckSwitch", 5, &P::AckSwitch, U::Integer, &S::ackSwitch),
    Row("MapSwitch", 6, &P::MapSwitch, U::Integer, &S::mapSwitch),
    Row("AutoMapFile", 7, &P::AutoMapFile, U::Text, &S::AutoMapFile),
    Row("SourceFile", 8, &P::SourceFile, U::Text, &S::SourceFile),
    Row("SourceMapFile", 9, &P::SourceMapFile, U::Text, &S::SourceMapFile),
    Row("FilterFile", 10, &P::FilterFile, U::Text, &S::FilterFile),
    Row("DestMapFile", 11, &P::DestMapFile, U::Text, &S::DestMapFile),
    Row("DestFile", 12, &P::DestFile, U::Text, &S::DestFile),
    Row("TrnTabDir", 13, &P::TrnTabDir, U::Text, &S::TrnTabDir),
    Row("StdTabDir", 14, &P::StdTabDir, U::Text, &S::StdTabDir),
    Row("DBgridUse", 1, &P::DBgridUse, U::IntegerOrZero, &S::databaseRows),
    Row("ExtSet", 3, &P::ExtSet, U::FlagUnlessN, &S::extendedCharacters),
    Row("ExtChar", 15, &P::ExtChar, U::Text, &S::ExtChar),
    Row("JobNum", 16, &P::JobNum, U::Counter, &S::JobNum),
    Row("SepVal", 17, &P::SepVal, U::Text, &S::SepVal),
    Row("IsaNum", 18, &P::IsaNum, U::Counter, &S::IsaNum),
    Row("USdate", 19, &P::USdate, U::FlagWhenY, &S::americanDates),
    Row("TBlanks", 20, &P::TBlanks, U::FlagWhenY, &S::ignoreTrailingBlanks),
    Row("LZeros", 21, &P::LZeros, U::FlagWhenY, &S::ignoreLeadingZeros),
    Row("DebugYN", 22, &P::DebugYN, U::FlagWhenY, &S::stepDialogs),
    Row("SaveEMemo", 23, &P::SaveEMemo, U::Text, &S::SaveEMemo),
    Row("ViewTLog", 24, &P::ViewTLog, U::NotRead),
    Row("SaveTlog", 25, &P::SaveTlog, U::FlagUnlessN, &S::mappingLog),
    Row("ePartner", 26, &P::ePartner, U::Text, &S::ePartner),
    Row("ProjectCode", 27, &P::ProjectCode, U::Text, &S::ProjectCode),
    Row("BatFileDir", 28, &P::BatFileDir, U::NotRead),
    Row("DBrunType", 29, &P::DBrunType, U::NotRead),
    Row("rslt", 30, &P::rslt, U::Result),
    Row("KeywordValues", 31, &P::KeywordValues, U::ReadOnlyResult),
    Row("ErrorRecords", 32, &P::ErrorRecords, U::ReadOnlyResult),
};

// Every row has the setting its use reads into, and only that one.
constexpr bool ReadsWhereItsUseSays(const TranslatorProperty& p) {
  // Each case names the single pointer that must be set; the read-nothing uses need all three
  // null.
  switch (p.use) {
    case U::Text:
    case U::Counter:
      return p.text && !p.number && !p.flag;
    case U::Integer:
    case U::IntegerOrZero:
      return !p.text && p.number && !p.flag;
    case U::FlagUnlessN:
    case U::FlagWhenY:
      return !p.text && !p.number && p.flag;
    case U::NotRead:
    case U::Result:
    case U::ReadOnlyResult:
      return !p.text && !p.number && !p.flag;
  }
  // Reached only for a value outside the enumerators; false makes the static_assert fail.
  return false;
}
// A row whose pointer disagrees with its use stops compilation. For example, a FlagWhenY row built
// with an int32_t member selects the number overload, and then this check fails.
static_assert(std::ranges::all_of(kProperties, ReadsWhereItsUseSays));

// Used for U::Integer rows. A value TryStrToInt rejects raises EngineError naming the property,
// e.g. MapSwitch "x" gives "MapSwitch: 'x' is not a valid integer value".
int32_t SwitchValue(std::string_view name, const std::string& value) {
  if (auto number = TryStrToInt(value)) return *number;
  throw EngineError(std::string(name) + ": '" + value + "' is not a valid integer value",
                    std::string(name));
}

}  // namespace

// The rows in table order, which is not dispid order: DBgridUse (1) and ExtSet (3) follow
// StdTabDir (14), and no row has dispid 2.
std::span<const TranslatorProperty> TranslatorPropertyList() { return kProperties; }

// Linear search over the 31 rows; returns nullptr for a dispid no row has.
const TranslatorProperty* FindTranslatorProperty(int32_t dispid) {
  for (const TranslatorProperty& property : kProperties) {
    if (property.dispid == dispid) return &property;
  }
  return nullptr;
}

// properties is non-const because the Counter fields are written back after the conversion pass.
RunSettings ReadRunSettings(TranslatorProperties& properties) {
  RunSettings settings;
  for (const TranslatorProperty& property : kProperties) {
    const std::string& value = properties.*property.field;
    switch (property.use) {
      case PropertyUse::Text:
        settings.*property.text = value;
        break;
      case PropertyUse::Counter:
        // An empty counter becomes "0"; any other text, numeric or not, is passed on unchanged.
        settings.*property.text = value.empty() ? "0" : value;
        break;
      case PropertyUse::Integer:
        settings.*property.number = SwitchValue(property.name, value);
        break;
      case PropertyUse::IntegerOrZero:
        // Unlike the Integer rows, an unparsable DBgridUse becomes 0 instead of an error.
        settings.*property.number = StrToIntDef(value, 0);
        break;
      case PropertyUse::FlagUnlessN:
        // Only the exact text "N" clears the flag; "n", empty or anything else sets it. FlagWhenY
        // below is the reverse: only exact "Y" sets it.
        settings.*property.flag = value != "N";
        break;
      case PropertyUse::FlagWhenY:
        settings.*property.flag = value == "Y";
        break;
      case PropertyUse::NotRead:
      case PropertyUse::Result:
      case PropertyUse::ReadOnlyResult:
        break;
    }
  }
  // Runs only after every row has converted. If an Integer row threw, nothing is written back.
  // Otherwise an empty JobNum or IsaNum property now reads "0", the value the run was given.
  for (const TranslatorProperty& property : kProperties) {
    if (property.use == PropertyUse::Counter) properties.*property.field = settings.*property.text;
  }
  return settings;
}

}  // namespace norq
