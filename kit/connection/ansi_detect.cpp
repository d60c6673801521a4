#include "kit/connection/ansi_detect.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "kit/termio/keys.h"
#include "kit/termio/output.h"

namespace tapdek {
namespace {

// Longer than any report ("ESC[999;999R" is 10 bytes).
constexpr size_t kKept = 16;

// Whether `seen` ends in ESC [ digits ; digits R.
bool EndsInReport(std::string_view seen) {
  if (!seen.ends_with('R')) return false;
  const size_t esc = seen.rfind('\x1b');
  if (esc == std::string_view::npos || esc + 1 >= seen.size() || seen[esc + 1] != '[') return false;
  const std::string_view body = seen.substr(esc + 2, seen.size() - esc - 3);
  const size_t semi = body.find(';');
  if (semi == std::string_view::npos || semi == 0 || semi + 1 == body.size()) return false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i != semi && (body[i] < '0' || body[i] > '9')) return false;
  }
  return true;
}

}  // namespace

bool DetectAnsi(DoorContext& ctx, int wait_ms) {
  DoorCheckTime(ctx);
  DoorSysopKeys(ctx);
  DoorPurgeCallerInput(ctx);
  ctx.comm.CommSend("\x1b[6n");
  const int64_t end_ms = ctx.clock.MonotonicMs() + wait_ms;
  std::string seen;
  for (;;) {
    CarrierCheck(ctx);
    while (ctx.comm.CommCharWaiting()) {
      const int byte = ctx.comm.CommReadChar();
      if (byte < 0) break;
      seen += static_cast<char>(byte);
      if (seen.size() > kKept) seen.erase(0, seen.size() - kKept);
      if (EndsInReport(seen)) return true;
    }
    const int64_t left = end_ms - ctx.clock.MonotonicMs();
    if (left <= 0) break;
    ctx.Wait(static_cast<int>(left));
  }
  ctx.comm.CommSend("\r    \r");
  return false;
}

}  // namespace tapdek
