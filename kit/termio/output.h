#pragma once

#include <string>
#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// Output to both ends: the local screen first, then the caller. Routines
/// marked "carrier check" end the door through DoorCarrierLost when the
/// caller has dropped the line (and ComPort is not 0).

/// The local screen only; byte 255 is shown as a blank.
void LocalWrite(DoorContext& ctx, std::string_view text);
/// ESC[row;colH on the local screen only.
void LocalLocate(DoorContext& ctx, int row, int col);
/// Both ends; row and column are handed back as the cursor record keeps them.
void DoorLocate(DoorContext& ctx, int& row, int& col);
inline void DoorLocate(DoorContext& ctx, int&& row, int&& col) { DoorLocate(ctx, row, col); }
/// Both ends, plus CR LF when newline is not 0; carrier check.
void DoorPrint(DoorContext& ctx, std::string_view text, int newline);
/// DoorLocate, the text to both ends; carrier check.
void DoorPrintAt(DoorContext& ctx, int row, int col, std::string_view text);
/// `count` line ends to both ends, each with its carrier check.
void DoorNewLines(DoorContext& ctx, int count);
/// ANSI colour to both ends when AnsiOn is not 0; recorded in LastColor.
void DoorColor(DoorContext& ctx, int fg, int bg, int blink);
/// Clears both screens, resets the caller's RIPscrip state, redraws the
/// status line.
void DoorClearScreen(DoorContext& ctx);
/// The local cursor, 1-based.
void SaveCursor(DoorContext& ctx, int& row, int& col);
/// Blanks (byte 32) removed at both ends, a to z upper-cased.
std::string TrimUpper(std::string_view text);
/// a to z upper-cased, nothing else changed.
std::string UpperCase(std::string_view text);
/// Waits `seconds` seconds (without reading input), then the carrier check.
void DoorDelay(DoorContext& ctx, int seconds);
/// The carrier check alone.
void CarrierCheck(DoorContext& ctx);

/// The local screen's own text operations, for texts only the sysop sees.
/// Colour 16 and above blink (27 is blinking light cyan).
void LocalTextColor(DoorContext& ctx, int fg, int bg);
void LocalClearScreen(DoorContext& ctx);
/// The text and a line end.
void LocalWriteLine(DoorContext& ctx, std::string_view text);
/// The console bell.
void LocalBell(DoorContext& ctx);
/// Waits `ms` milliseconds or until a key is pressed on the local keyboard
/// (the key is taken), whichever comes first.
void LocalPause(DoorContext& ctx, int ms);

}  // namespace tapdek
