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

/// A screen cell, 1-based: row 1 is the top, column 1 the left edge (the
/// kit's screens are 80 x 25, the status line on rows 24 and 25).
struct Position {
  int row = 1;
  int col = 1;
};

/// The local screen only; byte 255 is shown as a blank.
void LocalWrite(DoorContext& ctx, std::string_view text);
/// Moves the local cursor only.
void LocalLocate(DoorContext& ctx, Position at);
/// Moves both cursors (a row or column outside 1..256 is taken modulo 256).
void DoorLocate(DoorContext& ctx, Position at);
/// Where the cursor is (the local screen's, which the caller's follows).
Position DoorCursor(DoorContext& ctx);
/// The text to both ends, plus CR LF with kNewLine; carrier check.
void DoorPrint(DoorContext& ctx, std::string_view text, NewLine end = kSameLine);
/// DoorLocate, then the text to both ends; carrier check.
void DoorPrintAt(DoorContext& ctx, Position at, std::string_view text);
/// `count` line ends to both ends, each with its carrier check.
void DoorNewLines(DoorContext& ctx, int count);
/// The ANSI colour to both ends when AnsiOn is not 0, recorded in LastColor.
/// A background brighter than kLightGray wraps to its dark form.
void DoorColor(DoorContext& ctx, Color fg, Color bg, Blink blink = kSteady);
/// Clears both screens, resets the caller's RIPscrip state and redraws the
/// status line; carrier check.
void DoorClearScreen(DoorContext& ctx);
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
/// The local colour.
void LocalTextColor(DoorContext& ctx, Color fg, Color bg, Blink blink = kSteady);
void LocalClearScreen(DoorContext& ctx);
/// The text and a line end.
void LocalWriteLine(DoorContext& ctx, std::string_view text);
/// The console bell.
void LocalBell(DoorContext& ctx);
/// Waits `ms` milliseconds or until a key is pressed on the local keyboard
/// (the key is taken), whichever comes first.
void LocalPause(DoorContext& ctx, int ms);

}  // namespace tapdek
