#pragma once

// The kit's own step of DoorInit and DoorExit.

#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// Keeps the break key without effect; raw mode already makes Ctrl-C and
/// Ctrl-Break ordinary keys, so there is nothing left to install.
void BreakGuard(DoorContext& ctx, int restore);

/// The node number the command tail names: its first two characters after
/// any blanks, as a number (0 when none).
int NodeFromTail(std::string_view tail);

}  // namespace tapdek
