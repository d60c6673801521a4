#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// DoorStatusLine by the view's number: any number but 1 and 2 is the
/// door's name alone.
void DoorStatusLine(DoorContext& ctx, int view);

}  // namespace tapdek
