// Reading and writing the configuration file and the business-partner files,
// the two kinds of settings file of one form (the keys: settings_keys.h).
//
// Reading, under the tagged-line rules: a value key takes the rest of its
// last line, untrimmed; a flag is the whole line "TAG+Y" or "TAG+N", and only
// the form that differs from its default counts ("SAVMAP+N", "ERROGO+Y", never
// "errogo+y"), wherever it stands, so a later line of the other form does
// not undo it; "CODE+" cells fill the directory table; lines of no key mean
// nothing. Each reader takes only the keys its table column marks:
//  - the configuration reader: the directory table, "RTND+", "ELOG+",
//    "BDIR+", "TDIR+", "PDIR+", "WEFM+", "USRSEC+" (only in the home
//    configuration file itself) and the "PROJ+" and "WORK+" lines; the
//    project code starts empty and applies to the rows after its line;
//  - the partner reader: the directory table and every partner key, with
//    every flag off but "Save Mapping" before reading.
//
// Writing: the whole file anew, CR LF after every line, in the fixed key
// order: the table's cells, the value keys, every flag as "Y" or "N", the
// counters. A configuration file also keeps its "PROJ+" line first (so the
// project code applies to every row of the table) and its "WORK+" line
// right after the table. Lines of no key are not written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/settings/settings_keys.h"

namespace runner {

// The configuration file of the home directory: homeDir joined with the
// product's configuration file name ("kalmora.ini").
std::string HomeConfigurationPath(std::string_view homeDir, std::string_view prodIni);

// "Require Login" counts only when the file read is homeConfigurationPath
// itself (compared with either separator). Both file readers refuse a file
// holding none of their keys (RefuseWithoutSettings).
SettingsRecord ReadConfigurationFile(const std::string& path,
                                     std::string_view homeConfigurationPath);
SettingsRecord ParseConfigurationLines(const std::vector<std::string>& lines,
                                       bool isHomeConfiguration);

// Lines that hold none of the keys of their kind of file (random bytes,
// another program's file) would run on every default: job numbers would
// start again at 1 and a counter line be added to the file. A file of such
// lines is refused: SettingsError "File <path> holds none of the settings
// of a configuration file" (or "of a partner file"). No lines at all are
// an empty file, which reads as the defaults.
void RefuseWithoutSettings(const std::vector<std::string>& lines, bool configuration,
                           const std::string& path);

// projectCode: the configuration's, for the dialog filters of the rows.
SettingsRecord ReadPartnerFile(const std::string& path, std::string_view projectCode = "");
SettingsRecord ParsePartnerLines(const std::vector<std::string>& lines,
                                 std::string_view projectCode = "");

// Whether a job moves its source, or its target, into the partner's
// processed-files directory: the directory is set and "PROCBX+" names that
// side ("Source" or "Target") or "Both".
bool MovesSourceToProcessed(const SettingsRecord& partner);
bool MovesTargetToProcessed(const SettingsRecord& partner);

// The text of each kind of file; a value holding a line feed would become
// two lines and raises SettingsError naming the key.
std::string ConfigurationText(const SettingsRecord& record);
std::string PartnerText(const SettingsRecord& record);

// Replace the file atomically (settings_io.h); SettingsError names the file.
void WriteConfigurationFile(const std::string& path, const SettingsRecord& record);
void WritePartnerFile(const std::string& path, const SettingsRecord& record);

}  // namespace runner
