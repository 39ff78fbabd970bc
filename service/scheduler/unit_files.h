// The systemd unit of the scheduler service and the polkit rule that lets
// the service's group stop and start it, written under a root directory
// ("/" on a real machine, a scratch directory in tests).
#pragma once

#include <string>

namespace schedule {

inline constexpr const char* kUnitName = "norq_scheduler.service";
// The dedicated system user and group the daemon runs as; analysts who
// schedule tasks are members of the group.
inline constexpr const char* kServiceUser = "quorvel";
inline constexpr const char* kServiceGroup = "quorvel";

std::string UnitText(const std::string& programPath);
std::string PolkitRuleText();

std::string UnitPath(const std::string& root);
std::string PolkitRulePath(const std::string& root);

// Writes both files under root (directories created as needed).
void InstallUnitFiles(const std::string& root, const std::string& programPath);
// Removes both files; missing ones are no error.
void RemoveUnitFiles(const std::string& root);

}  // namespace schedule
