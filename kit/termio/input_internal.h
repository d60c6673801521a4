#pragma once

// The line editor and the prompt field in the numbers the kit's own routines
// work in; the named forms of input.h do just what these do.

#include <string>

#include "kit/door_context.h"

namespace tapdek {

/// auto_end 1 ends a full line by itself; mask not 0 echoes a mask byte.
std::string DoorInputLine(DoorContext& ctx, int auto_end, int max_length, int mask);

std::string DoorPromptInput(DoorContext& ctx, int width, int auto_end, int input_fg, int input_bg,
                            int prompt_blink, const std::string& prompt, int prompt_fg, int prompt_bg, int row,
                            int col, int mask);

}  // namespace tapdek
