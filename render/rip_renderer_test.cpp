#include "render/rip_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "render/font8x8.h"

namespace tapdek::render {
namespace {

int CountColour(const Raster& r, int colour, const Rect& in) {
  int n = 0;
  for (int y = in.y0; y <= in.y1; ++y) {
    for (int x = in.x0; x <= in.x1; ++x) n += r.At(x, y) == colour;
  }
  return n;
}

constexpr Rect kScreen{0, 0, kScreenWidth - 1, kScreenHeight - 1};

TEST(RipRenderer, BarsLinesAndRectanglesInTheSetColours) {
  // Bar 10,10-19,19 in solid 4; line in colour 14 along y 30; rectangle.
  const RenderResult r = RenderRip("!|S0104|B0A0A0J0J|c0E|L0U0U1E0U|c02|R1E1E1N1N");
  EXPECT_EQ(CountColour(r.image, 4, {10, 10, 19, 19}), 100);
  EXPECT_EQ(CountColour(r.image, 4, kScreen), 100);
  EXPECT_EQ(CountColour(r.image, 14, {30, 30, 50, 30}), 21);
  EXPECT_EQ(CountColour(r.image, 2, kScreen), 4 * 9);
  EXPECT_EQ(r.image.At(55, 55), 0);
  EXPECT_EQ(r.skipped_count(), 0);
}

TEST(RipRenderer, XorModeUndoesALineDrawnTwice) {
  const RenderResult r = RenderRip("!|W01|c0F|L00001000|L00001000");
  EXPECT_EQ(CountColour(r.image, 0, kScreen), kScreenWidth * kScreenHeight);
}

TEST(RipRenderer, ViewportClipsAndOffScreenCoordinatesAreHarmless) {
  const RenderResult r = RenderRip("!|v00000909|S0101|B0000zzzz|v0000zzzz|c0F|Lzzzzzz00|@zzzzfar away|@0A0Anear");
  EXPECT_EQ(CountColour(r.image, 1, kScreen), 100);
  EXPECT_GT(CountColour(r.image, 15, kScreen), 0);
}

TEST(RipRenderer, CountsKindsItDoesNotDrawAndCommandsCutShort) {
  const RenderResult r = RenderRip("!|C0A0A05|C0A0A05|1I0000icon|L0000|1U0A0A");
  EXPECT_EQ(r.skipped.at("C"), 2);
  EXPECT_EQ(r.skipped.at("1I"), 1);
  EXPECT_EQ(r.skipped_count(), 3);
  EXPECT_EQ(r.malformed, 2);
}

TEST(RipRenderer, ButtonTakesTheStyleSizeOrItsOwnCorners) {
  // Style without a size: the button's corners make the face.
  const std::string plain = "!|1B00000200740000000F080700000000000000|1U0A0A1E140000<>OK<>ok^M";
  RenderResult r = RenderRip(plain);
  ASSERT_EQ(r.buttons.size(), 1u);
  EXPECT_EQ(r.buttons[0].surface.x1, 50);
  EXPECT_EQ(r.buttons[0].surface.y1, 40);
  EXPECT_EQ(r.buttons[0].host, "ok\r");
  EXPECT_EQ(r.buttons[0].label, "OK");
  EXPECT_EQ(CountColour(r.image, 7, {10, 10, 50, 40}) + CountColour(r.image, 0, {10, 10, 50, 40}), 41 * 31);
  // A button of "00" corners and no style size is not drawn.
  r = RenderRip("!|1U0A0A00000000<>X<>x");
  EXPECT_TRUE(r.buttons.empty());
  EXPECT_EQ(r.malformed, 1);
  // Killing the mouse fields forgets the buttons, not the picture.
  r = RenderRip(plain + "|1K");
  EXPECT_TRUE(r.buttons.empty());
  EXPECT_GT(CountColour(r.image, 7, kScreen), 0);
}

TEST(RipRenderer, PlainTextGoesToTheTextWindowAndAnsiIsRead) {
  // Text window from row 2: the text starts there; ESC[2J clears only it.
  RenderResult r = RenderRip("!|S0104|B0000zzzz|w0002271600\r\nAB");
  EXPECT_EQ(CountColour(r.image, 4, {0, 0, 640 - 1, 15}), 640 * 16);
  int text_pixels = 0;
  for (int row = 0; row < 8; ++row) {
    for (int bit = 0; bit < 8; ++bit) text_pixels += (Glyph8x8('A')[row] >> bit) & 1;
  }
  EXPECT_EQ(CountColour(r.image, 7, {0, 16, 7, 23}), text_pixels);
  r = RenderRip("!|S0104|B0000zzzz|w0002271600\r\nAB\x1b[2J");
  EXPECT_EQ(CountColour(r.image, 4, {0, 0, 639, 15}), 640 * 16);
  EXPECT_EQ(CountColour(r.image, 0, {0, 16, 87, 23}), 88 * 8);
  // Colours by SGR; a sequence cut off at the end is dropped.
  r = RenderRip("\x1b[1;33mX\x1b[");
  EXPECT_GT(CountColour(r.image, 14, {0, 0, 7, 7}), 0);
}

TEST(RipRenderer, ResetWindowsClearsScreenPaletteAndButtons) {
  const RenderResult r = RenderRip("!|a0001|1B0K0F0201EA0300000F08070000000000000K|1U0A0A00000000<>A<>a|*");
  EXPECT_TRUE(r.buttons.empty());
  EXPECT_EQ(r.image.palette(0), 0);
  EXPECT_EQ(CountColour(r.image, 0, kScreen), kScreenWidth * kScreenHeight);
}

TEST(RipRenderer, PaletteMapsEgaColours) {
  const RenderResult r = RenderRip("!|a0F04");
  EXPECT_EQ(r.image.Rgb(15), (std::array<uint8_t, 3>{0xAA, 0, 0}));
  EXPECT_EQ(r.image.Rgb(6), (std::array<uint8_t, 3>{0xAA, 0x55, 0}));
  EXPECT_EQ(r.image.Rgb(8), (std::array<uint8_t, 3>{0x55, 0x55, 0x55}));
}

TEST(RipRenderer, SurvivesEveryCutOfTheStream) {
  const std::string stream =
      "!|1K|*|w0000270O00|1B0K0F0201EA0300000F08070000000000000K|c0F\r\n"
      "!|1U0A5S00000000<>ESC<>^[|@D25S credit|l0300000A0A141E|#\r\nplain \x1b[5;5Htext";
  for (size_t cut = 0; cut <= stream.size(); ++cut) RenderRip(stream.substr(0, cut));
}

}  // namespace
}  // namespace tapdek::render
