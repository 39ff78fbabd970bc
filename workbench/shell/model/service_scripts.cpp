/*
 * Runs one of the home directory's scripts by spawning /bin/sh with the script path as its only
 * argument, working in homeDir. It then polls waitpid every 10 ms until the child ends or the
 * limit passes. Each outcome becomes a message string, and "" means the script ended with status
 * 0. A child still running at the limit is left to a detached thread that waits for it, so the
 * caller goes on.
 */
#include "workbench/shell/model/service_scripts.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/base/paths.h"

extern char** environ;

namespace shell {

std::string RunServiceScript(const std::string& homeDir, std::string_view name,
                             std::chrono::milliseconds limit) {
  const std::string script = base::JoinPath(homeDir, name, homeDir);
  // A missing script fails before any process is started.
  if (!base::FileExists(script)) return "File not found: " + script;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in homeDir; the caller's own working directory is not changed.
  posix_spawn_file_actions_addchdir_np(&actions, homeDir.c_str());
  // argv needs non-const char*, so both strings are copied into locals whose buffers stay valid
  // through posix_spawn.
  std::string shellPath = "/bin/sh";
  std::string scriptArgument = script;
  char* argv[] = {shellPath.data(), scriptArgument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, shellPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
  if (spawned != 0) return "Cannot run " + script + ": " + std::strerror(spawned);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (true) {
    // With WNOHANG, waitpid returns 0 while the child still runs. An EINTR failure just loops
    // again.
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) break;
    if (ended < 0 && errno != EINTR)
      return "Cannot wait for " + script + ": " + std::strerror(errno);
    if (std::chrono::steady_clock::now() >= deadline) {
      // The script is the administrator's: it is left to finish, and
      // reaped when it does.
      std::thread([pid] {
        int ignored = 0;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        }
      }).detach();
      // The limit is truncated to whole seconds: 60000 ms reads "60 seconds", and 1500 ms reads "1
      // seconds".
      return script + " did not end within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
             " seconds";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  if (WIFEXITED(status))
    return script + " ended with status " + std::to_string(WEXITSTATUS(status));
  return script + " ended by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace shell
