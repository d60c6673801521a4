#pragma once

#include "kit/door_context.h"
#include "kit/termio/colors.h"

namespace tapdek {

/// A box: its top-left corner and the size of its inside, in cells.
struct BoxOptions {
  int top = 1;
  int left = 1;
  int height = 0;
  int width = 0;
  Color top_left_color = Color::kLightGray;
  Color bottom_right_color = Color::kLightGray;
};

/// A framed, cleared rectangle on both ends, with its top-left corner at
/// (top, left) and an inside of height x width cells: the top and left edges
/// in top_left_color, the right and bottom edges in bottom_right_color, on
/// black. Waits for nothing; carrier check after each piece, which ends the
/// call through DoorExit on a lost carrier.
void DrawBox(DoorContext& ctx, const BoxOptions& options);

}  // namespace tapdek
