#include "platform/posix/system_clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(SystemClockTest, LocalTimeOfDayAndAMonotonicClock) {
  SystemClock clock;
  const time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const double seen = clock.SecondsSinceMidnight();
  ASSERT_GE(seen, 0.0);
  ASSERT_LT(seen, 86400.0);
  if (expected < 86398) {  // not across midnight
    EXPECT_NEAR(seen, expected, 1.5);
  }

  const int64_t a = clock.MonotonicMs();
  timespec pause{0, 20 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  const int64_t b = clock.MonotonicMs();
  EXPECT_GE(b - a, 19);
  EXPECT_LT(b - a, 2000);
}

}  // namespace
}  // namespace tapdek
