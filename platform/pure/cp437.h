#pragma once

#include <string_view>

namespace tapdek {

/// The translation of one code page 437 byte to UTF-8, as the local screen
/// shows it (control bytes as their glyphs; 0 and 255 as a blank).
std::string_view Cp437ToUtf8(unsigned char byte);

/// The code page 437 byte (1..255) whose glyph is the code point cp, or -1.
/// The blank is 32 and the no-break space 255.
int UnicodeToCp437(char32_t cp);

}  // namespace tapdek
