#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The MORE prompt; MoreAnswer becomes 0 yes, 1 continuous, 2 no.
void DoorMore(DoorContext& ctx);

/// The Press-any-key prompt on `row`, column 26.
void DoorPause(DoorContext& ctx, int row);

}  // namespace tapdek
