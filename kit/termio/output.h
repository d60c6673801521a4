#pragma once

#include <string>
#include <string_view>

#include "kit/door_context.h"
#include "kit/termio/colors.h"

namespace tapdek {

/// Output to both ends: the local screen first, then the caller. None of
/// these routines waits for input. Routines marked "carrier check" end the
/// call through DoorCarrierLost and DoorExit when the caller has dropped the
/// line (and ComPort is not 0); the others never end it.

/// Whether DoorPrint ends its text with a line end.
enum class NewLine : int { kNo = 0, kYes = 1 };
inline constexpr NewLine kSameLine = NewLine::kNo;
inline constexpr NewLine kNewLine = NewLine::kYes;

/// The local screen only; byte 255 is shown as a blank.
void LocalWrite(DoorContext& ctx, std::string_view text);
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
inline void DoorPrint(DoorContext& ctx, std::string_view text, NewLine end = kSameLine) {
  DoorPrint(ctx, text, static_cast<int>(end));
}
/// DoorLocate, then the text to both ends; carrier check.
void DoorPrintAt(DoorContext& ctx, int row, int col, std::string_view text);
/// `count` line ends to both ends, each with its carrier check.
void DoorNewLines(DoorContext& ctx, int count);
/// The ANSI colour to both ends when AnsiOn is not 0, recorded in LastColor;
/// blink 1 blinks. Foreground 0..15, background 0..7 (others wrap).
void DoorColor(DoorContext& ctx, int fg, int bg, int blink);
inline void DoorColor(DoorContext& ctx, Color fg, Color bg, Blink blink = kSteady) {
  DoorColor(ctx, ColorNumber(fg), ColorNumber(bg), static_cast<int>(blink));
}
/// Clears both screens, resets the caller's RIPscrip state and redraws the
/// status line; carrier check.
void DoorClearScreen(DoorContext& ctx);
/// The local cursor, 1-based.
void SaveCursor(DoorContext& ctx, int& row, int& col);
/// Blanks (byte 32) removed at both ends, a to z upper-cased.
std::string TrimUpper(std::string_view text);
/// a to z upper-cased, nothing else changed.
std::string UpperCase(std::string_view text);
/// Waits `seconds` seconds without reading input (the time watch and the
/// sysop keys do not run), then the carrier check.
void DoorDelay(DoorContext& ctx, int seconds);
/// The carrier check alone: ends the call through DoorExit when the caller
/// has dropped the line.
void CarrierCheck(DoorContext& ctx);
/// The check after a send, from what the line already knows (a failed
/// write, an end of file, SIGHUP) without asking the kernel: a send only
/// queues, and the next flush, read or wait looks for real.
void SentCarrierCheck(DoorContext& ctx);

/// The local screen's own text operations, for texts only the sysop sees;
/// they never end the call.
/// The local colour; a foreground of 16 and above blinks (27 is blinking
/// light cyan).
void LocalTextColor(DoorContext& ctx, int fg, int bg);
inline void LocalTextColor(DoorContext& ctx, Color fg, Color bg, Blink blink = kSteady) {
  LocalTextColor(ctx, ColorNumber(fg) + (blink == kBlink ? 16 : 0), ColorNumber(bg));
}
void LocalClearScreen(DoorContext& ctx);
/// The text and a line end.
void LocalWriteLine(DoorContext& ctx, std::string_view text);
/// The console bell.
void LocalBell(DoorContext& ctx);
/// Waits `ms` milliseconds or until a key is pressed on the local keyboard
/// (the key is taken), whichever comes first.
void LocalPause(DoorContext& ctx, int ms);

}  // namespace tapdek
