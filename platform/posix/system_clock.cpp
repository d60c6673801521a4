#include "platform/posix/system_clock.h"

#include <time.h>

namespace tapdek {

double SystemClock::SecondsSinceMidnight() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  const double s = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
  // A leap second (tm_sec 60) must not reach 86400.
  return s < 86400.0 ? s : 86399.999;
}

int64_t MonotonicNowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t SystemClock::MonotonicMs() { return MonotonicNowMs(); }

}  // namespace tapdek
