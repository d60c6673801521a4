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

/// Puts the default dispositions back (before a shell or another program runs).
void RestoreSignalHandlers();

bool HangupReceived();
bool TerminationRequested();
int TerminationSignal();

/// Thrown by the waiting code when a termination signal arrived; main puts the
/// terminal back and ends with 128 + signal.
struct Terminated {
  int signal;
};

}  // namespace tapdek
