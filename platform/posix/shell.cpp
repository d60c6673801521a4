#include "platform/posix/shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "platform/posix/process.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"

namespace tapdek {
namespace {

// tcsetpgrp from a process outside the terminal's foreground raises SIGTTOU;
// blocked, the call simply succeeds.
void GiveTerminal(int fd, pid_t group) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(fd, group);
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

ProcessOptions ShellOptions(int tty_fd, bool job_control, const std::string& shell) {
  ProcessOptions o;
  o.program = shell;
  const size_t slash = shell.rfind('/');
  o.argv = {slash == std::string::npos ? shell : shell.substr(slash + 1), "-i"};
  // The shell holds nothing of the door's: not the caller's line, which must
  // drop when the door ends.
  o.fds = {{tty_fd, 0}, {tty_fd, 1}, {tty_fd, 2}};
  o.new_process_group = job_control;
  o.foreground_tty = job_control ? tty_fd : -1;
  o.default_signals = DoorSignals();
  o.default_signals.insert(o.default_signals.end(), {SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD});
  sigset_t none;
  sigemptyset(&none);
  o.signal_mask = none;
  return o;
}

}  // namespace

bool PosixShell::RunInteractive() {
  if (tty_fd_ < 0) return false;
  const char* env = std::getenv("SHELL");
  const std::string shell = env != nullptr && env[0] != '\0' ? env : "/bin/sh";
  // Job control only on the door's own controlling terminal, where the door
  // is the foreground; on another terminal the shell just runs on it.
  const bool job_control = tcgetpgrp(tty_fd_) == getpgrp();

  modes_.Restore();
  std::string error;
  const pid_t child = StartProcess(ShellOptions(tty_fd_, job_control, shell), error);
  bool started = child > 0;
  if (started) {
    int status = 0;
    ReapProcess(child, true, &status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) started = false;
  }
  // Also when the shell could not start: its child may have taken the
  // terminal before that failed.
  if (job_control) GiveTerminal(tty_fd_, getpgrp());
  modes_.Reapply();
  return started;
}

}  // namespace tapdek
