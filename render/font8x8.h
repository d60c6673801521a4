#pragma once

#include <array>
#include <cstdint>

namespace tapdek::render {

/// The 8 x 8 bitmap font of RIPscrip's font 0: code page 437, one byte per
/// row, top row first, the leftmost pixel in the top bit. Taken at build time
/// from the PC ROM font that Debian's fonts-pc ships.
using Glyph = std::array<uint8_t, 8>;
const Glyph& Glyph8x8(unsigned char code);

}  // namespace tapdek::render
