#include "platform/posix/signals.h"

#include <errno.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/posix/own_descriptors.h"

namespace tapdek {
namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_terminate = 0;
int g_signal_fd = -1;

// The terminal a fault puts back; written before the handlers can need it.
volatile sig_atomic_t g_fault_fd = -1;
termios g_fault_mode;

// What the door's own code raises. The kernel raises the first six at the
// faulting instruction: blocked, they would go straight to the default
// action, past any handler, so they are blocked only while no handler is
// wanted. abort() unblocks SIGABRT itself.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
constexpr size_t kFaultCount = std::size(kFaults);
// What a fault hands on to once the terminal is back: the handler there was
// before the door's (a sanitizer's report), else the default.
struct sigaction g_before[kFaultCount];
bool g_fault_handlers = false;

// A sanitizer reports a fault from a handler of its own, which must get it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerTakesFaults = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitizerTakesFaults = true;
#else
constexpr bool kSanitizerTakesFaults = false;
#endif
#else
constexpr bool kSanitizerTakesFaults = false;
#endif

size_t FaultIndex(int sig) { return static_cast<size_t>(std::find(kFaults, kFaults + kFaultCount, sig) - kFaults); }

bool IsKernelFault(int sig) { return sig != SIGABRT && FaultIndex(sig) < kFaultCount; }

sigset_t KernelFaults() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFaults)
    if (sig != SIGABRT) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls: the door's state may be half changed.
void PutTerminalBack() {
  const int fd = g_fault_fd;
  if (fd < 0) return;
  tcsetattr(fd, TCSANOW, &g_fault_mode);
  static const char kPlain[] = "\x1b[0m";
  (void)!write(fd, kPlain, sizeof kPlain - 1);
}

void OnFault(int sig, siginfo_t* info, void* context) {
  const bool from_self = info != nullptr && info->si_pid == getpid();
  const bool fault = sig != SIGABRT && info != nullptr && info->si_code > 0;
  const bool aborting = sig == SIGABRT && (info == nullptr || from_self);
  if (fault || aborting) {
    // The faulting instruction runs again, or abort raises once more, and
    // what was there before (the default, or a sanitizer) ends the door.
    PutTerminalBack();
    sigaction(sig, &g_before[FaultIndex(sig)], nullptr);
    return;
  }
  // Sent by another process: an end asked for like any other. Sent again
  // and kept blocked once the handler returns, it waits for the next wait at
  // the signal descriptor, which unblocks it when it takes it.
  if (g_signal_fd < 0) {
    g_terminate = sig;
    return;
  }
  sigaddset(&static_cast<ucontext_t*>(context)->uc_sigmask, sig);
  kill(getpid(), sig);
}

void InstallFaultHandlers() {
  if (g_fault_handlers) return;
  g_fault_handlers = true;
  struct sigaction sa {};
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < kFaultCount; ++i) sigaction(kFaults[i], &sa, &g_before[i]);
  // Blocked until now (see kFaults).
  if (g_signal_fd >= 0) {
    const sigset_t faults = KernelFaults();
    sigprocmask(SIG_UNBLOCK, &faults, nullptr);
  }
}

void Take(const signalfd_siginfo& info) {
  const int sig = static_cast<int>(info.ssi_signo);
  if (sig == SIGHUP) {
    g_hangup = 1;
    return;
  }
  // The kernel sends SIGPIPE in the writer's own name; the write fails.
  if (sig == SIGPIPE && (info.ssi_code != SI_USER || static_cast<pid_t>(info.ssi_pid) == getpid())) return;
  if (g_fault_handlers && IsKernelFault(sig)) {
    // Kept blocked by OnFault to come here; a real fault must find it open.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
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
  if (g_signal_fd >= 0) return;
  if (kSanitizerTakesFaults) InstallFaultHandlers();
  sigset_t all;
  sigemptyset(&all);
  for (int sig : DoorSignals()) sigaddset(&all, sig);
  const int fd = signalfd(-1, &all, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd < 0) {
    // No descriptor to take them at (no descriptor left): the signals keep
    // their default actions, so that the door can still be ended, and its
    // own writes to a closed peer fail rather than end it.
    signal(SIGPIPE, SIG_IGN);
    return;
  }
  g_signal_fd = KeepAsOwn(fd, "signal descriptor");
  sigset_t blocked = all;
  if (g_fault_handlers) {
    for (int sig : kFaults)
      if (sig != SIGABRT) sigdelset(&blocked, sig);
  }
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

int SignalFd() { return g_signal_fd; }

void TakeSignals() {
  if (g_signal_fd < 0) return;
  signalfd_siginfo got[8];
  for (;;) {
    const ssize_t n = read(g_signal_fd, got, sizeof got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    const size_t count = static_cast<size_t>(n) / sizeof got[0];
    for (size_t i = 0; i < count; ++i) Take(got[i]);
    if (count < std::size(got)) return;
  }
}

bool HangupReceived() { return g_hangup != 0; }
bool TerminationRequested() { return g_terminate != 0; }
int TerminationSignal() { return g_terminate; }

void RememberTerminalForFault(int fd, const termios& mode) {
  if (g_fault_fd >= 0) return;  // the first terminal made raw is the sysop's
  g_fault_mode = mode;
  g_fault_fd = fd;
  // Only now has a fault anything to put back.
  InstallFaultHandlers();
}

void ForgetTerminalForFault(int fd) {
  if (g_fault_fd == fd) g_fault_fd = -1;
}

}  // namespace tapdek
