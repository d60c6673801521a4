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

// Only the first three bytes decide.
constexpr size_t kReplyKept = 16;
constexpr size_t kReadSlice = 4096;
constexpr size_t kMaxDrained = size_t{1} << 20;

}  // namespace

bool DetectGraphics(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.TimeLeftAtKey = s.TimeLeft;
  ctx.comm.CommPurgeInput();
  DoorCheckTime(ctx);
  DoorSysopKeys(ctx);
  std::string reply;
  ctx.comm.CommSend(kRipQuery);
  // The window runs to the second change of the clock's second after the
  // query: more than one and at most two seconds. Its length is measured once
  // and slept out on the monotonic clock, not woken for at the first change
  // nor by the reply: what the caller sent is read once, at its end. A
  // hang-up still ends it at once.
  const int64_t end_ms = ctx.clock.MonotonicMs() + MsToNextSecond(ctx.clock) + 1000;
  for (int64_t left = end_ms - ctx.clock.MonotonicMs(); left > 0; left = end_ms - ctx.clock.MonotonicMs()) {
    // The sleep watches the line and ends at a hang-up: what it found is
    // known here without another look.
    if (ctx.comm.CommCarrierKnownLost() && s.ComPort != 0) DoorCarrierLost(ctx);
    ctx.Sleep(static_cast<int>(left));
  }
  // What came in the window (as much as the line keeps of a flood) is the
  // reply's, not the next reader's; the drain stops at a bound, so that a
  // flood that goes on cannot hold the door here.
  int byte;
  for (size_t n = 0; n < kMaxDrained && ctx.comm.CommCharWaiting();) {
    size_t slice = 0;
    for (; slice < kReadSlice && (byte = ctx.comm.CommReadChar()) >= 0; ++slice, ++n)
      if (reply.size() < kReplyKept) reply.push_back(static_cast<char>(byte));
    if (slice < kReadSlice) break;  // the line ran dry, the kernel just asked
  }
  if (reply.compare(0, 3, "RIP") == 0) {
    s.RipCapable = 1;
    ctx.caller.emulation.Set(Emulation::kRipscrip, kTerminalAnswer);
  }
  return s.RipCapable != 0;
}

}  // namespace tapdek
