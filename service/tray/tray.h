// quorvel --tray: the companion of a desktop session, a notification icon
// with the menu "&View Scheduler" and "&Stop".
#pragma once

#include <string>

namespace schedule {

// Runs the companion until it is quit.
int RunTray(int argc, char** argv, const std::string& schedulerPath);

}  // namespace schedule
