// quorvel: the scheduler service. Runs the due rows of the scheduler file
// every tick as a systemd service's main process, or once; writes and
// removes its systemd unit.
#include <spawn.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "service/scheduler/schedule_file.h"
#include "service/scheduler/tick.h"
#include "service/scheduler/tick_loop.h"
#include "service/scheduler/unit_files.h"
#ifdef QUORVEL_TRAY
#include "service/tray/tray.h"
#endif

// The process's own environment, handed to systemctl by posix_spawnp.
extern char** environ;

namespace {

// Written only by OnStop and polled by the tick and the wait loop; sig_atomic_t keeps that write
// and read whole.
volatile std::sig_atomic_t stopRequested = 0;

void OnStop(int) { stopRequested = 1; }

const char* kUsage =
    "Usage: quorvel MODE [OPTIONS]\n"
    "Modes:\n"
    "  --daemon         run the schedule every tick in the foreground (the service's process)\n"
    "  --once           run one tick and exit: 1 when the tick or a row failed, else 0\n"
    "  --tray           the desktop companion: the notification icon and its menu\n"
    "  install          write the systemd unit norq_scheduler.service and its polkit rule\n"
    "  uninstall        remove them\n"
    "  --help           this text\n"
    "Options:\n"
    "  --scheduler FILE the scheduler file (default: the SchedulerFile setting)\n"
    "  --tick SECONDS   --daemon starts a tick this often, counted from the start of\n"
    "                   the one before (default 30)\n"
    "  --root DIR       install or uninstall under DIR instead of /\n";

// Install and uninstall skip every systemctl call when this directory is missing.
bool SystemdRuns() { return std::filesystem::is_directory("/run/systemd/system"); }

// systemctl with its argument list, never through a shell.
int Systemctl(std::vector<std::string> args) {
  // systemctl becomes argv[0]; args is taken by value, so its strings can be handed out as the
  // char* that posix_spawnp wants.
  args.insert(args.begin(), "systemctl");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // A spawn or wait error gives -1, as does a child ended by a signal, so only a real exit status
  // of 0 counts as success.
  if (posix_spawnp(&pid, "systemctl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The line goes through "%s", so a '%' in a path or message is printed, never read as a format.
void Log(int priority, const std::string& line) { syslog(priority, "%s", line.c_str()); }

// One tick; what failed is logged, and returned for --once to report.
std::vector<std::string> TickOnce(const std::string& path, const schedule::TickSeams& seams) {
  try {
    // A thrown exception becomes one logged failure line, so a bad tick never ends the daemon.
    return schedule::RunTick(path, seams).failures;
  } catch (const std::exception& e) {
    const std::string line = std::string("tick failed: ") + e.what();
    Log(LOG_ERR, line);
    return {line};
  }
}

// --once exits 1 when the tick or any row failed, naming each failure on
// stderr after the tick's own lines, so a caller that only looks at the
// exit status or the last lines still sees it.
int RunOnce(const std::string& path, const schedule::TickSeams& seams) {
  const std::vector<std::string> failures = TickOnce(path, seams);
  for (const std::string& failure : failures) std::cerr << "quorvel: failed: " << failure << "\n";
  return failures.empty() ? 0 : 1;
}

int RunDaemon(const std::string& path, int tickSeconds, bool once) {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  // Both signals only set the flag; SA_RESTART lets interrupted system calls carry on. They are
  // set before --once returns too, so a stop reaches that tick.
  sigaction(SIGINT, &action, nullptr);

  schedule::TickSeams seams;
  seams.now = schedule::LocalNow;
  seams.log = Log;
  seams.stopRequested = [] { return stopRequested != 0; };
  Log(LOG_INFO, "scheduler file " + path);
  if (once) return RunOnce(path, seams);

  schedule::TickLoopSeams loop;
  loop.stopRequested = seams.stopRequested;
  // The daemon has no exit status to report failures with, so the returned list is dropped here.
  loop.tick = [&] { TickOnce(path, seams); };
  loop.waitUntil = [](schedule::TickClock::time_point moment) {
    // Sleeps in slices of at most 100 ms until the moment or a stop: with 250 ms left it sleeps
    // 100, 100, then 50, so a SIGTERM is seen within about 100 ms.
    while (!stopRequested && schedule::TickClock::now() < moment)
      std::this_thread::sleep_for(std::min<schedule::TickClock::duration>(
          std::chrono::milliseconds(100), moment - schedule::TickClock::now()));
  };
  schedule::RunTickLoop(std::chrono::seconds(tickSeconds), loop);
  Log(LOG_INFO, "stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // root defaults to "/", the only root for which systemctl is run.
  std::string mode, schedulerFile, root = "/";
  int tickSeconds = 30;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value; when none is left it prints the usage and
    // exits 2 at once.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "quorvel: " << arg << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--scheduler") {
      schedulerFile = value();
    } else if (arg == "--tick") {
      // The whole text a number, so "1.5" or "30s" is refused rather than
      // taken as 1 or 30.
      const std::string text = value();
      const char* last = text.data() + text.size();
      const auto [end, error] = std::from_chars(text.data(), last, tickSeconds);
      // "0", "-5" and "" also end with status 2.
      if (error != std::errc() || end != last || tickSeconds <= 0) {
        std::cerr << "quorvel: --tick needs a whole number of seconds above 0, not \"" << text
                  << "\"\n";
        return 2;
      }
    } else if (arg == "--root") {
      root = value();
    } else if (mode.empty() && (arg == "--daemon" || arg == "--once" || arg == "--tray" ||
                                arg == "--help" || arg == "install" || arg == "uninstall" ||
                                arg == "INSTALL" || arg == "UNINSTALL")) {
      mode = arg;
    } else {
      std::cerr << "quorvel: unknown argument " << arg << "\n" << kUsage;
      return 2;
    }
  }
  // No mode prints the usage and exits 2; --help prints it and exits 0.
  if (mode.empty() || mode == "--help") {
    std::cout << kUsage;
    return mode.empty() ? 2 : 0;
  }
  try {
    if (mode == "install" || mode == "INSTALL") {
      // The unit gets the resolved absolute path of the running program, even when it was started
      // through a symlink or a relative path.
      const std::string program = std::filesystem::canonical("/proc/self/exe").string();
      schedule::InstallUnitFiles(root, program);
      std::cout << "wrote " << schedule::UnitPath(root) << " and "
                << schedule::PolkitRulePath(root) << "\n";
      // Under another --root the files are only written. A failed daemon-reload is not checked,
      // while a failed enable exits 1.
      if (root == "/" && SystemdRuns()) {
        Systemctl({"daemon-reload"});
        if (Systemctl({"enable", schedule::kUnitName}) != 0) return 1;
      }
      return 0;
    }
    if (mode == "uninstall" || mode == "UNINSTALL") {
      // The service is disabled and stopped before its files go, and the reload after removal
      // follows; both results are ignored.
      if (root == "/" && SystemdRuns()) Systemctl({"disable", "--now", schedule::kUnitName});
      schedule::RemoveUnitFiles(root);
      if (root == "/" && SystemdRuns()) Systemctl({"daemon-reload"});
      std::cout << "removed " << schedule::UnitPath(root) << "\n";
      return 0;
    }
    if (mode == "--tray") {
#ifdef QUORVEL_TRAY
      return schedule::RunTray(argc, argv, schedule::SchedulerFilePath(schedulerFile));
#else
      std::cerr << "quorvel: this build has no tray companion (Qt 6 was not found)\n";
      return 1;
#endif
    }
    const bool once = mode == "--once";
    // openlog comes before RunDaemon's first Log; for --once LOG_PERROR also copies each log line
    // to stderr, ahead of RunOnce's failure lines.
    openlog("quorvel", LOG_PID | (once ? LOG_PERROR : 0), LOG_DAEMON);
    return RunDaemon(schedule::SchedulerFilePath(schedulerFile), tickSeconds, once);
  } catch (const std::exception& e) {
    std::cerr << "quorvel: " << e.what() << "\n";
    return 1;
  }
}
