#include "render/png_reader.h"

#include <png.h>

#include <climits>
#include <vector>

namespace tapdek::render {

bool DecodeEgaPng(std::string_view png, Raster& image, std::string& error) {
  png_image pi{};
  pi.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&pi, png.data(), png.size())) {
    error = pi.message;
    return false;
  }
  if (pi.width != kScreenWidth || pi.height != kScreenHeight) {
    png_image_free(&pi);
    error = "the picture is " + std::to_string(pi.width) + " x " + std::to_string(pi.height) + ", not 640 x 350";
    return false;
  }
  pi.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(pi));
  if (!png_image_finish_read(&pi, nullptr, rgb.data(), 0, nullptr)) {
    error = pi.message;
    png_image_free(&pi);
    return false;
  }
  image = Raster();
  std::array<std::array<uint8_t, 3>, kColours> ega;
  for (int i = 0; i < kColours; ++i) ega[i] = image.Rgb(i);
  const Rect whole{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  image.SetViewport(whole);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const png_byte* p = &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3];
      int best = 0, best_distance = INT_MAX;
      for (int i = 0; i < kColours; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += (p[c] - ega[i][c]) * (p[c] - ega[i][c]);
        if (d < best_distance) {
          best_distance = d;
          best = i;
        }
      }
      image.Plot(x, y, best);
    }
  }
  return true;
}

}  // namespace tapdek::render
