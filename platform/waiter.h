#pragma once

namespace tapdek {

class Line;

/// Blocks a waiting loop until something may have changed: input on the line
/// or the keyboard, a hang-up, or the timeout. Loops keep their own logic and
/// call this between passes so that a waiting door costs next to nothing.
class Waiter {
 public:
  virtual ~Waiter() = default;

  /// Returns when the line (may be null) or the keyboard may have input, or
  /// after timeout_ms milliseconds; a negative timeout waits without limit.
  /// May return early; callers re-check their condition.
  virtual void Wait(Line* line, int timeout_ms) = 0;

  /// As Wait, but what the caller sends does not end it: it returns after
  /// timeout_ms, when the caller hangs up, or on a key. For a wait that reads
  /// the caller's input once at its end rather than as it comes. May return
  /// early; callers re-check their condition.
  virtual void Sleep(Line* line, int timeout_ms) { Wait(line, timeout_ms); }
};

}  // namespace tapdek
