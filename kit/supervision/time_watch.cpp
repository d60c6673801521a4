#include "kit/supervision/time_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "kit/connection/port_and_exit.h"
#include "kit/supervision/time_watch_internal.h"
#include "kit/termio/output.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

// Row 22 message, two seconds to read it, then erased by 40 blanks.
void ShowForTwoSeconds(DoorContext& ctx, const std::string& text) {
  int row = 0, col = 0;
  SaveCursor(ctx, row, col);
  DoorLocate(ctx, 22, 1);
  DoorPrint(ctx, text, 0);
  DoorDelay(ctx, 2);
  DoorPrintAt(ctx, 22, 1, std::string(40, ' '));
  DoorLocate(ctx, row, col);
}

}  // namespace

int32_t MinutesUsed(DoorContext& ctx) {
  // The time of day as a single real, as the minutes were always counted: late
  // in the day it resolves to 1/128 s, so a minute may be counted up to 4 ms
  // early (never late: the start is whole seconds).
  const float now = static_cast<float>(ctx.clock.SecondsSinceMidnight());
  const float minutes = (now - static_cast<float>(ctx.s.StartSeconds)) / 60.0f;
  const double used = std::floor(static_cast<double>(minutes));
  return used < 0 ? 0 : static_cast<int32_t>(used);
}

void SetTimeLeft(DoorContext& ctx) {
  ctx.s.TimeUsed = MinutesUsed(ctx);
  ctx.s.TimeLeft = static_cast<int32_t>(int64_t{ctx.s.TimeAllowed} - ctx.s.TimeUsed);
}

void DoorCheckTime(DoorContext& ctx) {
  DoorState& s = ctx.s;
  SetTimeLeft(ctx);
  if (s.TimeLeft <= 5 && s.TimeLeft != s.LastTimeLeft)
    ShowForTwoSeconds(ctx, "You only have " + TrimUpper(std::to_string(s.TimeLeft)) + " minutes remaining...");
  if (int64_t{s.TimeLeftAtKey} - s.TimeLeft == 5) {
    ShowForTwoSeconds(ctx, "You have been inactive for too long.");
    ctx.call.ending = "inactivity";
    DoorExit(ctx, 0);
  }
  s.LastTimeLeft = s.TimeLeft;
  if (s.TimeLeft <= 0) {
    DoorNewLines(ctx, 2);
    DoorPrint(ctx, "Your time has expired...", 1);
    ctx.call.ending = "time expired";
    DoorExit(ctx, 0);
  }
}

int MsToNextMinute(DoorContext& ctx) {
  const double now = ctx.clock.SecondsSinceMidnight();
  const double elapsed = now - ctx.s.StartSeconds;
  double next_s = 60.0;
  // Before the start (past midnight) the count stays 0 until a whole minute
  // has gone by since the start again; a minute's wait is the most anyway.
  if (elapsed >= 0) next_s = (std::floor(elapsed / 60.0) + 1.0) * 60.0 - elapsed;
  // At midnight the count falls back to 0.
  next_s = std::min(next_s, 86400.0 - now);
  const double ms = std::ceil(next_s * 1000.0);
  return static_cast<int>(std::clamp(ms, 1.0, 60000.0));
}

}  // namespace tapdek
