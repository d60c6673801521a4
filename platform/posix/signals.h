#pragma once

#include <signal.h>
#include <termios.h>

#include <vector>

namespace tapdek {

/// Signals only set flags; the code that waits or writes looks at them.
/// SIGHUP (the BBS's word that the caller hung up) makes every line report a
/// lost carrier. Every other signal whose default action ends the process
/// asks the door to end (it then puts the terminal back, logs the end and
/// exits 128 + N), but for two kinds: SIGPIPE the door raises itself on a
/// write to a closed peer is ignored, so that the write fails instead; and a
/// fault the kernel raises for the door's own code (SIGSEGV, SIGBUS, SIGFPE,
/// SIGILL, SIGTRAP, SIGSYS), and an abort, put the sysop's terminal back at
/// once and end the door as the default would, since it cannot go on.
void InstallSignalHandlers();

/// Every signal InstallSignalHandlers takes over: each one whose default
/// action ends the process (SIGKILL aside), real-time signals included.
const std::vector<int>& DoorSignals();

bool HangupReceived();
bool TerminationRequested();
int TerminationSignal();

/// The terminal a fault or an abort puts back before the door dies: `fd` in
/// `mode`, and the colours reset. Kept until ForgetTerminalForFault.
void RememberTerminalForFault(int fd, const termios& mode);
void ForgetTerminalForFault(int fd);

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
