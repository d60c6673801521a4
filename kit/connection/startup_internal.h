#pragma once

// The kit's own step of DoorInit and DoorExit.

#include "kit/door_context.h"

namespace tapdek {

/// Keeps the break key without effect; raw mode already makes Ctrl-C and
/// Ctrl-Break ordinary keys, so there is nothing left to install.
void BreakGuard(DoorContext& ctx, int restore);

}  // namespace tapdek
