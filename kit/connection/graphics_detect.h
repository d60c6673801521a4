#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// What DetectGraphics sends to ask the caller's terminal whether it speaks
/// RIPscrip.
inline constexpr char kRipQuery[] = "\x1b[0!";

/// Sends the RIPscrip query and collects the reply for one to two seconds
/// (not waiting for the caller to type); sets RipCapable when the reply
/// begins with "RIP" and returns whether RipCapable is set. Runs the time
/// watch and the sysop keys once before the query; ends the call through
/// DoorExit on a lost carrier.
bool DetectGraphics(DoorContext& ctx);

}  // namespace tapdek
