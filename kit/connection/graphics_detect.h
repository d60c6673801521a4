#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// Sends the RIPscrip query and sets RipCapable when the reply, collected for
/// one to two seconds, begins with "RIP".
void DetectGraphics(DoorContext& ctx);

}  // namespace tapdek
