#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The time watch, which every wait for input runs on each pass: recomputes
/// the minutes used and left and warns (for two seconds) in the last five
/// minutes. Ends the call through DoorExit for a caller idle five minutes or
/// when no time is left.
void DoorCheckTime(DoorContext& ctx);

/// Milliseconds until TimeUsed next changes; a waiting loop that must run
/// the time watch sleeps no longer than this.
int MsToNextMinute(DoorContext& ctx);

}  // namespace tapdek
