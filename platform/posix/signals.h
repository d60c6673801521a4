#pragma once

#include <signal.h>
#include <termios.h>

#include <vector>

namespace tapdek {

/// Every signal whose default action ends the process (SIGKILL aside) is
/// held blocked from here on and taken through a descriptor (SignalFd) that
/// every wait watches beside the line, so that one arriving while the door
/// computes ends the next wait at once: no handler, and no change of mask
/// around a wait. SIGHUP (the BBS's word that the caller hung up) makes
/// every line report a lost carrier. Every other one asks the door to end
/// (it then puts the terminal back, logs the end and exits 128 + N), but for
/// two kinds: SIGPIPE the door raises itself on a write to a closed peer is
/// dropped, so that the write fails instead; and a fault the kernel raises
/// for the door's own code (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
/// SIGSYS), and an abort, which end the door as the default would. Once a
/// terminal is remembered (RememberTerminalForFault) those get a handler
/// that puts it back first; sent by another process, they too are an end
/// asked for.
void InstallSignalHandlers();

/// Every signal InstallSignalHandlers takes over: each one whose default
/// action ends the process (SIGKILL aside), real-time signals included.
const std::vector<int>& DoorSignals();

/// Readable while a signal waits to be taken; -1 before
/// InstallSignalHandlers (and where none could be made: the signals then
/// keep their default actions).
int SignalFd();

/// Takes what waits at SignalFd into the flags below: for a wait that found
/// it readable, and for a look at the carrier.
void TakeSignals();

bool HangupReceived();
bool TerminationRequested();
int TerminationSignal();

/// The terminal a fault or an abort puts back before the door dies: `fd` in
/// `mode`, and the colours reset. Kept until ForgetTerminalForFault.
void RememberTerminalForFault(int fd, const termios& mode);
void ForgetTerminalForFault(int fd);

/// Thrown by the waiting code when a termination signal arrived; RunDoor puts
/// the terminal back and ends with 128 + signal.
struct Terminated {
  int signal;
};

}  // namespace tapdek
