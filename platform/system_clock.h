#pragma once

#include "platform/clock.h"

namespace tapdek {

/// Local time of day and CLOCK_MONOTONIC.
class SystemClock : public Clock {
 public:
  double SecondsSinceMidnight() override;
  int64_t MonotonicMs() override;
};

}  // namespace tapdek
