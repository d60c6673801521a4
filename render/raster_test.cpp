#include "render/raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace tapdek::render {
namespace {

// A different colour at nearly every pixel, so a pixel moved to the wrong
// place shows.
int Marked(int x, int y) { return (x * 7 + y * 13 + x / 16) & 15; }

Raster MarkedRaster() {
  Raster r;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) r.Plot(x, y, Marked(x, y));
  }
  return r;
}

bool On(const Rect& r, long long x, long long y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

TEST(Raster, MoveCopiesWhatIsOnTheScreenAtBothEndsAndNothingElse) {
  struct Case {
    std::string what;
    Rect from;
    int to_x, to_y;
  };
  const std::vector<Case> cases = {
      {"up by a row, overlapping", {0, 8, 639, 349}, 0, 0},
      {"down by a row, overlapping", {0, 0, 639, 341}, 0, 8},
      {"right, overlapping in the row", {10, 10, 300, 20}, 15, 10},
      {"left and up", {100, 100, 200, 150}, 95, 97},
      {"corners in the other order", {200, 150, 100, 100}, 95, 97},
      {"source past the bottom right", {600, 300, 900, 900}, 0, 0},
      {"source before the top left", {-50, -40, 20, 30}, 300, 200},
      {"target past the bottom right", {0, 0, 100, 100}, 600, 320},
      {"target before the top left", {100, 100, 200, 200}, -60, -70},
      {"an inverted window's scroll", {0, 18132, 20706, 0}, 0, 0},
      {"all of int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 0, 0},
      {"all of int to the far corner", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MAX, INT_MAX},
      {"off the screen altogether", {1000, 1000, 2000, 2000}, 0, 0},
      {"onto itself", {0, 0, 639, 349}, 0, 0},
  };
  const Raster before = MarkedRaster();
  for (const Case& c : cases) {
    Raster r = before;
    r.Move(c.from, c.to_x, c.to_y);
    const Rect n{std::min(c.from.x0, c.from.x1), std::min(c.from.y0, c.from.y1), std::max(c.from.x0, c.from.x1),
                 std::max(c.from.y0, c.from.y1)};
    const long long dx = static_cast<long long>(c.to_x) - n.x0, dy = static_cast<long long>(c.to_y) - n.y0;
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const long long sx = x - dx, sy = y - dy;
        const bool moved = On(n, sx, sy) && sx >= 0 && sx < kScreenWidth && sy >= 0 && sy < kScreenHeight;
        const int want = moved ? Marked(static_cast<int>(sx), static_cast<int>(sy)) : Marked(x, y);
        wrong += r.At(x, y) != want;
      }
    }
    EXPECT_EQ(wrong, 0) << c.what;
  }
}

TEST(Raster, FillsClipToTheViewportInBothModesCornersInAnyOrder) {
  struct Case {
    std::string what;
    Rect rect;
    Rect viewport;
  };
  const std::vector<Case> cases = {
      {"inside", {10, 20, 40, 30}, {0, 0, 639, 349}},
      {"corners swapped", {40, 30, 10, 20}, {0, 0, 639, 349}},
      {"clipped by the viewport", {0, 0, 639, 349}, {33, 17, 301, 222}},
      {"far off the screen", {-100000, -100000, 100000, 100000}, {0, 0, 639, 349}},
      {"outside the viewport", {0, 0, 20, 20}, {30, 30, 60, 60}},
      {"an inverted viewport", {0, 0, 639, 349}, {300, 200, 100, 50}},
  };
  const std::array<uint8_t, 8> pattern = {0x81, 0x42, 0x24, 0x18, 0xF0, 0x0F, 0xAA, 0x55};
  for (const Case& c : cases) {
    for (const WriteMode mode : {WriteMode::kCopy, WriteMode::kXor}) {
      Raster fill = MarkedRaster(), patterned = MarkedRaster();
      for (Raster* r : {&fill, &patterned}) {
        r->SetViewport(c.viewport);
        r->set_write_mode(mode);
      }
      fill.FillRect(c.rect, 9);
      patterned.PatternRect(c.rect, pattern, 12, 5);
      const Rect n{std::min(c.rect.x0, c.rect.x1), std::min(c.rect.y0, c.rect.y1), std::max(c.rect.x0, c.rect.x1),
                   std::max(c.rect.y0, c.rect.y1)};
      const Rect& vp = fill.viewport();
      int wrong = 0;
      for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
          const bool in = On(n, x, y) && On(vp, x, y);
          const int bit = (pattern[y & 7] >> (7 - (x & 7))) & 1;
          const int was = Marked(x, y);
          auto put = [&](int c) { return mode == WriteMode::kXor ? was ^ c : c; };
          wrong += fill.At(x, y) != (in ? put(9) : was);
          wrong += patterned.At(x, y) != (in ? put(bit ? 12 : 5) : was);
        }
      }
      EXPECT_EQ(wrong, 0) << c.what << (mode == WriteMode::kXor ? " (xor)" : "");
    }
  }
}

TEST(Raster, LinesKeepTheirStyleWherePartlyClippedAndDrawNothingWhollyOutside) {
  // Dashes run on from the line's own start, clipped or not.
  Raster clipped, whole;
  clipped.SetViewport({5, 0, 639, 349});
  clipped.Line(0, 3, 40, 3, 1, 0xF0F0);
  whole.Line(0, 3, 40, 3, 1, 0xF0F0);
  for (int x = 0; x <= 40; ++x) EXPECT_EQ(clipped.At(x, 3), x < 5 ? 0 : whole.At(x, 3)) << x;
  Raster outside;
  outside.SetViewport({100, 100, 200, 200});
  outside.Line(0, 0, 639, 99, 1);
  outside.Line(201, 0, 639, 349, 1);
  EXPECT_TRUE(std::all_of(outside.pixels().begin(), outside.pixels().end(), [](uint8_t p) { return p == 0; }));
}

}  // namespace
}  // namespace tapdek::render
