#include "kit/termio/box.h"
#include "kit/termio/box_internal.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

constexpr char kTopLeft = static_cast<char>(218);
constexpr char kHorizontal = static_cast<char>(196);
constexpr char kTopRight = static_cast<char>(191);
constexpr char kVertical = static_cast<char>(179);
constexpr char kBottomLeft = static_cast<char>(192);
constexpr char kBottomRight = static_cast<char>(217);

// Real to whole number as the kit always converted them: to the nearest, a
// half going to the even neighbour (the default rounding mode).
// Values beyond the kit's 16-bit integers (or not numbers at all) are held to
// that range, so that no conversion overflows.
int Whole(float value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(std::nearbyint(value), -32768.0f, 32767.0f));
}

constexpr float kMaxHeight = 32767.0f;

void Locate(DoorContext& ctx, int row, int col) { DoorLocate(ctx, row, col); }

}  // namespace

void DrawBox(DoorContext& ctx, int top, int left, int first_color, int second_color, float height, float width) {
  // A negative width draws as width 0 rather than failing on a negative count.
  const int w = std::max(0, Whole(width));
  if (!std::isfinite(height)) height = std::isnan(height) ? 0.0f : std::copysign(kMaxHeight, height);
  height = std::clamp(height, -kMaxHeight, kMaxHeight);
  const std::string across(w, kHorizontal);
  Locate(ctx, top, left);
  DoorColor(ctx, first_color, 0, 0);
  DoorPrint(ctx, kTopLeft + across, 0);
  DoorColor(ctx, second_color, 0, 0);
  DoorPrint(ctx, std::string(1, kTopRight), 1);
  for (int i = 1; static_cast<float>(i) <= height; ++i) {
    Locate(ctx, Whole(static_cast<float>(top + i)), left);
    DoorColor(ctx, first_color, 0, 0);
    DoorPrint(ctx, kVertical + std::string(w, ' '), 0);
    DoorColor(ctx, second_color, 0, 0);
    DoorPrint(ctx, std::string(1, kVertical), 0);
  }
  Locate(ctx, Whole(static_cast<float>(top) + height + 1.0f), left);
  DoorColor(ctx, first_color, 0, 0);
  DoorPrint(ctx, std::string(1, kBottomLeft), 0);
  DoorColor(ctx, second_color, 0, 0);
  DoorPrint(ctx, across + kBottomRight, 0);
}

void DrawBox(DoorContext& ctx, const BoxOptions& o) {
  DrawBox(ctx, o.top, o.left, ColorNumber(o.top_left_color), ColorNumber(o.bottom_right_color),
          static_cast<float>(o.height), static_cast<float>(o.width));
}

}  // namespace tapdek
