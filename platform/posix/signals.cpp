#include "platform/posix/signals.h"

#include <signal.h>

namespace tapdek {
namespace {

volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_terminate = 0;

void OnHangup(int) { g_hangup = 1; }
void OnTerminate(int sig) { g_terminate = sig; }

void Set(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  Set(SIGHUP, OnHangup);
  Set(SIGTERM, OnTerminate);
  Set(SIGINT, OnTerminate);
  Set(SIGQUIT, OnTerminate);
  Set(SIGPIPE, SIG_IGN);
}

bool HangupReceived() { return g_hangup != 0; }
bool TerminationRequested() { return g_terminate != 0; }
int TerminationSignal() { return g_terminate; }

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kDoorSignals)
    if (sig != SIGPIPE) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, &old_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace tapdek
