#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The split-screen chat between the sysop (upper half) and the caller
/// (lower half); the sysop closes it with ESC.
void DoorChat(DoorContext& ctx);

}  // namespace tapdek
