#pragma once

#include <string>

#include "render/raster.h"

namespace tapdek::render {

/// The image as a PNG file's bytes: 640 x 350, 4-bit indexed, its palette the
/// raster's 16 colours. Empty only if the PNG library fails (out of memory).
std::string EncodePng(const Raster& image);

}  // namespace tapdek::render
