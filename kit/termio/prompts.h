#pragma once

#include <cstdint>

#include "kit/door_context.h"

namespace tapdek {

/// The caller's answer to the MORE prompt, as MoreAnswer holds it.
enum class MoreChoice : int16_t { kYes = 0, kContinuous = 1, kNo = 2 };

/// The MORE prompt below the cursor: waits for Y, N, C or Enter (Enter is
/// yes), then erases itself. The answer is left in MoreAnswer (0 yes,
/// 1 continuous, 2 no) and returned. Waits through the line editor and ends
/// the call as DoorInputLine does.
MoreChoice DoorMore(DoorContext& ctx);

/// The row the Press-any-key prompt takes unless told another: the last row
/// above the status line.
inline constexpr int kPauseRow = 23;

/// The Press-any-key prompt on `row`, column 26: waits for one key, erases
/// itself and puts back the last colour; ends the call as DoorMore does.
void DoorPause(DoorContext& ctx, int row = kPauseRow);

}  // namespace tapdek
