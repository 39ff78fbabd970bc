/*
 * Defines the one table of settings keys and the record that stores a file's values by key. Each
 * row gives a key's tag, kind, default, the readers that take it and its caption, and a
 * compile-time check ties row order to the key's number. SettingsRecord starts from the table's
 * defaults and checks each access against the key's kind, so a flag's slot only ever holds "Y" or
 * "N" and the directory table's slot cannot be read or set as text.
 */
#include "runner/settings/settings_keys.h"

#include <stdexcept>

namespace runner {

namespace {

// Short names that keep each table row on one line; kBoth marks keys that both the configuration
// and the partner readers take.
constexpr unsigned kConfig = kReadByConfiguration;
constexpr unsigned kPartner = kReadByPartner;
constexpr unsigned kBoth = kReadByConfiguration | kReadByPartner;

using K = Key;
constexpr KeyKind kTable = KeyKind::Table;
constexpr KeyKind kValue = KeyKind::Value;
constexpr KeyKind kFlag = KeyKind::Flag;

// Raises logic_error naming the tag, for example for Flag(Key::PartnerName), which is a value key.
void CheckKind(Key key, KeyKind kind) {
  if (EntryOf(key).kind != kind) {
    throw std::logic_error("The settings key " + std::string(EntryOf(key).tag) +
                           " is not of the kind asked for");
  }
}

}  // namespace

// Row order must follow Key exactly, since EntryOf and the record index by the key's number. A
// default here is what a record holds before any file is read: NotifyPort starts as "25", both
// counters as "0", and SaveMapping as on.
constexpr std::array<KeyEntry, kKeyCount> kKeys = {{
    {K::DirectoryTable, "CODE+", kTable, "", kBoth, "Directory table"},
    {K::ServerConnection, "DBSERV+", kValue, "", kPartner, "Server ADO Connection String"},
    {K::RoutinesDir, "RTND+", kValue, "", kBoth, "Routines Directory"},
    {K::PartnerName, "DESC+", kValue, "", kPartner, "Business Partner Name"},
    {K::ProcessedDir, "PROC+", kValue, "", kPartner, "Processed Files Directory"},
    {K::ErrorLogDir, "ELOG+", kValue, "", kBoth, "Error Log Directory"},
    {K::AckScenario, "FACD+", kValue, "", kPartner, "Functional Acknowledgement Scenario"},
    {K::AckDataDir, "FADD+", kValue, "", kPartner, "Functional Acknowledgement Data Directory"},
    {K::ExcludeCharacters, "EXCR+", kValue, "", kPartner, "Exclude characters"},
    {K::AckSide, "FASD+", kValue, "Source", kPartner, "Apply to Source or Target File"},
    {K::BackupDir, "BDIR+", kValue, "", kBoth, "Backup Directory"},
    {K::TemporaryDir, "TDIR+", kValue, "", kBoth, "Temporary Files Dir."},
    {K::DocumentationDir, "PDIR+", kValue, "", kBoth, "Project Documentation Directory"},
    {K::EPartner, "EPAR+", kValue, "", kPartner, "ePartner"},
    {K::AutoText1, "AUTOX1+", kValue, "", kPartner, "TEXT1"},
    {K::AutoText2, "AUTOX2+", kValue, "", kPartner, "TEXT2"},
    {K::AutoExtension, "AUTOXT+", kValue, "", kPartner, "EXTension"},
    {K::NotifyHost, "ERROHO+", kValue, "", kPartner, "Host: "},
    {K::NotifyPort, "ERROPO+", kValue, "25", kPartner, "Port: "},
    {K::NotifyUserId, "ERROID+", kValue, "", kPartner, "User ID: "},
    {K::NotifyTo, "ERROTO+", kValue, "", kPartner, "To: "},
    {K::NotifyCc, "ERROCC+", kValue, "", kPartner, "CC: "},
    {K::NotifyPassword, "ERROPW+", kValue, "", kPartner, "Password: "},
    {K::NotifyAuthentication, "ERROAU+", kValue, "None", kPartner, "Authentication Type: "},
    {K::ErrorSourceDir, "ERSDIR+", kValue, "", kPartner,
     "Processed With Error Source Files Directory"},
    {K::ErrorTargetDir, "ERTDIR+", kValue, "", kPartner,
     "Processed With Error Target Files Directory"},
    {K::ProcessedApplyTo, "PROCBX+", kValue, "Source", kPartner,
     "Apply to Source and/or Target Files"},
    {K::ShowWelcome, "WEFM+", kFlag, "N", kConfig, "Show the welcome form"},
    {K::AutoDate, "AUTODT+", kFlag, "N", kPartner, "Date (YYMMDD)"},
    {K::AutoTime, "AUTOTM+", kFlag, "N", kPartner, "Time (HHMMSS)"},
    {K::AutoNumber, "AUTONO+", kFlag, "N", kPartner, "Transaction Control Number"},
    {K::RequireLogin, "USRSEC+", kFlag, "N", kConfig, "Require Login"},
    {K::AmericanDate, "USADAT+", kFlag, "N", kPartner, "American Date Format"},
    {K::NoTranslationErrors, "ERROGO+", kFlag, "N", kPartner, "No Translation Errors Allowed"},
    {K::NoMappingErrors, "ERRMGO+", kFlag, "N", kPartner, "No Mapping Errors Allowed"},
    {K::CleanSourceCrLf, "CRLFFM+", kFlag, "N", kPartner, "Clean CR/LF in source file"},
    {K::CleanTargetCrLf, "CRLFTO+", kFlag, "N", kPartner, "Clean CR/LF in target file"},
    {K::Wrap80, "WRAP80+", kFlag, "N", kPartner, "Wrap (80)"},
    {K::NoDestinationCheck, "NOERDE+", kFlag, "N", kPartner, "No Error Check on Destination File"},
    {K::NotifyAlways, "NOTIAL+", kFlag, "N", kPartner, "Error Log Notification (all error logs)"},
    {K::NotifyOnErrors, "NOTIER+", kFlag, "N", kPartner,
     "Error Log Notification (only if errors found)"},
    {K::IgnoreTrailingBlanks, "IGNBLN+", kFlag, "N", kPartner, "Ignore Trailing Blanks Error"},
    {K::IgnoreLeadingZeros, "IGNZER+", kFlag, "N", kPartner, "Ignore Leading Zeros Error"},
    {K::ExtendedCharacters, "EXTCHS+", kFlag, "N", kPartner, "Allow extended character set"},
    {K::UnicodeCharacters, "UNICOD+", kFlag, "N", kPartner, "Allow UNICODE character set"},
    {K::SaveMapping, "SAVMAP+", kFlag, "Y", kPartner, "Save Mapping"},
    {K::InterchangeCounter, "ISACNT+", kValue, "0", kPartner, "ISA Interchange Control Number"},
    {K::ValuesSeparator, "SELSEP+", kValue, "+", kPartner, "SELECT/INSERT Values Separator"},
    {K::NullDefault, "NULLDF+", kValue, "", kPartner, "INSERT Default Null Value"},
    {K::JobCounter, "JOBCNT+", kValue, "0", kPartner, "Transaction Control Number"},
}};

namespace {

// Key k must be described by kKeys[k]: readers and writers index by key.
constexpr bool KeysInTheirOrder() {
  // Evaluated at compile time, so a row out of order breaks the build. So does a row left out,
  // because the value-initialized entry that takes its place has key DirectoryTable.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i].key != static_cast<Key>(i)) return false;
  }
  return true;
}
static_assert(KeysInTheirOrder(), "kKeys must list the keys in the order of Key");

}  // namespace

// A linear search comparing whole tags, so the "+" is required: "DESC" finds nothing while "DESC+"
// gives PartnerName. The first matching row wins.
std::optional<Key> FindKey(std::string_view tag) {
  for (const KeyEntry& entry : kKeys) {
    if (entry.tag == tag) return entry.key;
  }
  return std::nullopt;
}

// Copies each row's default into the slot of its key; the directory table's slot gets its empty
// default and cannot be read back through Value.
SettingsRecord::SettingsRecord() {
  for (const KeyEntry& entry : kKeys)
    values_[static_cast<std::size_t>(entry.key)] = entry.defaultValue;
}

// Only a Table key reaches the check, which then always throws because its kind is not Value;
// value and flag keys return their text directly.
const std::string& SettingsRecord::Value(Key key) const {
  if (EntryOf(key).kind == KeyKind::Table) CheckKind(key, KeyKind::Value);
  return values_[static_cast<std::size_t>(key)];
}

// A flag goes through SetFlag so its slot keeps only "Y" or "N": "Y" turns it on, while "y", "yes"
// or "" turn it off. The directory table key throws in CheckKind.
void SettingsRecord::SetValue(Key key, std::string value) {
  if (EntryOf(key).kind == KeyKind::Flag) {
    SetFlag(key, value == "Y");
    return;
  }
  CheckKind(key, KeyKind::Value);
  values_[static_cast<std::size_t>(key)] = std::move(value);
}

// Compares the stored text with "Y"; the defaults and SetFlag store nothing but "Y" or "N", so no
// other text can reach this comparison.
bool SettingsRecord::Flag(Key key) const {
  CheckKind(key, KeyKind::Flag);
  return values_[static_cast<std::size_t>(key)] == "Y";
}

void SettingsRecord::SetFlag(Key key, bool on) {
  CheckKind(key, KeyKind::Flag);
  values_[static_cast<std::size_t>(key)] = on ? "Y" : "N";
}

}  // namespace runner
