#pragma once

#include "kit/door_context.h"

namespace tapdek {

constexpr int kStatusHelp = 1;
constexpr int kStatusUser = 2;

/// Paints local rows 24 and 25: the help legend (1), the caller's details
/// (2), or the bar with the door's name only (anything else).
void DoorStatusLine(DoorContext& ctx, int mode);

}  // namespace tapdek
