#include "kit/connection/graphics_detect.h"

#include <cstdint>
#include <string>

#include "kit/connection/port_and_exit.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "platform/clock.h"

namespace tapdek {
namespace {

// Only the first three bytes decide; a caller that floods the window is read
// to the end but cannot grow the reply.
constexpr size_t kReplyKept = 16;
constexpr size_t kReadSlice = 4096;

}  // namespace

bool DetectGraphics(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.TimeLeftAtKey = s.TimeLeft;
  ctx.comm.CommPurgeInput();
  DoorCheckTime(ctx);
  DoorSysopKeys(ctx);
  std::string reply;
  ctx.comm.CommSend("\x1b[0!");
  // The window runs to the second change of the clock's second after the
  // query: more than one and at most two seconds. Its length is measured once
  // and waited out on the monotonic clock in one sleep, not woken for at the
  // first change.
  const int64_t end_ms = ctx.clock.MonotonicMs() + MsToNextSecond(ctx.clock) + 1000;
  for (int64_t left = end_ms - ctx.clock.MonotonicMs(); left > 0; left = end_ms - ctx.clock.MonotonicMs()) {
    if (ctx.comm.CommCarrierLost() != 0 && s.ComPort != 0) DoorCarrierLost(ctx);
    if (ctx.comm.CommCharWaiting() != 0) {
      // Everything that waits is taken before the next look at the line
      // (the line hands out what it read at once without asking the
      // kernel again); the clock is looked at between slices of a flood.
      int byte;
      for (size_t n = 0; n < kReadSlice && (byte = ctx.comm.CommReadChar()) >= 0; ++n)
        if (reply.size() < kReplyKept) reply.push_back(static_cast<char>(byte));
      continue;
    }
    ctx.Wait(static_cast<int>(left));
  }
  if (reply.compare(0, 3, "RIP") == 0) s.RipCapable = 1;
  return s.RipCapable != 0;
}

}  // namespace tapdek
