// Loading a scenario run's settings into the call's RunnerState, in the
// order the run driver calls them: the configuration file (`loadini`), the
// scenario file (`loadbatch`), the partner file (`loadtrans`) and the two
// data-link files (`loadlink`, `loadlink_dest`); `savetrans` stores a
// counter back into the partner file.
//
// The driver begins each scenario with RunnerState::StartScenario (fresh
// holders; the acknowledgment side and the two mail authentication kinds at
// their defaults, "Source" and "None"), sets the on-line debugging switch,
// then loads. Every name is resolved against the call's HomeDir, never the
// working directory.
//
// Every failure raises an exception whose message ends the call:
// SettingsError "File not found: <path>" for a missing file, "'<text>' is
// not a valid integer value" for a link's "Time Out", "HTPPRO+" or
// "HTPMET+" that is no whole number. A failed load leaves the holder of its
// file at its defaults, never half read.
#pragma once

#include <string>

#include "platform/base/file_update.h"
#include "runner/loading/runner_state.h"
#include "runner/settings/settings_io.h"

namespace runner {

// The configuration file HomeDir + ProdIni: ProjectCode ("PROJ+", emptied
// first), ShowWelcome ("WEFM+Y") and the eight run directories from its
// table (a kind the table lacks is the home directory). The file's other
// keys are read and not used.
void loadini(RunnerState& state);

// The scenario file BatchFile (relative: in HomeDir), its last line: the
// arguments into the scenario holder, relative names completed from the
// configuration's directories (the partner file's table has no say in
// them) and then from HomeDir; NextScenario from argument 11.
void loadbatch(RunnerState& state);

// The partner file the scenario names: partnerFile and BusinessPartner (its
// file name up to ".ini"), every key into the partner holder; each row of
// its directory table replaces the run directory of its kind from here on.
// "FASD+Source" / "FASD+Target" set AckSide "S" / "D", "ERROAU+None" /
// "ERROAU+Simple Login" set NotifyAuthKind 0 / 1, any other value keeps the
// default; "SAVMAP+N" also turns the scenario's SaveMapping off.
void loadtrans(RunnerState& state);

// Empties the parameter rows of the side's link.
void paraminit_source(RunnerState& state);
void paraminit_dest(RunnerState& state);

// The source link DBedit / the target link DestDbEdit, when it is neither
// "@" nor empty (the driver's test): the side is reset, then read as the
// data-link reader reads it, except that manual input counts for nothing.
// "SMTPAU+None" / "SMTPAU+Simple Login" set SmtpAuthKind 0 / 1. A "Time
// Out" above 600 becomes the link connection's login and command time-out;
// read after the source, the target's wins.
void loadlink(RunnerState& state);
void loadlink_dest(RunnerState& state);

// Stores one counter of the partner holder, JOBCNT+ or ISACNT+, into the
// partner file: the file is re-read under its lock and only that counter's
// line changes, so whatever else the file holds now stays. Only for a
// partner without "DBSERV+"; SettingsError names a file that is gone or
// cannot be written.
void savetrans(RunnerState& state, Key counter, base::Flush flush = base::Flush::Now);

// The partner's name: the file name of path, cut before its first ".ini".
std::string PartnerNameOf(std::string_view path);

}  // namespace runner
