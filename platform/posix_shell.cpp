#include "platform/posix_shell.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/signals.h"
#include "platform/terminal_modes.h"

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

[[noreturn]] void RunChild(int tty_fd, bool job_control, const std::string& shell, int report_fd) {
  if (job_control) {
    setpgid(0, 0);
    GiveTerminal(tty_fd, getpid());
  }
  RestoreSignalHandlers();
  for (int sig : {SIGTTOU, SIGTTIN, SIGTSTP, SIGCHLD}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int target = 0; target < 3; ++target) {
    if (tty_fd != target) dup2(tty_fd, target);
  }
  // The shell holds nothing of the door's: not the caller's line (which must
  // drop when the door ends), only the report pipe, closed by exec.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != report_fd) close(fd);
  }
  const size_t slash = shell.rfind('/');
  const std::string name = slash == std::string::npos ? shell : shell.substr(slash + 1);
  execl(shell.c_str(), name.c_str(), "-i", static_cast<char*>(nullptr));
  const int error = errno;
  ssize_t ignored = write(report_fd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool PosixShell::RunInteractive() {
  if (tty_fd_ < 0) return false;
  const char* env = std::getenv("SHELL");
  const std::string shell = env != nullptr && env[0] != '\0' ? env : "/bin/sh";
  // Job control only on the door's own controlling terminal, where the door
  // is the foreground; on another terminal the shell just runs on it.
  const bool job_control = tcgetpgrp(tty_fd_) == getpgrp();

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  modes_.Restore();
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    RunChild(tty_fd_, job_control, shell, report[1]);
  }
  close(report[1]);
  bool started = child > 0;
  if (started) {
    if (job_control) {
      setpgid(child, child);  // also here, so neither side races the other
      GiveTerminal(tty_fd_, child);
    }
    int error = 0;
    ssize_t n;
    while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n > 0) started = false;  // exec failed
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) started = false;
    if (job_control) GiveTerminal(tty_fd_, getpgrp());
  }
  close(report[0]);
  modes_.Reapply();
  return started;
}

}  // namespace tapdek
