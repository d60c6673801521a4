#pragma once

#include <string>

#include "kit/door_context.h"
#include "kit/termio/colors.h"

namespace tapdek {

/// Whether the line editor ends by itself once the line is full, or only on
/// Enter.
enum class AutoEnd : int { kNo = 0, kYes = 1 };
inline constexpr AutoEnd kEndOnEnter = AutoEnd::kNo;
inline constexpr AutoEnd kAutoEnd = AutoEnd::kYes;

/// Whether the line editor echoes what is typed or a mask byte (254).
enum class Mask : int { kNo = 0, kYes = 1 };
inline constexpr Mask kShown = Mask::kNo;
inline constexpr Mask kMasked = Mask::kYes;

/// The line editor: waits for a line from either keyboard (at most
/// max_length characters, ended by Enter, or when full if auto_end is 1),
/// echoing to both ends (mask not 0: a mask byte) and handling Backspace,
/// and Left, Right, Home, End and Del to move and delete in the line; other
/// keys (read by name, see DoorReadKey) and controls are ignored. The byte
/// 127 is an ordinary character, as is every caller's byte 32 to 254.
/// Runs the time watch and the sysop keys on each pass, so it ends the call
/// through DoorExit on a lost carrier, an idle caller, no time left or the
/// sysop's F8. The line is left in
/// InputText (InputUpper upper-cased) and returned.
std::string DoorInputLine(DoorContext& ctx, int auto_end, int max_length, int mask);
inline std::string DoorInputLine(DoorContext& ctx, AutoEnd auto_end, int max_length, Mask mask = kShown) {
  return DoorInputLine(ctx, static_cast<int>(auto_end), max_length, static_cast<int>(mask));
}

/// One look at both keyboards, without waiting: the key (empty for none) is
/// left in InputText (InputUpper upper-cased) and returned. Runs the time
/// watch, the sysop keys and the carrier check once, which may end the call.
std::string DoorGetKey(DoorContext& ctx);

/// A coloured prompt at (row, col) and, one column after it, an input field
/// of `width` blanks in the input colours; then the line editor in the field,
/// with its waits, its ways to end the call and its result.
std::string DoorPromptInput(DoorContext& ctx, int width, int auto_end, int input_fg, int input_bg,
                            int prompt_blink, const std::string& prompt, int prompt_fg, int prompt_bg, int row,
                            int col, int mask);

/// DoorPromptInput's values by name, in the order they appear on screen.
struct PromptOptions {
  int row = 1;
  int col = 1;
  std::string prompt;
  Color prompt_fg = Color::kLightGray;
  Color prompt_bg = Color::kBlack;
  Blink prompt_blink = kSteady;
  int width = 0;
  Color input_fg = Color::kLightGray;
  Color input_bg = Color::kBlack;
  AutoEnd auto_end = kEndOnEnter;
  Mask mask = kShown;
};
inline std::string DoorPromptInput(DoorContext& ctx, const PromptOptions& o) {
  return DoorPromptInput(ctx, o.width, static_cast<int>(o.auto_end), ColorNumber(o.input_fg),
                         ColorNumber(o.input_bg), static_cast<int>(o.prompt_blink), o.prompt,
                         ColorNumber(o.prompt_fg), ColorNumber(o.prompt_bg), o.row, o.col, static_cast<int>(o.mask));
}

}  // namespace tapdek
