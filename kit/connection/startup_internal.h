#pragma once

// The kit's own step of DoorInit and DoorExit.

#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// Keeps the break key without effect; raw mode already makes Ctrl-C and
/// Ctrl-Break ordinary keys, so there is nothing left to install.
void BreakGuard(DoorContext& ctx, int restore);

/// The node number DoorInit takes from a command tail: the value of its
/// first two characters after the blanks; 0 (local mode) for none. The setup
/// check takes it the same way.
int NodeNumberFromTail(std::string_view tail);

}  // namespace tapdek
