#include "render/rip_renderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "render/font8x8.h"

// Every allocation of this program counted, so a test can say how much
// memory a render took.
namespace {
std::atomic<size_t> g_allocated{0};
}  // namespace

// Not inlined, so the compiler sees no free() of what new gave.
[[gnu::noinline]] void* operator new(size_t size) {
  g_allocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }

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
  // A one-digit write mode is read as files give it, not as cut short.
  const RenderResult r = RenderRip("!|k0A0A05|k0A0A05|1I0000icon|L0000|1U0A0A|C0A0A|W0|W1");
  EXPECT_EQ(r.skipped.at("k"), 2);
  EXPECT_EQ(r.not_drawn.at("1I"), 1);
  EXPECT_EQ(r.skipped_count(), 2);
  EXPECT_EQ(r.malformed, 3);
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

std::string Mega(int v, int digits) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v /= 36)
    out[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return out;
}

struct Measured {
  RenderResult result;
  size_t allocated;
};

// Renders, counting the bytes allocated on the way.
Measured RenderCounted(const std::string& stream) {
  const size_t before = g_allocated.load();
  RenderResult r = RenderRip(stream);
  return {std::move(r), g_allocated.load() - before};
}

// What a render may allocate beyond its screen: a few copies of its input,
// and not a screen's worth per line or command.
size_t Little(const std::string& stream) { return 2 * kScreenWidth * kScreenHeight + 8 * stream.size() + 65536; }

TEST(RipRenderer, TextWindowCornersInEitherOrderOrPastTheScreenAreNormalised) {
  // Lines that scroll, wrap and clear, drawn into each window.
  const std::string text = "\r\nA\x1b[44mB\r\n";
  std::string lines = "\r\n";
  for (int i = 0; i < 60; ++i)
    lines += "line " + std::to_string(i) + " \x1b[4" + std::to_string(i % 8) + "mof text\r\n";
  lines += "\x1b[2Jend\x1b[K\nlast";
  struct Case {
    std::string window;  // as sent
    std::string same;    // the window it draws as
  };
  const std::vector<Case> cases = {
      {"|wZZZZ000014", "|w000027O014"},  // the 23-byte file that took 369 MB
      {"|w1E0A050210", "|w050A1E0210"},  // left and right swapped
      {"|w050R1E0A10", "|w050A1E0R10"},  // top and bottom swapped
      {"|w1E0R050A01", "|w050A1E0R01"},  // both
      {"|wZZ00ZZ0A00", "|w2700ZZ0A00"},  // left past the screen: its last column
      {"|w0AZZ20ZZ00", "|w0A1720ZZ00"},  // top past the screen: its last row
      {"|wZZZZZZZZ04", "|w1B1OZZZZ04"},  // all past it, in the widest cells
      {"|w0000ZZZZ03", "|w0000ZZZZ03"},  // right and bottom past it, as before
  };
  for (const Case& c : cases) {
    const std::string sent = "!|S0104|B0000zzzz" + c.window + lines;
    const Measured got = RenderCounted(sent);
    const RenderResult want = RenderRip("!|S0104|B0000zzzz" + c.same + lines);
    EXPECT_TRUE(got.result.image.pixels() == want.image.pixels()) << c.window;
    EXPECT_LT(got.allocated, Little(sent)) << c.window;
  }
  // The file found, as it was: nothing drawn, little taken.
  const Measured found = RenderCounted("!|wZZZZ000014\n\n\n\n");
  EXPECT_EQ(CountColour(found.result.image, 0, kScreen), kScreenWidth * kScreenHeight);
  EXPECT_LT(found.allocated, Little(""));
}

TEST(RipRenderer, ScrollingTakesNoMemoryAndKeepsWhatIsOutsideTheWindow) {
  // A bar over the screen; the default window, 43 rows of 8, leaves the
  // bottom 6 pixel rows alone, and the newlines scroll the rest to black.
  for (const size_t newlines : {size_t{85}, size_t{5000}}) {
    const std::string stream = "!|S0104|B0000zzzz\n" + std::string(newlines, '\n');
    const Measured m = RenderCounted(stream);
    EXPECT_EQ(CountColour(m.result.image, 0, {0, 0, 639, 343}), 640 * 344) << newlines;
    EXPECT_EQ(CountColour(m.result.image, 4, {0, 344, 639, 349}), 640 * 6) << newlines;
    EXPECT_LT(m.allocated, Little("")) << newlines;
  }
  // A window one row high (24..31) scrolls nothing into itself from the rows
  // below, in 2, where the viewport keeps the row's clearing from hiding it.
  const RenderResult r = RenderRip("!|S0104|B0000zzzz|S0102|B000Wzz14|v00000101|w0003270300\r\n\n");
  EXPECT_EQ(CountColour(r.image, 4, {0, 24, 639, 31}), 640 * 8);
  EXPECT_EQ(CountColour(r.image, 2, {0, 32, 639, 40}), 640 * 9);
}

TEST(RipRenderer, LongTextDrawsWhatShowsAndCostsNoMoreThanItsBytes) {
  // At size 10 a glyph is 80 pixels: 8 fit across the screen, 5 up it. The
  // rest of a long text changes nothing; text from the pen then starts off
  // the screen's right, or (upwards) where the pen was.
  struct Case {
    std::string what;
    std::string start;
    size_t fits;
  };
  const std::vector<Case> cases = {
      {"across", "!|Y00000A00|@0000", 8},
      {"across from the left edge's far side", "!|Y00000A00|v0A000Z9P|@0000", 8},
      {"up", "!|Y00010A00|@0A9P", 5},
      {"up, clipped at the top", "!|Y00010A00|v00140Z9P|@0A9P", 5},
  };
  for (const Case& c : cases) {
    const std::string long_text = c.start + std::string(100000, 'W') + "|T" + std::string(1000, 'M');
    const Measured got = RenderCounted(long_text);
    const RenderResult want = RenderRip(c.start + std::string(c.fits, 'W') + "|T" + std::string(c.fits, 'M'));
    EXPECT_TRUE(got.result.image.pixels() == want.image.pixels()) << c.what;
    EXPECT_LT(got.allocated, Little(long_text)) << c.what;
  }
}

TEST(RipRenderer, ALabelWiderThanTheScreenIsCentredAndUnderlined) {
  // Drop shadow and hot-key underline; 200001 glyphs of 80 pixels, the
  // middle one, the hot key, at the centre of a face at 300..339.
  const std::string style = "!|Y00000A00|1B000002" + Mega(2048 + 32, 4) + "000F0000080700000F00000000";
  const std::string label = std::string(100000, 'W') + "Q" + std::string(100000, 'W');
  const std::string stream = style + "|1U8C0A9F14" + Mega('Q', 2) + "00<>" + label + "<>x";
  const Measured m = RenderCounted(stream);
  ASSERT_EQ(m.result.buttons.size(), 1u);
  EXPECT_EQ(m.result.buttons[0].label, label);
  // The face 300..339 x 10..40 is centred on the Q, at 280..359 x -14..65
  // as the Q alone is, underlined on row 66. (Column 280 takes the shadow of
  // the W before.)
  const RenderResult q = RenderRip(style + "|1U8C0A9F14" + Mega('Q', 2) + "00<>Q<>x");
  int differ = 0;
  for (int y = 0; y <= 66; ++y) {
    for (int x = 281; x <= 359; ++x) differ += q.image.At(x, y) != m.result.image.At(x, y);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(CountColour(q.image, 15, {280, 66, 359, 66}), 80);
  EXPECT_GT(CountColour(q.image, 15, {281, 0, 359, 65}), 0);
  EXPECT_LT(m.allocated, Little(stream));
}

TEST(RipRenderer, BevelsOfAnyDepthDrawTheirRings) {
  // Each ring as the style describes it, drawn one by one on a raster.
  struct Case {
    std::string what;
    Rect face;
    int depth;
    Rect viewport;
  };
  const std::vector<Case> cases = {
      {"a key's bevel", {100, 100, 140, 120}, 2, {0, 0, 639, 349}},
      {"one pixel face", {200, 200, 200, 200}, 5, {0, 0, 639, 349}},
      {"clipped by the viewport", {100, 100, 160, 130}, 20, {110, 90, 300, 125}},
      {"deepest, mid-screen", {300, 170, 310, 180}, 1295, {0, 0, 639, 349}},
      {"deepest, face off the screen", {1200, 1200, 1290, 1290}, 1295, {0, 0, 639, 349}},
      {"deepest, in a small viewport", {0, 0, 5, 5}, 1295, {400, 300, 410, 310}},
  };
  const int highlight = 15, shadow = 8, surface = 7, corner = 3;
  for (const Case& c : cases) {
    const std::string stream = "!|v" + Mega(c.viewport.x0, 2) + Mega(c.viewport.y0, 2) + Mega(c.viewport.x1, 2) +
                               Mega(c.viewport.y1, 2) + "|1B000002" + Mega(512, 4) + Mega(c.depth, 2) + "0F00" +
                               Mega(highlight, 2) + Mega(shadow, 2) + Mega(surface, 2) + "00000F" + Mega(corner, 2) +
                               "000000|1U" + Mega(c.face.x0, 2) + Mega(c.face.y0, 2) + Mega(c.face.x1, 2) +
                               Mega(c.face.y1, 2) + "0000<><>";
    const Measured got = RenderCounted(stream);
    ASSERT_EQ(got.result.buttons.size(), 1u) << c.what;
    Raster want;
    want.SetViewport(c.viewport);
    want.FillRect(c.face, surface);
    for (int i = 1; i <= c.depth; ++i) {
      const Rect r{c.face.x0 - i, c.face.y0 - i, c.face.x1 + i, c.face.y1 + i};
      want.FillRect({r.x0, r.y0, r.x1, r.y0}, highlight);
      want.FillRect({r.x0, r.y0, r.x0, r.y1}, highlight);
      want.FillRect({r.x0 + 1, r.y1, r.x1, r.y1}, shadow);
      want.FillRect({r.x1, r.y0 + 1, r.x1, r.y1}, shadow);
      for (const auto& [x, y] : {std::pair{r.x0, r.y0}, {r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}}) {
        want.Plot(x, y, corner);
      }
    }
    EXPECT_TRUE(got.result.image.pixels() == want.pixels()) << c.what;
    EXPECT_LT(got.allocated, Little(stream)) << c.what;
  }
}

TEST(RipRenderer, ManyCommandsAndLongPolylinesTakeLittleMemory) {
  // A stream of many short commands is drawn as it is read, never held whole.
  std::string many = "!";
  for (int i = 0; i < 50000; ++i) many += "|c0" + std::string(1, "0123456789ABCDEF"[i % 16]);
  many += "|X0A0A";
  const Measured m = RenderCounted(many);
  EXPECT_EQ(m.result.image.At(10, 10), 15);
  EXPECT_LT(m.allocated, Little(""));
  // The longest polylines, thick, all off the screen: nothing drawn.
  std::string far = "!|=00000003|P" + Mega(1295, 2);
  for (int i = 0; i < 1295; ++i) far += Mega(i % 2 ? 700 : 1295, 2) + Mega(400 + i % 800, 2);
  const Measured p = RenderCounted(far);
  EXPECT_EQ(p.result.malformed, 0);
  EXPECT_EQ(CountColour(p.result.image, 0, kScreen), kScreenWidth * kScreenHeight);
  EXPECT_LT(p.allocated, Little(far));
}

TEST(RipRenderer, TheCostliestShapesTakeMemoryByTheScreenNotByTheirNumbers) {
  // A flood fill of the whole screen, a comb of 320 teeth to walk, a Bezier
  // curve of 1,000 segments, the largest circle and polygon: each held to a
  // few screens, whatever its numbers say.
  std::string comb = "!|c0F";
  for (int x = 1; x < kScreenWidth; x += 2) comb += "|L" + Mega(x, 2) + Mega(x % 4 == 1 ? 0 : 1, 2) + Mega(x, 2) + Mega(x % 4 == 1 ? 348 : 349, 2);
  std::string polygon = "!|p" + Mega(1295, 2);
  for (int i = 0; i < 1295; ++i) polygon += Mega(i * 7 % 1296, 2) + Mega(i * 13 % 1296, 2);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"flood fill of the screen", "!|S0B0C|F00000F"},
      {"flood fill through a comb", comb + "|F00000F"},
      {"bezier of 1000 segments", "!|=00000003|Z009PZZ000000HZ9PRS"},
      {"circle of radius 1295, thick", "!|=00000003|C9P9PZZ"},
      {"pie slice of radius 1295", "!|I9P9P00ZZZZ"},
      {"polygon of 1295 points", polygon},
  };
  for (const auto& [what, stream] : cases) {
    const Measured m = RenderCounted(stream);
    EXPECT_EQ(m.result.malformed, 0) << what;
    EXPECT_LT(m.allocated, Little(stream) + 3 * kScreenWidth * kScreenHeight) << what;
  }
  // The comb's fill reaches every tooth's gap: all of the black is filled.
  const RenderResult combed = RenderRip(comb + "|S010C|F00000F");
  EXPECT_EQ(CountColour(combed.image, 0, kScreen), 0);
}

}  // namespace
}  // namespace tapdek::render
