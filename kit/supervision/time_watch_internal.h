#pragma once

// The time watch's own arithmetic, shared with the sysop keys.

#include <cstdint>

#include "kit/door_context.h"

namespace tapdek {

/// Whole minutes since StartSeconds, never below 0 (the clock passed
/// midnight).
int32_t MinutesUsed(DoorContext& ctx);

/// TimeUsed and TimeLeft recomputed from the clock.
void SetTimeLeft(DoorContext& ctx);

}  // namespace tapdek
