#pragma once

#include "platform/clock.h"

namespace tapdek {

/// Milliseconds on CLOCK_MONOTONIC, for the platform's own deadlines.
int64_t MonotonicNowMs();

/// Local time of day and CLOCK_MONOTONIC.
class SystemClock : public Clock {
 public:
  double SecondsSinceMidnight() override;
  int64_t MonotonicMs() override;
};

}  // namespace tapdek
