#pragma once

// The output routines in the numbers the kit's own routines work in. The
// named forms of output.h do just what these do.

#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// ESC[row;colH on the local screen only.
void LocalLocate(DoorContext& ctx, int row, int col);
/// Moves both cursors; row and column are handed back as the cursor record
/// keeps them (a value outside 1..256 comes back reduced modulo 256).
void DoorLocate(DoorContext& ctx, int& row, int& col);
inline void DoorLocate(DoorContext& ctx, int&& row, int&& col) { DoorLocate(ctx, row, col); }
/// The same for plain values (expressions, constants); nothing is handed back.
inline void DoorLocate(DoorContext& ctx, const int& row, const int& col) {
  int r = row, c = col;
  DoorLocate(ctx, r, c);
}
/// The text to both ends, plus CR LF when newline is not 0; carrier check.
void DoorPrint(DoorContext& ctx, std::string_view text, int newline);
void DoorPrintAt(DoorContext& ctx, int row, int col, std::string_view text);
/// Foreground 0..15, background 0..7 (others wrap); blink 1 blinks.
void DoorColor(DoorContext& ctx, int fg, int bg, int blink);
/// The local cursor, 1-based.
void SaveCursor(DoorContext& ctx, int& row, int& col);
/// The local colour; a foreground of 16 and above blinks (27 is blinking
/// light cyan).
void LocalTextColor(DoorContext& ctx, int fg, int bg);

}  // namespace tapdek
