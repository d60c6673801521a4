#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tapdek::render {

/// The RIPscrip screen: EGA 640 x 350 in 16 colours.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr int kColours = 16;

/// Corners of a rectangle, both inclusive.
struct Rect {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

/// How a pixel drawn meets the one there: RIPscrip's write modes are copy
/// and XOR; putting an image may also OR, AND or copy the inverse.
enum class WriteMode { kCopy, kXor, kOr, kAnd, kNot };

/// An 8 x 8 fill pattern, one byte a row, the leftmost pixel in the top bit.
using Pattern = std::array<uint8_t, 8>;

/// An image of palette indices (0..15) with the EGA palette that shows them.
/// Drawing is clipped to the viewport; nothing outside it is ever touched.
class Raster {
 public:
  Raster();

  int At(int x, int y) const { return pixels_[static_cast<size_t>(y) * kScreenWidth + x]; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  /// Palette entries are EGA's 64 colours (0..63), as RIPscrip sets them.
  int palette(int index) const { return palette_[index]; }
  void SetPalette(int index, int ega64) { palette_[index & 15] = static_cast<uint8_t>(ega64 & 63); }
  void ResetPalette();
  /// The 24-bit red, green, blue of a palette index.
  std::array<uint8_t, 3> Rgb(int index) const;

  /// Clamped to the screen; an empty or inverted rectangle clips everything.
  void SetViewport(const Rect& r);
  const Rect& viewport() const { return viewport_; }

  void set_write_mode(WriteMode mode) { mode_ = mode; }
  WriteMode write_mode() const { return mode_; }

  void Plot(int x, int y, int colour);
  /// Filled, both corners included, corners in any order.
  void FillRect(const Rect& r, int colour);
  /// Fills with an 8 x 8 pattern aligned to the screen: set bits in `colour`,
  /// clear bits in `background`.
  void PatternRect(const Rect& r, const Pattern& pattern, int colour, int background);
  /// Bresenham; `pattern` is the 16-bit line style, its top bit first.
  void Line(int x0, int y0, int x1, int y1, int colour, uint16_t pattern = 0xFFFF);
  /// Copies a rectangle of pixels to have its top left corner at `to_x`,
  /// `to_y` (for scrolling the text window), overlap allowed; ignores the
  /// viewport and the write mode. Only pixels on the screen at both ends are
  /// copied: the others are left as they are.
  void Move(const Rect& from, int to_x, int to_y);

 private:
  // One pixel by index, in the write mode.
  void Put(size_t at, int colour);

  std::vector<uint8_t> pixels_;
  std::array<uint8_t, kColours> palette_{};
  Rect viewport_{0, 0, kScreenWidth - 1, kScreenHeight - 1};
  WriteMode mode_ = WriteMode::kCopy;
};

}  // namespace tapdek::render
