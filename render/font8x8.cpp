#include "render/font8x8.h"

namespace tapdek::render {

// Generated at build time by render/fontgen/ttf_to_cpp.cpp.
extern const std::array<Glyph, 256> kFont8x8Glyphs;

const Glyph& Glyph8x8(unsigned char code) { return kFont8x8Glyphs[code]; }

}  // namespace tapdek::render
