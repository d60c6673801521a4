#include "platform/posix/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

namespace tapdek {
namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_terminate = 0;

// The terminal a fault puts back; written before the handlers can need it.
volatile sig_atomic_t g_fault_fd = -1;
termios g_fault_mode;
// What a fault hands on to once the terminal is back: the handler there was
// before the door's (a sanitizer's report), else the default.
constexpr int kMaxSignal = 65;
struct sigaction g_before[kMaxSignal];

bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS;
}

void SetDefault(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

// Only async-signal-safe calls: the door's state may be half changed.
void PutTerminalBack() {
  const int fd = g_fault_fd;
  if (fd < 0) return;
  tcsetattr(fd, TCSANOW, &g_fault_mode);
  static const char kPlain[] = "\x1b[0m";
  (void)!write(fd, kPlain, sizeof kPlain - 1);
}

void OnSignal(int sig, siginfo_t* info, void*) {
  const bool from_self = info != nullptr && info->si_pid == getpid();
  if (sig == SIGHUP) {
    g_hangup = 1;
    return;
  }
  // The kernel sends SIGPIPE in the writer's own name; the write fails.
  if (sig == SIGPIPE && (info == nullptr || info->si_code != SI_USER || from_self)) return;
  const bool fault = IsFault(sig) && info != nullptr && info->si_code > 0;
  const bool aborting = sig == SIGABRT && (info == nullptr || from_self);
  if (fault || aborting) {
    // The faulting instruction runs again, or abort raises once more, and
    // what was there before (the default, or a sanitizer) ends the door.
    PutTerminalBack();
    if (sig < kMaxSignal) {
      sigaction(sig, &g_before[sig], nullptr);
    } else {
      SetDefault(sig);
    }
    return;
  }
  g_terminate = sig;
}

std::vector<int> MakeDoorSignals() {
  std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                           SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
#ifdef SIGSTKFLT
  list.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) list.push_back(sig);
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

}  // namespace

const std::vector<int>& DoorSignals() {
  static const std::vector<int> list = MakeDoorSignals();
  return list;
}

void InstallSignalHandlers() {
  for (int sig : DoorSignals()) {
    struct sigaction sa {};
    sa.sa_sigaction = OnSignal;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    struct sigaction before {};
    sigaction(sig, &sa, &before);
    const bool ours = (before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction == OnSignal;
    if (sig < kMaxSignal && !ours) g_before[sig] = before;
  }
}

bool HangupReceived() { return g_hangup != 0; }
bool TerminationRequested() { return g_terminate != 0; }
int TerminationSignal() { return g_terminate; }

void RememberTerminalForFault(int fd, const termios& mode) {
  if (g_fault_fd >= 0) return;  // the first terminal made raw is the sysop's
  g_fault_mode = mode;
  g_fault_fd = fd;
}

void ForgetTerminalForFault(int fd) {
  if (g_fault_fd == fd) g_fault_fd = -1;
}

EndingSignalsBlocked::EndingSignalsBlocked() {
  // Blocked once for the process: this runs before every wait.
  static const sigset_t block = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : DoorSignals())
      if (sig != SIGPIPE) sigaddset(&set, sig);
    return set;
  }();
  sigprocmask(SIG_BLOCK, &block, &old_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace tapdek
