#pragma once

// The kit's own parts of the sysop keys.

#include "kit/door_context.h"

namespace tapdek {

/// The next local key without removing it: 0 none, 1..255 its character,
/// negative the minus scan code of an extended key.
int ReadLocalKey(DoorContext& ctx);

/// Five minutes more or less for the caller (kept within the 16-bit field);
/// the idle count starts anew and the status line shows the caller's details.
void DoorTimePlus(DoorContext& ctx);
void DoorTimeMinus(DoorContext& ctx);

}  // namespace tapdek
