#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tapdek {

/// How to start a child program.
struct ProcessOptions {
  /// The program's path, run as it stands (no search of PATH).
  std::string program;
  /// Its arguments, argv[0] first; just the program's path when empty.
  std::vector<std::string> argv;
  /// Its environment as NAME=value; this process's own when not set.
  std::optional<std::vector<std::string>> environment;
  /// Its working folder; this process's own when empty.
  std::string cwd;
  /// Descriptors handed over, {ours, its number in the child}; ours may be
  /// closed-on-exec. Every other descriptor is closed in the child.
  std::vector<std::pair<int, int>> fds;
  /// A session of its own, without a controlling terminal...
  bool new_session = false;
  /// ...unless this names one of our terminal descriptors that becomes its
  /// controlling terminal (with new_session only).
  int controlling_tty = -1;
  /// A process group of its own...
  bool new_process_group = false;
  /// ...made the foreground of this terminal (with new_process_group only).
  int foreground_tty = -1;
  /// Signals set back to their default in the child (an ignored signal would
  /// stay ignored in the program).
  std::vector<int> default_signals;
  /// The child's signal mask; ours when not set.
  std::optional<sigset_t> signal_mask;
  /// Whether StartProcess waits until the program runs, so that a failure
  /// to start it is returned. Without, it returns as soon as the child
  /// exists, and a failure after that is written on the child's standard
  /// error ("program: why") and ends it with exit code 127.
  bool wait_until_running = true;
};

/// Starts the program and returns its pid once it runs, or -1 when it could
/// not be started, with `error` naming the program and the step that failed
/// ("/bin/nope: No such file or directory"); such a child is reaped.
pid_t StartProcess(const ProcessOptions& options, std::string& error);

/// This process's environment without the settings `drop` names, and with
/// `set` added (a setting of the same name inherited is left out).
std::vector<std::string> ChangedEnvironment(const std::function<bool(std::string_view name)>& drop,
                                            const std::vector<std::pair<std::string, std::string>>& set);

/// Reaps `pid` once it has ended: waits for that when `block`, else only
/// looks. True when it was reaped; its wait status and resource use are then
/// in `status` and `usage` (either may be null).
bool ReapProcess(pid_t pid, bool block, int* status, rusage* usage = nullptr);

/// Gives `pid` up to `grace_ms` to end, then kills it (SIGKILL); reaps it
/// either way, its wait status in `status` (may be null). True when it ended
/// within the grace, false when it was killed.
bool ReapWithin(pid_t pid, int grace_ms, int* status = nullptr);

/// A descriptor that polls readable once `pid` has ended, or -1 where the
/// kernel offers none (then poll for the end with ReapProcess).
int OpenProcessFd(pid_t pid);

}  // namespace tapdek
