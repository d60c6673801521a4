#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kit/door_context.h"
#include "kit/termio/colors.h"

namespace tapdek {

/// One choice of a hot-key menu.
struct MenuChoice {
  char key = 0;      ///< what the caller presses; a to z match A to Z
  std::string text;  ///< shown after the key
};

/// Whether an ANSI caller may also move a bar over the choices.
enum class Lightbar { kNo, kYes };

/// A hot-key menu, in the order it appears on screen.
struct MenuOptions {
  std::vector<MenuChoice> choices;
  /// Where the first choice stands with the lightbar, one choice a row;
  /// without it the choices are printed from the cursor on.
  int row = 1;
  int col = 1;
  Color key_color = Color::kYellow;
  Color text_color = Color::kLightGray;
  Color bar_fg = Color::kBlack;
  Color bar_bg = Color::kCyan;
  Lightbar lightbar = Lightbar::kNo;
  /// The choice the bar starts on.
  size_t selected = 0;
  /// Printed after the choices (without the lightbar), e.g. "Your choice: ".
  std::string prompt;
};

/// Shows the choices ("[K] text", one a line) and waits for the caller's or
/// the sysop's key: the index of the choice whose key was pressed; other keys
/// are ignored. With Lightbar::kYes and an ANSI or RIPscrip caller, a bar
/// also shows a choice: Up and Down (Left and Right) move it round, Home and
/// End to the first and last, Enter takes it; a choice's key moves it there
/// and takes it. The cursor is left on the line after the choices. Waits
/// through DoorReadKey and ends the call as it does. A menu without choices
/// is a programming error (std::logic_error).
size_t DoorMenu(DoorContext& ctx, const MenuOptions& menu);

}  // namespace tapdek
