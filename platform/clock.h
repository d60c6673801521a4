#pragma once

#include <cstdint>

namespace tapdek {

/// Time of day and a monotonic clock. Waits are measured on the monotonic
/// clock so that they end after their length even across midnight.
class Clock {
 public:
  virtual ~Clock() = default;

  /// Seconds since local midnight, with the fraction; 0 <= value < 86400.
  virtual double SecondsSinceMidnight() = 0;

  /// Milliseconds on a clock that never goes back.
  virtual int64_t MonotonicMs() = 0;
};

/// Milliseconds from now until the seconds-since-midnight value next passes a
/// whole second (at least 1).
int MsToNextSecond(Clock& clock);

/// The PC timer's 18.2 ticks a second, as milliseconds.
constexpr int TicksToMs(int ticks) { return static_cast<int>(ticks * 1000.0 / 18.2065 + 0.5); }

}  // namespace tapdek
