#pragma once

#include <string>

#include "kit/door_context.h"

namespace tapdek {

/// The line editor: polls both keyboards, echoes to both ends, handles
/// backspace; the result is in InputText and InputUpper.
void DoorInputLine(DoorContext& ctx, int auto_end, int max_length, int mask);

/// One look at both keyboards, without waiting.
void DoorGetKey(DoorContext& ctx);

/// A coloured prompt and an input field at (row, col), then the line editor.
void DoorPromptInput(DoorContext& ctx, int width, int auto_end, int input_fg, int input_bg, int prompt_blink,
                     const std::string& prompt, int prompt_fg, int prompt_bg, int row, int col, int mask);

}  // namespace tapdek
