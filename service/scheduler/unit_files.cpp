/*
 * Produces the text of the service's systemd unit and its polkit rule, with paths for both joined
 * onto a root directory. InstallUnitFiles creates the parent directories and writes the unit
 * first, then the rule; RemoveUnitFiles deletes them in the same order. A failure in the first
 * file throws before the second is touched.
 */
#include "service/scheduler/unit_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/base/file_update.h"
#include "platform/base/paths.h"

namespace schedule {

std::string UnitText(const std::string& programPath) {
  // programPath is inserted verbatim before " --daemon". StateDirectoryMode=2770 gives the state
  // directory the setgid bit, so files created in it take the service group. TimeoutStopSec allows
  // a running scenario up to two hours to end before systemd kills it.
  return std::string(
             "[Unit]\n"
             "Description=Quorvel Scheduler\n"
             "Wants=network-online.target\n"
             "After=network-online.target\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "ExecStart=") +
         programPath +
         " --daemon\n"
         "User=" + kServiceUser + "\n"
         "Group=" + kServiceGroup + "\n"
         // Group-writable files: the analysts of the group edit what the
         // service writes.
         "UMask=0002\n"
         // The service's own settings store and class registry, not those
         // of a home directory the system user may lack.
         "Environment=KALMORA_SETTINGS=/etc/kalmora/settings KALMORA_CLASSES=/etc/kalmora/classes\n"
         "StateDirectory=norq_scheduler\n"
         "StateDirectoryMode=2770\n"
         "Restart=on-failure\n"
         "RestartSec=30\n"
         // A stop lets the running scenario end; only the daemon gets SIGTERM.
         "KillMode=mixed\n"
         "TimeoutStopSec=2h\n"
         "SyslogIdentifier=quorvel\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n";
}

std::string PolkitRuleText() {
  // Grants start, stop and restart of this one unit to members of the service group; other verbs
  // and units fall through to the rest of the polkit policy.
  return std::string(
             "// Members of the scheduler service's group may stop and start it.\n"
             "polkit.addRule(function(action, subject) {\n"
             "    if (action.id == \"org.freedesktop.systemd1.manage-units\" &&\n"
             "        action.lookup(\"unit\") == \"") +
         kUnitName +
         "\" &&\n"
         "        subject.isInGroup(\"" + kServiceGroup + "\")) {\n"
         "        var verb = action.lookup(\"verb\");\n"
         "        if (verb == \"start\" || verb == \"stop\" || verb == \"restart\") {\n"
         "            return polkit.Result.YES;\n"
         "        }\n"
         "    }\n"
         "});\n";
}

std::string UnitPath(const std::string& root) {
  // The relative part is joined onto root, so a root of "/" places the unit in the system's unit
  // folder.
  return base::JoinPath(root, std::string("etc/systemd/system/") + kUnitName);
}

std::string PolkitRulePath(const std::string& root) {
  return base::JoinPath(root, "etc/polkit-1/rules.d/50-norq_scheduler.rules");
}

namespace {

void WriteUnder(const std::string& path, const std::string& content) {
  // MakeDirectories returns an errno value, and any non-zero value becomes a FileError; the file
  // is then written atomically with mode 0644.
  if (int err = base::MakeDirectories(base::DirectoryPart(path), 0755))
    throw base::FileError("Cannot write file " + path + ": " + std::strerror(err), path);
  base::WriteFileAtomic(path, content, 0644);
}

void Remove(const std::string& path) {
  // A file that is already gone (ENOENT) is accepted, so removing twice does not fail.
  if (std::remove(path.c_str()) != 0 && errno != ENOENT)
    throw base::FileError("Cannot delete file " + path + ": " + std::strerror(errno), path);
}

}  // namespace

void InstallUnitFiles(const std::string& root, const std::string& programPath) {
  WriteUnder(UnitPath(root), UnitText(programPath));
  WriteUnder(PolkitRulePath(root), PolkitRuleText());
}

void RemoveUnitFiles(const std::string& root) {
  Remove(UnitPath(root));
  Remove(PolkitRulePath(root));
}

}  // namespace schedule
