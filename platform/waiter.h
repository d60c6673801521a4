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
};

}  // namespace tapdek
