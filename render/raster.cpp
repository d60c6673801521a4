#include "render/raster.h"

#include <algorithm>
#include <cstdlib>

namespace tapdek::render {
namespace {

// EGA's power-on palette: brown is 20, not 6, and the bright eight are 56..63.
constexpr std::array<uint8_t, kColours> kDefaultPalette = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

Rect Normalised(const Rect& r) {
  return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

}  // namespace

Raster::Raster() : pixels_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) { ResetPalette(); }

void Raster::ResetPalette() { palette_ = kDefaultPalette; }

std::array<uint8_t, 3> Raster::Rgb(int index) const {
  // An EGA colour is rgbRGB: the upper-case bits give two thirds, the others one.
  const int v = palette_[index & 15];
  auto level = [v](int primary, int secondary) {
    return static_cast<uint8_t>(((v >> primary) & 1) * 0xAA + ((v >> secondary) & 1) * 0x55);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

void Raster::SetViewport(const Rect& r) {
  viewport_ = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, kScreenWidth - 1),
               std::min(r.y1, kScreenHeight - 1)};
}

void Raster::Plot(int x, int y, int colour) {
  if (x < viewport_.x0 || x > viewport_.x1 || y < viewport_.y0 || y > viewport_.y1) return;
  uint8_t& p = pixels_[static_cast<size_t>(y) * kScreenWidth + x];
  const uint8_t c = static_cast<uint8_t>(colour & 15);
  p = mode_ == WriteMode::kXor ? static_cast<uint8_t>(p ^ c) : c;
}

void Raster::FillRect(const Rect& r, int colour) {
  const Rect n = Normalised(r);
  const int x0 = std::max(n.x0, viewport_.x0), x1 = std::min(n.x1, viewport_.x1);
  const int y0 = std::max(n.y0, viewport_.y0), y1 = std::min(n.y1, viewport_.y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) Plot(x, y, colour);
  }
}

void Raster::PatternRect(const Rect& r, const std::array<uint8_t, 8>& pattern, int colour, int background) {
  const Rect n = Normalised(r);
  const int x0 = std::max(n.x0, viewport_.x0), x1 = std::min(n.x1, viewport_.x1);
  const int y0 = std::max(n.y0, viewport_.y0), y1 = std::min(n.y1, viewport_.y1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      Plot(x, y, (pattern[y & 7] >> (7 - (x & 7))) & 1 ? colour : background);
    }
  }
}

void Raster::Line(int x0, int y0, int x1, int y1, int colour, uint16_t pattern) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (int step = 0;; ++step) {
    if ((pattern >> (15 - (step & 15))) & 1) Plot(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Raster::Move(const Rect& from, int to_x, int to_y) {
  const Rect n = Normalised(from);
  const int w = n.x1 - n.x0 + 1, h = n.y1 - n.y0 + 1;
  std::vector<uint8_t> copy(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int sx = n.x0 + x, sy = n.y0 + y;
      if (sx >= 0 && sx < kScreenWidth && sy >= 0 && sy < kScreenHeight) copy[y * w + x] = At(sx, sy);
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int dx = to_x + x, dy = to_y + y;
      if (dx >= 0 && dx < kScreenWidth && dy >= 0 && dy < kScreenHeight) {
        pixels_[static_cast<size_t>(dy) * kScreenWidth + dx] = copy[y * w + x];
      }
    }
  }
}

}  // namespace tapdek::render
