#pragma once

#include <string>
#include <string_view>

#include "render/raster.h"

namespace tapdek::render {

/// Reads a 640 x 350 PNG of any colour type into `image`, each pixel the
/// index of the nearest of EGA's 16 power-on colours (the palette left at
/// power-on). False with `error` set when it is not such a picture.
bool DecodeEgaPng(std::string_view png, Raster& image, std::string& error);

}  // namespace tapdek::render
