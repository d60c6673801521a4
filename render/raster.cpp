#include "render/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

void Raster::Put(size_t at, int colour) {
  const uint8_t c = static_cast<uint8_t>(colour & 15);
  uint8_t& p = pixels_[at];
  switch (mode_) {
    case WriteMode::kCopy: p = c; break;
    case WriteMode::kXor: p = static_cast<uint8_t>(p ^ c); break;
    case WriteMode::kOr: p = static_cast<uint8_t>(p | c); break;
    case WriteMode::kAnd: p = static_cast<uint8_t>(p & c); break;
    case WriteMode::kNot: p = static_cast<uint8_t>(~c & 15); break;
  }
}

void Raster::Plot(int x, int y, int colour) {
  if (x < viewport_.x0 || x > viewport_.x1 || y < viewport_.y0 || y > viewport_.y1) return;
  Put(static_cast<size_t>(y) * kScreenWidth + x, colour);
}

void Raster::FillRect(const Rect& r, int colour) {
  const Rect n = Normalised(r);
  const int x0 = std::max(n.x0, viewport_.x0), x1 = std::min(n.x1, viewport_.x1);
  const int y0 = std::max(n.y0, viewport_.y0), y1 = std::min(n.y1, viewport_.y1);
  if (x0 > x1) return;
  for (int y = y0; y <= y1; ++y) {
    const size_t row = static_cast<size_t>(y) * kScreenWidth;
    if (mode_ == WriteMode::kCopy) {
      std::memset(&pixels_[row + x0], colour & 15, static_cast<size_t>(x1 - x0 + 1));
    } else {
      for (int x = x0; x <= x1; ++x) Put(row + x, colour);
    }
  }
}

void Raster::PatternRect(const Rect& r, const Pattern& pattern, int colour, int background) {
  const Rect n = Normalised(r);
  const int x0 = std::max(n.x0, viewport_.x0), x1 = std::min(n.x1, viewport_.x1);
  const int y0 = std::max(n.y0, viewport_.y0), y1 = std::min(n.y1, viewport_.y1);
  if (x0 > x1) return;
  auto pixel = [&](int x, int y) { return (pattern[y & 7] >> (7 - (x & 7))) & 1 ? colour : background; };
  if (mode_ != WriteMode::kCopy) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) Put(static_cast<size_t>(y) * kScreenWidth + x, pixel(x, y));
    }
    return;
  }
  // The pattern repeats every eight rows: those are laid out once and copied,
  // so a bar costs a copy a row however many rows it has.
  std::array<std::array<uint8_t, kScreenWidth>, 8> rows;
  const size_t w = static_cast<size_t>(x1 - x0 + 1);
  for (int y = y0; y <= y1; ++y) {
    std::array<uint8_t, kScreenWidth>& laid = rows[y & 7];
    if (y - y0 < 8) {
      for (int x = x0; x <= x1; ++x) laid[x] = static_cast<uint8_t>(pixel(x, y) & 15);
    }
    std::memcpy(&pixels_[static_cast<size_t>(y) * kScreenWidth + x0], &laid[x0], w);
  }
}

void Raster::Line(int x0, int y0, int x1, int y1, int colour, uint16_t pattern) {
  // A line wholly outside the viewport draws nothing: no need to walk it.
  if (std::max(x0, x1) < viewport_.x0 || std::min(x0, x1) > viewport_.x1 || std::max(y0, y1) < viewport_.y0 ||
      std::min(y0, y1) > viewport_.y1) {
    return;
  }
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
  // Clipped first, source and target alike, so the cost is what shows: a
  // rectangle of any size off the screen moves nothing.
  const Rect n = Normalised(from);
  const int64_t dx = static_cast<int64_t>(to_x) - n.x0, dy = static_cast<int64_t>(to_y) - n.y0;
  const int64_t x0 = std::max<int64_t>({n.x0, 0, -dx}),
                x1 = std::min<int64_t>({n.x1, kScreenWidth - 1, kScreenWidth - 1 - dx});
  const int64_t y0 = std::max<int64_t>({n.y0, 0, -dy}),
                y1 = std::min<int64_t>({n.y1, kScreenHeight - 1, kScreenHeight - 1 - dy});
  if (x0 > x1 || y0 > y1) return;
  const size_t w = static_cast<size_t>(x1 - x0 + 1);
  auto row = [&](int64_t y) {
    std::memmove(&pixels_[static_cast<size_t>((y + dy) * kScreenWidth + x0 + dx)],
                 &pixels_[static_cast<size_t>(y * kScreenWidth + x0)], w);
  };
  // In place: rows are taken in the order that reads each before it is
  // overwritten.
  if (dy <= 0) {
    for (int64_t y = y0; y <= y1; ++y) row(y);
  } else {
    for (int64_t y = y1; y >= y0; --y) row(y);
  }
}

}  // namespace tapdek::render
