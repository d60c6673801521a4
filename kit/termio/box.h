#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// A framed, cleared rectangle with its top-left corner at (top, left) and
/// an inside of height x width cells, on both ends.
void DrawBox(DoorContext& ctx, int top, int left, int first_color, int second_color, float height, float width);

}  // namespace tapdek
