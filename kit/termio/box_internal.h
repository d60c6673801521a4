#pragma once

// The box in the numbers it was first drawn in: BoxOptions' sizes are whole
// cells, these may be fractions (rounded as the box is drawn).

#include "kit/door_context.h"

namespace tapdek {

void DrawBox(DoorContext& ctx, int top, int left, int first_color, int second_color, float height, float width);

}  // namespace tapdek
