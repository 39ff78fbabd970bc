// The administrator's scripts that stop and start the scheduler service
// around the schedule editor: "stopservice.bat" and "startservice.bat" in
// the home directory. They are installed with the system, not written by
// it, and running them is their whole job, so each is run by /bin/sh as a
// file of commands; nothing of ours is ever put into a shell line.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kStopServiceScript = "stopservice.bat";
inline constexpr std::string_view kStartServiceScript = "startservice.bat";

// How long the editor waits for a script: stopping the service waits for a
// tick to end, which a running scenario may hold up.
inline constexpr std::chrono::seconds kServiceScriptWait{60};

// Runs homeDir/name with /bin/sh in homeDir and waits for it, at most
// limit; a script still running then goes on by itself. Gives "" when it
// ended with status 0, else what went wrong, naming the script.
std::string RunServiceScript(const std::string& homeDir, std::string_view name,
                             std::chrono::milliseconds limit = kServiceScriptWait);

}  // namespace shell
