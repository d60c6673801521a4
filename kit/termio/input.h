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

/// How the line editor takes a line.
struct InputOptions {
  /// At most this many characters.
  int max_length = 0;
  AutoEnd auto_end = kEndOnEnter;
  Mask mask = kShown;
};

/// The line editor: waits for a line from either keyboard, ended by Enter
/// (or when full, with kAutoEnd), echoing to both ends (with kMasked, a mask
/// byte) and handling Backspace, and Left, Right, Home, End and Del to move
/// and delete in the line; other keys (read by name, see DoorReadKey) and
/// controls are ignored. The byte 127 is an ordinary character, as is every
/// caller's byte 32 to 254. Runs the time watch and the sysop keys on each
/// pass, so it ends the call through DoorExit on a lost carrier, an idle
/// caller, no time left or the sysop's F8. The line is left in InputText
/// (InputUpper upper-cased) and returned.
std::string DoorInputLine(DoorContext& ctx, const InputOptions& options);

/// One look at both keyboards, without waiting: the key (empty for none) is
/// left in InputText (InputUpper upper-cased) and returned. Runs the time
/// watch, the sysop keys and the carrier check once, which may end the call.
std::string DoorGetKey(DoorContext& ctx);

/// A prompt field's values, in the order they appear on screen.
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
/// A coloured prompt at (row, col) and, one column after it, an input field
/// of `width` blanks in the input colours; then the line editor in the field,
/// with its waits, its ways to end the call and its result.
std::string DoorPromptInput(DoorContext& ctx, const PromptOptions& options);

}  // namespace tapdek
