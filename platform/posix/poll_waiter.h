#pragma once

#include "platform/waiter.h"

namespace tapdek {

class TerminalKeyboard;

/// Lets the line and the keyboard absorb what they hold (so unread input does
/// not make the wait return at once), then waits in ppoll() on the line's
/// descriptor and the keyboard's, with the
/// timeout (shortened when the keyboard holds a half-received sequence).
/// Throws Terminated when a termination signal has arrived.
class PollWaiter : public Waiter {
 public:
  explicit PollWaiter(TerminalKeyboard& keyboard) : keyboard_(keyboard) {}
  void Wait(Line* line, int timeout_ms) override;
  void Sleep(Line* line, int timeout_ms) override;

 private:
  void WaitFor(Line* line, int timeout_ms, bool input_ends_it);

  TerminalKeyboard& keyboard_;
};

}  // namespace tapdek
