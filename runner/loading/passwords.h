// Passwords never reach a log: every line the runner writes to an error log
// or the run log, and every value of a run-log row, passes through here.
//
// The passwords are those the call's settings hold: the partner's
// notification password and run database, the passwords of both data links
// (POP3, FTP, HTTP, SMTP and the link's connection string) and those of the
// connection strings inside database file fields of the scenario
// ("ADOINS|<connection>|...", "ADOTRG|...", "ADOMAP|..."), the password of
// a link URL's user part ("http://user:secret@host"). Each is replaced by
// "***" where it stands whole in the line (odbc::MaskSecrets), the longest
// first, so that a password holding another one is masked whole. Besides,
// the password of any URL's user part in the line is masked, whatever its
// source. (The HTTP link's own headers are masked in its traffic lines by
// name: transports/remote_names.h.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runner/loading/runner_state.h"

namespace runner {

// The passwords of the state's settings, longest first, none empty.
std::vector<std::string> Passwords(const RunnerState& state);

std::string MaskPasswords(const RunnerState& state, std::string_view text);

// text with the password of every URL's user part ("scheme://user:pw@")
// replaced by "***".
std::string MaskUrlPasswords(std::string_view text);

}  // namespace runner
