#pragma once

#include "kit/door_context.h"
#include "kit/termio/colors.h"

namespace tapdek {

/// A framed, cleared rectangle on both ends, with its top-left corner at
/// (top, left) and an inside of height x width cells: the top and left edges
/// in first_color, the right and bottom edges in second_color, on black.
/// Waits for nothing; carrier check after each piece, which ends the call
/// through DoorExit on a lost carrier.
void DrawBox(DoorContext& ctx, int top, int left, int first_color, int second_color, float height, float width);

/// DrawBox's values by name.
struct BoxOptions {
  int top = 1;
  int left = 1;
  float height = 0;
  float width = 0;
  Color top_left_color = Color::kLightGray;
  Color bottom_right_color = Color::kLightGray;
};
inline void DrawBox(DoorContext& ctx, const BoxOptions& o) {
  DrawBox(ctx, o.top, o.left, ColorNumber(o.top_left_color), ColorNumber(o.bottom_right_color), o.height, o.width);
}

}  // namespace tapdek
