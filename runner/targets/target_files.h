// Three small file routines of a scenario run: the automatic name of a
// target whose scenario says "AUTO", the cleaning of line breaks from a
// source or target file (optionally wrapping it at 80 bytes), and the
// length envelope around a target whose name ends ".rnm".
//
// The two rewriting routines first copy the file to a dated backup in the
// source or target directory; when no backup can be made the file is left
// as it is and a line in the job's error log says why. The backup of one
// second never replaces another one: a taken name gets the next number, so
// cleaning a target and then wrapping it in the same second keeps both
// backups and still writes the envelope. The file itself is replaced
// through a temporary file in its own directory, keeping its mode and
// group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runner/loading/runner_state.h"

namespace runner {

// The automatic target name, its parts in this order: the directory of the
// scenario's target field (the target directory of the directory table
// when the field has none); TEXT1, the partner's AUTOX1+ (for "@SFNAME" the
// source file's name up to its first "."); with AUTODT+Y the date YYMMDD;
// with AUTOTM+Y the time HHMMSS (both from one reading of the state's
// clock); TEXT2, AUTOX2+; with AUTONO+Y the job number, in decimal without
// leading zeros; with AUTOXT+ "." and its value. A job number that is no
// whole number raises SettingsError.
std::string AutoFileName(const RunnerState& state);
// Makes the automatic name the scenario's target file.
void autofilename(RunnerState& state);

// The bytes without any CR or LF; with wrap80, CR LF after every 80 bytes
// written (a last shorter piece gets none).
std::string WithoutLineBreaks(std::string_view bytes, bool wrap80);
// The source file (side flag 0, with CRLFFM+Y) or the target file (side
// flag 1, with CRLFTO+Y) without its line breaks, wrapped at 80 with
// WRAP80+Y; any other combination leaves both files alone. Raises FileError
// when the file cannot be read or replaced.
void cleancrlf(RunnerState& state);

// The envelope: 00 01 01 00, the content's length in four bytes most
// significant first, the content as it is, 00 00 00 00.
std::string RnmEnvelope(std::string_view content);
// Wraps the scenario's target file in the envelope. Raises FileError when
// the file cannot be read or replaced.
void writernm(RunnerState& state);

// The backup stamp: the state's date and time as files write them, with
// every "/", ":" and blank made "_".
std::string BackupStamp(const RunnerState& state);
// Keeps file (as a second link, else a copy: the caller then replaces it by
// a rename) in the directory of kind (the source or target directory)
// as "<stamp>_<name>", or "<stamp>_<n>_<name>" with the first free n from 2
// when that is taken. Returns the backup's path; when no backup could be
// made, writes a line naming the cause to the job's error log and returns
// nothing.
std::optional<std::string> MakeBackup(RunnerState& state, const std::string& file,
                                      DirectoryKind kind);

}  // namespace runner
