#pragma once

#include <cstdint>

#include "kit/door_context.h"

namespace tapdek {

/// Recomputes the minutes used and left, warns in the last five minutes and
/// ends the door for an idle caller or when no time is left.
void DoorCheckTime(DoorContext& ctx);

/// Whole minutes since StartSeconds, never below 0 (the clock passed
/// midnight).
int32_t MinutesUsed(DoorContext& ctx);

/// TimeUsed and TimeLeft recomputed from the clock.
void SetTimeLeft(DoorContext& ctx);

/// Milliseconds until TimeUsed next changes; a waiting loop that must run
/// the time watch sleeps no longer than this.
int MsToNextMinute(DoorContext& ctx);

}  // namespace tapdek
