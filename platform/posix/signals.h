#pragma once

#include <signal.h>

namespace tapdek {

/// Signals only set flags; the code that waits or writes looks at them.
/// SIGHUP (the BBS's word that the caller hung up) makes every line report a
/// lost carrier; SIGTERM, SIGINT and SIGQUIT ask the door to end; SIGPIPE is
/// ignored so that a write to a closed peer fails instead of killing the door.
void InstallSignalHandlers();

/// The signals InstallSignalHandlers takes over.
inline constexpr int kDoorSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE};

bool HangupReceived();
bool TerminationRequested();
int TerminationSignal();

/// Keeps the signals that end or hang up the door blocked while it lives, so
/// that one arriving between a look at the flags and a wait is taken inside
/// the wait: pass old() to ppoll.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;
  const sigset_t* old() const { return &old_; }

 private:
  sigset_t old_;
};

/// Thrown by the waiting code when a termination signal arrived; RunDoor puts
/// the terminal back and ends with 128 + signal.
struct Terminated {
  int signal;
};

}  // namespace tapdek
