#pragma once

#include "platform/waiter.h"

namespace tapdek {

class LocalScreen;
class TerminalKeyboard;

/// Hands the sysop's screen's and the line's queued output over, lets the
/// line and the keyboard absorb what they hold (so unread input does
/// not make the wait return at once), then waits in ppoll() on the line's
/// descriptor, the keyboard's and the signal descriptor, with the
/// timeout (shortened when the keyboard holds a half-received sequence).
/// Throws Terminated when a termination signal has arrived; returns at a
/// SIGHUP, which the line then reports as a lost carrier.
class PollWaiter : public Waiter {
 public:
  explicit PollWaiter(TerminalKeyboard& keyboard, LocalScreen* screen = nullptr)
      : keyboard_(keyboard), screen_(screen) {}
  void Wait(Line* line, int timeout_ms) override;
  void Sleep(Line* line, int timeout_ms) override;

 private:
  void WaitFor(Line* line, int timeout_ms, bool input_ends_it);

  TerminalKeyboard& keyboard_;
  LocalScreen* screen_;
};

}  // namespace tapdek
