// The keys of the configuration file ("kalmora.ini" in the home directory)
// and of the business-partner files: one table, in the order the writers
// write them, that drives the configuration reader, the partner reader, the
// writer and, later, the workbench's partner form. A partner file carries
// everything a scenario run needs to know about its trading partner; the
// configuration file has the same form and the installation's own values.
//
// SettingsRecord holds one file's settings as text (8-bit bytes, passed as
// they are): a freshly made record has every key at its default, which is
// also what a reader leaves for a key the file does not hold.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runner/settings/directory_table.h"

namespace runner {

// The keys, in table and writing order.
enum class Key : std::size_t {
  DirectoryTable,        // "CODE+", three lines a row
  ServerConnection,      // "DBSERV+"
  RoutinesDir,           // "RTND+"
  PartnerName,           // "DESC+"
  ProcessedDir,          // "PROC+"
  ErrorLogDir,           // "ELOG+"
  AckScenario,           // "FACD+"
  AckDataDir,            // "FADD+"
  ExcludeCharacters,     // "EXCR+"
  AckSide,               // "FASD+"
  BackupDir,             // "BDIR+"
  TemporaryDir,          // "TDIR+"
  DocumentationDir,      // "PDIR+"
  EPartner,              // "EPAR+"
  AutoText1,             // "AUTOX1+"
  AutoText2,             // "AUTOX2+"
  AutoExtension,         // "AUTOXT+"
  NotifyHost,            // "ERROHO+"
  NotifyPort,            // "ERROPO+"
  NotifyUserId,          // "ERROID+"
  NotifyTo,              // "ERROTO+"
  NotifyCc,              // "ERROCC+"
  NotifyPassword,        // "ERROPW+"
  NotifyAuthentication,  // "ERROAU+"
  ErrorSourceDir,        // "ERSDIR+"
  ErrorTargetDir,        // "ERTDIR+"
  ProcessedApplyTo,      // "PROCBX+"
  ShowWelcome,           // "WEFM+"
  AutoDate,              // "AUTODT+"
  AutoTime,              // "AUTOTM+"
  AutoNumber,            // "AUTONO+"
  RequireLogin,          // "USRSEC+"
  AmericanDate,          // "USADAT+"
  NoTranslationErrors,   // "ERROGO+"
  NoMappingErrors,       // "ERRMGO+"
  CleanSourceCrLf,       // "CRLFFM+"
  CleanTargetCrLf,       // "CRLFTO+"
  Wrap80,                // "WRAP80+"
  NoDestinationCheck,    // "NOERDE+"
  NotifyAlways,          // "NOTIAL+"
  NotifyOnErrors,        // "NOTIER+"
  IgnoreTrailingBlanks,  // "IGNBLN+"
  IgnoreLeadingZeros,    // "IGNZER+"
  ExtendedCharacters,    // "EXTCHS+"
  UnicodeCharacters,     // "UNICOD+"
  SaveMapping,           // "SAVMAP+"
  InterchangeCounter,    // "ISACNT+"
  ValuesSeparator,       // "SELSEP+"
  NullDefault,           // "NULLDF+"
  JobCounter,            // "JOBCNT+"
};
inline constexpr std::size_t kKeyCount = 50;

enum class KeyKind {
  Table,  // the directory table's "CODE+" cells
  Value,  // "TAG+" and the rest of the line
  Flag,   // the whole line "TAG+Y" or "TAG+N"
};

// Which readers take a key: the configuration readers from the configuration
// file, the partner readers from a partner file.
enum ReadBy : unsigned {
  kReadByConfiguration = 1,
  kReadByPartner = 2,
};

struct KeyEntry {
  Key key;
  std::string_view tag;  // with its "+"
  KeyKind kind;
  std::string_view defaultValue;  // a flag's is "Y" or "N"
  unsigned readBy;                // ReadBy bits
  std::string_view caption;       // the partner form's caption
};

// The 50 keys in writing order; kKeys[k] describes Key k.
extern const std::array<KeyEntry, kKeyCount> kKeys;

inline const KeyEntry& EntryOf(Key key) { return kKeys[static_cast<std::size_t>(key)]; }
// The key whose tag (with "+") this is; nothing for an unknown tag.
std::optional<Key> FindKey(std::string_view tag);

// Read from the configuration file by its readers and written by no writer
// of a partner file; a configuration writer keeps them as read.
inline constexpr std::string_view kProjectCodeTag = "PROJ+";
inline constexpr std::string_view kWorkDirTag = "WORK+";

class SettingsRecord {
 public:
  // Every key at its default, an empty directory table, no "PROJ+" and no
  // "WORK+" line.
  SettingsRecord();

  // A value key's text, or a flag's "Y" or "N".
  const std::string& Value(Key key) const;
  // Sets a value key. A flag takes "Y" as on and anything else as off.
  void SetValue(Key key, std::string value);
  bool Flag(Key key) const;  // a flag key only
  void SetFlag(Key key, bool on);

  DirectoryTable directories;
  // The configuration file's "PROJ+" and "WORK+" values; nothing when the
  // file has no such line (a partner file never has them).
  std::optional<std::string> projectCode;
  std::optional<std::string> workDir;

  bool operator==(const SettingsRecord&) const = default;

 private:
  std::array<std::string, kKeyCount> values_;
};

}  // namespace runner
