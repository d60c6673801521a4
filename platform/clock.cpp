#include "platform/clock.h"

#include <cmath>

namespace tapdek {

int MsToNextSecond(Clock& clock) {
  const double now = clock.SecondsSinceMidnight();
  const int ms = static_cast<int>(std::ceil((std::floor(now) + 1.0 - now) * 1000.0));
  return ms < 1 ? 1 : ms;
}

}  // namespace tapdek
