#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The split-screen chat between the sysop (upper half) and the caller
/// (lower half): waits on both keyboards until the sysop presses ESC, then at
/// the Press-any-key prompt. Ends the call through DoorExit on a lost
/// carrier, and as DoorPause does at its prompt.
void DoorChat(DoorContext& ctx);

}  // namespace tapdek
