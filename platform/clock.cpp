#include "platform/clock.h"

#include <cmath>
#include <cstdio>

namespace tapdek {

std::string TimeOfDayText(Clock& clock) {
  const long s = static_cast<long>(clock.SecondsSinceMidnight()) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

int MsToNextSecond(Clock& clock) {
  const double now = clock.SecondsSinceMidnight();
  const int ms = static_cast<int>(std::ceil((std::floor(now) + 1.0 - now) * 1000.0));
  return ms < 1 ? 1 : ms;
}

}  // namespace tapdek
